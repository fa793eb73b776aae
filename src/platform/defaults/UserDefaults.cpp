#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/PropertyList.h"
#include "platform/dispatch/Clock.h"
#include "platform/files/FileStamp.h"
#include "platform/files/StandardPaths.h"
#include "platform/log/PlatformLog.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace ambrix::platform {

namespace {

// A value above this is not a user-defaults file worth reading.
constexpr qint64 kMaxDefaultsFileSize = 16 * 1024 * 1024;

bool isIntegerType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

bool isRealType(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

struct UserDefaults::Impl {
    QString domain;
    QString path;
    mutable std::mutex mutex;
    // The file as last read or written; none while it is not there.
    mutable std::optional<FileStamp> stamp;
    mutable QVariantMap values;
    mutable bool loaded = false;
    // The file exists but holds no readable dictionary: reads see no values, and it is kept
    // aside before anything is written in its place.
    mutable bool unreadable = false;
    // Changes of this run that could not be saved yet (a value, or none for a removal): reads
    // see them over the file's values, and each write saves them with its own change.
    QHash<QString, std::optional<QVariant>> unsaved;
    // Why the last write could not be saved; empty while writes succeed.
    QString failure;
    WriteFailureObserver observer;
    // Log lines gathered under the mutex, written once it is released (the log may read settings).
    QList<std::pair<PlatformLogLevel, QString>> pendingLines;

    // Takes the gathered lines; caller holds the mutex.
    QList<std::pair<PlatformLogLevel, QString>> takeLines() { return std::exchange(pendingLines, {}); }

    static void apply(QVariantMap& map, const QString& key, const std::optional<QVariant>& value)
    {
        if (value) {
            map.insert(key, *value);
        } else {
            map.remove(key);
        }
    }

    // Brings `values` up to date with the file; caller holds the mutex.
    void refresh() const
    {
        const std::optional<FileStamp> now = FileStamp::of(path);
        if (loaded && now == stamp) {
            return;
        }
        loaded = true;
        stamp = now;
        values.clear();
        unreadable = false;
        if (now) {
            const auto parsed = PropertyList::readFile(path, kMaxDefaultsFileSize);
            if (parsed && parsed->typeId() == QMetaType::QVariantMap) {
                values = parsed->toMap();
            } else {
                unreadable = true;
            }
        }
        for (auto change = unsaved.constBegin(); change != unsaved.constEnd(); ++change) {
            apply(values, change.key(), change.value());
        }
    }

    // Renames an unreadable file to "<domain>.plist.unreadable-<stamp>" beside it, so that the
    // user's settings survive for a person to mend. Caller holds the mutex; false, with the
    // reason, when the file could not be moved (nothing may be written then).
    bool keepUnreadableFileAside(QString* reason)
    {
        const QString stampText = Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString base = path + QStringLiteral(".unreadable-") + stampText;
        QString aside = base;
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
            aside = base + QLatin1Char('-') + QString::number(n);
        }
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
            *reason = QStringLiteral("the file cannot be read and could not be moved aside (%1), so it is left as it is")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        pendingLines.append({PlatformLogLevel::error,
                             QStringLiteral("The settings file %1 cannot be read; it was kept as %2 and a new file is started")
                                 .arg(path, aside)});
        unreadable = false;
        stamp = {};
        return true;
    }

    // Writes the values, this run's unsaved changes among them, to the file; the reason when it
    // could not. Caller holds the mutex.
    QString save()
    {
        QString reason;
        if (unreadable && !keepUnreadableFileAside(&reason)) {
            return reason;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder)) {
            return UserDefaults::folderProblem(folder);
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return file.errorString();
        }
        const QByteArray data = PropertyList::toXml(QVariant(values));
        if (file.write(data) != data.size()) {
            const QString error = file.errorString();
            file.cancelWriting();
            return error;
        }
        if (!file.commit()) {
            return file.errorString();
        }
        stamp = FileStamp::of(path);
        return {};
    }

    // Applies one change in memory and saves; caller holds the mutex. The reason when the change
    // could not be saved (it is kept in memory then); empty when it was.
    QString write(const QString& key, const std::optional<QVariant>& value)
    {
        refresh();
        unsaved.insert(key, value);
        apply(values, key, value);
        const QString reason = save();
        if (reason.isEmpty()) {
            unsaved.clear();
            if (!failure.isEmpty()) {
                pendingLines.append({PlatformLogLevel::info,
                                     QStringLiteral("The settings were saved to %1 again").arg(path)});
            }
            failure.clear();
            return {};
        }
        // Once until the reason changes or a write succeeds: the settings are written often.
        if (reason != failure) {
            pendingLines.append({PlatformLogLevel::error,
                                 QStringLiteral("The settings could not be saved to %1: %2; changes are kept until "
                                                "the program quits and saved with the next write that succeeds")
                                     .arg(path, reason)});
        }
        failure = reason;
        return reason;
    }

    // Writes one change and then, with the mutex released, its log lines and the observer.
    void change(const QString& key, const std::optional<QVariant>& value, bool onlyWhenPresent)
    {
        QList<std::pair<PlatformLogLevel, QString>> lines;
        QString reason;
        WriteFailureObserver notify;
        {
            std::lock_guard lock(mutex);
            if (onlyWhenPresent) {
                refresh();
                if (!values.contains(key)) {
                    return;
                }
            }
            reason = write(key, value);
            lines = takeLines();
            if (!reason.isEmpty()) {
                notify = observer;
            }
        }
        for (const auto& [level, line] : lines) {
            platformLog(level, line);
        }
        if (notify) {
            notify(path, reason);
        }
    }
};

UserDefaults& UserDefaults::standard()
{
    return domain(applicationDomain());
}

UserDefaults& UserDefaults::domain(const QString& name)
{
    static std::mutex registryMutex;
    static auto* registry = new QHash<QString, UserDefaults*>;
    std::lock_guard lock(registryMutex);
    auto it = registry->find(name);
    if (it == registry->end()) {
        it = registry->insert(name, new UserDefaults(name));
    }
    return **it;
}

const QString& UserDefaults::applicationDomain()
{
    static const QString name = QStringLiteral("app.veltrano.Ambrix");
    return name;
}

const QString& UserDefaults::globalDomain()
{
    static const QString name = QStringLiteral(".GlobalPreferences");
    return name;
}

UserDefaults::UserDefaults(const QString& domainName) : UserDefaults(domainName, StandardPaths::preferences()) {}

UserDefaults::UserDefaults(const QString& domainName, const QString& folder) : impl_(std::make_unique<Impl>())
{
    impl_->domain = domainName;
    impl_->path = folder + QLatin1Char('/') + domainName + QStringLiteral(".plist");
}

QString UserDefaults::folderProblem(const QString& folder)
{
    // Up to the deepest part of the path that is there.
    QString part = folder;
    QString firstMissing;
    while (!QFileInfo::exists(part) && !QFileInfo(part).isSymLink()) {
        const QString parent = QFileInfo(part).absolutePath();
        if (parent == part) {
            break;
        }
        firstMissing = part;
        part = parent;
    }
    if (!QFileInfo(part).isDir()) {
        return QStringLiteral("%1 is a file, not a folder").arg(part);
    }
    // Asking whether a folder may be made in it is enough for the system's word; making one to
    // find out would leave it behind.
    if (!firstMissing.isEmpty() && ::access(QFile::encodeName(part).constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("the folder %1 could not be made (%2)")
            .arg(firstMissing, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return QStringLiteral("the folder %1 could not be made").arg(folder);
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::domainName() const
{
    return impl_->domain;
}

QString UserDefaults::filePath() const
{
    return impl_->path;
}

std::optional<QVariant> UserDefaults::object(const QString& key) const
{
    std::lock_guard lock(impl_->mutex);
    impl_->refresh();
    auto it = impl_->values.constFind(key);
    if (it == impl_->values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool UserDefaults::contains(const QString& key) const
{
    return object(key).has_value();
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(impl_->mutex);
    impl_->refresh();
    return impl_->values;
}

bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    const auto value = object(key);
    return value && value->typeId() == QMetaType::Bool ? value->toBool() : fallback;
}

qint64 UserDefaults::integerValue(const QString& key, qint64 fallback) const
{
    const auto value = object(key);
    if (!value) {
        return fallback;
    }
    if (isIntegerType(*value)) {
        return value->toLongLong();
    }
    if (isRealType(*value)) {
        const double real = value->toDouble();
        if (std::isfinite(real) && std::trunc(real) == real && real >= -9.2e18 && real <= 9.2e18) {
            return static_cast<qint64>(real);
        }
    }
    return fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    const auto value = object(key);
    if (value && (isIntegerType(*value) || isRealType(*value))) {
        return value->toDouble();
    }
    return fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const
{
    return optionalString(key).value_or(fallback);
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const
{
    const auto value = object(key);
    if (value && value->typeId() == QMetaType::QString) {
        return value->toString();
    }
    return std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setInteger(const QString& key, qint64 value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setDouble(const QString& key, double value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setString(const QString& key, const QString& value)
{
    setObject(key, QVariant(value));
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    impl_->change(key, value, false);
}

void UserDefaults::remove(const QString& key)
{
    impl_->change(key, std::nullopt, true);
}

void UserDefaults::setWriteFailureObserver(WriteFailureObserver observer)
{
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

bool UserDefaults::hasUnsavedChanges() const
{
    std::lock_guard lock(impl_->mutex);
    return !impl_->unsaved.isEmpty();
}

} // namespace ambrix::platform

#include "platform/defaults/UserDefaults.h"

#include "platform/defaults/PropertyList.h"
#include "platform/dispatch/Clock.h"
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
#include <sys/stat.h>

namespace ambrix::platform {

namespace {

// A value above this is not a user-defaults file worth reading.
constexpr qint64 kMaxDefaultsFileSize = 16 * 1024 * 1024;

struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    return FileStamp{true, static_cast<qint64>(info.st_size),
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                     static_cast<quint64>(info.st_ino)};
}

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
    mutable FileStamp stamp;
    mutable QVariantMap values;
    mutable bool loaded = false;
    // The file exists but holds no readable dictionary: reads see no values, and it is kept
    // aside before anything is written in its place.
    mutable bool unreadable = false;
    // Log lines gathered under the mutex, written once it is released (the log may read settings).
    QStringList pendingErrors;

    // Takes the gathered lines; caller holds the mutex.
    QStringList takeErrors() { return std::exchange(pendingErrors, {}); }

    // Brings `values` up to date with the file; caller holds the mutex.
    void refresh() const
    {
        const FileStamp now = stampOf(path);
        if (loaded && now == stamp) {
            return;
        }
        loaded = true;
        stamp = now;
        values.clear();
        unreadable = false;
        if (!now.exists) {
            return;
        }
        const auto parsed = PropertyList::readFile(path, kMaxDefaultsFileSize);
        if (parsed && parsed->typeId() == QMetaType::QVariantMap) {
            values = parsed->toMap();
        } else {
            unreadable = true;
        }
    }

    // Renames an unreadable file to "<domain>.plist.unreadable-<stamp>" beside it, so that the
    // user's settings survive for a person to mend. Caller holds the mutex; false when the file
    // could not be moved (nothing may be written then).
    bool keepUnreadableFileAside()
    {
        const QString stampText = Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString base = path + QStringLiteral(".unreadable-") + stampText;
        QString aside = base;
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
            aside = base + QLatin1Char('-') + QString::number(n);
        }
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
            pendingErrors.append(QStringLiteral("The settings file %1 cannot be read and could not be moved aside (%2); "
                                                "it is left as it is and the change is not saved")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            return false;
        }
        pendingErrors.append(
            QStringLiteral("The settings file %1 cannot be read; it was kept as %2 and a new file is started")
                .arg(path, aside));
        unreadable = false;
        stamp = {};
        return true;
    }

    // Applies a change and writes the file; caller holds the mutex.
    void write(const std::function<void(QVariantMap&)>& change)
    {
        refresh();
        if (unreadable && !keepUnreadableFileAside()) {
            return;
        }
        QVariantMap next = values;
        change(next);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(PropertyList::toXml(QVariant(next)));
        if (!file.commit()) {
            return;
        }
        values = std::move(next);
        stamp = stampOf(path);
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

UserDefaults::UserDefaults(const QString& domainName) : impl_(std::make_unique<Impl>())
{
    impl_->domain = domainName;
    impl_->path = StandardPaths::preferences() + QLatin1Char('/') + domainName + QStringLiteral(".plist");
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
    QStringList errors;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->write([&](QVariantMap& values) { values.insert(key, value); });
        errors = impl_->takeErrors();
    }
    for (const QString& error : errors) {
        platformLog(PlatformLogLevel::error, error);
    }
}

void UserDefaults::remove(const QString& key)
{
    QStringList errors;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->refresh();
        if (!impl_->values.contains(key)) {
            return;
        }
        impl_->write([&](QVariantMap& values) { values.remove(key); });
        errors = impl_->takeErrors();
    }
    for (const QString& error : errors) {
        platformLog(PlatformLogLevel::error, error);
    }
}

} // namespace ambrix::platform

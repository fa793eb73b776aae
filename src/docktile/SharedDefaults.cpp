/*
 * Reads single values from the property-list file of one user-defaults domain, parsing the whole
 * file again on every call with nothing cached. suite() and global() each build one instance on
 * first call and keep it. Both integer() and string() go through readDictionary, so a missing or
 * unreadable file, or one whose top level is not a dictionary, gives none, the same as a missing
 * key.
 */
#include "docktile/SharedDefaults.h"

#include "platform/defaults/PropertyList.h"

#include <QDir>
#include <QVariantMap>

#include <cmath>

namespace ambrix {

namespace {

// A larger file is not a user-defaults file worth reading.
constexpr qint64 kMaxDefaultsFileSize = 16 * 1024 * 1024;

// The top-level dictionary of the file, or none. The file may have been edited by hand: it is
// read by the same checked reader as the application's own.
std::optional<QVariantMap> readDictionary(const QString& path)
{
    const std::optional<QVariant> root = platform::PropertyList::readFile(path, kMaxDefaultsFileSize);
    // A file whose top level is an array or a single value counts as having no dictionary at all.
    if (!root || root->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return root->toMap();
}

} // namespace

SharedDefaults& SharedDefaults::suite()
{
    // Allocated once and never deleted, so the reference stays valid up to process exit, even for
    // code that runs during static destruction.
    static auto* defaults = new SharedDefaults(QStringLiteral("app.veltrano.Ambrix"));
    return *defaults;
}

SharedDefaults& SharedDefaults::global()
{
    static auto* defaults = new SharedDefaults(QStringLiteral(".GlobalPreferences"));
    return *defaults;
}

QString SharedDefaults::preferencesFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config.
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    // cleanPath drops a trailing slash, so "/home/u/.config/" gives
    // "/home/u/.config/Ambrix/Preferences".
    return QDir::cleanPath(config) + QStringLiteral("/Ambrix/Preferences");
}

SharedDefaults::SharedDefaults(const QString& domainName)
    : path_(preferencesFolder() + QLatin1Char('/') + domainName + QStringLiteral(".plist"))
{
}

std::optional<qint64> SharedDefaults::integer(const QString& key) const
{
    const std::optional<QVariantMap> root = readDictionary(path_);
    const QVariant value = root ? root->value(key) : QVariant();
    // Only 64-bit integers and doubles count; any other type, such as a bool or a string, gives
    // none.
    switch (value.typeId()) {
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: {
        const double real = value.toDouble();
        // Only whole, finite reals inside ±9.2e18, just within qint64's range, are cast, so the
        // cast cannot overflow: 3.0 gives 3, while 3.5, NaN or 1e19 give none.
        if (std::isfinite(real) && std::trunc(real) == real && real >= -9.2e18 && real <= 9.2e18) {
            return static_cast<qint64>(real);
        }
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<QString> SharedDefaults::string(const QString& key) const
{
    const std::optional<QVariantMap> root = readDictionary(path_);
    const QVariant value = root ? root->value(key) : QVariant();
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace ambrix

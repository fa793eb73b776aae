#include "platform/files/StandardPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace ambrix::platform::StandardPaths {

namespace {
QString clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

QString fromEnvironment(const char* variable, const QString& fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return clean(value);
    }
    const QString base = home();
    return base.isEmpty() ? QString() : clean(base + QLatin1Char('/') + fallbackUnderHome);
}
} // namespace

QString home()
{
    return clean(QDir::homePath());
}

QString applicationSupport()
{
    return fromEnvironment("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString caches()
{
    return fromEnvironment("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

QString downloads()
{
    return clean(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

QString preferences()
{
    const QString config = fromEnvironment("XDG_CONFIG_HOME", QStringLiteral(".config"));
    return config.isEmpty() ? QString() : config + QStringLiteral("/Ambrix/Preferences");
}

QString temporary()
{
    return clean(QDir::tempPath());
}

} // namespace ambrix::platform::StandardPaths

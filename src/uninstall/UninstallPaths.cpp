#include "uninstall/UninstallPaths.h"

#include <QDir>

namespace ambrix {

namespace {

QString xdgFolder(const char* variable, const QString& home, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return home + fallback;
}

} // namespace

QString UninstallPaths::userLibrary() const
{
    return home + QStringLiteral("/Library");
}

QString UninstallPaths::autostart() const
{
    return configHome + QStringLiteral("/autostart");
}

QString UninstallPaths::trash() const
{
    return dataHome + QStringLiteral("/Trash");
}

bool UninstallPaths::isSearchableXdgFolder(const QString& folder) const
{
    const QString cleaned = QDir::cleanPath(folder);
    return !folder.isEmpty() && cleaned != QStringLiteral("/") && cleaned != QDir::cleanPath(home);
}

QList<UninstallPaths::Root> UninstallPaths::searchRoots() const
{
    using Category = AppUninstallItem::Category;
    const QString user = userLibrary();
    const QString system = systemLibrary;
    QList<Root> roots = {
        {user + QStringLiteral("/Application Support"), Category::appSupport},
        {user + QStringLiteral("/Caches"), Category::cache},
        {user + QStringLiteral("/Containers"), Category::sandbox},
        {user + QStringLiteral("/Group Containers"), Category::groupContainer},
        {user + QStringLiteral("/HTTPStorages"), Category::httpStorage},
        {user + QStringLiteral("/Logs"), Category::log},
        {user + QStringLiteral("/Preferences"), Category::preference},
        {user + QStringLiteral("/Saved Application State"), Category::savedState},
        {user + QStringLiteral("/WebKit"), Category::webKit},
        {user + QStringLiteral("/Application Scripts"), Category::appScript},
        {user + QStringLiteral("/LaunchAgents"), Category::launchAgent},
        {user + QStringLiteral("/Logs/DiagnosticReports"), Category::crashLog},
        {user + QStringLiteral("/Logs/CrashReporter"), Category::crashLog},
        {system + QStringLiteral("/Application Support"), Category::appSupport},
        {system + QStringLiteral("/Caches"), Category::cache},
        {system + QStringLiteral("/LaunchAgents"), Category::launchAgent},
        {system + QStringLiteral("/LaunchDaemons"), Category::launchAgent},
        {system + QStringLiteral("/Logs"), Category::log},
        {system + QStringLiteral("/Preferences"), Category::preference},
        {system + QStringLiteral("/Logs/DiagnosticReports"), Category::crashLog},
        {system + QStringLiteral("/Logs/CrashReporter"), Category::crashLog},
    };
    const QList<Root> xdg = {
        {configHome, Category::preference},
        {dataHome, Category::appSupport},
        {cacheHome, Category::cache},
        {stateHome, Category::log},
        {autostart(), Category::launchAgent},
    };
    for (const Root& root : xdg) {
        if (isSearchableXdgFolder(root.path)) {
            roots.append(root);
        }
    }
    return roots;
}

UninstallPaths UninstallPaths::system()
{
    UninstallPaths paths;
    paths.home = QDir::cleanPath(QDir::homePath());
    paths.systemLibrary = QStringLiteral("/Library");
    paths.applicationsFolder = QStringLiteral("/Applications");
    paths.configHome = xdgFolder("XDG_CONFIG_HOME", paths.home, QStringLiteral("/.config"));
    paths.dataHome = xdgFolder("XDG_DATA_HOME", paths.home, QStringLiteral("/.local/share"));
    paths.cacheHome = xdgFolder("XDG_CACHE_HOME", paths.home, QStringLiteral("/.cache"));
    paths.stateHome = xdgFolder("XDG_STATE_HOME", paths.home, QStringLiteral("/.local/state"));
    return paths;
}

} // namespace ambrix

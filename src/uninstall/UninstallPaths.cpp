#include "uninstall/UninstallPaths.h"

#include "uninstall/SharedXdgEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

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

// `folder` itself or a folder above it.
bool isSameOrAbove(const QString& path, const QString& folder)
{
    if (path == folder) {
        return true;
    }
    const QString base = path.endsWith(u'/') ? path : path + u'/';
    return folder.startsWith(base);
}

// The path as a rename would reach it: its parent with every link resolved, then its own name
// (a link at the end is the item itself and is not followed). Empty when the parent is missing.
QString resolvedThroughParent(const QString& path)
{
    const QFileInfo info(path);
    if (path == QStringLiteral("/")) {
        return path;
    }
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty()) {
        return {};
    }
    return parent == QStringLiteral("/") ? u'/' + info.fileName() : parent + u'/' + info.fileName();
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

QStringList UninstallPaths::protectedFolders() const
{
    QStringList folders = {QStringLiteral("/"), home, userLibrary(), systemLibrary, applicationsFolder, configHome,
                           dataHome, cacheHome, stateHome, autostart(), trash()};
    for (const Root& root : searchRoots()) {
        folders.append(root.path);
    }
    QStringList cleaned;
    for (const QString& folder : std::as_const(folders)) {
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder)) {
            cleaned.append(QDir::cleanPath(folder));
        }
    }
    cleaned.removeDuplicates();
    return cleaned;
}

bool UninstallPaths::isSharedXdgEntry(const QString& path) const
{
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo info(cleaned);
    const QString parent = info.absolutePath();
    for (const QString& base : {configHome, dataHome, cacheHome, stateHome}) {
        if (!base.isEmpty() && (QDir::cleanPath(base) == parent || QFileInfo(base).canonicalFilePath() == parent)) {
            return SharedXdgEntries::contains(info.fileName());
        }
    }
    return false;
}

bool UninstallPaths::mayOffer(const QString& path) const
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    const QString cleaned = QDir::cleanPath(path);
    if (isSharedXdgEntry(cleaned)) {
        return false;
    }
    const QStringList folders = protectedFolders();
    if (std::any_of(folders.begin(), folders.end(), [&](const QString& folder) { return isSameOrAbove(cleaned, folder); })) {
        return false;
    }
    // A link on the way ("/tmp/link/al" with "/tmp/link" leading to "/home") must not carry the
    // move to a protected folder either: compare where a rename would really act.
    const QString resolved = resolvedThroughParent(cleaned);
    if (resolved.isEmpty() || resolved == cleaned) {
        return true;
    }
    if (isSharedXdgEntry(resolved)) {
        return false;
    }
    return std::none_of(folders.begin(), folders.end(), [&](const QString& folder) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        return isSameOrAbove(resolved, real.isEmpty() ? folder : real);
    });
}

QString UninstallPaths::firstUnlistableFolder() const
{
    QStringList folders = {home, userLibrary(), systemLibrary};
    for (const Root& root : searchRoots()) {
        folders.append(root.path);
    }
    for (const QString& folder : std::as_const(folders)) {
        struct stat info {};
        if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            continue;
        }
        DIR* directory = ::opendir(QFile::encodeName(folder).constData());
        if (!directory) {
            return QDir::cleanPath(folder);
        }
        ::closedir(directory);
    }
    return {};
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

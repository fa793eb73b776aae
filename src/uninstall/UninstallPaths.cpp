#include "uninstall/UninstallPaths.h"

#include "app/Bundle.h"
#include "catalog/PersistenceController.h"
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

// The forms under which a path may be reached: as written, as a rename would reach it, and with
// every link resolved (only while something lies there).
QStringList reachedForms(const QString& path)
{
    QStringList forms = {QDir::cleanPath(path)};
    const QString throughParent = resolvedThroughParent(forms.first());
    if (!throughParent.isEmpty()) {
        forms.append(throughParent);
    }
    const QString canonical = QFileInfo(forms.first()).canonicalFilePath();
    if (!canonical.isEmpty()) {
        forms.append(canonical);
    }
    forms.removeDuplicates();
    return forms;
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

QStringList UninstallPaths::launcherOwnPaths() const
{
    const QString identifier = QString::fromLatin1(Bundle::mainBundleIdentifier);
    const QString container = QString::fromLatin1(PersistenceController::containerName);
    QStringList paths;
    const auto add = [&](const QString& base, const QString& name) {
        if (!base.isEmpty() && QDir::isAbsolutePath(base)) {
            paths.append(QDir::cleanPath(base + u'/' + name));
        }
    };
    add(configHome, container);                              // the settings
    add(dataHome, container);                                // the store and the icon copies
    add(dataHome, identifier);                               // the logs and crash reports
    add(cacheHome, identifier);                              // the processed backdrops
    add(autostart(), identifier + QStringLiteral(".desktop")); // the login item
    return paths;
}

bool UninstallPaths::touchesLauncherOwnPaths(const QString& path) const
{
    // Where a rename of the candidate acts: the path as written and through links on the way.
    QStringList forms = {QDir::cleanPath(path)};
    const QString throughParent = resolvedThroughParent(forms.first());
    if (!throughParent.isEmpty() && throughParent != forms.first()) {
        forms.append(throughParent);
    }
    // Where the candidate leads when it is a link itself. A link moved to the Trash takes nothing
    // of its target, but one that leads into the launcher's own files is kept out all the same;
    // a link to a folder that merely holds them (the home folder) is only a link.
    const QString target = QFileInfo(forms.first()).canonicalFilePath();
    for (const QString& ownPath : launcherOwnPaths()) {
        for (const QString& ownForm : reachedForms(ownPath)) {
            for (const QString& form : std::as_const(forms)) {
                // The same, above it (holding it) or below it (inside it).
                if (isSameOrAbove(form, ownForm) || isSameOrAbove(ownForm, form)) {
                    return true;
                }
            }
            if (!target.isEmpty() && isSameOrAbove(ownForm, target)) {
                return true;
            }
        }
    }
    return false;
}

bool UninstallPaths::isXdgRoot(const QString& folder) const
{
    const QString cleaned = QDir::cleanPath(folder);
    for (const QString& root : {configHome, dataHome, cacheHome, stateHome, autostart()}) {
        if (!root.isEmpty() && isSearchableXdgFolder(root) && QDir::cleanPath(root) == cleaned) {
            return true;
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
    if (isSharedXdgEntry(cleaned) || touchesLauncherOwnPaths(cleaned)) {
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
    for (const QString& folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            paths.programFolders.append(QDir::cleanPath(folder));
        }
    }
    return paths;
}

} // namespace ambrix

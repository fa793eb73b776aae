#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace ambrix {

class LaunchpadDataManager;

// What the app tile's menu and its actions use beyond the tile itself. The Dock, the Full Disk
// Access probe and the uninstaller's windows live above the cells: the shell builds the services
// and hands them down with the launcher (launcher, grid), and a cell reaches them through its
// grid (LaunchpadCellHost::tileServices). A cell outside a grid sees the standard ones. Main
// thread only.
struct AppTileServices {
    // The display model whose edits the actions and the cell's title editor make.
    std::function<LaunchpadDataManager&()> dataManager;
    // Whether the application at a file URL is kept in the Dock.
    std::function<bool(const QUrl& url)> isAppInDock;
    // Keeps the application at a file URL in the Dock (the Dock restarts).
    std::function<void(const QUrl& url)> addAppToDock;
    // Whether the uninstaller may read every folder it searches.
    std::function<bool()> hasFullDiskAccess;
    // Opens the uninstall window for the application, with the icon the tile shows (may be null).
    std::function<void(const LaunchpadAppPtr& app, const QImage& icon)> showUninstaller;
    // Opens the window that asks the user to grant Full Disk Access.
    std::function<void()> showPermissions;
    // Shows the file selected in the file manager (the parent folder when none answers); `failed`
    // gets the reason when neither could be shown.
    std::function<void(const QString& path, std::function<void(const QString& error)> failed)> revealInFileManager;
    // Opens the file manager's information window of the file; `failed` gets the reason.
    std::function<void(const QString& path, std::function<void(const QString& error)> failed)> showItemProperties;
    // Tells the user that an action could not be carried out: an alert of its own, since the
    // launcher has gone by then.
    std::function<void(const QString& title, const QString& message)> showAlert;

    // The services before the shell wired anything: the shared display model, the platform's
    // file manager, a warning alert, no Dock, full access, no uninstaller.
    static AppTileServices standard();
    // One unchanging copy of standard(), for a cell outside a grid and a grid without a host.
    static const AppTileServices& standardServices();
    // These services with every empty member taken from standard().
    AppTileServices completed() const;
};

// The values the menu is built from, taken when it is requested.
struct AppTileMenuState {
    // The group's first application; null when it has none.
    LaunchpadAppPtr app;
    bool isHidden = false;
    bool sourceAvailable = true;
    bool uninstallable = false;
    // Asked of the Dock only when there is an application.
    bool inDock = false;
    // The first folder of the arrangement that holds the application.
    std::optional<QString> currentFolderId;
    // Every other folder, in the order the "Move to" submenu lists them.
    QList<LaunchpadGroupPtr> targetFolders;

    static AppTileMenuState make(const LaunchpadGroup& group, const QList<LaunchpadGroupPtr>& allGroups,
                                 bool uninstallable, const std::function<bool(const QUrl&)>& isAppInDock);
};

// The first folder of `groups` holding an application with the id `appId`.
std::optional<QString> folderContainingApp(const QList<LaunchpadGroupPtr>& groups, const QString& appId);

// The folders of `groups` other than `excludedFolderId`, by title in the file manager's order
// ("Folder 2" before "Folder 10"; an unnamed folder as "Untitled"), equal titles kept in their
// arrangement order.
QList<LaunchpadGroupPtr> moveTargetFolders(const QList<LaunchpadGroupPtr>& groups,
                                           const std::optional<QString>& excludedFolderId);

} // namespace ambrix

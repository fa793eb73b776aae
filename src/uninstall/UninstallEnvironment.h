#pragma once

#include "app/LogManager.h"
#include "uninstall/AppUninstallItem.h"
#include "uninstall/AppUninstallManager.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace ambrix {

// What the uninstall and permissions windows ask of the rest of the launcher. system() holds the
// system's answers; the shell adds the hooks of higher layers and hands the result to the windows
// it makes, tests replace what they drive. Main thread only.
struct UninstallEnvironment {
    // Raises (true) or lowers (false) the grid's interaction overlay, which covers the grid and
    // takes no input while the permissions window is open. Empty until the grid offers one.
    std::function<void(bool active)> setInteractionOverlayActive;
    // Whether the uninstaller may read other applications' data. Linux has no such permission:
    // true unless a folder the uninstaller searches cannot be listed.
    std::function<bool()> hasFullDiskAccess;
    // The first folder the uninstaller searches that exists but cannot be listed; empty when
    // every one can. The permissions prompt names it.
    std::function<QString()> unlistableFolder;
    // The related-file scan and the removal; both block and run off the main thread.
    std::function<QList<AppUninstallItem>(const AppIdentity& app)> scan;
    std::function<QList<AppUninstallFailure>(const QList<AppUninstallItem>& items)> remove;
    // Runs work on a background queue: the scan on the user-initiated one, the removal on the
    // utility one.
    std::function<void(std::function<void()> work)> runScan;
    std::function<void(std::function<void()> work)> runRemoval;
    // Shows files selected in the file manager.
    std::function<void(const QStringList& paths)> reveal;
    // Shows one folder selected in the file manager, else opens its parent folder.
    std::function<void(const QString& path)> showInFileManager;
    // Opens an address (the settings page the permissions prompt points at).
    std::function<void(const QUrl& url)> openUrl;
    // The success sound; empty: no sound.
    std::function<void()> playTrashSound;
    std::function<void(const QString& message, LogLevel level)> log;
    // Posts "ScanApp" so that the launcher rescans its applications.
    std::function<void()> postScanApp;

    static UninstallEnvironment system();
};

} // namespace ambrix

/*
 * Builds the running system's UninstallEnvironment by filling each hook with a lambda that
 * forwards to a system service: the shared uninstall manager, the global dispatch queues, the file
 * manager, the desktop URL handler, the log and the notification centre.
 * setInteractionOverlayActive and playTrashSound are left empty, so callers must check them before
 * calling.
 */
#include "uninstall/UninstallEnvironment.h"

#include "app/NotificationChannel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/workspace/FileManagerReveal.h"

#include <QDesktopServices>

namespace ambrix {

UninstallEnvironment UninstallEnvironment::system()
{
    UninstallEnvironment environment;
    environment.unlistableFolder = [] { return UninstallPaths::system().firstUnlistableFolder(); };
    // Full disk access is derived from the same probe as unlistableFolder: it is true exactly when
    // no searched folder is unlistable, and each call builds fresh paths so environment changes
    // are seen.
    environment.hasFullDiskAccess = [] { return UninstallPaths::system().firstUnlistableFolder().isEmpty(); };
    environment.scan = [](const AppIdentity& app) { return AppUninstallManager::shared().scanItems(app); };
    environment.remove = [](const QList<AppUninstallItem>& items) { return AppUninstallManager::shared().removeItems(items); };
    // The scan goes to the user-initiated global queue and the removal to the utility one; the
    // work is moved into the queue's async call.
    environment.runScan = [](std::function<void()> work) {
        platform::DispatchQueue::global(platform::QualityOfService::userInitiated).async(std::move(work));
    };
    environment.runRemoval = [](std::function<void()> work) {
        platform::DispatchQueue::global(platform::QualityOfService::utility).async(std::move(work));
    };
    environment.reveal = [](const QStringList& paths) { platform::revealInFileManager(paths); };
    environment.showInFileManager = [](const QString& path) { platform::showItemInFileManager(path); };
    environment.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    environment.log = [](const QString& message, LogLevel level) { LogManager::shared().log(message, level); };
    environment.postScanApp = [] { NotificationChannel::center().post(NotificationChannel::scanApp); };
    return environment;
}

} // namespace ambrix

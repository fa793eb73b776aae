// The app tile's context menu and the actions it offers: open, reveal in the file manager, add
// to the Dock, move into a folder, hide or unhide, the file manager's information window, rename
// in place and uninstall.
#include "cells/LaunchpadAppView.h"

#include "app/LauncherMenu.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/LogManager.h"
#include "catalog/LaunchpadDataManager.h"
#include "cells/AppTileMenu.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadGroupView.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QMenu>
#include <QPointer>

namespace ambrix {

namespace {

// The menu item's symbol, kept on the item for whoever reads the menu back.
const char* const kSymbolProperty = "symbolName";

void setSymbol(QAction* item, const QString& symbol)
{
    item->setProperty(kSymbolProperty, symbol);
    item->setIcon(LauncherMenu::symbolIcon(symbol));
}

// Runs `step` once the launcher has gone: at once when it is not on screen, else in the
// completion of its hide (a hide already under way drops the second request and its step).
void afterLeavingLauncher(std::function<void()> step)
{
    if (LauncherWindow::isInstalled() && LauncherWindow::shared().isVisible()) {
        LauncherWindow::shared().dismissLauncher(std::move(step));
    } else {
        step();
    }
}

using FileManagerCall = std::function<void(const QString& path, std::function<void(const QString& error)> failed)>;
using AlertCall = std::function<void(const QString& title, const QString& message)>;

// A file-manager action on the application's path, to run once the launcher has gone. When no
// file manager carries it out, the reason goes to the log and an alert says so and names where
// the application is, so that the user can go there by other means.
std::function<void()> fileManagerAction(FileManagerCall call, AlertCall alert, const QString& path,
                                        const QString& logPrefix, const QString& title)
{
    return [call = std::move(call), alert = std::move(alert), path, logPrefix, title] {
        if (!call) {
            return;
        }
        call(path, [alert, path, logPrefix, title](const QString& error) {
            LogManager::shared().log(logPrefix + error, LogLevel::error);
            if (alert) {
                alert(title, localized("No file manager answered. The application is at:\n%1", "Alert").arg(path));
            }
        });
    };
}

} // namespace

QMenu* LaunchpadAppView::buildAppMenu()
{
    const AppTileServices& services = LaunchpadCellHost::tileServicesFor(this);
    const AppTileMenuState state =
        AppTileMenuState::make(*group_, services.dataManager().allGroups(), isUninstallable(), services.isAppInDock);

    auto* menu = new LauncherMenu(QStringLiteral("AppMenu"));
    QPointer<LaunchpadAppView> self(this);
    const auto add = [&](const char* title, const QString& symbol, bool enabled, void (LaunchpadAppView::*action)()) {
        QAction* item = menu->addAction(localized(title, "Menu Item"));
        setSymbol(item, symbol);
        item->setEnabled(enabled);
        if (action) {
            connect(item, &QAction::triggered, menu, [self, action] {
                if (self) {
                    (self.data()->*action)();
                }
            });
        }
        return item;
    };

    add("Open", QStringLiteral("arrow.up.forward.app"), state.sourceAvailable, &LaunchpadAppView::openApp);
    add("Show in File Manager", QStringLiteral("finder"), true, &LaunchpadAppView::showAppInFileManager);
    if (state.app) {
        add("Add App to Dock", QStringLiteral("dock.rectangle"), !state.inDock, &LaunchpadAppView::addAppToDock);
    }
    menu->addSeparator();
    if (!state.targetFolders.isEmpty()) {
        QAction* moveTo = add("Move to", QStringLiteral("folder"), !state.isHidden, nullptr);
        moveTo->setStatusTip(localized("Move to folder", "Menu Item"));
        auto* submenu = new LauncherMenu(localized("Move to", "Menu Item"), menu);
        for (const LaunchpadGroupPtr& folder : state.targetFolders) {
            QAction* item = submenu->addAction(folder->displayTitle());
            item->setData(folder->id());
            connect(item, &QAction::triggered, menu, [self, item] {
                if (self) {
                    self->moveToFolder(item);
                }
            });
        }
        moveTo->setMenu(submenu);
    }
    if (state.isHidden) {
        add("Unhide", QStringLiteral("eye"), true, &LaunchpadAppView::unhideApp);
    } else {
        add("Hide", QStringLiteral("eye.slash"), true, &LaunchpadAppView::hideApp);
    }
    menu->addSeparator();
    add("Get Info", QStringLiteral("info.circle"), true, &LaunchpadAppView::showAppInfo);
    add("Rename", QStringLiteral("pencil"), !state.isHidden, &LaunchpadAppView::renameApp);
    menu->addSeparator();
    add("Uninstall", QStringLiteral("xmark.bin"), state.uninstallable, &LaunchpadAppView::uninstallApp);
    return menu;
}

void LaunchpadAppView::openApp()
{
    const LaunchpadAppPtr application = app();
    if (!application || application->isSourceUnavailable()) {
        return;
    }
    iconView_->playOpenAnimation();
    afterLeavingLauncher([application] { application->open(); });
}

void LaunchpadAppView::showAppInFileManager()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    const QString path = application->url().toLocalFile();
    const AppTileServices& services = LaunchpadCellHost::tileServicesFor(this);
    afterLeavingLauncher(fileManagerAction(services.revealInFileManager, services.showAlert, path,
                                           QStringLiteral("Failed to show the application in the file manager: "),
                                           localized("Could Not Show in File Manager", "Alert")));
}

void LaunchpadAppView::addAppToDock()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    // The launcher stays open while the Dock takes the application.
    if (const auto& add = LaunchpadCellHost::tileServicesFor(this).addAppToDock) {
        add(application->url());
    }
}

void LaunchpadAppView::moveToFolder(const QAction* item)
{
    if (!item || item->data().typeId() != QMetaType::QString) {
        return;
    }
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    LaunchpadDataManager& data = LaunchpadCellHost::tileServicesFor(this).dataManager();
    data.moveAppToFolder(application->id(), item->data().toString());
}

void LaunchpadAppView::hideApp()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    LaunchpadCellHost::tileServicesFor(this).dataManager().hideApp(application);
}

void LaunchpadAppView::unhideApp()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    // The store write and the reload that follow it are not the menu's to wait for.
    auto dataManager = LaunchpadCellHost::tileServicesFor(this).dataManager;
    platform::DispatchQueue::main().async([dataManager = std::move(dataManager), application] {
        dataManager().unhideApp(application);
    });
}

void LaunchpadAppView::showAppInfo()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application) {
        return;
    }
    // The path travels to the file manager as a message value, never inside a script or a
    // command line, so quotes and backslashes in it need no escaping.
    const QString path = application->url().toLocalFile();
    const AppTileServices& services = LaunchpadCellHost::tileServicesFor(this);
    afterLeavingLauncher(fileManagerAction(services.showItemProperties, services.showAlert, path,
                                           QStringLiteral("Failed to show the file manager's properties: "),
                                           localized("Could Not Get Info", "Alert")));
}

void LaunchpadAppView::renameApp()
{
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* cell = qobject_cast<LaunchpadGroupView*>(ancestor)) {
            cell->beginRename();
            return;
        }
    }
}

void LaunchpadAppView::uninstallApp()
{
    const LaunchpadAppPtr application = app();
    if (group_->isFolder() || !application || application->isSourceUnavailable()) {
        return;
    }
    // The launcher stays: the uninstaller's windows float above it.
    const AppTileServices& services = LaunchpadCellHost::tileServicesFor(this);
    if (!services.hasFullDiskAccess || services.hasFullDiskAccess()) {
        if (services.showUninstaller) {
            services.showUninstaller(application, iconView_->currentResolvedImage());
        }
    } else if (services.showPermissions) {
        services.showPermissions();
    }
}

} // namespace ambrix

#include "shell/AppDelegate.h"

#include "app/AppState.h"
#include "app/LogManager.h"
#include "catalog/ApplicationManager.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PersistenceController.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/store/Store.h"
#include "platform/system/AuthorizationDialog.h"
#include "platform/ui/WindowLevel.h"
#include "preferences/GuideWindowController.h"
#include "shell/LaunchpadManager.h"
#include "system/FinderMonitor.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "uninstall/WindowIdentifiers.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace ambrix {

AppDelegate::Environment AppDelegate::Environment::standard()
{
    Environment environment;
    environment.windows = [] { return QApplication::topLevelWidgets(); };
    environment.setWindowLevel = [](QWidget* window, int level) { platform::setWindowLevel(window, level); };
    environment.isAuthorizationDialogFrontmost = [] { return platform::isAuthorizationDialogFrontmost(); };
    environment.launcher = []() -> LaunchpadWindowController& { return LaunchpadManager::launcherController(); };
    environment.showGuide = [] { GuideWindowController::shared().show(); };
    environment.finishLauncherInteractions = [] {
        if (LaunchpadWindowController* launcher = LaunchpadManager::existingLauncherController()) {
            launcher->finishInteractionsForQuit();
        }
    };
    environment.writeUnsavedChanges = [] {
        if (LaunchpadManager::existingLauncherController()) {
            LaunchpadDataManager::shared().writeUnsavedChanges();
        }
    };
    environment.manager = []() -> LaunchpadManager& { return LaunchpadManager::shared(); };
    environment.stopCatalogSync = [] { ApplicationManager::shared().sync().stop(); };
    environment.waitForStoreWrites = [] {
        // The store's queue runs its work in order: once an empty unit has run, so has every
        // write queued before it.
        if (const std::shared_ptr<platform::Store> store = PersistenceController::shared().container()) {
            store->mainContext().performAndWait({});
        }
    };
    environment.closeStore = [] { PersistenceController::shared().closeStore(); };
    environment.state = &AppState::shared();
    environment.log = [](const QString& message) { LogManager::shared().log(message, LogLevel::info); };
    environment.shortVersion = QStringLiteral(AMBRIX_VERSION);
    environment.buildVersion = QStringLiteral(AMBRIX_BUILD);
    return environment;
}

AppDelegate::AppDelegate(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
}

void AppDelegate::attach(QGuiApplication& application)
{
    connect(&application, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { handleApplicationStateChanged(state); });
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

QString AppDelegate::launchMessage(const QString& shortVersion, const QString& buildVersion)
{
    const QString na = QStringLiteral("N/A");
    return QStringLiteral("Application Launch ") + (shortVersion.isEmpty() ? na : shortVersion) + QLatin1Char('(')
        + (buildVersion.isEmpty() ? na : buildVersion) + QLatin1Char(')');
}

bool AppDelegate::isWindowShown(const QWidget* window)
{
    return window && window->isVisible() && window->windowOpacity() > 0 && !window->isMinimized();
}

QList<QWidget*> AppDelegate::shownWindows() const
{
    QList<QWidget*> shown;
    for (QWidget* window : environment_.windows()) {
        if (isWindowShown(window)) {
            shown.append(window);
        }
    }
    return shown;
}

void AppDelegate::setFloatingWindowsLevel(const QList<QWidget*>& windows, int level)
{
    for (QWidget* window : windows) {
        const QString identifier = window->objectName();
        if (identifier == WindowIdentifier::uninstall || identifier == WindowIdentifier::permissions) {
            environment_.setWindowLevel(window, level);
        }
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    environment_.log(launchMessage(environment_.shortVersion, environment_.buildVersion));
    environment_.manager().start();
}

void AppDelegate::handleApplicationStateChanged(int state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        applicationWillBecomeActive();
    } else {
        applicationDidResignActive();
    }
}

void AppDelegate::applicationWillBecomeActive()
{
    setFloatingWindowsLevel(shownWindows(), floatingLevel);
}

void AppDelegate::applicationDidResignActive()
{
    // One turn later, once the change of the active application has settled.
    QPointer<AppDelegate> weakSelf(this);
    platform::DispatchQueue::main().async([weakSelf] {
        if (weakSelf) {
            weakSelf->finishResigningActive();
        }
    });
}

void AppDelegate::finishResigningActive()
{
    const bool authorizationInFront = environment_.isAuthorizationDialogFrontmost();
    const QList<QWidget*> shown = shownWindows();
    const bool uninstallShown = std::any_of(shown.begin(), shown.end(), [](const QWidget* window) {
        return window->objectName() == WindowIdentifier::uninstall;
    });
    // The uninstaller asked for administrator rights: the focus went to that dialog, not away.
    if (authorizationInFront && uninstallShown) {
        return;
    }
    setFloatingWindowsLevel(shown, normalLevel);
    LaunchpadWindowController& launcher = environment_.launcher();
    if (launcher.isVisible()) {
        launcher.dismissLauncher();
    }
}

bool AppDelegate::applicationShouldHandleReopen()
{
    if (environment_.state->isFirstLaunch()) {
        // The first launch is still to come: the guide leads to the launcher. After a start at
        // login nothing was shown yet, and ignoring the start would leave the user with nothing.
        if (environment_.showGuide) {
            environment_.showGuide();
        }
    } else {
        environment_.launcher().toggleLauncher();
    }
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    terminate(true);
}

void AppDelegate::applicationWillExitWithoutTerminating()
{
    if (!terminated_) {
        terminate(false);
    }
}

void AppDelegate::terminate(bool stopMonitors)
{
    terminated_ = true;
    // A drop or merge whose settle still runs is written now: the settle's end, which writes it
    // otherwise, never comes once the main loop has been left.
    if (environment_.finishLauncherInteractions) {
        environment_.finishLauncherInteractions();
    }
    // What the store could not take earlier (a disk that was full, a lock) goes in once more;
    // the wait below lets it reach the file, and a failure is logged.
    if (environment_.writeUnsavedChanges) {
        environment_.writeUnsavedChanges();
    }
    if (stopMonitors) {
        LaunchpadManager& manager = environment_.manager();
        manager.inputEventMonitor().stopMonitoring();
        manager.hotCornersMonitor().stopMonitoring();
        manager.finderMonitor().stopMonitoring();
    }
    // The process quits once the background queues are idle; a sync of many applications
    // (after a restore) would otherwise hold the quit for minutes. What it had not saved is
    // discarded, and the next start syncs again.
    if (environment_.stopCatalogSync) {
        environment_.stopCatalogSync();
    }
    // The writes queued until now (the drop's among them) reach the store before the process
    // ends; the stopped sync gives up at its next row, so this waits for little.
    if (environment_.waitForStoreWrites) {
        environment_.waitForStoreWrites();
    }
    // The file alone holds the arrangement once the program has ended: its log is folded in
    // and removed. Whoever copies the file, or deletes the log as a leftover, keeps it all.
    if (environment_.closeStore) {
        environment_.closeStore();
    }
}

} // namespace ambrix

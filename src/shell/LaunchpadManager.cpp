#include "shell/LaunchpadManager.h"

#include "app/AppState.h"
#include "app/CrashReporter.h"
#include "app/GlobalShortcuts.h"
#include "app/LauncherWindow.h"
#include "app/Localized.h"
#include "app/ToastManager.h"
#include "app/TrackpadGesture.h"
#include "backup/BackupFile.h"
#include "cells/AppTileMenu.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/StandardPaths.h"
#include "preferences/GuideWindowController.h"
#include "preferences/PreferencesWindowController.h"
#include "system/DockClickMonitor.h"
#include "system/DockFunctions.h"
#include "system/FinderMonitor.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/LaunchAtLogin.h"
#include "system/MenuBarManager.h"
#include "system/PrivacyHelper.h"
#include "uninstall/UninstallEnvironment.h"
#include "uninstall/UninstallWindowController.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUuid>

#include <memory>

namespace ambrix {

const QString LaunchpadManager::launchedAtLoginArgument = LaunchAtLogin::launchArgument();

LaunchpadManager::Collaborators LaunchpadManager::Collaborators::standard()
{
    Collaborators c;
    c.hotCornersMonitor = &HotCornersMonitor::shared();
    c.inputEventMonitor = &InputEventMonitor::shared();
    c.finderMonitor = &FinderMonitor::shared();
    c.menuBar = &MenuBarManager::shared();
    c.state = &AppState::shared();
    c.launcher = []() -> LaunchpadWindowController& { return launcherController(); };
    c.showGuide = [] { GuideWindowController::shared().show(); };
    c.registerLaunchShortcut = [](std::function<void()> action) {
        GlobalShortcuts::shared().onKeyUp(GlobalShortcuts::launchApp, std::move(action));
    };
    c.launchedAsLoginItem = [] { return argumentsMarkLoginLaunch(QCoreApplication::arguments()); };
    // A toast that stays until it is closed: a launch at login keeps the launcher hidden, and the
    // notice waits there for its first show.
    c.tellRefusedShortcut = [] {
        tellRefusedShortcutAfterRetry(GlobalShortcuts::shared(), [](const QString& notice) {
            showRefusedShortcutNotice(GlobalShortcuts::shared(), ToastManager::shared(), notice);
        });
    };
    c.startCrashReporting = [] {
        CrashReporter& reporter = CrashReporter::shared();
        reporter.configure(CrashReporter::defaultFolder());
        reporter.startUsageCollection();
    };
    return c;
}

LaunchpadWindowController::Environment LaunchpadManager::launcherEnvironment()
{
    LaunchpadWindowController::Environment environment = LaunchpadWindowController::Environment::standard();
    // The hot corners follow the screens the launcher fits itself to.
    environment.moveHotCorners = [] { HotCornersMonitor::shared().handleScreensChanged(); };
    environment.tileServices = tileServices();
    // A tile handed over the Dock that no dock panel accepted is kept in the Dock's list.
    environment.dropAppOnDock = [](const QPointF& point, const QUrl& url) {
        if (!DockFunctions::dockItemAtPoint(point)) {
            return false;
        }
        DockFunctions::addAppToDockAndRestart(url);
        return true;
    };
    return environment;
}

namespace {

LaunchpadWindowController* madeLauncher = nullptr;

} // namespace

LaunchpadWindowController& LaunchpadManager::launcherController()
{
    static auto* controller = madeLauncher = new LaunchpadWindowController(launcherEnvironment());
    return *controller;
}

LaunchpadWindowController* LaunchpadManager::existingLauncherController()
{
    return madeLauncher;
}

UninstallEnvironment& LaunchpadManager::uninstallEnvironment()
{
    static auto* environment = [] {
        auto* made = new UninstallEnvironment(UninstallEnvironment::system());
        // The permissions prompt covers the grid while it is open; one Full Disk Access probe
        // decides for the uninstaller and for the app tiles.
        made->setInteractionOverlayActive = [](bool active) { launcherController().setInteractionOverlayActive(active); };
        made->hasFullDiskAccess = [] { return PrivacyHelper::hasFullDiskAccess(); };
        return made;
    }();
    return *environment;
}

LaunchpadManager& LaunchpadManager::shared()
{
    static auto* manager = new LaunchpadManager(Collaborators::standard());
    return *manager;
}

void LaunchpadManager::installWindows()
{
    LauncherWindow::installProvider([]() -> LauncherWindow& { return launcherController(); });
    // The preferences cover the grid while they are open.
    PreferencesWindow::installProvider([]() -> PreferencesWindow& {
        PreferencesWindowController& preferences = PreferencesWindowController::shared();
        if (!preferences.setInteractionOverlay) {
            preferences.setInteractionOverlay = [](bool active) { launcherController().setInteractionOverlayActive(active); };
        }
        return preferences;
    });
    // File dialogs and file managers learn the backup type; a file write, so off the main thread.
    platform::DispatchQueue::global(platform::QualityOfService::utility).async([] {
        BackupFile::registerFileType(platform::StandardPaths::applicationSupport());
    });
}

AppTileServices LaunchpadManager::tileServices()
{
    // The app tiles' menu reads and edits the Dock, and its Uninstall opens the uninstall window
    // or, when the Full Disk Access probe says no, the permissions prompt.
    AppTileServices tiles = AppTileServices::standard();
    tiles.isAppInDock = [](const QUrl& url) { return DockFunctions::isAppInDock(url); };
    tiles.addAppToDock = [](const QUrl& url) { DockFunctions::addAppToDockAndRestart(url); };
    tiles.hasFullDiskAccess = [] { return uninstallEnvironment().hasFullDiskAccess(); };
    tiles.showUninstaller = [](const LaunchpadAppPtr& app, const QImage& icon) {
        static auto* window = new UninstallWindowController(uninstallEnvironment());
        window->show(app, icon);
    };
    tiles.showPermissions = [] {
        static auto* window = new PermissionsWindowController(uninstallEnvironment());
        window->show();
    };
    return tiles;
}

LaunchpadManager::LaunchpadManager(Collaborators collaborators) : c_(std::move(collaborators)) {}

bool LaunchpadManager::argumentsMarkLoginLaunch(const QStringList& arguments)
{
    // The first argument is the program itself.
    return arguments.mid(1).contains(launchedAtLoginArgument);
}

QString LaunchpadManager::refusedShortcutNotice(const GlobalShortcuts& shortcuts)
{
    const std::optional<Shortcut> shortcut = shortcuts.shortcut(GlobalShortcuts::launchApp);
    switch (shortcuts.refusal(GlobalShortcuts::launchApp)) {
    case ShortcutRefusal::taken:
        return localized("%1 is taken by another program. Choose other keys under Settings → General → Hotkey.",
                         "Toast")
            .arg(shortcut ? shortcut->displayText() : QString());
    case ShortcutRefusal::unavailable:
        return localized("This session lets no program take global shortcuts, so %1 does not open Ambrix.", "Toast")
            .arg(shortcut ? shortcut->displayText() : QString());
    case ShortcutRefusal::none: break;
    }
    return {};
}

void LaunchpadManager::tellRefusedShortcutAfterRetry(GlobalShortcuts& shortcuts,
                                                     std::function<void(const QString&)> show)
{
    if (shortcuts.refusal(GlobalShortcuts::launchApp) == ShortcutRefusal::none) {
        return;
    }
    QPointer<GlobalShortcuts> weak(&shortcuts);
    platform::DispatchQueue::main().asyncAfter(retryDelay, [weak, show = std::move(show)] {
        if (!weak) {
            return;
        }
        weak->retryRefused(GlobalShortcuts::launchApp);
        const QString notice = refusedShortcutNotice(*weak);
        if (!notice.isEmpty() && show) {
            show(notice);
        }
    });
}

void LaunchpadManager::showRefusedShortcutNotice(GlobalShortcuts& shortcuts, ToastManager& toasts, const QString& notice)
{
    const std::optional<QUuid> id = toasts.showToast(ToastType::warning, notice);
    if (!id || shortcuts.refusal(GlobalShortcuts::launchApp) != ShortcutRefusal::taken) {
        return;
    }
    // Keys recorded again, or a reset to the same default, leave the notice true; other keys that
    // are taken too are told under the recorder in the settings, not by a second notice.
    const std::optional<Shortcut> toldKeys = shortcuts.shortcut(GlobalShortcuts::launchApp);
    auto watch = std::make_shared<QMetaObject::Connection>();
    *watch = QObject::connect(&shortcuts, &GlobalShortcuts::shortcutChanged, &toasts,
                              [&shortcuts, &toasts, toldKeys, id = *id, watch](const QString& name) {
                                  if (name != GlobalShortcuts::launchApp ||
                                      shortcuts.shortcut(GlobalShortcuts::launchApp) == toldKeys) {
                                      return;
                                  }
                                  toasts.removeToast(id);
                                  QObject::disconnect(*watch);
                              });
}

bool LaunchpadManager::launchedAsLoginItem() const
{
    return c_.launchedAsLoginItem && c_.launchedAsLoginItem();
}

void LaunchpadManager::start()
{
    const auto launcher = c_.launcher;

    c_.finderMonitor->startMonitoring();
    // The grid decides whether the rescan runs now or after the drag, page animation or title
    // edit under way. The callback needs nothing of the manager.
    c_.finderMonitor->onChanged = [launcher] { launcher().requestApplicationRescan(); };

    if (c_.state->showMenubarIcon()) {
        c_.menuBar->showStatusItem();
    } else {
        c_.menuBar->hideStatusItem();
    }

    startInputMonitor();
    startHotCorners();
    // Clicks on other applications' Dock tiles hide the shown launcher.
    DockClickMonitor::shared().startMonitoring();

    c_.registerLaunchShortcut([launcher] { launcher().toggleLauncher(); });

    const bool guideOnly = !launchedAsLoginItem() && c_.state->isFirstLaunch();
    if (launchedAsLoginItem()) {
        launcher().handleSilentLoginLaunch();
    } else if (guideOnly) {
        // Only the guide: the launcher's controller is created by its first later use.
        c_.showGuide();
    } else {
        launcher().toggleLauncher();
    }
    // Keys that do nothing are told once, over the launcher; the guide shows them itself.
    if (!guideOnly && c_.tellRefusedShortcut) {
        c_.tellRefusedShortcut();
    }

    if (c_.state->enableCrashReporting() && c_.startCrashReporting) {
        c_.startCrashReporting();
    }
}

void LaunchpadManager::startInputMonitor()
{
    const auto launcher = c_.launcher;
    InputEventMonitor& monitor = *c_.inputEventMonitor;
    monitor.startMonitoring();
    // The taps call these from their own event handling; every call reaches the launcher from a
    // fresh main-queue turn, even when it already runs on the main thread.
    monitor.onGestureBegan = [launcher](TrackpadGesture gesture) {
        platform::DispatchQueue::main().async([launcher, gesture] { launcher().handlePinchBegan(gesture); });
    };
    monitor.onGestureProgress = [launcher](TrackpadGesture gesture, double progress) {
        platform::DispatchQueue::main().async([launcher, gesture, progress] { launcher().trackProgress(gesture, progress); });
    };
    monitor.onGestureCompleted = [launcher](TrackpadGesture gesture, double progress) {
        platform::DispatchQueue::main().async(
            [launcher, gesture, progress] { launcher().trackCompleted(gesture, progress); });
    };
}

void LaunchpadManager::startHotCorners()
{
    const HotCorner corner = c_.state->hotCorner();
    HotCornersMonitor& monitor = *c_.hotCornersMonitor;
    if (corner != HotCorner::off) {
        monitor.setMonitoredCorner(corner);
        monitor.reloadScreens();
        monitor.startMonitoring();
    }
    // Installed even when off: the preferences and the guide start the monitor later with it.
    const auto launcher = c_.launcher;
    monitor.onTriggered = [launcher] { launcher().toggleLauncher(); };
}

} // namespace ambrix

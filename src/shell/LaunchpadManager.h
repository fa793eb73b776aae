#pragma once

#include "launcher/LaunchpadWindowController.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ambrix {

class AppState;
class FinderMonitor;
class GlobalShortcuts;
class HotCornersMonitor;
class InputEventMonitor;
class MenuBarManager;
class ToastManager;
struct UninstallEnvironment;

// Starts the application's background machinery in a fixed order once the application has
// finished launching, connects every trigger to the launcher, and picks the first window.
class LaunchpadManager {
public:
    // What the start-up sequence works with. The shared manager uses the shared instances;
    // tests put recording stand-ins in their place.
    struct Collaborators {
        FinderMonitor* finderMonitor = nullptr;
        HotCornersMonitor* hotCornersMonitor = nullptr;
        InputEventMonitor* inputEventMonitor = nullptr;
        MenuBarManager* menuBar = nullptr;
        AppState* state = nullptr;
        // Reaches the launcher's controller; its first call creates it.
        std::function<LaunchpadWindowController&()> launcher;
        std::function<void()> showGuide;
        // Registers the key-up action of the "launchApp" shortcut.
        std::function<void(std::function<void()> action)> registerLaunchShortcut;
        std::function<bool()> launchedAsLoginItem;
        // Tells, over the launcher, that the "launchApp" shortcut could not be registered.
        std::function<void()> tellRefusedShortcut;
        // Configures usage and crash reporting, then switches its usage collection on.
        std::function<void()> startCrashReporting;

        // The shared instances of the running application.
        static Collaborators standard();
    };

    // The argument that the login item's autostart entry passes to the program.
    static const QString launchedAtLoginArgument;

    static LaunchpadManager& shared();
    // The running application's launcher, made on first use over launcherEnvironment(): the
    // standard services, the hot-corner monitor, which follows the launcher's screens, and the
    // tile services.
    static LaunchpadWindowController& launcherController();
    // The launcher's controller when something has made it already; null otherwise (a quit
    // during the first-run guide must not build a launcher only to drop it).
    static LaunchpadWindowController* existingLauncherController();
    static LaunchpadWindowController::Environment launcherEnvironment();
    // What the grid's tiles use in the running application: the Dock, the Full Disk Access probe
    // and the uninstaller's windows on top of the standard services.
    static AppTileServices tileServices();
    // What the uninstall and permissions windows use: the system's services, the grid's overlay
    // and the Full Disk Access probe.
    static UninstallEnvironment& uninstallEnvironment();

    // Wires the concrete windows to the interfaces the lower layers use: the launcher's and the
    // preferences' controllers become the shared LauncherWindow and PreferencesWindow (each made
    // on first use). Called once at start.
    static void installWindows();

    explicit LaunchpadManager(Collaborators collaborators);
    LaunchpadManager(const LaunchpadManager&) = delete;
    LaunchpadManager& operator=(const LaunchpadManager&) = delete;

    // The start-up sequence; called once, on the main thread.
    void start();
    void startInputMonitor();
    void startHotCorners();
    bool launchedAsLoginItem() const;

    // What the launcher tells at start when the "launchApp" shortcut could not be registered;
    // empty when it works (or when none is recorded).
    static QString refusedShortcutNotice(const GlobalShortcuts& shortcuts);
    // Tells the notice through `show`, once, when the keys are still refused after one more try
    // `retryDelay` seconds later: the program that held them may let go in the meantime (an
    // instance before a restart that outlived the new one's wait for its end).
    static constexpr double retryDelay = 1.5;
    static void tellRefusedShortcutAfterRetry(GlobalShortcuts& shortcuts, std::function<void(const QString&)> show);
    // Shows the notice as a toast that stays until it is closed. A notice of keys that another
    // program holds goes by itself once those keys are no longer the shortcut (other keys chosen,
    // or none): it would send the user looking for a fault already mended.
    static void showRefusedShortcutNotice(GlobalShortcuts& shortcuts, ToastManager& toasts, const QString& notice);

    // Whether the program's arguments mark a launch at login.
    static bool argumentsMarkLoginLaunch(const QStringList& arguments);

    FinderMonitor& finderMonitor() const { return *c_.finderMonitor; }
    HotCornersMonitor& hotCornersMonitor() const { return *c_.hotCornersMonitor; }
    InputEventMonitor& inputEventMonitor() const { return *c_.inputEventMonitor; }

private:
    Collaborators c_;
};

} // namespace ambrix

/*
 * Subclasses of the four start-up monitors and managers append a fixed string to a shared CallLog
 * on each overridden call, and the hot-corner and menu-bar ones then forward to the base class.
 * StartupWorld owns that log, a defaults store, an AppState over it and one recorder of each kind.
 * Its collaborators() bundles pointers to those members, plus lambdas that log or keep what they
 * receive, for a LaunchpadManager. Since the pointers and lambdas refer to the world itself, it
 * must outlive any manager built from it and stay where it is. Tests compare the log with an
 * expected sequence.
 */
#pragma once

// Recording stand-ins for the monitors and collaborators of the start-up sequence.

#include "app/AppState.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "shell/LaunchpadManager.h"
#include "support/TestDefaults.h"
#include "system/FinderMonitor.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/MenuBarManager.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace ambrix::test {

using CallLog = std::vector<std::string>;

class RecordingFinderMonitor final : public FinderMonitor {
public:
    explicit RecordingFinderMonitor(CallLog& log) : log_(log) {}
    void startMonitoring() override { log_.push_back("finder.start"); }
    void stopMonitoring() override { log_.push_back("finder.stop"); }

private:
    CallLog& log_;
};

class RecordingHotCornersMonitor final : public HotCornersMonitor {
public:
    explicit RecordingHotCornersMonitor(CallLog& log) : log_(log) {}
    void setMonitoredCorner(HotCorner corner) override
    {
        // The entry carries the corner's raw value in decimal after "corner.set:", and the base
        // call still runs, so the monitor's own handling of the corner is unchanged.
        log_.push_back("corner.set:" + std::to_string(rawValue(corner)));
        HotCornersMonitor::setMonitoredCorner(corner);
    }
    void reloadScreens() override { log_.push_back("corner.reload"); }
    void startMonitoring() override { log_.push_back("corner.start"); }
    void stopMonitoring() override { log_.push_back("corner.stop"); }

private:
    CallLog& log_;
};

class RecordingInputEventMonitor final : public InputEventMonitor {
public:
    explicit RecordingInputEventMonitor(CallLog& log) : log_(log) {}
    void startMonitoring() override { log_.push_back("input.start"); }
    void stopMonitoring() override { log_.push_back("input.stop"); }

private:
    CallLog& log_;
};

class RecordingMenuBarManager final : public MenuBarManager {
public:
    explicit RecordingMenuBarManager(CallLog& log) : log_(log) {}
    void showStatusItem() override
    {
        log_.push_back("menubar.show");
        // The log entry comes before the base call, so it is recorded even if the base call has
        // further effects.
        MenuBarManager::showStatusItem();
    }
    void hideStatusItem() override
    {
        log_.push_back("menubar.hide");
        MenuBarManager::hideStatusItem();
    }

private:
    CallLog& log_;
};

// Everything the start-up sequence touches, with a launcher controller that is created on the
// first reach (recorded as "launcher.create").
struct StartupWorld {
    CallLog log;
    std::unique_ptr<platform::UserDefaults> defaults = makeTestDefaults("startup");
    // Members are built in declaration order, so defaults already holds its store when state is
    // built from it.
    AppState state{*defaults};
    RecordingFinderMonitor finder{log};
    RecordingHotCornersMonitor corners{log};
    RecordingInputEventMonitor input{log};
    RecordingMenuBarManager menuBar{log};
    std::unique_ptr<LaunchpadWindowController> launcherController;
    // Holds the last action given to registerLaunchShortcut, so a test can fire the launch
    // shortcut by calling it; it stays empty until registration.
    std::function<void()> shortcutAction;
    // Read on every launchedAsLoginItem call, so changing it between calls changes the answer.
    bool loginLaunch = false;

    // Creates the controller on the first call only, so "launcher.create" shows up at most once; a
    // null launcherController proves the launcher was never reached.
    LaunchpadWindowController& launcher()
    {
        if (!launcherController) {
            log.push_back("launcher.create");
            launcherController = std::make_unique<LaunchpadWindowController>();
        }
        return *launcherController;
    }

    LaunchpadManager::Collaborators collaborators()
    {
        LaunchpadManager::Collaborators c;
        c.finderMonitor = &finder;
        c.hotCornersMonitor = &corners;
        c.inputEventMonitor = &input;
        c.menuBar = &menuBar;
        c.state = &state;
        // Goes through launcher() rather than the member, so the manager's first reach is the one
        // that creates and logs the controller.
        c.launcher = [this]() -> LaunchpadWindowController& { return launcher(); };
        c.showGuide = [this] { log.push_back("guide.show"); };
        c.registerLaunchShortcut = [this](std::function<void()> action) {
            log.push_back("shortcut.register");
            shortcutAction = std::move(action);
        };
        c.launchedAsLoginItem = [this] { return loginLaunch; };
        c.tellRefusedShortcut = [this] { log.push_back("shortcut.notice"); };
        c.startCrashReporting = [this] { log.push_back("crash.start"); };
        return c;
    }
};

} // namespace ambrix::test

/*
 * Builds the services the preference pages use over two defaults domains new to each instance,
 * installs them in PreferencesServices and LaunchAtLogin, and records what each is asked into the
 * shared `log`. The monitor subclasses override their hooks to append tags; HotCorners also calls
 * the base so the corner it is given is still kept. The constructor makes the defaults before
 * AppState and GlobalShortcuts, which are built over them, and gives GlobalHotKeys ownership of a
 * fake backend while keeping a raw pointer to it. Notifications of preferencesChanged that carry a
 * module add that module's number to `posted`.
 */
#pragma once

#include "app/AppState.h"
#include "app/GlobalShortcuts.h"
#include "app/NotificationChannel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/FakeHotKeyBackend.h"
#include "platform/input/GlobalHotKeys.h"
#include "platform/system/LoginItem.h"
#include "preferences/PreferencesServices.h"
#include "support/FakeLauncherWindow.h"
#include "support/TestSupport.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/LaunchAtLogin.h"
#include "system/MenuBarManager.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace ambrix::test {

// The services of the preference pages, each recording what it is asked into one call log, over
// fresh defaults domains. Installed for the fixture's lifetime.
struct PreferencesFakes {
    // Each fake keeps a reference to the fixture's `log`, so its entries interleave with those of
    // the other services.
    struct InputEvents : InputEventMonitor {
        explicit InputEvents(std::vector<std::string>& log) : log_(log) {}
        void startMonitoring() override { log_.push_back("input.start"); }
        std::vector<std::string>& log_;
    };
    struct HotCorners : HotCornersMonitor {
        explicit HotCorners(std::vector<std::string>& log) : log_(log) {}
        void setMonitoredCorner(HotCorner corner) override
        {
            // The base call comes first so the corner is kept; the log gets "corner." with the raw
            // value.
            HotCornersMonitor::setMonitoredCorner(corner);
            log_.push_back("corner." + std::to_string(rawValue(corner)));
        }
        void startMonitoring() override { log_.push_back("corner.start"); }
        void stopMonitoring() override { log_.push_back("corner.stop"); }
        void reloadScreens() override { log_.push_back("corner.reload"); }
        std::vector<std::string>& log_;
    };
    struct MenuBar : MenuBarManager {
        explicit MenuBar(std::vector<std::string>& log) : log_(log) {}
        void showStatusItem() override { log_.push_back("menubar.show"); }
        void hideStatusItem() override { log_.push_back("menubar.hide"); }
        std::vector<std::string>& log_;
    };

    PreferencesFakes()
    {
        // A static counter, so each fixture in the process gets new names: test.prefs.1, then
        // test.prefs.2 and so on.
        static int counter = 0;
        ++counter;
        // Built directly with the constructor, not through the cached domain().
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("test.prefs.%1").arg(counter));
        dock = std::make_unique<platform::UserDefaults>(QStringLiteral("test.prefs.dock.%1").arg(counter));
        state = std::make_unique<AppState>(*defaults);
        // The raw pointer is taken before ownership moves into GlobalHotKeys; it stays valid while
        // hotKeys lives.
        auto backend = std::make_unique<platform::FakeHotKeyBackend>();
        hotKeyBackend = backend.get();
        hotKeys = std::make_unique<platform::GlobalHotKeys>(std::move(backend));
        shortcuts = std::make_unique<GlobalShortcuts>(*defaults, *hotKeys);
        // Registers an empty key-up handler for the launchApp shortcut.
        shortcuts->onKeyUp(GlobalShortcuts::launchApp, [] {});
        inputEvents = std::make_unique<InputEvents>(log);
        hotCorners = std::make_unique<HotCorners>(log);
        menuBar = std::make_unique<MenuBar>(log);

        // Installs the address of the loginItem member; services.loginItem then reaches it through
        // the shared observable.
        LaunchAtLogin::installService(&loginItem);
        services.loginItem = &LaunchAtLogin::Observable::shared();
        services.appState = state.get();
        services.shortcuts = shortcuts.get();
        services.inputEvents = inputEvents.get();
        services.hotCorners = hotCorners.get();
        services.menuBar = menuBar.get();
        services.dockDomain = dock.get();
        // Logs whether a prompt was asked for, then answers with `trusted`.
        services.accessibilityTrust = [this](bool prompt) {
            log.push_back(prompt ? "trust.prompt" : "trust.read");
            return trusted;
        };
        services.bundleUrl = [] { return QUrl::fromLocalFile(QStringLiteral("/opt/Ambrix.app/")); };
        services.isAppInDock = [this](const QUrl&) {
            // Records the manual clock's media time of each check, so tests can see when checks
            // happened.
            dockChecks.push_back(manualClock().mediaTime());
            return inDock;
        };
        services.addAppToDock = [this](const QUrl&) { log.push_back("dock.add"); };
        services.postAppIconChanged = [this] { log.push_back("appIconChanged"); };
        services.iconSuffix = [this] { return suffix; };
        services.launcher = [this]() -> LauncherWindow* { return &launcher; };
        PreferencesServices::install(&services);

        // `context` owns the observation; notifications without a module are skipped.
        NotificationChannel::center().addObserver(NotificationChannel::preferencesChanged, &context,
                                                  [this](const platform::Notification& notification) {
                                                      if (auto module = NotificationChannel::module(notification)) {
                                                          posted.push_back(static_cast<int>(*module));
                                                      }
                                                  });
    }
    ~PreferencesFakes()
    {
        // The destructor body runs before the members are destroyed, so the globals stop pointing
        // at them first.
        PreferencesServices::install(nullptr);
        LaunchAtLogin::installService(nullptr);
        // Runs queued work while the members it may touch are still alive.
        drainMainQueue();
    }

    std::vector<std::string> log;
    std::vector<int> posted;
    std::vector<double> dockChecks;
    bool trusted = false;
    bool inDock = false;
    AppIconSuffix suffix = AppIconSuffix::light;
    FakeLauncherWindow launcher;
    platform::FakeLoginItem loginItem;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<platform::UserDefaults> dock;
    std::unique_ptr<AppState> state;
    // Not owned; GlobalShortcuts' hotKeys holds the backend.
    platform::FakeHotKeyBackend* hotKeyBackend = nullptr;
    std::unique_ptr<platform::GlobalHotKeys> hotKeys;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<InputEvents> inputEvents;
    std::unique_ptr<HotCorners> hotCorners;
    std::unique_ptr<MenuBar> menuBar;
    PreferencesServices services;
    QObject context;
};

} // namespace ambrix::test

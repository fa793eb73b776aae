#pragma once

#include "app/IconAppearanceRule.h"
#include "app/SettingsEnums.h"

#include <QUrl>

#include <functional>

namespace ambrix {

class AppState;
class GlobalShortcuts;
class HotCornersMonitor;
class InputEventMonitor;
class LauncherWindow;
class MenuBarManager;
class UpdateManager;
namespace LaunchAtLogin {
class Observable;
}
namespace platform {
class UserDefaults;
}

// What the preference pages change and call. The application's own services unless a test
// installed others. Main thread only.
struct PreferencesServices {
    AppState* appState = nullptr;
    GlobalShortcuts* shortcuts = nullptr;
    LaunchAtLogin::Observable* loginItem = nullptr;
    InputEventMonitor* inputEvents = nullptr;
    HotCornersMonitor* hotCorners = nullptr;
    MenuBarManager* menuBar = nullptr;
    UpdateManager* updates = nullptr;
    // The Dock's preferences domain (its hot corners and kept applications).
    platform::UserDefaults* dockDomain = nullptr;

    // Whether the process may tap the session's input; `prompt` asks the system to offer access.
    std::function<bool(bool prompt)> accessibilityTrust;
    // The application's own bundle, as the Dock lists it.
    std::function<QUrl()> bundleUrl;
    std::function<bool(const QUrl&)> isAppInDock;
    std::function<void(const QUrl&)> addAppToDock;
    // Tells the Dock tile that "AppIcon" changed.
    std::function<void()> postAppIconChanged;
    std::function<AppIconSuffix()> iconSuffix;
    // The launcher, or null when none is installed.
    std::function<LauncherWindow*()> launcher;

    // The services in use: the application's own, made on first use, unless installed.
    static PreferencesServices& current();
    // Installs `services` (not owned); null restores the application's.
    static void install(PreferencesServices* services);
    static PreferencesServices& standard();
};

} // namespace ambrix

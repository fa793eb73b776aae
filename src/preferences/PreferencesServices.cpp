/*
 * Bundles the services and callbacks that the preference pages use. standard() builds a single
 * set, on the heap and on its first call. That set is wired to the application's shared objects
 * and to the Dock helpers. current() returns whatever install() last stored, and falls back to
 * that standard set when nothing is installed. install() only keeps the pointer, so whoever
 * installs a set must keep it alive until null is installed again.
 */
#include "preferences/PreferencesServices.h"

#include "app/AppState.h"
#include "app/GlobalShortcuts.h"
#include "app/IconAppearance.h"
#include "app/LauncherWindow.h"
#include "app/UpdateManager.h"
#include "platform/input/EventTaps.h"
#include "platform/system/DistributedNotification.h"
#include "system/DockFunctions.h"
#include "system/HotCornersMonitor.h"
#include "system/InputEventMonitor.h"
#include "system/LaunchAtLogin.h"
#include "system/MenuBarManager.h"

namespace ambrix {

namespace {
PreferencesServices* installed = nullptr;
}

PreferencesServices& PreferencesServices::standard()
{
    // The immediately invoked lambda behind a function-local static runs once, on the first call.
    // The object it makes is never deleted, so references handed out by current() stay valid for
    // the process's whole life.
    static PreferencesServices* services = [] {
        auto* s = new PreferencesServices;
        s->appState = &AppState::shared();
        s->shortcuts = &GlobalShortcuts::shared();
        s->loginItem = &LaunchAtLogin::Observable::shared();
        s->inputEvents = &InputEventMonitor::shared();
        s->hotCorners = &HotCornersMonitor::shared();
        s->menuBar = &MenuBarManager::shared();
        s->updates = &UpdateManager::shared();
        s->dockDomain = &platform::UserDefaults::domain(DockFunctions::dockDomainName);
        // X11 has no trust prompt: the answer is whether the session's input can be tapped.
        s->accessibilityTrust = [](bool) { return platform::EventTaps::current().isTrusted(); };
        s->bundleUrl = [] { return DockFunctions::ownBundleUrl(); };
        s->isAppInDock = [](const QUrl& url) { return DockFunctions::isAppInDock(url); };
        s->addAppToDock = [](const QUrl& url) { DockFunctions::addAppToDockAndRestart(url); };
        s->postAppIconChanged = [] {
            platform::DistributedNotification::post(platform::DistributedNotification::appIconChanged());
        };
        s->iconSuffix = [] { return resolveIconSuffix(); };
        // isInstalled() is checked on each call rather than once at build time, so a launcher
        // installed after these services were made is still returned.
        s->launcher = []() -> LauncherWindow* {
            return LauncherWindow::isInstalled() ? &LauncherWindow::shared() : nullptr;
        };
        return s;
    }();
    return *services;
}

PreferencesServices& PreferencesServices::current()
{
    // A test's set wins over the standard one for as long as it stays installed.
    return installed ? *installed : standard();
}

void PreferencesServices::install(PreferencesServices* services)
{
    installed = services;
}

} // namespace ambrix

#pragma once

#include <functional>

class QWidget;

namespace ambrix {

// What the services below the launcher may ask of the launcher window: show it, hide it before
// an action that leaves it, and learn whether it is on screen. The launcher's window controller
// implements it and the application shell installs that one instance at start; services, the
// grid and the cells reach the launcher only through here, so none of them names the launcher's
// concrete classes. Main thread only.
class LauncherWindow {
public:
    virtual ~LauncherWindow() = default;

    // The installed launcher. Using it before the shell installed one is a programming error.
    static LauncherWindow& shared();
    // Whether a launcher has been installed (tests of lower services may run without one).
    static bool isInstalled();
    // Installs `launcher` as the shared instance (null uninstalls). The shell does this once;
    // tests install fakes.
    static void install(LauncherWindow* launcher);
    // Installs a launcher that is made on first use: `provider` runs at the first shared() and
    // its result is kept. The shell uses this so that the panel is not built before anything
    // needs it (a first start shows only the guide).
    static void installProvider(std::function<LauncherWindow&()> provider);

    // The panel, for placing windows over it or reading its screen; null before it exists.
    virtual QWidget* window() const = 0;
    // Whether the panel is ordered in (also while a hide runs).
    virtual bool isVisible() const = 0;
    // How much of the launcher is visible, 0…1.
    virtual double visibleAlpha() const = 0;
    // Shows a hidden launcher, hides a shown one; reverses a running fade.
    virtual void toggleLauncher() = 0;
    virtual void showLauncher() = 0;
    // Hides the launcher at once from its current opacity; `completion` runs once it has gone.
    virtual void dismissLauncher(std::function<void()> completion) = 0;
    // Puts the panel at the window level the Dock setting asks for.
    virtual void updateWindowLevel() = 0;
};

// The same for the preferences window, which the launcher, the menu-bar item and the guide open
// and close without naming it.
class PreferencesWindow {
public:
    virtual ~PreferencesWindow() = default;

    static PreferencesWindow& shared();
    static bool isInstalled();
    static void install(PreferencesWindow* preferences);
    static void installProvider(std::function<PreferencesWindow&()> provider);

    virtual void show() = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
};

} // namespace ambrix

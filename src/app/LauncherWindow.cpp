/*
 * Holds the process-wide LauncherWindow and PreferencesWindow. Each lives in an Installed slot
 * that keeps either a pointer given to install or a provider. The provider is called on the first
 * shared(), and its result is cached. Calling install or installProvider replaces whatever the
 * slot held.
 */
#include "app/LauncherWindow.h"

#include <QtGlobal>

namespace ambrix {

namespace {

// One installed instance of an interface, given directly or made on first use.
template <typename Interface>
struct Installed {
    Interface* instance = nullptr;
    std::function<Interface&()> provider;

    Interface& get([[maybe_unused]] const char* where, [[maybe_unused]] const char* what)
    {
        // The provider runs only while no instance is cached, so it is called once per
        // installProvider.
        if (!instance && provider) {
            instance = &provider();
        }
        // The check runs only in builds with assertions; `where` and `what` serve nothing else.
        Q_ASSERT_X(instance, where, what);
        return *instance;
    }
    // A provider that has not yet been called already counts as installed.
    bool isSet() const { return instance || provider; }
    void set(Interface* value)
    {
        // Installing a null pointer empties the slot, and isSet then reports false.
        instance = value;
        provider = nullptr;
    }
    void setProvider(std::function<Interface&()> value)
    {
        instance = nullptr;
        provider = std::move(value);
    }
};

// A function-local static, built on first use whatever order other statics start in.
Installed<LauncherWindow>& launcher()
{
    static Installed<LauncherWindow> installed;
    return installed;
}

Installed<PreferencesWindow>& preferences()
{
    static Installed<PreferencesWindow> installed;
    return installed;
}

} // namespace

LauncherWindow& LauncherWindow::shared()
{
    return launcher().get("LauncherWindow::shared", "no launcher installed");
}

bool LauncherWindow::isInstalled()
{
    return launcher().isSet();
}

void LauncherWindow::install(LauncherWindow* launcherWindow)
{
    launcher().set(launcherWindow);
}

void LauncherWindow::installProvider(std::function<LauncherWindow&()> provider)
{
    launcher().setProvider(std::move(provider));
}

PreferencesWindow& PreferencesWindow::shared()
{
    return preferences().get("PreferencesWindow::shared", "no preferences window installed");
}

bool PreferencesWindow::isInstalled()
{
    return preferences().isSet();
}

void PreferencesWindow::install(PreferencesWindow* preferencesWindow)
{
    preferences().set(preferencesWindow);
}

void PreferencesWindow::installProvider(std::function<PreferencesWindow&()> provider)
{
    preferences().setProvider(std::move(provider));
}

} // namespace ambrix

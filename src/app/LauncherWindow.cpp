#include "app/LauncherWindow.h"

#include <QtGlobal>

namespace ambrix {

namespace {
LauncherWindow* installedLauncher = nullptr;
PreferencesWindow* installedPreferences = nullptr;
} // namespace

LauncherWindow& LauncherWindow::shared()
{
    Q_ASSERT_X(installedLauncher, "LauncherWindow::shared", "no launcher installed");
    return *installedLauncher;
}

bool LauncherWindow::isInstalled()
{
    return installedLauncher != nullptr;
}

void LauncherWindow::install(LauncherWindow* launcher)
{
    installedLauncher = launcher;
}

PreferencesWindow& PreferencesWindow::shared()
{
    Q_ASSERT_X(installedPreferences, "PreferencesWindow::shared", "no preferences window installed");
    return *installedPreferences;
}

bool PreferencesWindow::isInstalled()
{
    return installedPreferences != nullptr;
}

void PreferencesWindow::install(PreferencesWindow* preferences)
{
    installedPreferences = preferences;
}

} // namespace ambrix

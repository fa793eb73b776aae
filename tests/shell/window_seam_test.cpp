/*
 * Tests the seams through which the shell supplies its launcher and preferences windows: a
 * launcher from an installed provider is built at the first shared() call and then reused, and
 * LaunchpadManager::installWindows installs the concrete windows. TearDown installs nullptr in
 * both seams, so no test leaves a window installed for the next.
 */
#include "app/LauncherWindow.h"
#include "launcher/LaunchpadWindowController.h"
#include "preferences/PreferencesWindowController.h"
#include "shell/LaunchpadManager.h"
#include "support/FakeLauncherWindow.h"

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// Leaves the seam as the tests found it: nothing installed.
class WindowSeamTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LauncherWindow::install(nullptr);
        PreferencesWindow::install(nullptr);
    }
};

} // namespace

TEST_F(WindowSeamTest, AProvidedLauncherIsMadeAtItsFirstUseAndKept)
{
    test::FakeLauncherWindow fake;
    int made = 0;
    // made counts calls to the provider: still 0 after installing, and 1 after two shared() calls.
    LauncherWindow::installProvider([&]() -> LauncherWindow& {
        ++made;
        return fake;
    });
    EXPECT_TRUE(LauncherWindow::isInstalled());
    EXPECT_EQ(made, 0) << "nothing is built before it is needed";
    EXPECT_EQ(&LauncherWindow::shared(), &fake);
    EXPECT_EQ(&LauncherWindow::shared(), &fake);
    EXPECT_EQ(made, 1);

    LauncherWindow::install(nullptr);
    EXPECT_FALSE(LauncherWindow::isInstalled());
}

TEST_F(WindowSeamTest, TheShellWiresTheConcreteWindowsWithoutBuildingTheLauncher)
{
    LaunchpadManager::installWindows();
    EXPECT_TRUE(LauncherWindow::isInstalled());
    EXPECT_TRUE(LaunchpadManager::launcherEnvironment().moveHotCorners);
    // The preferences seam resolves to the controller's own shared instance, which installing does
    // not show.
    EXPECT_EQ(&PreferencesWindow::shared(), static_cast<PreferencesWindow*>(&PreferencesWindowController::shared()));
    EXPECT_FALSE(PreferencesWindow::shared().isVisible());
}

/*
 * Tests AppDelegate's launch, activation, resignation, reopen and shutdown behaviour against an
 * Environment whose lambdas write to the StartupWorld's CallLog or record window levels. The
 * fixture builds a LaunchpadManager from the world's collaborators, then the delegate from that
 * environment, so the delegate reaches the manager and the launcher only through the world. Tests
 * add windows, call a delegate entry point, run the main queue or the clock, and then check the
 * log or the recorded levels. The checks depend on entry order and on whether work happens at once
 * or one main-queue turn later.
 */
#include "StartupFakes.h"

#include "shell/AppDelegate.h"
#include "support/TestSupport.h"
#include "uninstall/WindowIdentifiers.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace ambrix;
using test::CallLog;
using test::StartupWorld;

namespace {

class AppDelegateTest : public ::testing::Test {
protected:
    // Members are set up in declaration order: world, then manager, then delegate. The
    // environment's lambdas only capture this and read windows, levels and authorizationInFront
    // when they are called, so it does not matter that those members are built after the delegate.
    AppDelegateTest() : manager(world.collaborators()), delegate(environment()) {}

    AppDelegate::Environment environment()
    {
        AppDelegate::Environment e;
        // The list is rebuilt on every call, so windows added after the delegate was built are
        // seen.
        e.windows = [this] {
            QList<QWidget*> list;
            for (auto& window : windows) {
                list.append(window.get());
            }
            return list;
        };
        // Every call is appended, repeats included; that is how a test proves a window was raised
        // only once.
        e.setWindowLevel = [this](QWidget* window, int level) { levels.emplace_back(window, level); };
        e.isAuthorizationDialogFrontmost = [this] { return authorizationInFront; };
        e.launcher = [this]() -> LaunchpadWindowController& { return world.launcher(); };
        e.showGuide = [this] { world.log.push_back("guide.show"); };
        e.finishLauncherInteractions = [this] { world.log.push_back("drop.write"); };
        e.waitForStoreWrites = [this] { world.log.push_back("store.wait"); };
        e.closeStore = [this] { world.log.push_back("store.close"); };
        e.manager = [this]() -> LaunchpadManager& { return manager; };
        e.stopCatalogSync = [this] { world.log.push_back("sync.stop"); };
        e.state = &world.state;
        e.log = [this](const QString& line) { world.log.push_back("log:" + line.toStdString()); };
        e.shortVersion = QStringLiteral("2.3");
        e.buildVersion = QStringLiteral("145");
        return e;
    }

    // Any value of how other than the three handled ("hidden", for example) creates the widget but
    // never shows it.
    QWidget* addWindow(const QString& identifier, const char* how = "shown")
    {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(identifier);
        const std::string kind = how;
        if (kind == "shown") {
            window->show();
        } else if (kind == "minimised") {
            window->showMinimized();
        } else if (kind == "transparent") {
            window->setWindowOpacity(0);
            window->show();
        }
        windows.push_back(std::move(window));
        return windows.back().get();
    }

    // A later level for the same window overwrites an earlier one, so the map holds each window's
    // final level.
    std::map<QWidget*, int> levelsSet() const
    {
        std::map<QWidget*, int> result;
        for (const auto& [window, level] : levels) {
            result[window] = level;
        }
        return result;
    }

    StartupWorld world;
    LaunchpadManager manager;
    AppDelegate delegate;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::vector<std::pair<QWidget*, int>> levels;
    bool authorizationInFront = false;
};

} // namespace

TEST_F(AppDelegateTest, LaunchWritesTheLaunchLineThenRunsTheStartUpSequence)
{
    world.state.setIsFirstLaunch(true);
    delegate.applicationDidFinishLaunching();
    ASSERT_GE(world.log.size(), 2u);
    // The launch line is built from shortVersion 2.3 and buildVersion 145 as "2.3(145)", and it
    // must come before the first monitor starts.
    EXPECT_EQ(world.log[0], "log:Application Launch 2.3(145)");
    EXPECT_EQ(world.log[1], "finder.start");
}

TEST(AppDelegateLaunchLine, MissingVersionsReadNA)
{
    EXPECT_EQ(AppDelegate::launchMessage(QStringLiteral("2.3"), QStringLiteral("145")),
              QStringLiteral("Application Launch 2.3(145)"));
    // An empty QString in either part reads as N/A.
    EXPECT_EQ(AppDelegate::launchMessage(QString(), QStringLiteral("145")), QStringLiteral("Application Launch N/A(145)"));
    EXPECT_EQ(AppDelegate::launchMessage(QStringLiteral("2.3"), QString()), QStringLiteral("Application Launch 2.3(N/A)"));
}

TEST_F(AppDelegateTest, BecomingActiveRaisesOnlyShownUninstallAndPermissionsWindows)
{
    QWidget* uninstall = addWindow(WindowIdentifier::uninstall);
    QWidget* permissions = addWindow(WindowIdentifier::permissions);
    addWindow(QStringLiteral("PreferencesWindow"));
    addWindow(QString());
    addWindow(WindowIdentifier::uninstall, "minimised");
    addWindow(WindowIdentifier::permissions, "transparent");
    addWindow(WindowIdentifier::uninstall, "hidden");

    delegate.applicationWillBecomeActive();

    // Of the seven windows, only the shown uninstall and permissions windows are raised to 1001.
    // The minimised one, the one with opacity 0, the hidden one and the two with other identifiers
    // are left out.
    EXPECT_EQ(levelsSet(), (std::map<QWidget*, int>{{uninstall, 1001}, {permissions, 1001}}));
}

TEST_F(AppDelegateTest, ResigningLowersTheWindowsAndHidesTheLauncherOneTurnLater)
{
    QWidget* uninstall = addWindow(WindowIdentifier::uninstall);
    QWidget* permissions = addWindow(WindowIdentifier::permissions);
    addWindow(WindowIdentifier::uninstall, "minimised");
    world.launcher().showLauncher();
    // Runs the show's 0.4 s fade to the end, so the launcher is fully visible before the
    // resignation.
    test::advance(0.4);

    delegate.applicationDidResignActive();
    // Nothing is lowered and no fade starts during the call itself; both wait one main-queue turn.
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(world.launcherController->fadeState(), WindowFadeState::idle);

    test::drainMainQueue();
    // The minimised uninstall window gets no level here either.
    EXPECT_EQ(levelsSet(), (std::map<QWidget*, int>{{uninstall, 0}, {permissions, 0}}));
    EXPECT_EQ(world.launcherController->fadeState(), WindowFadeState::fadingOut);
    test::advance(0.4);
    EXPECT_FALSE(world.launcherController->isVisible());
}

TEST_F(AppDelegateTest, TheAuthorizationDialogInFrontOfTheUninstallerChangesNothing)
{
    addWindow(WindowIdentifier::uninstall);
    addWindow(WindowIdentifier::permissions);
    world.launcher().showLauncher();
    test::advance(0.4);
    authorizationInFront = true;

    // With the authorization dialog in front and an uninstall window shown, the resignation
    // neither lowers nor hides anything.
    delegate.applicationDidResignActive();
    test::advance(0.4);

    EXPECT_TRUE(levels.empty());
    EXPECT_TRUE(world.launcherController->isVisible());
}

TEST_F(AppDelegateTest, TheAuthorizationDialogInFrontOfOnlyThePermissionsWindowStillLowersAndHides)
{
    QWidget* permissions = addWindow(WindowIdentifier::permissions);
    addWindow(WindowIdentifier::uninstall, "minimised");
    world.launcher().showLauncher();
    test::advance(0.4);
    authorizationInFront = true;

    // The dialog only counts when a shown uninstall window is present. Here the uninstall window
    // is minimised, so the permissions window is lowered and the launcher hides.
    delegate.applicationDidResignActive();
    test::advance(0.4);

    EXPECT_EQ(levelsSet(), (std::map<QWidget*, int>{{permissions, 0}}));
    EXPECT_FALSE(world.launcherController->isVisible());
}

TEST_F(AppDelegateTest, QtStateChangesMapToBecomingAndResigningActiveOnce)
{
    QWidget* uninstall = addWindow(WindowIdentifier::uninstall);

    delegate.handleApplicationStateChanged(Qt::ApplicationActive);
    // The second ApplicationActive adds no second raise.
    delegate.handleApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(levels, (std::vector<std::pair<QWidget*, int>>{{uninstall, 1001}}));

    delegate.handleApplicationStateChanged(Qt::ApplicationInactive);
    // Inactive followed by Hidden lowers the window once, and only after the queue runs.
    delegate.handleApplicationStateChanged(Qt::ApplicationHidden);
    test::drainMainQueue();
    EXPECT_EQ(levels, (std::vector<std::pair<QWidget*, int>>{{uninstall, 1001}, {uninstall, 0}}));
}

// A second start while the first launch is still to come (after a start at login nothing was
// shown) shows the guide, never the launcher; once the guide is done it toggles the launcher.
TEST_F(AppDelegateTest, AReopenDuringTheFirstLaunchShowsTheGuideAndLaterToggles)
{
    world.state.setIsFirstLaunch(true);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    // No controller was created, so the guide is shown without the launcher being reached.
    EXPECT_EQ(world.launcherController, nullptr);
    EXPECT_EQ(world.log, (CallLog{"guide.show"}));

    world.state.setIsFirstLaunch(false);
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    ASSERT_NE(world.launcherController, nullptr);
    // The second reopen creates and shows the launcher; 0.4 s lets its fade finish, and the third
    // reopen hides it again.
    test::advance(0.4);
    EXPECT_TRUE(world.launcherController->isVisible());
    EXPECT_TRUE(delegate.applicationShouldHandleReopen());
    test::advance(0.4);
    EXPECT_FALSE(world.launcherController->isVisible());
}

// A drop still settling is written first, and the quit waits for the store last, so that the
// write is on disk when the process ends.
TEST_F(AppDelegateTest, TerminationWritesTheDropStopsTheMonitorsAndTheSyncThenWaitsForTheStore)
{
    delegate.applicationWillTerminate();
    EXPECT_EQ(world.log,
              (CallLog{"drop.write", "input.stop", "corner.stop", "finder.stop", "sync.stop", "store.wait",
                       "store.close"}));
}

// An exit from inside the main loop (the display went away) writes what the termination writes,
// in its order, and closes the store; the monitors' connections went with the display. After a
// termination it adds nothing.
TEST_F(AppDelegateTest, AnExitWithoutTerminationWritesTheDropThenClosesTheStoreOnce)
{
    delegate.applicationWillExitWithoutTerminating();
    EXPECT_EQ(world.log, (CallLog{"drop.write", "sync.stop", "store.wait", "store.close"}));

    world.log.clear();
    delegate.applicationWillTerminate();
    // After a termination, the exit adds no entries, so the log still holds exactly the
    // termination's seven.
    delegate.applicationWillExitWithoutTerminating();
    EXPECT_EQ(world.log,
              (CallLog{"drop.write", "input.stop", "corner.stop", "finder.stop", "sync.stop", "store.wait",
                       "store.close"}));
}

TEST(AppDelegateWindows, ClosingTheLastWindowNeverQuits)
{
    EXPECT_FALSE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
}

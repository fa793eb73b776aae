/*
 * Tests that LaunchpadManager::start() runs its steps in a fixed order against a StartupWorld of
 * fakes, that it decides from the first-launch and login flags whether the launcher controller is
 * absent, hidden or shown, and that it connects every trigger whatever the branch. Later tests
 * fire those triggers after start(), including after the manager is destroyed, and check that
 * gesture callbacks act only once the main queue drains. PinchBeganTest calls handlePinchBegan
 * directly on set fade states. The notice tests put a FakeHotKeyBackend behind GlobalHotKeys and
 * GlobalShortcuts to check the refused-shortcut text, its delayed retry, its logging and how its
 * toast follows later shortcut changes.
 */
#include "StartupFakes.h"

#include "app/GlobalShortcuts.h"
#include "app/LogManager.h"
#include "app/ToastManager.h"
#include "platform/input/FakeHotKeyBackend.h"
#include "platform/input/GlobalHotKeys.h"

#include "catalog/DataManagerFixture.h"
#include "catalog/LaunchpadDataManager.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/LaunchpadViewController.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ambrix;
using test::CallLog;
using test::StartupWorld;

namespace {

// The state the launcher controller must be in after start(): never built, built but not visible,
// or visible once the test clock has moved on.
enum class LauncherAfterStart { notCreated, hidden, shown };

// One row of the parameterized start test: the preferences and launch flag written into the
// StartupWorld, the exact call log start() must produce, and the launcher state that must follow.
struct StartCase {
    const char* name;
    bool firstLaunch;
    bool loginLaunch;
    // The log shows the corner by number: the rows expect topLeft as 0, topRight as 1 and
    // bottomLeft as 2, and HotCorner::off leaves no corner entries at all.
    HotCorner corner;
    bool menuBarIcon;
    bool crashReporting;
    // Compared whole with world.log, so both the order and the count of entries matter: a
    // reordered, missing or extra step fails the row.
    CallLog expected;
    LauncherAfterStart launcher;
};

class StartupSequenceTest : public ::testing::TestWithParam<StartCase> {};

} // namespace

TEST_P(StartupSequenceTest, RunsItsStepsInOrderAndPicksTheFirstWindow)
{
    // The settings go into world.state before the manager is built, so that start() sees them.
    const StartCase& c = GetParam();
    StartupWorld world;
    world.state.setIsFirstLaunch(c.firstLaunch);
    world.state.setHotCorner(c.corner);
    world.state.setShowMenubarIcon(c.menuBarIcon);
    world.state.setEnableCrashReporting(c.crashReporting);
    world.loginLaunch = c.loginLaunch;

    // The manager takes its collaborators from the world, so each call it makes lands in world.log
    // or fills one of the fakes' callback slots checked below.
    LaunchpadManager manager(world.collaborators());
    manager.start();

    EXPECT_EQ(world.log, c.expected);
    // The status item follows the preference: the EverythingOff row expects "menubar.hide" in
    // place of "menubar.show".
    EXPECT_EQ(world.menuBar.isStatusItemShown(), c.menuBarIcon);
    // Only notCreated may see a null controller; the other branches ASSERT first so a null pointer
    // stops the test before it is dereferenced.
    switch (c.launcher) {
    case LauncherAfterStart::notCreated: EXPECT_EQ(world.launcherController, nullptr); break;
    case LauncherAfterStart::hidden:
        ASSERT_NE(world.launcherController, nullptr);
        EXPECT_FALSE(world.launcherController->isVisible());
        break;
    case LauncherAfterStart::shown:
        ASSERT_NE(world.launcherController, nullptr);
        // The shown case is checked only after the test clock advances, giving timed work that
        // start() scheduled a chance to run.
        test::advance(0.4);
        EXPECT_TRUE(world.launcherController->isVisible());
        break;
    }
    // Every trigger is connected whatever the branch.
    EXPECT_TRUE(world.finder.onChanged);
    EXPECT_TRUE(world.corners.onTriggered);
    EXPECT_TRUE(world.input.onGestureBegan && world.input.onGestureProgress && world.input.onGestureCompleted);
    EXPECT_TRUE(world.shortcutAction);
}

// Each instance is named by StartCase::name through the final lambda, so a failure names its row,
// for example .../FirstLaunch. Between Ordinary and FirstLaunch only the tail differs:
// "launcher.create" and "shortcut.notice" give way to "guide.show".
INSTANTIATE_TEST_SUITE_P(
    Launches, StartupSequenceTest,
    ::testing::Values(
        StartCase{"Ordinary",
                  false,
                  false,
                  HotCorner::topRight,
                  true,
                  true,
                  {"finder.start", "menubar.show", "input.start", "corner.set:1", "corner.reload", "corner.start",
                   "shortcut.register", "launcher.create", "shortcut.notice", "crash.start"},
                  LauncherAfterStart::shown},
        // Only the guide: the launcher's controller is not created by the start, and the guide
        // tells of refused keys itself.
        StartCase{"FirstLaunch",
                  true,
                  false,
                  HotCorner::bottomLeft,
                  true,
                  true,
                  {"finder.start", "menubar.show", "input.start", "corner.set:2", "corner.reload", "corner.start",
                   "shortcut.register", "guide.show", "crash.start"},
                  LauncherAfterStart::notCreated},
        // The login branch wins over the first launch: built hidden, no guide.
        StartCase{"LoginDuringFirstLaunch",
                  true,
                  true,
                  HotCorner::topLeft,
                  true,
                  true,
                  {"finder.start", "menubar.show", "input.start", "corner.set:0", "corner.reload", "corner.start",
                   "shortcut.register", "launcher.create", "shortcut.notice", "crash.start"},
                  LauncherAfterStart::hidden},
        // Corner off: the monitor is left alone; menu-bar icon off: the item is removed;
        // reporting off: never configured.
        StartCase{"EverythingOff",
                  false,
                  false,
                  HotCorner::off,
                  false,
                  false,
                  {"finder.start", "menubar.hide", "input.start", "shortcut.register", "launcher.create",
                   "shortcut.notice"},
                  LauncherAfterStart::shown}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A first launch with the corner off builds no launcher, yet the corner callback is already
// installed: turning the corner on later makes the same callback build and show the launcher, and
// a second fire hides it.
TEST(StartupTriggers, TheHotCornerCallbackIsInstalledWhileOffAndWorksOnceTheMonitorRuns)
{
    StartupWorld world;
    world.state.setIsFirstLaunch(true);
    world.state.setHotCorner(HotCorner::off);
    LaunchpadManager manager(world.collaborators());
    manager.start();
    ASSERT_EQ(world.launcherController, nullptr);

    // What the preferences do later, without a restart.
    world.corners.setMonitoredCorner(HotCorner::bottomRight);
    world.corners.startMonitoring();
    // The first trigger creates the controller on demand, which the next line asserts.
    world.corners.onTriggered();
    ASSERT_NE(world.launcherController, nullptr);
    test::advance(0.4);
    EXPECT_TRUE(world.launcherController->isVisible());
    // The same trigger toggles: with the launcher visible it hides it.
    world.corners.onTriggered();
    test::advance(0.4);
    EXPECT_FALSE(world.launcherController->isVisible());
}

// A normal launch ends visible; each shortcut action then flips visibility, and the clock is
// advanced after each so the change has taken effect before it is checked.
TEST(StartupTriggers, TheShortcutTogglesTheLauncher)
{
    StartupWorld world;
    world.state.setIsFirstLaunch(false);
    LaunchpadManager manager(world.collaborators());
    manager.start();
    test::advance(0.4);
    ASSERT_TRUE(world.launcherController->isVisible());
    world.shortcutAction();
    test::advance(0.4);
    EXPECT_FALSE(world.launcherController->isVisible());
    world.shortcutAction();
    test::advance(0.4);
    EXPECT_TRUE(world.launcherController->isVisible());
}

// Stands in for the grid's host: its display model runs over a store that records the scans the
// grid's rescans start.
class ScanRecordingHost final : public LaunchpadContentDelegate {
public:
    // data_ is built over store and the shared AppState, so the scans this data manager starts are
    // recorded in store.calls.
    explicit ScanRecordingHost(AppState& state) : data_(store, state) {}
    // Declared above data_, so it is constructed before data_ is built over it; moving it below
    // would hand data_ an unconstructed store.
    test::FakeCatalogStore store;

    // The content view reaches the data manager through its delegate, which is how the grid's
    // rescans end up in store.
    LaunchpadDataManager& dataManager() override { return data_; }

private:
    LaunchpadDataManager data_;
};

// The manager is destroyed right after start(), yet the folder-change callback keeps working, so
// it must not rely on the manager staying alive. This first launch builds no launcher, so the
// first change creates it and only later ones rescan.
TEST(StartupTriggers, AFolderChangeAsksTheGridForARescanEvenAfterTheManagerIsGone)
{
    StartupWorld world;
    world.state.setIsFirstLaunch(true);
    auto manager = std::make_unique<LaunchpadManager>(world.collaborators());
    manager->start();
    manager.reset();

    // The first change makes the launcher; each change after it reaches the grid's rescan.
    world.finder.onChanged();
    ASSERT_NE(world.launcherController, nullptr);
    LaunchpadViewController& vc = *world.launcherController->launchpadVC();
    ScanRecordingHost host(world.state);
    // With the recording host as delegate, each rescan lands in host.store; "scan normal" is the
    // entry recorded per scan.
    vc.contentView()->setDelegate(&host);
    world.finder.onChanged();
    // One change, one scan: the list grows by exactly one entry per change.
    EXPECT_EQ(host.store.calls, QStringList{QStringLiteral("scan normal")});
    world.finder.onChanged();
    EXPECT_EQ(host.store.calls, (QStringList{QStringLiteral("scan normal"), QStringLiteral("scan normal")}));
    // Puts vc back as its own delegate before host goes out of scope, so the content view keeps no
    // pointer to the destroyed host.
    vc.contentView()->setDelegate(&vc);
}

// The gesture callbacks do nothing at once: their effects appear only after test::drainMainQueue
// runs the queued work, so each check is made both before and after the drain.
TEST(StartupTriggers, GestureCallbacksReachTheLauncherOnlyFromALaterMainQueueTurn)
{
    StartupWorld world;
    world.state.setIsFirstLaunch(false);
    world.loginLaunch = true;
    LaunchpadManager manager(world.collaborators());
    manager.start();
    LaunchpadWindowController& launcher = *world.launcherController;
    ASSERT_FALSE(launcher.isVisible());

    // Before the drain the launcher stays hidden and pinStartTime stays 0; after it the launcher
    // is visible and the pin time equals the manual clock's now().
    world.input.onGestureProgress(TrackpadGesture::pinchIn, 0.3);
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_EQ(launcher.pinStartTime(), 0);
    test::drainMainQueue();
    EXPECT_TRUE(launcher.isVisible());
    EXPECT_EQ(launcher.pinStartTime(), test::manualClock().now());

    // Completing the pinch-in leaves the fade idle until the drain, after which the show fade is
    // running.
    world.input.onGestureCompleted(TrackpadGesture::pinchIn, 0.9);
    EXPECT_EQ(launcher.fadeState(), WindowFadeState::idle);
    test::drainMainQueue();
    // A quick pinch-in completes with the show fade.
    EXPECT_EQ(launcher.fadeState(), WindowFadeState::fadingIn);
    EXPECT_TRUE(launcher.isVisible());

    // 42 is only a marker: the pinch-out must reset it to 0, and only once the queue drains.
    launcher.setPinStartTime(42);
    world.input.onGestureBegan(TrackpadGesture::pinchOut);
    EXPECT_EQ(launcher.pinStartTime(), 42);
    test::drainMainQueue();
    EXPECT_EQ(launcher.pinStartTime(), 0);
}

namespace {

// The launcher is shown, its window placed at the small rectangle 10,10,50,40 and pinStartTime set
// to 123, so each test can see whether handlePinchBegan resets the time and whether it refits the
// window to the primary screen.
class PinchBeganTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        launcher.showLauncher();
        launcher.window()->setGeometry(10, 10, 50, 40);
        launcher.setPinStartTime(123);
    }
    QRect screenGeometry() const { return QGuiApplication::primaryScreen()->geometry(); }

    LaunchpadWindowController launcher;
};

} // namespace

// With a fadingOut state keyed "fadeOut", a pinch-in cancels the fade: state back to idle, key
// cleared to nullopt, pin time 0, and the window grown from 10,10,50,40 to the whole primary
// screen.
TEST_F(PinchBeganTest, APinchInDuringAFadeOutDropsItsBookkeepingAndRefitsTheVisiblePanel)
{
    launcher.setFadeState(WindowFadeState::fadingOut);
    launcher.setCurrentAnimationKey(QStringLiteral("fadeOut"));

    launcher.handlePinchBegan(TrackpadGesture::pinchIn);

    EXPECT_EQ(launcher.fadeState(), WindowFadeState::idle);
    EXPECT_EQ(launcher.currentAnimationKey(), std::nullopt);
    EXPECT_EQ(launcher.pinStartTime(), 0);
    EXPECT_EQ(launcher.window()->geometry(), screenGeometry());
}

// A fade-in is left as it was: only the pin time goes from 123 to 0.
TEST_F(PinchBeganTest, APinchInDuringAFadeInLeavesTheFadeAlone)
{
    launcher.setFadeState(WindowFadeState::fadingIn);
    launcher.setCurrentAnimationKey(QStringLiteral("fadeIn"));

    launcher.handlePinchBegan(TrackpadGesture::pinchIn);

    EXPECT_EQ(launcher.fadeState(), WindowFadeState::fadingIn);
    EXPECT_EQ(launcher.currentAnimationKey(), QStringLiteral("fadeIn"));
    EXPECT_EQ(launcher.pinStartTime(), 0);
}

// A pinch-out touches neither fade nor geometry: pinStartTime goes from 123 to 0 and the window
// keeps 10,10,50,40.
TEST_F(PinchBeganTest, APinchOutOnlyRestartsThePinchTiming)
{
    launcher.setFadeState(WindowFadeState::fadingIn);
    launcher.setCurrentAnimationKey(QStringLiteral("fadeIn"));

    launcher.handlePinchBegan(TrackpadGesture::pinchOut);

    EXPECT_EQ(launcher.fadeState(), WindowFadeState::fadingIn);
    EXPECT_EQ(launcher.currentAnimationKey(), QStringLiteral("fadeIn"));
    EXPECT_EQ(launcher.pinStartTime(), 0);
    EXPECT_EQ(launcher.window()->geometry(), QRect(10, 10, 50, 40));
}

// A real dismiss is started and, 0.1 s into its fade-out, a pinch-in cancels the fade; the
// launcher stays visible and the dismiss completion has not run yet.
TEST_F(PinchBeganTest, APinchInThatCancelsAFadeOutButIsNeverAcceptedLetsTheHideFinishItsWork)
{
    test::advance(0.4);
    ASSERT_TRUE(launcher.isVisible());
    bool completed = false;
    // The flag records whether the dismiss completion runs; it must stay false while the pinch
    // holds the launcher and turn true only once the hide ends.
    launcher.dismissLauncher([&completed] { completed = true; });
    ASSERT_EQ(launcher.fadeState(), WindowFadeState::fadingOut);
    test::advance(0.1);

    launcher.handlePinchBegan(TrackpadGesture::pinchIn);
    test::drainMainQueue();
    EXPECT_FALSE(completed);
    EXPECT_EQ(launcher.fadeState(), WindowFadeState::idle);
    EXPECT_TRUE(launcher.isVisible());

    // The pinch never moves the launcher: when the hide's time is up the panel goes, rather than
    // stay mapped at opacity 0 taking clicks, and the completion runs.
    test::advance(0.5);
    EXPECT_FALSE(launcher.isVisible());
    EXPECT_EQ(launcher.visibleAlpha(), 0.0);
    EXPECT_TRUE(completed);
}

// The first element is taken as the program name and never counts, so {marker} alone is false,
// while {"Ambrix", "-x", marker} is true. The marker must match in full: "--launched" is not
// enough.
TEST(LoginLaunch, OnlyTheMarkerArgumentAfterTheProgramNameCounts)
{
    const QString marker = LaunchpadManager::launchedAtLoginArgument;
    // Pinned to its literal, so any change to the constant fails here.
    EXPECT_EQ(marker, QStringLiteral("--launched-at-login"));
    EXPECT_FALSE(LaunchpadManager::argumentsMarkLoginLaunch({QStringLiteral("/usr/bin/Ambrix")}));
    EXPECT_TRUE(LaunchpadManager::argumentsMarkLoginLaunch({QStringLiteral("/usr/bin/Ambrix"), marker}));
    EXPECT_TRUE(LaunchpadManager::argumentsMarkLoginLaunch({QStringLiteral("Ambrix"), QStringLiteral("-x"), marker}));
    EXPECT_FALSE(LaunchpadManager::argumentsMarkLoginLaunch({marker}));
    EXPECT_FALSE(LaunchpadManager::argumentsMarkLoginLaunch({QStringLiteral("Ambrix"), QStringLiteral("--launched")}));
}

// The start tells of keys that do nothing: with their name and where to choose others when another
// program holds them, and nothing once they work.
TEST(StartupNotice, RefusedShortcutKeysAreToldByNameUntilTheyWork)
{
    const auto defaults = test::makeTestDefaults("startup-notice");
    auto backend = std::make_unique<platform::FakeHotKeyBackend>();
    // A reference kept before the backend moves into GlobalHotKeys, so the test can still change
    // what the fake reports after ownership has passed.
    platform::FakeHotKeyBackend& fake = *backend;
    const platform::KeyChord altSpace(Qt::Key_Space, Qt::AltModifier);
    fake.setTakenByOtherProgram(altSpace, true);
    platform::GlobalHotKeys hotKeys(std::move(backend));
    GlobalShortcuts shortcuts(*defaults, hotKeys);
    // Alt+Space is already marked taken, but the notice is empty: a refusal exists only once a
    // grab has been tried.
    EXPECT_TRUE(LaunchpadManager::refusedShortcutNotice(shortcuts).isEmpty()) << "nothing is grabbed before the action";

    // Attaching the key-up action makes the shortcut try to grab Alt+Space, which the fake refuses
    // as taken.
    shortcuts.onKeyUp(GlobalShortcuts::launchApp, [] {});
    ASSERT_EQ(shortcuts.refusal(GlobalShortcuts::launchApp), ShortcutRefusal::taken);
    const QString notice = LaunchpadManager::refusedShortcutNotice(shortcuts);
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Alt+Space is taken by another program"))) << notice.toStdString();
    // The notice names the keys and points to where other keys can be chosen.
    EXPECT_TRUE(notice.contains(QStringLiteral("Settings → General → Hotkey"))) << notice.toStdString();

    // Freeing the chord and retrying grabs it, and the notice empties because the keys now work.
    fake.setTakenByOtherProgram(altSpace, false);
    shortcuts.retryRefused(GlobalShortcuts::launchApp);
    EXPECT_TRUE(fake.isGrabbed(altSpace));
    EXPECT_TRUE(LaunchpadManager::refusedShortcutNotice(shortcuts).isEmpty());

    // With the backend unavailable, the new Ctrl+K cannot be grabbed at all, and the notice uses
    // the "does not open" wording, not the taken-by-another-program one.
    fake.setAvailable(false);
    shortcuts.setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_K, Qt::ControlModifier));
    EXPECT_TRUE(LaunchpadManager::refusedShortcutNotice(shortcuts).contains(QStringLiteral("Ctrl+K does not open")));
    // No shortcut at all: nothing that could fail.
    shortcuts.setShortcut(GlobalShortcuts::launchApp, std::nullopt);
    EXPECT_TRUE(LaunchpadManager::refusedShortcutNotice(shortcuts).isEmpty());
}

// Keys refused at start are tried once more before the notice: the instance before a restart may
// hold them for a moment yet. Keys that stay taken are told once, and so logged; keys the retry
// takes leave no line that blames another program.
TEST(StartupNotice, TheNoticeWaitsForOneMoreTryAndIsToldOnlyWhenItFailsToo)
{
    // The log keeps its files by their real dates: the clock must agree with them.
    test::manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    // Counts refusal lines across every file in the log directory after waitUntilIdle, so pending
    // writes are on disk first; the loop compares counts before and after, since earlier runs may
    // have left such lines.
    const auto refusalLines = [] {
        LogManager::shared().waitUntilIdle();
        const QDir logs(LogManager::shared().logDirectory());
        qsizetype count = 0;
        for (const QString& name : logs.entryList(QDir::Files)) {
            count += test::readFile(logs.filePath(name)).count("another program may hold it");
        }
        return count;
    };
    const auto defaults = test::makeTestDefaults("startup-retry");
    auto backend = std::make_unique<platform::FakeHotKeyBackend>();
    platform::FakeHotKeyBackend& fake = *backend;
    const platform::KeyChord altSpace(Qt::Key_Space, Qt::AltModifier);
    platform::GlobalHotKeys hotKeys(std::move(backend));
    GlobalShortcuts shortcuts(*defaults, hotKeys);
    QStringList told;
    const auto tell = [&told](const QString& notice) { told.append(notice); };

    // Two passes, one where the keys are freed during the retry delay and one where they stay
    // taken; each starts from a refused grab and removes the action at the end so the next pass
    // grabs afresh.
    for (const bool freedMeanwhile : {true, false}) {
        SCOPED_TRACE(freedMeanwhile);
        told.clear();
        const qsizetype linesBefore = refusalLines();
        fake.setTakenByOtherProgram(altSpace, true);
        shortcuts.onKeyUp(GlobalShortcuts::launchApp, [] {});
        LaunchpadManager::tellRefusedShortcutAfterRetry(shortcuts, tell);
        // Just short of retryDelay nothing has been told or logged: the notice waits for the
        // retry.
        test::advance(LaunchpadManager::retryDelay - 0.1);
        EXPECT_TRUE(told.isEmpty());
        EXPECT_EQ(refusalLines(), linesBefore);
        // Decides the retry's outcome: the keys stay taken only in the pass where they were not
        // freed.
        fake.setTakenByOtherProgram(altSpace, !freedMeanwhile);
        // 0.2 more crosses retryDelay by 0.1, so the retry has run: when the keys were freed, the
        // shortcut is active with no notice and no log line; when they stay taken, there is one
        // notice and one line.
        test::advance(0.2);
        EXPECT_EQ(told.size(), freedMeanwhile ? 0 : 1);
        EXPECT_EQ(refusalLines() - linesBefore, freedMeanwhile ? 0 : 1);
        EXPECT_EQ(shortcuts.isActive(GlobalShortcuts::launchApp), freedMeanwhile);
        shortcuts.removeAction(GlobalShortcuts::launchApp);
    }
    // Keys that work at start: nothing is scheduled or told.
    fake.setTakenByOtherProgram(altSpace, false);
    shortcuts.onKeyUp(GlobalShortcuts::launchApp, [] {});
    told.clear();
    LaunchpadManager::tellRefusedShortcutAfterRetry(shortcuts, tell);
    test::advance(3);
    EXPECT_TRUE(told.isEmpty());
}

// The notice of taken keys is about those keys: it goes once they are no longer the shortcut, and
// stays while they are, however the setting was touched.
namespace {
// One way of touching the launch shortcut while the taken-keys toast is up, and whether that toast
// must still be there afterwards.
struct KeysChange {
    const char* name;
    std::function<void(GlobalShortcuts&)> change;
    bool noticeStays;
};
} // namespace

TEST(StartupNotice, TheNoticeOfTakenKeysGoesOnceTheyAreNoLongerTheShortcut)
{
    const platform::KeyChord altSpace(Qt::Key_Space, Qt::AltModifier);
    const Shortcut ctrlK(Qt::Key_K, Qt::ControlModifier);
    const Shortcut ctrlJ(Qt::Key_J, Qt::ControlModifier); // taken too
    // Only the changes that leave the keys at Alt+Space keep the toast; free keys, other taken
    // keys (Ctrl+J) and no shortcut all remove it.
    const std::vector<KeysChange> cases{
        {"free keys", [&](GlobalShortcuts& s) { s.setShortcut(GlobalShortcuts::launchApp, ctrlK); }, false},
        {"keys taken too", [&](GlobalShortcuts& s) { s.setShortcut(GlobalShortcuts::launchApp, ctrlJ); }, false},
        {"no shortcut", [](GlobalShortcuts& s) { s.setShortcut(GlobalShortcuts::launchApp, std::nullopt); }, false},
        {"the same keys recorded",
         [](GlobalShortcuts& s) { s.setShortcut(GlobalShortcuts::launchApp, Shortcut(Qt::Key_Space, Qt::AltModifier)); },
         true},
        {"reset to the same default", [](GlobalShortcuts& s) { s.reset(GlobalShortcuts::launchApp); }, true},
    };
    for (const KeysChange& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own defaults, backend, shortcuts and toast manager, so no grab or
        // toast carries over into the next case.
        const auto defaults = test::makeTestDefaults("startup-notice-keys");
        auto backend = std::make_unique<platform::FakeHotKeyBackend>();
        platform::FakeHotKeyBackend& fake = *backend;
        fake.setTakenByOtherProgram(altSpace, true);
        fake.setTakenByOtherProgram(ctrlJ.chord(), true);
        platform::GlobalHotKeys hotKeys(std::move(backend));
        GlobalShortcuts shortcuts(*defaults, hotKeys);
        shortcuts.onKeyUp(GlobalShortcuts::launchApp, [] {});
        QWidget root;
        ToastManager toasts;
        toasts.attach(&root, &root);

        // The retry's notice goes through showRefusedShortcutNotice, which turns it into a toast;
        // the rest of the case checks how that toast follows the shortcut.
        LaunchpadManager::tellRefusedShortcutAfterRetry(shortcuts, [&](const QString& notice) {
            LaunchpadManager::showRefusedShortcutNotice(shortcuts, toasts, notice);
        });
        // retryDelay + 0.1 lets the retry run and fail, so exactly one toast is up.
        test::advance(LaunchpadManager::retryDelay + 0.1);
        ASSERT_EQ(toasts.toasts().size(), 1);
        const ToastItem told = toasts.toasts().first();
        ASSERT_TRUE(told.message.startsWith(QStringLiteral("Alt+Space is taken"))) << told.message.toStdString();

        c.change(shortcuts);
        // The toast stays exactly when the shortcut is still Alt+Space, whether it was recorded
        // again or reset to a default of the same keys.
        EXPECT_EQ(toasts.toasts().contains(told), c.noticeStays);
        // The recorder's row tells of other keys taken too; no second notice does.
        EXPECT_LE(toasts.toasts().size(), 1);
        if (c.noticeStays) {
            // Still watched: keys that work afterwards take it away.
            shortcuts.setShortcut(GlobalShortcuts::launchApp, ctrlK);
            EXPECT_TRUE(fake.isGrabbed(ctrlK.chord()));
            EXPECT_TRUE(toasts.toasts().isEmpty());
        }
    }
}

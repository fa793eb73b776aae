/*
 * Drives the input event monitor through the shared fixture. There, fake taps replace the
 * platform's event taps, session signals are emitted by hand, and log output and launcher toggles
 * are captured in `lines` and `toggles`. Each test sets the trackpad and F4 settings with
 * configure() before startMonitoring(). It then feeds events through the fake taps and reads back
 * which taps exist, which masks they asked for and what was logged. Deferred work such as toggles
 * and tap rebuilds only shows after test::drainMainQueue() or test::advance() has run the main
 * queue.
 */
#include "system/InputMonitorFixture.h"

namespace ambrix {
namespace {

using platform::EventTaps;
using platform::KeyTapEvent;
namespace TapEventType = platform::TapEventType;
using test::InputMonitorTest;

// One row of the start table: the fake taps' `trusted` flag and both settings go in; the masks the
// fake taps record and the exact log lines come out. A zero mask means that tap must not exist.
struct StartCase {
    const char* name;
    bool trusted;
    TrackpadType trackpad;
    bool f4;
    std::uint32_t gestureMask;
    std::uint32_t keyMask;
    QStringList lines;
};

class InputMonitorStartTest : public InputMonitorTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(InputMonitorStartTest, CreatesTheTapsTheSettingsAskFor)
{
    const StartCase& c = GetParam();
    taps.trusted = c.trusted;
    configure(c.trackpad, c.f4);
    monitor.startMonitoring();
    EXPECT_EQ(taps.gestureMask, c.gestureMask);
    EXPECT_EQ(taps.keyMask, c.keyMask);
    EXPECT_EQ(taps.hasGestureTap(), c.gestureMask != 0);
    EXPECT_EQ(taps.hasKeyTap(), c.keyMask != 0);
    // The reported trackpad setting equals the configured one only when a key tap was made, and
    // reads off otherwise. The Untrusted row asks for five fingers but gets off.
    EXPECT_EQ(monitor.config().trackpadType, c.keyMask != 0 ? c.trackpad : TrackpadType::off);
    // The order is checked exactly. Rows that need no tap (BothOff, Untrusted) log only the
    // observer registration and the skipped stop, with no creating or started line.
    EXPECT_EQ(lines, c.lines);
}

const QString registered = QStringLiteral("[INFO]Notification observers registered");
const QString skipped = QStringLiteral("[INFO]Trackpad listeners stop skipped.");
const QString started = QStringLiteral("[INFO]Trackpad listeners started.");

// The ThreeFingersAndF4 key mask is the two single rows' key masks combined: 0x40000000 | 0x400 =
// 0x40000400. The gesture mask is the same for three and four fingers.
INSTANTIATE_TEST_SUITE_P(
    Table, InputMonitorStartTest,
    ::testing::Values(
        StartCase{"F4Only", true, TrackpadType::off, true, 0, 0x400,
                  {registered, skipped, "[INFO]Trackpad listeners creating. trusted:true; gesture:0; F4:true", started}},
        StartCase{"FourFingers", true, TrackpadType::four, false, 0x20000000, 0x40000000,
                  {registered, skipped, "[INFO]Trackpad listeners creating. trusted:true; gesture:2; F4:false", started}},
        StartCase{"ThreeFingersAndF4", true, TrackpadType::three, true, 0x20000000, 0x40000400,
                  {registered, skipped, "[INFO]Trackpad listeners creating. trusted:true; gesture:1; F4:true", started}},
        StartCase{"BothOff", true, TrackpadType::off, false, 0, 0, {registered, skipped}},
        StartCase{"Untrusted", false, TrackpadType::five, true, 0, 0, {registered, skipped}}),
    [](const auto& info) { return std::string(info.param.name); });

// A failing key tap leaves no gesture tap either, though only the key tap was set to fail. The run
// ends by logging the listeners as stopped.
TEST_F(InputMonitorTest, FailedTapsAreLoggedAsErrorsAndLeaveNoTap)
{
    configure(TrackpadType::four, true);
    taps.failKeyTap = true;
    monitor.startMonitoring();
    EXPECT_FALSE(taps.hasGestureTap());
    EXPECT_FALSE(taps.hasKeyTap());
    EXPECT_TRUE(lines.contains(QStringLiteral("[ERROR]Key tap create failed")));
    EXPECT_EQ(lines.last(), QStringLiteral("[INFO]Trackpad listeners stopped."));

    lines.clear();
    taps.failKeyTap = false;
    // With the gesture tap failing instead, no key tap is kept, and its absence is logged as a
    // separate error.
    taps.failGestureTap = true;
    monitor.startMonitoring();
    EXPECT_TRUE(lines.contains(QStringLiteral("[ERROR]Gesture tap create failed.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[ERROR]Key tap not created: F4 stays off until the taps are rebuilt.")));
    EXPECT_FALSE(taps.hasKeyTap());
}

// Calling startListeners() while taps already exist warns and builds them anew. So tapsCreated is
// 4: two from the first start and two from the second.
TEST_F(InputMonitorTest, StartingAgainRecreatesTheTapsAndStopRemovesThem)
{
    configure(TrackpadType::four, true);
    monitor.startMonitoring();
    lines.clear();
    monitor.startListeners();
    EXPECT_EQ(lines.first(),
              QStringLiteral("[WARNING]Trackpad listeners already exist. Recreating to match current configuration."));
    EXPECT_EQ(taps.tapsCreated, 4);
    monitor.stopMonitoring();
    EXPECT_FALSE(taps.hasKeyTap());
    EXPECT_FALSE(taps.hasGestureTap());
    // Stopping logs exactly these two lines last, once both taps are gone.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({QStringLiteral("[INFO]Trackpad listeners stopping."), QStringLiteral("[INFO]Trackpad listeners stopped.")}));
}

// `swallowed` is what the fake tap's sendKey() returns, true when the monitor consumes the key.
// `toggles` is the launcher toggle count expected once the main queue has drained.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool locked;
    bool swallowed;
    int toggles;
};

class InputMonitorKeyTest : public InputMonitorTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(InputMonitorKeyTest, OnlyF4AloneTogglesTheLauncher)
{
    configure(TrackpadType::off, true);
    monitor.startMonitoring();
    if (GetParam().locked) {
        emit session.screenLocked();
    }
    KeyTapEvent event;
    event.key = GetParam().key;
    event.modifiers = GetParam().modifiers;
    EXPECT_EQ(taps.sendKey(event), GetParam().swallowed);
    // The toggle runs later, on the main queue, not inside the tap.
    EXPECT_EQ(toggles, 0);
    test::drainMainQueue();
    EXPECT_EQ(toggles, GetParam().toggles);
}

// Only plain F4 toggles. GroupSwitchModifier alone still counts as plain, while Alt or Shift let
// F4 through untouched. While the screen is locked, F4 is still swallowed but toggles nothing.
INSTANTIATE_TEST_SUITE_P(Table, InputMonitorKeyTest,
                         ::testing::Values(KeyCase{"F4", Qt::Key_F4, Qt::NoModifier, false, true, 1},
                                           KeyCase{"F4WithKeypadFlagOnly", Qt::Key_F4, Qt::GroupSwitchModifier, false, true, 1},
                                           KeyCase{"AltF4", Qt::Key_F4, Qt::AltModifier, false, false, 0},
                                           KeyCase{"ShiftF4", Qt::Key_F4, Qt::ShiftModifier, false, false, 0},
                                           KeyCase{"F5", Qt::Key_F5, Qt::NoModifier, false, false, 0},
                                           KeyCase{"F4Locked", Qt::Key_F4, Qt::NoModifier, true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two paths for a tap the system turned off. A key tap disabled by user input is enabled again in
// place, exactly once, with the event passed on and a warning logged after the drain. A timeout
// schedules a rebuild instead.
TEST_F(InputMonitorTest, DisabledTapsAreRebuiltOnceOrEnabledInPlace)
{
    configure(TrackpadType::four, true);
    monitor.startMonitoring();
    lines.clear();
    KeyTapEvent disabledByInput;
    disabledByInput.type = TapEventType::tapDisabledByUserInput;
    EXPECT_FALSE(taps.sendKey(disabledByInput));
    EXPECT_EQ(taps.keyTapEnables, 1);
    test::drainMainQueue();
    EXPECT_EQ(lines, QStringList({QStringLiteral("[WARNING]Key disabled by system: 4294967295")}));

    lines.clear();
    KeyTapEvent timeout;
    timeout.type = TapEventType::tapDisabledByTimeout;
    taps.sendKey(timeout);
    platform::GestureTapEvent gestureTimeout;
    gestureTimeout.type = TapEventType::tapDisabledByUserInput;
    taps.sendGesture(gestureTimeout);
    // A key timeout and a gesture disable both arrive before the drain. One rebuild runs, naming
    // only the key reason, while the gesture notice is logged as a warning.
    EXPECT_TRUE(monitor.hasPendingDisabledTapRebuild());
    test::drainMainQueue();
    EXPECT_EQ(lines.filter(QStringLiteral("Rebuilding disabled event taps")),
              QStringList({QStringLiteral("[INFO]Rebuilding disabled event taps. reason:key:4294967294")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("[WARNING]Gesture tap disabled by system: 4294967295")));
    EXPECT_TRUE(taps.hasKeyTap());
}

// When the fake taps' `trusted` flag is cleared between events, the next key event is passed
// through, a warning is logged and the key tap is removed.
TEST_F(InputMonitorTest, LosingTrustStopsTheTapsAndLetsTheEventThrough)
{
    configure(TrackpadType::off, true);
    monitor.startMonitoring();
    taps.trusted = false;
    KeyTapEvent f4;
    f4.key = Qt::Key_F4;
    EXPECT_FALSE(taps.sendKey(f4));
    EXPECT_TRUE(lines.contains(QStringLiteral("[WARNING]Accessibility permission is not granted. eventType:10")));
    EXPECT_FALSE(taps.hasKeyTap());
}

// The key tap is removed as soon as a wake arrives, and each wake signal restarts a 2.0 s delay.
// Traced: didWake at 0 s and screensDidWake at 1.0 s give nothing at 2.9 s and exactly one rebuild
// at 3.0 s, logged with the later reason.
TEST_F(InputMonitorTest, WakesRebuildOnceTwoSecondsAfterTheLastAndASleepCancels)
{
    configure(TrackpadType::off, true);
    monitor.startMonitoring();
    lines.clear();
    emit session.didWake();
    EXPECT_FALSE(taps.hasKeyTap());
    EXPECT_EQ(lines.first(), QStringLiteral("[INFO]System resume. reason:didWake. Rebuilding after 2.0s."));
    test::advance(1.0);
    emit session.screensDidWake();
    test::advance(1.9);
    EXPECT_FALSE(taps.hasKeyTap());
    const int created = taps.tapsCreated;
    test::advance(0.1);
    EXPECT_TRUE(taps.hasKeyTap());
    EXPECT_EQ(taps.tapsCreated, created + 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("[INFO]Recreating listener. reason:screensDidWake")));
    EXPECT_EQ(lines.filter(QStringLiteral("Recreating")).size(), 1);

    // A sleep 1 s after a wake: nothing is rebuilt.
    emit session.didWake();
    test::advance(1.0);
    // willSleep, 1 s into the delay, stops the listener and drops the pending rebuild, so even 5 s
    // later there is no key tap.
    emit session.willSleep();
    EXPECT_TRUE(lines.contains(QStringLiteral("[INFO]System suspend. notification:willSleep. Stopping listener.")));
    test::advance(5.0);
    EXPECT_FALSE(taps.hasKeyTap());
    EXPECT_FALSE(monitor.hasPendingWakeRebuild());

    // With both settings off, the rebuild only says why it skips.
    configure(TrackpadType::off, false);
    emit session.sessionDidBecomeActive();
    test::advance(2.0);
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({QStringLiteral("[INFO]Skip recreating listener. reason:sessionDidBecomeActive; trusted:true; "
                                          "gesture:0; F4:false"),
                           QStringLiteral("[INFO]Trackpad listeners stop skipped.")}));
}

// Lock and unlock only flip isScreenLocked() and log a line; the key tap stays in place.
TEST_F(InputMonitorTest, LockAndUnlockOnlyChangeWhatTheHandlersDo)
{
    configure(TrackpadType::off, true);
    monitor.startMonitoring();
    emit session.screenLocked();
    EXPECT_TRUE(monitor.isScreenLocked());
    EXPECT_TRUE(taps.hasKeyTap());
    emit session.screenUnlocked();
    EXPECT_FALSE(monitor.isScreenLocked());
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({QStringLiteral("[INFO]Screen locked."), QStringLiteral("[INFO]Screen unlocked.")}));
    // Observers are registered once.
    monitor.startMonitoring();
    EXPECT_EQ(lines.count(QStringLiteral("[INFO]Notification observers registered")), 1);
}

} // namespace
} // namespace ambrix

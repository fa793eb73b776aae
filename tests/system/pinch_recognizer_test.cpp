/*
 * Drives the trackpad pinch recogniser inside the input event monitor. Synthetic touch sets go in
 * through the fake gesture tap, and dock gesture events through the fake key tap. Fixture
 * variables set the launcher's shown fraction (`alpha`), the expose mode and the system
 * four-finger pinch setting. The recogniser's begin, progress and completion calls are read back
 * from `calls` as strings such as "progress:in:0.05". Touch sets come from circle(), whose spread
 * is known exactly, so each spread change can be worked out by hand. The static helpers and
 * PinchGestureAdapter are also checked directly.
 */
#include "platform/input/PinchGestureAdapter.h"
#include "system/InputMonitorFixture.h"

#include <cmath>
#include <numbers>

namespace ambrix {
namespace {

using platform::GestureTapEvent;
using platform::KeyTapEvent;
namespace Phase = platform::GesturePhase;
namespace TapEventType = platform::TapEventType;

// `n` fingers evenly on a circle: their spread is n × radius².
QList<QPointF> circle(int n, double radius, QPointF centre = {0.5, 0.5})
{
    QList<QPointF> touches;
    for (int i = 0; i < n; ++i) {
        // Angles of 2πi/n spread the fingers evenly, so their centroid is always `centre` and only
        // the radius sets the spread. For example, circle(4, 0.2) gives 4 × 0.04 = 0.16.
        const double angle = 2 * std::numbers::pi * i / n;
        touches.append(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return touches;
}

class PinchTest : public test::InputMonitorTest {
protected:
    // Configures the given finger setting with F4 off and starts monitoring. The gesture tap must
    // exist for the test to go on.
    void start(TrackpadType type)
    {
        configure(type, false);
        monitor.startMonitoring();
        ASSERT_TRUE(taps.hasGestureTap());
    }
    void touch(const QList<QPointF>& touches, std::uint32_t phase = Phase::changed)
    {
        GestureTapEvent event;
        event.phase = phase;
        event.touches = touches;
        taps.sendGesture(event);
    }
    // A lift is an empty touch set with the ended phase.
    void lift() { touch({}, Phase::ended); }
    // Sends a dock gesture as a key-tap event carrying the phase, the momentum phase, the progress
    // and its sign. Returns whether the monitor swallowed it.
    bool dock(std::uint32_t phase, double progress, bool positive, std::uint32_t momentum = 8)
    {
        KeyTapEvent event;
        event.type = TapEventType::dockGesture;
        event.phase = phase;
        event.momentumPhase = momentum;
        event.progress = progress;
        event.progressPositive = positive;
        return taps.sendKey(event);
    }
    bool isState(TrackpadGestureState expected) const { return monitor.gestureState() == expected; }
};

TEST_F(PinchTest, FingersClosingLockAPinchInAndProgressRisesAtMostAStepPerEvent)
{
    start(TrackpadType::four);
    touch(circle(4, 0.2), Phase::began);
    EXPECT_TRUE(isState(TrackpadGestureState::possible()));
    touch(circle(4, 0.15)); // spread −0.07
    // The first closing event both begins the pinch-in and reports progress 0.00, as the spread
    // falls from 0.16 to 0.09.
    EXPECT_EQ(calls, QStringList({"began:in", "progress:in:0.00"}));
    ASSERT_TRUE(isState(TrackpadGestureState::tracking(TrackpadGesture::pinchIn)));

    calls.clear();
    touch(circle(4, 0.0)); // spread −0.09 at once: the target is 0.45
    touch(circle(4, 0.0));
    touch(circle(4, 0.0));
    // Although the target is 0.45, progress climbs only 0.05 per event: 0.05, then 0.10, then
    // 0.15.
    EXPECT_EQ(calls, QStringList({"progress:in:0.05", "progress:in:0.10", "progress:in:0.15"}));
    // Back down as well, one step at a time.
    calls.clear();
    touch(circle(4, 0.15));
    // Opening back to radius 0.15 lowers the target, and progress falls by a single step, from
    // 0.15 to 0.10.
    EXPECT_EQ(calls, QStringList({"progress:in:0.10"}));

    calls.clear();
    lift();
    // The completion carries the last progress, 0.10, and afterwards lastProgress() is back at
    // 0.0.
    EXPECT_EQ(calls, QStringList({"completed:in:0.10"}));
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));
    EXPECT_EQ(monitor.lastProgress(), 0.0);
}

TEST_F(PinchTest, APinchThatWouldChangeNothingIsIgnored)
{
    start(TrackpadType::four);
    // An `alpha` of 0.0 is a hidden launcher and 1.0 a shown one, as the comments below describe.
    alpha = 0.0;
    touch(circle(4, 0.15), Phase::began);
    touch(circle(4, 0.2)); // spreading on a hidden launcher
    EXPECT_TRUE(isState(TrackpadGestureState::ignored()));
    lift();
    alpha = 1.0;
    touch(circle(4, 0.2), Phase::began);
    touch(circle(4, 0.15)); // closing on a shown launcher
    EXPECT_TRUE(isState(TrackpadGestureState::ignored()));
    // Lifting from ignored (or possible) resets without a completion.
    lift();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));
}

TEST_F(PinchTest, FingerCountsFollowTheSetting)
{
    // Four fingers stay idle under the three-finger setting, and again under the five-finger
    // setting. start() is called a second time to switch the setting within the test.
    start(TrackpadType::three);
    touch(circle(4, 0.2), Phase::began);
    touch(circle(4, 0.1));
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));
    lift();

    start(TrackpadType::five);
    touch(circle(4, 0.2), Phase::began);
    touch(circle(4, 0.1));
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PinchTest, OneFingerLiftingKeepsTrackingWithTheBestMatchOrResetsTheReference)
{
    start(TrackpadType::four);
    alpha = 0.5;
    const QList<QPointF> five = circle(5, 0.2);
    touch(five, Phase::began);
    // Four of the five stay where they were (the third lifts), then close in.
    QList<QPointF> four = five;
    four.removeAt(2);
    // With the third finger lifted, the remaining four are matched to their earlier positions, and
    // the state stays possible instead of resetting.
    touch(four);
    EXPECT_TRUE(isState(TrackpadGestureState::possible()));
    QList<QPointF> closer;
    for (const QPointF& p : four) {
        closer.append(QPointF(0.5, 0.5) + (p - QPointF(0.5, 0.5)) * 0.5);
    }
    // Halving each finger's distance from (0.5, 0.5) quarters the spread, which is enough to lock
    // a pinch-in.
    touch(closer);
    EXPECT_EQ(calls, QStringList({"began:in", "progress:in:0.00"}));

    // Four to three with the setting four: no match, the three become the reference.
    calls.clear();
    touch(closer.mid(0, 3));
    touch(closer.mid(0, 3));
    // Progress restarts from the new reference at 0.00, and the repeated identical touches add no
    // further call.
    EXPECT_EQ(calls, QStringList({"progress:in:0.00"}));
}

// The chosen touches of the larger list come back in the smaller list's order, each the closest
// one: (1,1)→(1,1), (0.1,0)→(0,0), (0.5,0.6)→(0.5,0.5) and (1,0.1)→(1,0). This leaves (0,1) out.
TEST_F(PinchTest, BestTouchSubsetPicksTheClosestOrdering)
{
    const QList<TouchSnapshot> larger{{{0, 0}}, {{1, 0}}, {{0, 1}}, {{1, 1}}, {{0.5, 0.5}}};
    const QList<TouchSnapshot> smaller{{{1, 1}}, {{0.1, 0}}, {{0.5, 0.6}}, {{1, 0.1}}};
    const auto best = InputEventMonitor::bestTouchSubset(larger, smaller);
    ASSERT_TRUE(best);
    EXPECT_EQ(*best, QList<TouchSnapshot>({{{1, 1}}, {{0, 0}}, {{0.5, 0.5}}, {{1, 0}}}));
    // There is no result when the first list is the shorter one or when the second is empty.
    EXPECT_FALSE(InputEventMonitor::bestTouchSubset(smaller, larger));
    EXPECT_FALSE(InputEventMonitor::bestTouchSubset(larger, {}));
}

TEST_F(PinchTest, FingersSlidingTogetherNeverLock)
{
    start(TrackpadType::three);
    touch(circle(3, 0.2, {0.3, 0.5}), Phase::began);
    touch(circle(3, 0.2, {0.4, 0.5})); // the centroid moved 0.1
    touch(circle(3, 0.05, {0.4, 0.5}));
    // The radius then drops from 0.2 to 0.05, yet the earlier move of the centroid keeps the
    // gesture from locking.
    EXPECT_TRUE(isState(TrackpadGestureState::possible()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(PinchTest, ShowDesktopIsLeftBeforeAPinchInAndOtherExposeModesIgnoreIt)
{
    start(TrackpadType::three);
    expose = DockFunctions::exposeShowDesktop;
    touch(circle(3, 0.2), Phase::began);
    touch(circle(3, 0.1));
    // In show-desktop mode, the recogniser first leaves show desktop, then begins the pinch-in. In
    // show-all-windows mode, the same pinch is ignored.
    EXPECT_EQ(calls, QStringList({"leaveShowDesktop", "began:in", "progress:in:0.00"}));
    lift();

    calls.clear();
    expose = DockFunctions::exposeShowAllWindows;
    touch(circle(3, 0.2), Phase::began);
    touch(circle(3, 0.1));
    EXPECT_TRUE(isState(TrackpadGestureState::ignored()));
    lift();
    // A Dock gesture examined at its begin (setting four) is swallowed.
    start(TrackpadType::four);
    EXPECT_TRUE(dock(Phase::began, 0.2, true, 8));
    // The begin is swallowed, yet no system gesture is recorded.
    EXPECT_FALSE(monitor.systemGesture());
}

TEST_F(PinchTest, TheSystemsFourFingerPinchTakesTheGestureOver)
{
    fourFingerPinch = QVariant(2);
    start(TrackpadType::four);
    touch(circle(4, 0.2), Phase::began);
    // With the system's four-finger pinch setting at 2, a four-finger begin marks a system break,
    // and the recogniser's own touches then produce no calls.
    EXPECT_TRUE(monitor.systemBreak());
    touch(circle(4, 0.1));
    lift();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(monitor.systemBreak());

    // The Dock's gesture events drive the launcher instead.
    alpha = 0.0;
    EXPECT_TRUE(dock(Phase::began, 0.1, true));
    EXPECT_TRUE(dock(Phase::changed, 0.4, true));
    EXPECT_TRUE(dock(Phase::ended, 0.6, true));
    // The dock gesture's progress values become the launcher's progress directly (0.10, 0.40,
    // 0.60), and the end completes at 0.60.
    EXPECT_EQ(calls, QStringList({"began:in", "progress:in:0.10", "progress:in:0.40", "progress:in:0.60", "completed:in:0.60"}));
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));

    // No value: off, and said so.
    fourFingerPinch.reset();
    EXPECT_FALSE(monitor.readFourFingerPinchSetting());
    EXPECT_EQ(lines.last(), QStringLiteral("[INFO]No value found"));
    fourFingerPinch = QVariant(QStringLiteral("2"));
    // The same value stored as a string also reads as off.
    EXPECT_FALSE(monitor.readFourFingerPinchSetting());
}

TEST_F(PinchTest, TheDockProgressCountsOnlyInTheGesturesDirection)
{
    start(TrackpadType::four);
    alpha = 1.0;
    ASSERT_TRUE(dock(Phase::began, 0.1, false)); // a pinch-out on a shown launcher
    // A begin with the negative sign on a shown launcher is taken as a system pinch-out.
    ASSERT_EQ(monitor.systemGesture(), TrackpadGesture::pinchOut);
    calls.clear();
    dock(Phase::changed, 0.3, false);
    dock(Phase::changed, 0.3, true);
    dock(Phase::changed, 2.0, false);
    // Progress counts only in the pinch-out direction. 0.3 with the negative sign gives 0.30, the
    // same amount with the positive sign gives 0.00, and 2.0 is capped at 1.00.
    EXPECT_EQ(calls, QStringList({"progress:out:0.30", "progress:out:0.00", "progress:out:1.00"}));
    // A non-finite amount passes untouched.
    calls.clear();
    EXPECT_FALSE(dock(Phase::changed, std::nan(""), false));
    EXPECT_TRUE(calls.isEmpty());

    // A system pinch-in on a fully shown launcher: only the begin is swallowed.
    monitor.resetGestureState();
    EXPECT_TRUE(dock(Phase::began, 0.1, true));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(dock(Phase::changed, 0.2, true));
    // A pinch-out on a hidden launcher is left to the system (show desktop), to its end.
    alpha = 0.0;
    EXPECT_FALSE(dock(Phase::began, 0.1, false));
    EXPECT_FALSE(dock(Phase::changed, 0.5, false));
    // Neither the begin nor the change is swallowed, and the launcher is never driven.
    EXPECT_TRUE(calls.isEmpty());
}

// Inputs for one dock-gesture begin are the finger setting, the momentum phase and the recogniser
// state. The outputs are whether that begin is swallowed and how many hide requests follow.
struct DockRuleCase {
    const char* name;
    TrackpadType trackpad;
    std::uint32_t momentum;
    TrackpadGestureState state;
    bool swallowed;
    int hides; // a begin while the launcher is shown
};

class DockGestureRuleTest : public PinchTest, public ::testing::WithParamInterface<DockRuleCase> {};

TEST_P(DockGestureRuleTest, MomentumPhaseSettingAndStateDecide)
{
    const DockRuleCase& c = GetParam();
    start(c.trackpad);
    alpha = 0.5;
    // Bring the recogniser into the state of the case with its own touches.
    const int n = c.trackpad == TrackpadType::three ? 3 : 5;
    if (c.state == TrackpadGestureState::possible()) {
        touch(circle(n, 0.2), Phase::began);
    } else if (c.state.isTracking()) {
        touch(circle(n, 0.2), Phase::began);
        touch(circle(n, 0.1));
    }
    ASSERT_TRUE(isState(c.state));
    calls.clear();
    EXPECT_EQ(dock(Phase::began, 0.0, true, c.momentum), c.swallowed);
    // Hides are counted in `dismissals`, which changes only once the main queue drains.
    test::drainMainQueue();
    EXPECT_EQ(dismissals, c.hides);
}

// With momentum 8, the four-finger setting takes an idle begin. The three-finger setting takes it
// only while tracking; otherwise it hides the launcher, resetting a possible gesture first. The
// five-finger setting takes it from possible but not from idle. Momentum 4 is taken while tracking
// and hides when idle, and momentum 2 is neither taken nor hides.
INSTANTIATE_TEST_SUITE_P(
    Table, DockGestureRuleTest,
    ::testing::Values(
        // Momentum 8 with the setting four: the Dock's gesture is taken over (launcher half shown).
        DockRuleCase{"Momentum8Four", TrackpadType::four, 8, TrackpadGestureState::idle(), true, 0},
        DockRuleCase{"Momentum8ThreeIdleHides", TrackpadType::three, 8, TrackpadGestureState::idle(), false, 1},
        DockRuleCase{"Momentum8ThreeTracking", TrackpadType::three, 8, TrackpadGestureState::tracking(TrackpadGesture::pinchIn),
                     true, 0},
        DockRuleCase{"Momentum8ThreePossibleResetsAndHides", TrackpadType::three, 8, TrackpadGestureState::possible(),
                     false, 1},
        DockRuleCase{"Momentum8FiveIdle", TrackpadType::five, 8, TrackpadGestureState::idle(), false, 0},
        DockRuleCase{"Momentum8FivePossible", TrackpadType::five, 8, TrackpadGestureState::possible(), true, 0},
        DockRuleCase{"Momentum4Tracking", TrackpadType::four, 4, TrackpadGestureState::tracking(TrackpadGesture::pinchIn),
                     true, 0},
        DockRuleCase{"Momentum4IdleHides", TrackpadType::four, 4, TrackpadGestureState::idle(), false, 1},
        DockRuleCase{"OtherMomentum", TrackpadType::four, 2, TrackpadGestureState::idle(), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinchTest, DockGesturesWhileLockedAreSwallowedAndTouchesIgnored)
{
    start(TrackpadType::three);
    emit session.screenLocked();
    // While locked, a dock begin is swallowed even with momentum 2, which the OtherMomentum row
    // lets through when unlocked. Touches then leave the recogniser idle.
    EXPECT_TRUE(dock(Phase::began, 0.2, true, 2));
    touch(circle(3, 0.2), Phase::began);
    EXPECT_TRUE(isState(TrackpadGestureState::idle()));
}

TEST_F(PinchTest, TheAdapterTurnsWindowSystemPinchesIntoTouchSets)
{
    platform::PinchGestureAdapter adapter;
    using Stage = platform::PinchGestureAdapter::Stage;
    // A begin with size 1.0 yields four touches about (0.5, 0.5), whose spread of 4 × 0.25² = 0.25
    // puts them on a circle of radius 0.25.
    const GestureTapEvent began = adapter.convert(Stage::begin, 4, 1.0, 0, 0, false);
    EXPECT_EQ(began.phase, Phase::began);
    ASSERT_EQ(began.touches.size(), 4);
    QList<TouchSnapshot> snapshots;
    for (const QPointF& p : began.touches) {
        snapshots.append({p});
    }
    const auto [centre, spread] = InputEventMonitor::centroidAndSpread(snapshots);
    EXPECT_NEAR(centre.x(), 0.5, 1e-9);
    EXPECT_NEAR(spread, 4 * 0.25 * 0.25, 1e-9);

    // Moving by 100 pixels right and down moves the centre right and (touchpad y-up) down.
    const GestureTapEvent moved = adapter.convert(Stage::update, 4, 1.0, 100, 100, false);
    QList<TouchSnapshot> movedSnapshots;
    for (const QPointF& p : moved.touches) {
        movedSnapshots.append({p});
    }
    // 100 pixels move the centre by 0.1 on each axis: x from 0.5 to 0.6, and y from 0.5 to 0.4.
    EXPECT_NEAR(InputEventMonitor::centroidAndSpread(movedSnapshots).first.x(), 0.6, 1e-9);
    EXPECT_NEAR(InputEventMonitor::centroidAndSpread(movedSnapshots).first.y(), 0.4, 1e-9);

    // An end keeps the ended phase, while a cancelled end has no touches and the cancelled phase.
    EXPECT_EQ(adapter.convert(Stage::end, 4, 0.5, 0, 0, false).phase, Phase::ended);
    EXPECT_TRUE(adapter.convert(Stage::end, 4, 0.5, 0, 0, true).touches.isEmpty());
    EXPECT_EQ(adapter.convert(Stage::end, 4, 0.5, 0, 0, true).phase, Phase::cancelled);

    // A four-finger pinch closing to 0.7 of its size, fed to the recogniser, brings the launcher in.
    start(TrackpadType::four);
    platform::PinchGestureAdapter live;
    taps.sendGesture(live.convert(Stage::begin, 4, 1.0, 0, 0, false));
    taps.sendGesture(live.convert(Stage::update, 4, 0.9, 1, 0, false));
    taps.sendGesture(live.convert(Stage::update, 4, 0.7, 1, 0, false));
    taps.sendGesture(live.convert(Stage::end, 4, 0.7, 0, 0, false));
    // Only the first and last calls are fixed, since the progress values between depend on the
    // steps. So at least a begin, one progress and a completion are required.
    ASSERT_GE(calls.size(), 3);
    EXPECT_EQ(calls.first(), QStringLiteral("began:in"));
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("completed:in:")));
}

} // namespace
} // namespace ambrix

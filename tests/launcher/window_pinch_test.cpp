/*
 * Drives the launcher's window controller through trackpad pinches on the shared fixture, checking
 * visibility, opacity, fade state and background animations. trackProgress moves the panel with
 * the fingers, trackCompleted picks the ending, and test::advance moves the manual clock that both
 * the pinch timer and the fades read. Each test starts with primed(), and showFully() when it
 * needs a shown panel; pinches that begin during a running hide are covered too.
 */
#include "WindowControllerFixture.h"

#include "launcher/PlainBackground.h"

#include <optional>

using namespace ambrix;
using ambrix::test::Controller;
using ambrix::test::WindowControllerTest;

// --- Pinches ---

TEST_F(WindowControllerTest, APinchInOrdersTheHiddenPanelInAndTheLayersFollowTheFingers)
{
    primed();
    auto& background = dynamic_cast<PlainBackground&>(*controller->background());
    const int refreshes = background.refreshCount();
    const int appeared = willAppear();
    menuBar.clear();

    // A first step on a hidden panel shows it, counts one appearance and one background refresh,
    // and starts the pinch timer at the clock's current time; opacity equals the progress, 0.3
    // here.
    controller->trackProgress(TrackpadGesture::pinchIn, 0.3);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(willAppear(), appeared + 1);
    EXPECT_EQ(background.refreshCount(), refreshes + 1);
    EXPECT_EQ(controller->pinStartTime(), test::manualClock().now());
    EXPECT_DOUBLE_EQ(controller->currentOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(contentLayer().presentation().opacity, 0.3);
    EXPECT_NEAR(controller->currentLaunchpadScale(), 1.035, 1e-12);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    // A later step 0.05 s on keeps the first start time and counts no new appearance; the menu bar
    // saw 1.0 before the first step (opacity 0) and 0.7 before this one (opacity 0.3).
    test::advance(0.05);
    const double started = controller->pinStartTime();
    controller->trackProgress(TrackpadGesture::pinchIn, 0.4);
    EXPECT_EQ(controller->pinStartTime(), started);
    EXPECT_EQ(willAppear(), appeared + 1);
    // The menu bar shows 1 − the opacity before each step.
    ASSERT_EQ(menuBar.size(), 2u);
    EXPECT_DOUBLE_EQ(menuBar[0], 1.0);
    EXPECT_DOUBLE_EQ(menuBar[1], 0.7);
    EXPECT_TRUE(controller->panel()->isPaintingThroughLayers());
}

// A pinch-out on a hidden panel and a pinch-in on a fully shown one leave the start time at 0,
// change nothing, and their completion starts no fade.
TEST_F(WindowControllerTest, APinchThatHasNothingToDoIsIgnoredWithItsEnd)
{
    primed();
    controller->trackProgress(TrackpadGesture::pinchOut, 0.5);
    EXPECT_EQ(controller->pinStartTime(), 0.0);
    EXPECT_FALSE(controller->isVisible());
    controller->trackCompleted(TrackpadGesture::pinchOut, 0.5);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    showFully();
    controller->trackProgress(TrackpadGesture::pinchIn, 0.5);
    EXPECT_EQ(controller->pinStartTime(), 0.0);
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    controller->trackCompleted(TrackpadGesture::pinchIn, 0.5);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(WindowControllerTest, APinchEndsInTheDirectionItsSpeedAndDistanceDecide)
{
    // heldFor is how long the clock runs between the first step and the release; in this table 0.3
    // makes a fast pinch and 0.6 a slow one.
    struct Case {
        const char* name;
        TrackpadGesture gesture;
        double progress;
        double heldFor;
        // The fade that starts; none for the ends that hide at once.
        std::optional<WindowFadeState> fade;
        double duration;
        bool shownAtTheEnd;
    };
    const auto in = TrackpadGesture::pinchIn;
    const auto out = TrackpadGesture::pinchOut;
    // Fast releases finish in the pinch's direction, even from 0, over 0.24 s scaled by the share
    // still to go (0.9 × 0.24 after 0.1 of a pinch-in); slow ones take 0.42 s and end shown after
    // 0.5 in or 0.49 out, not after 0.49 in or 0.5 out.
    const std::vector<Case> cases = {
        {"fast pinch-in, short way", in, 0.1, 0.3, WindowFadeState::fadingIn, 0.9 * 0.24, true},
        {"slow pinch-in past half", in, 0.5, 0.6, WindowFadeState::fadingIn, 0.42, true},
        {"slow pinch-in short of half", in, 0.49, 0.6, WindowFadeState::fadingOut, 0.42, false},
        {"slow pinch-in released at no progress", in, 0.0, 0.6, std::nullopt, 0.0, false},
        {"fast pinch-in released at no progress", in, 0.0, 0.3, WindowFadeState::fadingIn, 0.24, true},
        {"fast pinch-out, short way", out, 0.2, 0.3, WindowFadeState::fadingOut, 0.8 * 0.24, false},
        {"slow pinch-out to half", out, 0.5, 0.6, WindowFadeState::fadingOut, 0.42, false},
        {"slow pinch-out short of half", out, 0.49, 0.6, WindowFadeState::fadingIn, 0.42, true},
        {"slow pinch-out all the way", out, 1.0, 0.6, std::nullopt, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own controller so nothing from the previous case carries over.
        controller = makeController();
        primed();
        // A pinch-out only acts on a shown panel, as the test above checks.
        if (c.gesture == out) {
            showFully();
        }
        const int disappeared = didDisappear();
        // Clearing the start time makes the first step below start the timer afresh at the current
        // clock.
        controller->setPinStartTime(0);
        controller->trackProgress(c.gesture, c.gesture == in ? 0.2 : 0.1);
        test::advance(c.heldFor);
        controller->trackProgress(c.gesture, c.progress);
        controller->trackCompleted(c.gesture, c.progress);
        if (c.fade) {
            EXPECT_EQ(controller->fadeState(), *c.fade);
            // Each fade is a background animation found by its own key, whose duration the case
            // checks.
            const QString key = *c.fade == WindowFadeState::fadingIn ? Controller::fadeInKey : Controller::fadeOutKey;
            const auto* animation = backgroundAnimation(key);
            ASSERT_NE(animation, nullptr);
            EXPECT_NEAR(animation->duration(), c.duration, 1e-9);
        } else {
            // Nothing would show: the panel goes at once rather than keep the focus invisibly.
            EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
            EXPECT_FALSE(controller->isVisible());
            EXPECT_EQ(didDisappear(), disappeared + 1);
            EXPECT_EQ(controller->visibleAlpha(), 0.0);
            EXPECT_EQ(menuBar.back(), 1.0);
        }
        // Half a second outlasts every duration in the table, so each fade has ended by now.
        test::advance(0.5);
        EXPECT_EQ(controller->isVisible(), c.shownAtTheEnd);
        EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
        if (c.shownAtTheEnd) {
            EXPECT_GE(controller->visibleAlpha(), 0.99);
        }
    }
}

// The pinch begins 0.1 s into a dismissal and its steps take the layers over: 0.6 s later the
// panel still shows, at the fingers' opacity of 0.6.
TEST_F(WindowControllerTest, APinchInDuringAHideTakesTheLayersOverAndTheHidesEndOrdersNothingOut)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    bool completed = false;
    controller->dismissLauncher([&] { completed = true; });
    test::advance(0.1);
    controller->handlePinchBegan(TrackpadGesture::pinchIn);

    controller->trackProgress(TrackpadGesture::pinchIn, 0.6);
    test::advance(0.6);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_DOUBLE_EQ(controller->currentOpacity(), 0.6);
    controller->trackCompleted(TrackpadGesture::pinchIn, 0.6);
    test::advance(0.5);
    // The hide's completion still runs (what the user chose happens), but nothing is ordered out.
    EXPECT_TRUE(completed);
    EXPECT_EQ(didDisappear(), disappeared);
    EXPECT_EQ(controller->visibleAlpha(), 1.0);
}

// Completing at 0.0 right away leaves the panel shown for now; the hide already under way is what
// takes it out 0.5 s later.
TEST_F(WindowControllerTest, APinchInThatBeginsDuringAHideAndIsNeverAcceptedLeavesNoPanelBehind)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    bool completed = false;
    controller->dismissLauncher([&] { completed = true; });
    test::advance(0.1);
    // The pinch begins, then ends without a step the launcher took.
    controller->handlePinchBegan(TrackpadGesture::pinchIn);
    controller->trackCompleted(TrackpadGesture::pinchIn, 0.0);
    EXPECT_TRUE(controller->isVisible());

    test::advance(0.5);
    // No mapped panel at opacity 0 is left in front, and the order-out work ran.
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(controller->visibleAlpha(), 0.0);
    EXPECT_EQ(didDisappear(), disappeared + 1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    // The next show works as ever.
    showFully();
    EXPECT_GE(controller->visibleAlpha(), 0.99);
}

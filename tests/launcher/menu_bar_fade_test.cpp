/*
 * Tests MenuBarFade, which steps an alpha toward a target on a 30 Hz timer driven by the test
 * clock and hands each value to the callback it was built with. The fixture records every value in
 * order, so each test can compare the exact sequence, along with lastAlpha and isRunning, after
 * advancing time by hand.
 */
#include "launcher/MenuBarFade.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ambrix;

namespace {

class MenuBarFadeTest : public ::testing::Test {
protected:
    std::vector<double> set;
    MenuBarFade fade{[this](double alpha) { set.push_back(alpha); }};
};

} // namespace

TEST_F(MenuBarFadeTest, ShortOrSmallFadesApplyTheTargetAtOnce)
{
    struct Case {
        double from, to, duration;
    };
    // An 80 ms fade, a zero-length one, a change of only 0.005, and out-of-range ends (2 to -1,
    // clamped to 0) each take exactly one step.
    for (const Case& c : std::vector<Case>{{1.0, 0.0, 0.08}, {1.0, 0.0, 0.0}, {0.5, 0.505, 0.24}, {2.0, -1.0, 0.05}}) {
        set.clear();
        fade.animate(c.from, c.to, c.duration);
        const double target = std::clamp(c.to, 0.0, 1.0);
        EXPECT_EQ(set, std::vector<double>{target});
        EXPECT_EQ(fade.lastAlpha(), target);
        EXPECT_FALSE(fade.isRunning());
    }
}

TEST_F(MenuBarFadeTest, AFadeTicksAtThirtyHertzAndEndsExactlyOnItsTargetAtTheFirstTickPastItsDuration)
{
    fade.animate(1.0, 0.0, 0.24);
    EXPECT_TRUE(set.empty());
    // Seven ticks at 1/30 s each. The epsilon keeps the seventh from falling just short through
    // rounding. The first value is 1 - (1/30)/0.24, about 0.861.
    test::advance(7.0 / 30.0 + 1e-6);
    ASSERT_EQ(set.size(), 7u);
    EXPECT_NEAR(set[0], 1.0 - (1.0 / 30.0) / 0.24, 1e-6);
    EXPECT_TRUE(fade.isRunning());
    // The eighth tick, at 8/30 s (about 0.267 s), is the first past 0.24 s. It lands exactly on 0
    // and stops the timer.
    test::advance(1.0 / 30.0);
    ASSERT_EQ(set.size(), 8u);
    EXPECT_EQ(set.back(), 0.0);
    EXPECT_EQ(fade.lastAlpha(), 0.0);
    EXPECT_FALSE(fade.isRunning());
    test::advance(1.0);
    EXPECT_EQ(set.size(), 8u);
}

TEST_F(MenuBarFadeTest, ANewFadeReplacesTheRunningOneAndStartsFromItsOwnValue)
{
    fade.animate(1.0, 0.0, 0.24);
    test::advance(2.0 / 30.0 + 1e-6);
    set.clear();
    // The new fade starts from its own 0.2, not from the roughly 0.72 the old one had reached.
    fade.animate(0.2, 1.0, 0.3);
    test::advance(1.0 / 30.0 + 1e-6);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_NEAR(set[0], 0.2 + 0.8 * (1.0 / 30.0) / 0.3, 1e-6);
    test::advance(1.0);
    EXPECT_EQ(set.back(), 1.0);
    // Steps too small to see are skipped.
    set.clear();
    // Over a second this would be 30 ticks, but fewer than eight values arrive.
    fade.animate(0.0, 0.05, 1.0);
    test::advance(2.0);
    EXPECT_LT(set.size(), 8u);
    EXPECT_EQ(set.back(), 0.05);
}

TEST_F(MenuBarFadeTest, ADirectSetLeavesTheRunningFadeAndTheLastFadedAlpha)
{
    fade.animate(1.0, 0.0, 0.24);
    fade.setAlphaDirectly(0.7);
    EXPECT_EQ(set, std::vector<double>{0.7});
    EXPECT_EQ(fade.lastAlpha(), 1.0);
    EXPECT_TRUE(fade.isRunning());
}

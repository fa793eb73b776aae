// The rules that turn drags, trackpad gestures and wheels into page changes.
#include "grid/PagingRules.h"
#include "grid/SelectionRules.h"

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::PagingRules;

namespace {

TEST(PagingRulesTest, TheRubberBand)
{
    // 300 points right on page 0 of a 1,000-point grid: h = 72, 72 + 228 × 180 / 408.
    EXPECT_NEAR(rubberBandOffset(300, 0, 3, 1000), 72 + 228.0 * 180 / 408, 1e-9);
    EXPECT_NEAR(rubberBandOffset(-300, 2, 3, 1000), -(72 + 228.0 * 180 / 408), 1e-9);
    // Inside the pages, or within h, the offset is the pull itself.
    EXPECT_EQ(rubberBandOffset(300, 1, 3, 1000), 300);
    EXPECT_EQ(rubberBandOffset(-300, 0, 3, 1000), -300);
    EXPECT_EQ(rubberBandOffset(60, 0, 3, 1000), 60);
    // h is 8 % of the width within 48…72; the offset never passes h + 180.
    EXPECT_NEAR(rubberBandOffset(100, 0, 1, 500), 48 + 52.0 * 180 / 232, 1e-9);
    EXPECT_LT(rubberBandOffset(1e9, 0, 1, 1000), 72 + 180);
}

TEST(PagingRulesTest, SmoothingFollowsTheFrameInterval)
{
    EXPECT_DOUBLE_EQ(smoothingFactor(1.0 / 240), 0.21);
    EXPECT_DOUBLE_EQ(smoothingFactor(1.0 / 120), 0.21);
    EXPECT_NEAR(smoothingFactor(1.0 / 90), 0.42 * 60 / 90, 1e-12);
    EXPECT_DOUBLE_EQ(smoothingFactor(1.0 / 60), 0.42);
    EXPECT_DOUBLE_EQ(smoothingFactor(1.0 / 30), 0.42);
}

TEST(PagingRulesTest, ReleasesAndPhasedGestures)
{
    EXPECT_EQ(dragRelease(-51), PageFlip::next);
    EXPECT_EQ(dragRelease(51), PageFlip::previous);
    EXPECT_EQ(dragRelease(-50), PageFlip::none);

    struct Row {
        double accumulated;
        bool animating;
        std::optional<LocalScrollAxis> axis;
        PageFlip expected;
    };
    const Row rows[] = {
        {-60, false, LocalScrollAxis::horizontal, PageFlip::next},
        {-40, false, LocalScrollAxis::horizontal, PageFlip::none},
        {-12, false, LocalScrollAxis::vertical, PageFlip::next},
        {12, false, std::nullopt, PageFlip::previous},
        {-10, false, LocalScrollAxis::vertical, PageFlip::none},
        // While a page animation runs the direction alone decides…
        {-3, true, LocalScrollAxis::horizontal, PageFlip::next},
        {3, true, LocalScrollAxis::horizontal, PageFlip::previous},
        // …and a gesture that moved nothing has none.
        {0, true, LocalScrollAxis::horizontal, PageFlip::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(phasedGestureEnd(row.accumulated, row.animating, row.axis), row.expected) << row.accumulated;
    }
}

TEST(PagingRulesTest, WheelsWithoutPhases)
{
    EXPECT_EQ(largerDelta(3, -2), 3);
    EXPECT_EQ(largerDelta(2, -2), -2) << "vertical on a tie";

    // Precise devices: one flip per half second at most.
    EXPECT_EQ(preciseWithoutPhase(-1, 10.51, 10.0), PageFlip::next);
    EXPECT_EQ(preciseWithoutPhase(-1, 10.5, 10.0), PageFlip::none);
    EXPECT_EQ(preciseWithoutPhase(-0.9, 20, 10.0), PageFlip::none);

    // Classic wheels: small notches every 0.05 s, large steps every 0.3 s, 2 never.
    struct Row {
        double delta;
        double dt;
        PageFlip expected;
    };
    const Row rows[] = {{-1, 0.1, PageFlip::next}, {1, 0.06, PageFlip::previous}, {-1, 0.05, PageFlip::none},
                        {-3, 0.2, PageFlip::none}, {-3, 0.31, PageFlip::next},    {2, 5.0, PageFlip::none}};
    for (const Row& row : rows) {
        EXPECT_EQ(classicWheel(row.delta, 100 + row.dt, 100), row.expected) << row.delta << " " << row.dt;
    }
}

TEST(SelectionRulesTest, StepsWithinAPage)
{
    using D = SelectionDirection;
    // Seven columns, 17 cells: rows of 7, 7 and 3.
    struct Row {
        int index;
        D direction;
        std::optional<int> expected;
    };
    const Row rows[] = {{9, D::down, 16},  {13, D::down, 16}, {15, D::down, std::nullopt}, {0, D::left, std::nullopt},
                        {6, D::right, 7},  {16, D::right, std::nullopt}, {8, D::up, 1},   {3, D::up, std::nullopt},
                        {16, D::up, 9}};
    for (const Row& row : rows) {
        EXPECT_EQ(SelectionRules::step(row.index, 17, 7, row.direction), row.expected) << row.index;
    }
    EXPECT_TRUE(SelectionRules::isAtPageEdge(15, 17, 7, D::down));
    EXPECT_FALSE(SelectionRules::isAtPageEdge(9, 17, 7, D::down));
    EXPECT_TRUE(SelectionRules::isAtPageEdge(0, 17, 7, D::left));
    EXPECT_FALSE(SelectionRules::isAtPageEdge(1, 17, 7, D::left));
    EXPECT_TRUE(SelectionRules::isAtPageEdge(16, 17, 7, D::right));
    EXPECT_TRUE(SelectionRules::isAtPageEdge(5, 17, 7, D::up));
}

TEST(SelectionRulesTest, AcrossAPageEdge)
{
    using D = SelectionDirection;
    // From column 1 downwards: the next page's first-row cell in column 1, or its last cell.
    EXPECT_EQ(SelectionRules::acrossPageEdge(15, 35, 7, D::down), 1);
    EXPECT_EQ(SelectionRules::acrossPageEdge(15, 1, 7, D::down), 0);
    EXPECT_EQ(SelectionRules::acrossPageEdge(0, 35, 7, D::left), 34);
    EXPECT_EQ(SelectionRules::acrossPageEdge(6, 35, 7, D::right), 0);
    // Upwards: the same column of the previous page's last row.
    EXPECT_EQ(SelectionRules::acrossPageEdge(2, 17, 7, D::up), 16);
    EXPECT_EQ(SelectionRules::acrossPageEdge(1, 17, 7, D::up), 15);
    EXPECT_EQ(SelectionRules::acrossPageEdge(1, 0, 7, D::up), std::nullopt);
}

} // namespace

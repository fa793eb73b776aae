// The pure rules of a tile drag: what a spot means, which drops each sort allows, where a tile
// lands, the trailing space, the timing of edge flips and the empty page at either end.
#include "grid/DragRules.h"

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::DragRules;

namespace {

TEST(DragRulesTest, ASpotMeansInsertLeftAndRightOfTheIconAndMergeOverIt)
{
    // Icon from x 20 to 80 inside its cell; the title band under it has the same x range.
    struct Case {
        double x;
        bool cellDragging;
        std::optional<DragTargetAction> expected;
    };
    const Case cases[] = {
        {5, false, DragTargetAction::insertBefore},
        {19.9, false, DragTargetAction::insertBefore},
        {20, false, DragTargetAction::merge}, // the edge itself merges
        {50, false, DragTargetAction::merge},
        {80, false, DragTargetAction::merge},
        {80.1, false, DragTargetAction::insertAfter},
        {95, false, DragTargetAction::insertAfter},
        // A cell being dragged is never a merge target, but its margins still insert.
        {50, true, std::nullopt},
        {5, true, DragTargetAction::insertBefore},
        {95, true, DragTargetAction::insertAfter},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifySpot(c.x, 20, 80, c.cellDragging), c.expected) << c.x << " dragging " << c.cellDragging;
    }
}

TEST(DragRulesTest, MergesDependOnTheSortTheSourceAndTheOpenedFolder)
{
    struct Case {
        SortByType sort;
        bool sourceIsFolder;
        bool inFolder;
        bool merges;
    };
    const Case cases[] = {
        {SortByType::custom, false, false, true}, {SortByType::name, false, false, true},
        {SortByType::added, false, false, false}, {SortByType::opened, false, false, false},
        {SortByType::custom, true, false, false}, {SortByType::name, true, false, false},
        {SortByType::custom, false, true, false}, {SortByType::name, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canMerge(c.sort, c.sourceIsFolder, c.inFolder), c.merges)
            << static_cast<int>(c.sort) << c.sourceIsFolder << c.inFolder;
    }
    EXPECT_TRUE(canReorder(SortByType::custom));
    EXPECT_FALSE(canReorder(SortByType::name));
    EXPECT_FALSE(canReorder(SortByType::added));
    EXPECT_FALSE(canReorder(SortByType::opened));
}

TEST(DragRulesTest, TheReorderRuleMovesTheSourceBesideTheCell)
{
    struct Case {
        int from;
        int cell;
        DragTargetAction action;
        std::optional<int> to;
    };
    const Case cases[] = {
        {0, 3, DragTargetAction::insertBefore, 2}, {0, 3, DragTargetAction::insertAfter, 3},
        {3, 0, DragTargetAction::insertBefore, 0}, {3, 0, DragTargetAction::insertAfter, 1},
        {2, 3, DragTargetAction::insertBefore, std::nullopt}, // already just before it
        {2, 1, DragTargetAction::insertAfter, std::nullopt},  // already just after it
        {1, 2, DragTargetAction::insertAfter, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reorderedIndex(c.from, c.cell, c.action), c.to) << c.from << "→" << c.cell;
    }
}

TEST(DragRulesTest, TrailingSpaceIsTheRestOfTheLastRowOrATallEnoughBandBelowIt)
{
    // A page 400 wide, 300 high, y-up; the last tile at (100, 150) 100×100: its row is y 150…250.
    const QRectF bounds(0, 0, 400, 300);
    const QRectF last(100, 150, 100, 100);
    EXPECT_TRUE(inTrailingSpace({250, 200}, last, bounds, false));  // rest of the row
    EXPECT_FALSE(inTrailingSpace({50, 200}, last, bounds, false));  // before the last tile
    EXPECT_TRUE(inTrailingSpace({50, 100}, last, bounds, false));   // band below, 150 high
    EXPECT_FALSE(inTrailingSpace({250, 270}, last, bounds, false)); // above the row
    // A band lower than one tile does not count.
    EXPECT_FALSE(inTrailingSpace({50, 20}, QRectF(100, 50, 100, 100), bounds, false));
    // The flipped sheet: the band lies after the row downwards.
    EXPECT_TRUE(inTrailingSpace({50, 280}, QRectF(100, 50, 100, 100), QRectF(0, 0, 400, 400), true));
    EXPECT_FALSE(inTrailingSpace({50, 280}, QRectF(100, 250, 100, 100), QRectF(0, 0, 400, 400), true));
}

TEST(DragRulesTest, EdgeZonesFlipAfterRestingAndAgainEveryThreshold)
{
    EXPECT_EQ(edgeZone(9.9, 0, 1000), DragEdgeZone::left);
    EXPECT_EQ(edgeZone(10, 0, 1000), DragEdgeZone::none);
    EXPECT_EQ(edgeZone(990.1, 0, 1000), DragEdgeZone::right);
    EXPECT_EQ(edgeZone(990, 0, 1000), DragEdgeZone::none);

    EdgeHover hover;
    EXPECT_FALSE(hover.step(DragEdgeZone::right, 100.0)); // entering starts the wait
    EXPECT_FALSE(hover.step(DragEdgeZone::right, 100.59));
    EXPECT_TRUE(hover.step(DragEdgeZone::right, 100.6));
    EXPECT_FALSE(hover.step(DragEdgeZone::right, 101.19));
    EXPECT_TRUE(hover.step(DragEdgeZone::right, 101.2));
    // Leaving resets; coming back waits the whole threshold again.
    EXPECT_FALSE(hover.step(DragEdgeZone::none, 101.3));
    EXPECT_FALSE(hover.step(DragEdgeZone::none, 105));
    EXPECT_FALSE(hover.step(DragEdgeZone::left, 105.1));
    EXPECT_FALSE(hover.step(DragEdgeZone::left, 105.6));
    EXPECT_TRUE(hover.step(DragEdgeZone::left, 105.7));
}

TEST(DragRulesTest, AnEmptyPageIsOfferedBeyondEitherEndInCustomSortOnly)
{
    using Kind = EdgeFlipPlan::Kind;
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::right, 0, 3, true, false), (EdgeFlipPlan{Kind::flip, 1}));
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::left, 2, 3, true, false), (EdgeFlipPlan{Kind::flip, 1}));
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::right, 2, 3, true, false), (EdgeFlipPlan{Kind::insertEmptyPage, 3}));
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::left, 0, 3, true, false), (EdgeFlipPlan{Kind::insertEmptyPage, 0}));
    // Not outside custom sort, nor for a tile alone on its page.
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::right, 2, 3, false, false), EdgeFlipPlan{});
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::right, 2, 3, true, true), EdgeFlipPlan{});
    // Outside custom sort the pages still turn.
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::right, 0, 3, false, false), (EdgeFlipPlan{Kind::flip, 1}));
    EXPECT_EQ(planEdgeFlip(DragEdgeZone::none, 1, 3, true, false), EdgeFlipPlan{});
}

} // namespace

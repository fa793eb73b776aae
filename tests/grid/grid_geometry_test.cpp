// The grid's geometry: the usable area, the column and row sizes, the icon side and the frames of
// the search bar, the placard and the page dots, checked against their rules' own numbers.
#include "grid/GridGeometry.h"

#include "platform/ui/FlippedGeometry.h"

#include <gtest/gtest.h>

using namespace ambrix;

namespace {

// A screen at the origin with a menu-bar gap at the top and a Dock on one side.
GridGeometryInput screen(double width, double height, double menuGap, double dockBottom, double dockLeft = 0,
                         double dockRight = 0)
{
    GridGeometryInput input;
    input.screenFrame = QRectF(0, 0, width, height);
    input.visibleFrame =
        QRectF(dockLeft, dockBottom, width - dockLeft - dockRight, height - menuGap - dockBottom);
    input.viewSize = QSizeF(width, height);
    input.labelLineHeight = 17;
    return input;
}

TEST(GridGeometryTest, TheWorkedExample)
{
    const GridGeometry g = GridGeometry::compute(screen(1512, 982, 33, 70));
    EXPECT_EQ(g.screenSafeFrame, QRectF(0, 70, 1512, 879));
    EXPECT_EQ(g.safeFrame, QRectF(0, 70, 1512, 879));
    EXPECT_DOUBLE_EQ(g.columnSize.width(), 189);
    EXPECT_DOUBLE_EQ(g.gridAreaHeight, 735);
    EXPECT_DOUBLE_EQ(g.columnSize.height(), 147);
    EXPECT_DOUBLE_EQ(g.labelHeight, 25);
    EXPECT_DOUBLE_EQ(g.itemSide, 104);
    EXPECT_DOUBLE_EQ(g.contentX, 94.5);
    EXPECT_DOUBLE_EQ(g.contentY, 121);
    // The search bar 16 below the top of the usable area, the placard centred between the bands.
    EXPECT_EQ(g.searchFrame, QRectF(636, 70 + 879 - 56, 240, 40));
    EXPECT_EQ(g.statusFrame, QRectF(606, 70 + 56 + (735 - 300) / 2.0, 300, 300));
    EXPECT_DOUBLE_EQ(g.indicatorBottom, 86);
    EXPECT_DOUBLE_EQ(g.indicatorCenterOffsetX, 0);
    // Flipped once into the view: the search bar's top edge 33 + 16 below the view's top.
    EXPECT_EQ(platform::toQtRect(g.searchFrame, 982), QRectF(636, 49, 240, 40));
}

TEST(GridGeometryTest, IconSideByScreenHeight)
{
    const std::pair<double, double> rows[] = {{2000, 128}, {1080, 128}, {1079, 120}, {1050, 120}, {1049, 104},
                                              {980, 104},  {979, 96},   {940, 96},   {939, 88},   {900, 88},
                                              {899, 80},   {820, 80},   {819, 72},   {720, 72},   {719, 56}};
    for (const auto& [height, side] : rows) {
        EXPECT_EQ(iconSideForScreenHeight(height), side) << height;
    }
    // A tall screen with room to spare still stops at 128; a 719-point one at 56.
    EXPECT_EQ(GridGeometry::compute(screen(3000, 2000, 0, 0)).itemSide, 128);
    EXPECT_EQ(GridGeometry::compute(screen(3000, 719, 0, 0)).itemSide, 56);
}

TEST(GridGeometryTest, TheDockSidesAndTheSettingThatCoversIt)
{
    struct Row {
        const char* name;
        GridGeometryInput input;
        bool hideDock;
        QRectF safe;
    };
    const Row rows[] = {
        {"left", screen(1600, 1000, 25, 0, 80), false, QRectF(80, 0, 1520, 975)},
        {"left, covered", screen(1600, 1000, 25, 0, 80), true, QRectF(0, 0, 1600, 975)},
        {"right", screen(1600, 1000, 25, 0, 0, 64), false, QRectF(0, 0, 1536, 975)},
        {"bottom", screen(1600, 1000, 25, 70), false, QRectF(0, 70, 1600, 905)},
        {"bottom, covered", screen(1600, 1000, 25, 70), true, QRectF(0, 0, 1600, 975)},
    };
    for (Row row : rows) {
        row.input.isHideDock = row.hideDock;
        const GridGeometry g = GridGeometry::compute(row.input);
        EXPECT_EQ(g.safeFrame, row.safe) << row.name;
        // The columns are centred in the usable area.
        EXPECT_DOUBLE_EQ(g.contentX, row.safe.x() + (row.safe.width() - 7 * g.columnSize.width()) / 2) << row.name;
    }
}

TEST(GridGeometryTest, AScreenAwayFromTheOriginGivesViewCoordinates)
{
    GridGeometryInput input = screen(1512, 982, 33, 70);
    input.screenFrame.translate(1920, 200);
    input.visibleFrame.translate(1920, 200);
    const GridGeometry g = GridGeometry::compute(input);
    EXPECT_EQ(g.screenSafeFrame, QRectF(1920, 270, 1512, 879));
    EXPECT_EQ(g.safeFrame, QRectF(0, 70, 1512, 879));
}

TEST(GridGeometryTest, GridSizesAndDegenerateScreens)
{
    GridGeometryInput input = screen(2560, 1440, 25, 0);
    input.columnsPerPage = 10;
    EXPECT_DOUBLE_EQ(GridGeometry::compute(input).maxGridWidth, 2000);
    input.columnsPerPage = 6;
    EXPECT_DOUBLE_EQ(GridGeometry::compute(input).maxGridWidth, 1760);

    // Columns or rows of 0 or less are laid out as one.
    input.columnsPerPage = 0;
    input.rowsPerPage = -3;
    GridGeometry g = GridGeometry::compute(input);
    EXPECT_EQ(g.columns, 1);
    EXPECT_EQ(g.rows, 1);
    EXPECT_DOUBLE_EQ(g.columnSize.width(), 1280);
    EXPECT_DOUBLE_EQ(g.columnSize.height(), 1415 - 144);

    // A tall row and a narrow column: the icon follows the column, in steps of 8.
    input.columnsPerPage = 30;
    input.rowsPerPage = 1;
    g = GridGeometry::compute(input);
    EXPECT_DOUBLE_EQ(g.itemSide, std::floor(0.72 * g.columnSize.width() / 8) * 8);

    // A screen smaller than the two bands: no negative rows, no negative icon.
    g = GridGeometry::compute(screen(300, 120, 0, 0));
    EXPECT_DOUBLE_EQ(g.gridAreaHeight, 0);
    EXPECT_DOUBLE_EQ(g.columnSize.height(), 0);
    EXPECT_DOUBLE_EQ(g.itemSide, 0);
}

TEST(GridGeometryTest, CellFramesOfPagesAndOfTheSheet)
{
    const QSizeF cell(189, 147);
    // Page cells y-up: the first row at the top (H − contentY − rowHeight).
    EXPECT_EQ(pageCellFrame(0, 7, cell, 94.5, 121, 982), QRectF(94.5, 982 - 121 - 147, 189, 147));
    EXPECT_EQ(pageCellFrame(8, 7, cell, 94.5, 121, 982), QRectF(94.5 + 189, 982 - 121 - 294, 189, 147));
    // Flipped into the view the first row starts contentY below the top.
    EXPECT_EQ(platform::toQtRect(pageCellFrame(8, 7, cell, 94.5, 121, 982), 982), QRectF(283.5, 268, 189, 147));
    // The sheet's document is already flipped.
    EXPECT_EQ(sheetCellFrame(8, 7, cell, 94.5, 121), QRectF(283.5, 268, 189, 147));
    // Zero columns wrap like one.
    EXPECT_EQ(sheetCellFrame(2, 0, cell, 0, 0), QRectF(0, 294, 189, 147));
}

TEST(GridGeometryTest, ScrollContentHeight)
{
    EXPECT_DOUBLE_EQ(scrollContentHeight(0, 7, 147, 121, 982), 982);
    EXPECT_DOUBLE_EQ(scrollContentHeight(7, 7, 147, 121, 982), 982);
    EXPECT_DOUBLE_EQ(scrollContentHeight(50, 7, 147, 121, 982), 2 * 121 + 8 * 147);
    // Columns of 0 count as one instead of dividing by zero.
    EXPECT_DOUBLE_EQ(scrollContentHeight(3, 0, 100, 10, 50), 20 + 300);
}

} // namespace

#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace ambrix {

// The grid's geometry as pure functions of the screen, the Dock setting and the grid size, in the
// launcher's y-up coordinates (origin at the lower left). The view converts the results to Qt's
// coordinates once, where it places its subviews.

// Columns or rows as the grid divides by them: never fewer than one.
int gridDivisor(int columnsOrRows);

// The largest icon side for a screen of the given full height, in points.
double iconSideForScreenHeight(double screenHeight);

// What the layout reads.
struct GridGeometryInput {
    // The screen's full frame F and its visible frame V (without menu bar and Dock), y-up.
    QRectF screenFrame;
    QRectF visibleFrame;
    // The screen's safe-area insets (zero where the screen has none).
    QMarginsF safeAreaInsets;
    // When on, the launcher covers the Dock's area.
    bool isHideDock = false;
    int columnsPerPage = 7;
    int rowsPerPage = 5;
    // Height of the tile-label font's line.
    double labelLineHeight = 17.0;
    // The view's bounds (the panel covers the screen, so normally the screen's size).
    QSizeF viewSize;
};

// What the layout writes; every rectangle y-up.
struct GridGeometry {
    static constexpr double topBand = 88.0;
    static constexpr double bottomBand = 56.0;
    static constexpr double baseMaxGridWidth = 1760.0;
    static constexpr double extraWidthPerColumn = 80.0;
    static constexpr double labelAllowance = 8.0;
    static constexpr double iconStep = 8.0;
    static constexpr double iconShare = 0.72;
    static constexpr QSizeF searchSize{240.0, 40.0};
    static constexpr double searchTopInset = 16.0;
    static constexpr double statusSide = 300.0;
    static constexpr double indicatorHeight = 24.0;
    static constexpr double indicatorBottomInset = 16.0;

    // The usable area S in screen coordinates, and the same area A in the view's.
    QRectF screenSafeFrame;
    QRectF safeFrame;
    int columns = 1;
    int rows = 1;
    double maxGridWidth = baseMaxGridWidth;
    // (column width, row height).
    QSizeF columnSize;
    double gridAreaHeight = 0.0;
    double labelHeight = 0.0;
    double itemSide = 0.0;
    QRectF searchFrame;
    QRectF statusFrame;
    // x of the first column's left edge; distance from the view's top edge down to the first row.
    double contentX = 0.0;
    double contentY = 0.0;
    // The page dots: their bottom edge above the view's bottom, and their centre's offset from
    // the view's centre.
    double indicatorBottom = 0.0;
    double indicatorCenterOffsetX = 0.0;

    static GridGeometry compute(const GridGeometryInput& input);
};

// The frame of cell `index` of a page, y-up inside a page of height `pageHeight`: rows from the
// top, `columns` to a row.
QRectF pageCellFrame(int index, int columns, const QSizeF& columnSize, double contentX, double contentY,
                     double pageHeight);

// The same for the scroll sheet, whose document is flipped (y grows downwards from its top).
QRectF sheetCellFrame(int index, int columns, const QSizeF& columnSize, double contentX, double contentY);

// The scroll sheet's height for `count` cells: the view's height at the least.
double scrollContentHeight(int count, int columns, double rowHeight, double contentY, double boundsHeight);

} // namespace ambrix

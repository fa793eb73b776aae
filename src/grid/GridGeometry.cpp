/*
 * Computes the launcher grid's layout from the screen's frames, its insets, the Dock setting and
 * the grid size, as pure functions in y-up coordinates. compute first shrinks the screen frame by
 * the safe-area insets, the menu-bar gap and, unless the Dock is hidden, the Dock's edges. It then
 * moves that area into the view's coordinates and derives from it the column width, row height,
 * icon side and the frames of the search field, status area and page dots. The free functions
 * place single cells on a page or in the scroll sheet and size the sheet, using the column size
 * and content offsets that compute returns.
 */
#include "grid/GridGeometry.h"

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

double clampedAtZero(double value)
{
    return std::max(value, 0.0);
}

} // namespace

// Guards every division by a column or row count: zero or a negative count becomes 1.
int gridDivisor(int columnsOrRows)
{
    return std::max(columnsOrRows, 1);
}

// Tiers by the screen's full height: a 1000-point screen gets 104 (980 ≤ 1000 < 1050), and
// anything under 720 gets 56.
double iconSideForScreenHeight(double h)
{
    if (h >= 1080) {
        return 128;
    }
    if (h >= 1050) {
        return 120;
    }
    if (h >= 980) {
        return 104;
    }
    if (h >= 940) {
        return 96;
    }
    if (h >= 900) {
        return 88;
    }
    if (h >= 820) {
        return 80;
    }
    if (h >= 720) {
        return 72;
    }
    return 56;
}

GridGeometry GridGeometry::compute(const GridGeometryInput& in)
{
    GridGeometry g;
    const QRectF& f = in.screenFrame;
    const QRectF& v = in.visibleFrame;

    // Insets: the menu bar's gap counts as the top inset when it is larger.
    const double left = clampedAtZero(in.safeAreaInsets.left());
    const double right = clampedAtZero(in.safeAreaInsets.right());
    const double bottom = clampedAtZero(in.safeAreaInsets.bottom());
    // In y-up coordinates this is the gap between the screen's top edge and the visible frame's
    // top edge.
    const double menuGap = (f.y() + f.height()) - (v.y() + v.height());
    const double top = std::max({menuGap, in.safeAreaInsets.top(), 0.0});

    // In y-up coordinates the bottom inset moves the origin up and the top inset only shortens the
    // height. Both sizes clamp at zero, so insets wider than the screen give an empty area rather
    // than a negative one.
    QRectF s(f.x() + left, f.y() + bottom, clampedAtZero(f.width() - left - right),
             clampedAtZero(f.height() - top - bottom));
    // The Dock's side follows from which edge of V is inset from F. For example, F and V both at x
    // 0 and 1440 wide, with V at y 80, gives a Dock only at the bottom, 80 high.
    if (!in.isHideDock) {
        const double dockLeft = clampedAtZero(v.x() - f.x());
        const double dockRight = clampedAtZero((f.x() + f.width()) - (v.x() + v.width()));
        const double dockBottom = clampedAtZero(v.y() - f.y());
        s = QRectF(s.x() + dockLeft, s.y() + dockBottom, clampedAtZero(s.width() - dockLeft - dockRight),
                   clampedAtZero(s.height() - dockBottom));
    }
    g.screenSafeFrame = s;
    // The panel covers the whole screen: the screen's origin is the view's.
    const QRectF a = s.translated(-f.x(), -f.y());
    g.safeFrame = a;

    g.columns = gridDivisor(in.columnsPerPage);
    g.rows = gridDivisor(in.rowsPerPage);
    const int c = g.columns;
    // Seven or more columns widen the cap by 80 for each column past seven, so 9 columns give 1760
    // + 2 × 80 = 1920.
    g.maxGridWidth = in.columnsPerPage >= 7 ? baseMaxGridWidth + extraWidthPerColumn * (c - 7) : baseMaxGridWidth;
    // Dividing by C + 1 leaves at least half a column of margin on each side.
    const double columnWidth = std::min(a.width() / (c + 1), g.maxGridWidth / c);
    g.gridAreaHeight = clampedAtZero(a.height() - topBand - bottomBand);
    const double rowHeight = g.gridAreaHeight / g.rows;
    g.columnSize = QSizeF(columnWidth, rowHeight);

    // With the default 17.0 line this is 17 + 8 = 25.
    g.labelHeight = std::ceil(in.labelLineHeight) + labelAllowance;
    const double room = rowHeight - g.labelHeight;
    // When the label is taller than the row, sideA becomes 0 (columnWidth is never negative), so
    // candidateA and therefore itemSide are 0.
    const double sideA = room >= 0 ? std::min(room, columnWidth) : std::min(0.0, columnWidth);
    const double sideB = std::min(rowHeight, columnWidth);
    // Both candidates are floored to a multiple of 8. With row 150, column 180 and label 25: sideA
    // 125 gives 120, and 0.72 × 150 = 108 gives 104, so itemSide = min(tier, 120, 104).
    const double candidateA = clampedAtZero(std::floor(sideA / iconStep) * iconStep);
    const double candidateB = clampedAtZero(std::floor(iconShare * sideB / iconStep) * iconStep);
    g.itemSide = std::min({iconSideForScreenHeight(f.height()), candidateA, candidateB});

    g.searchFrame = QRectF(a.x() + (a.width() - searchSize.width()) / 2,
                           a.y() + a.height() - searchTopInset - searchSize.height(), searchSize.width(),
                           searchSize.height());
    g.statusFrame = QRectF(a.x() + (a.width() - statusSide) / 2, a.y() + bottomBand + (g.gridAreaHeight - statusSide) / 2,
                           statusSide, statusSide);
    g.contentX = a.x() + (a.width() - columnWidth * c) / 2;
    // Measured down from the view's top: the view's height above A's top edge, plus the top band.
    g.contentY = (in.viewSize.height() - (a.y() + a.height())) + topBand;
    g.indicatorBottom = a.y() + indicatorBottomInset;
    g.indicatorCenterOffsetX = (a.x() + a.width() / 2) - in.viewSize.width() / 2;
    return g;
}

QRectF pageCellFrame(int index, int columns, const QSizeF& columnSize, double contentX, double contentY,
                     double pageHeight)
{
    const int c = gridDivisor(columns);
    // Rows count down from the page's top, so row r's y-up bottom edge is pageHeight − contentY −
    // (r + 1) × rowHeight.
    const int row = index / c;
    const int column = index % c;
    return QRectF(contentX + column * columnSize.width(),
                  pageHeight - contentY - columnSize.height() - row * columnSize.height(), columnSize.width(),
                  columnSize.height());
}

QRectF sheetCellFrame(int index, int columns, const QSizeF& columnSize, double contentX, double contentY)
{
    const int c = gridDivisor(columns);
    return QRectF(contentX + (index % c) * columnSize.width(), contentY + (index / c) * columnSize.height(),
                  columnSize.width(), columnSize.height());
}

double scrollContentHeight(int count, int columns, double rowHeight, double contentY, double boundsHeight)
{
    // With no cells the sheet is exactly the view's height.
    if (count <= 0) {
        return boundsHeight;
    }
    const double rows = std::ceil(static_cast<double>(count) / gridDivisor(columns));
    // contentY serves as both the top and the bottom margin. For example, 10 cells in 7 columns
    // make 2 rows: 2 × contentY + 2 × rowHeight, but never less than the view's height.
    return std::max(2 * contentY + rows * rowHeight, boundsHeight);
}

} // namespace ambrix

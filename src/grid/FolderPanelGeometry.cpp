/*
 * Computes the opened folder's rectangles and counts from sizes alone, with no widgets or shared
 * state. Every column and rows-per-page count goes through atLeastOne, so a count of zero or less
 * acts as one. Rounding uses roundHalfAwayFromZero, floor or ceil so that edges land on whole
 * points. The rectangles are y-up in the grid view, except documentCellFrame, which grows
 * downwards from its document's top.
 */
#include "grid/FolderPanelGeometry.h"

#include "cells/CellGeometry.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace ambrix::FolderPanelGeometry {

using CellGeometry::roundHalfAwayFromZero;

namespace {

int atLeastOne(int n)
{
    return std::max(1, n);
}

} // namespace

double pad(double rowHeight)
{
    // E.g. a row of 40 gives round(4.8) = 5; a row of 100 would give 12 and is capped at 6.
    return std::min(6.0, roundHalfAwayFromZero(0.12 * rowHeight));
}

double cornerRadius(const QSizeF& columnSize)
{
    // E.g. a 100 × 120 cell gives max(16, 24) = 24; a cell whose short side is under about 67 gets
    // 16.
    return std::max(16.0, 0.24 * std::min(columnSize.width(), columnSize.height()));
}

int rowCount(int appCount, int columns)
{
    const int c = atLeastOne(columns);
    // Ceiling division, with a negative count read as 0: 10 apps at 4 columns give 3 rows, and 0
    // apps still give 1.
    return std::max(1, (std::max(0, appCount) + c - 1) / c);
}

int visibleRowCount(int rows, int rowsPerPage)
{
    return std::max(1, std::min(rows, rowsPerPage));
}

QRectF panelFrame(const QRectF& safeFrame, const QSizeF& columnSize, int columns, int rowsPerPage, int rows)
{
    const double p = pad(columnSize.height());
    const double w = atLeastOne(columns) * columnSize.width();
    // The height is the visible rows plus a pad above and below; e.g. pad 5 and 3 rows of 100 give
    // 310.
    const double h = 2 * p + visibleRowCount(rows, rowsPerPage) * columnSize.height();
    const double x = safeFrame.left() + (safeFrame.width() - w) * 0.5;
    // E.g. a safe frame 800 high and a panel 310 high give y = (800 − 310 − 42) / 2 = 224 instead
    // of the centred 245.
    const double y = safeFrame.top() + (safeFrame.height() - h - 42) * 0.5;
    return QRectF(x, y, w, h);
}

QString displayTitle(const QString& title)
{
    // Only a truly empty title is replaced; a title made of spaces is kept as it is.
    return title.isEmpty() ? QCoreApplication::translate("LaunchpadContentView", "Untitled", "Folder") : title;
}

QRectF titleFrame(double textWidth, double lineHeight, const QRectF& around)
{
    // E.g. text 50.2 wide gives ceil 51 + 16 = 67, which is raised to 80; an `around` narrower
    // than that caps the width.
    const double w = std::min(around.width(), std::max(80.0, std::ceil(textWidth) + 16));
    const double h = std::ceil(lineHeight);
    const double x = roundHalfAwayFromZero(around.center().x() - 0.5 * w);
    // y-up: the rectangle's top edge is its bottom() in Qt's terms.
    const double y = roundHalfAwayFromZero(around.bottom() + 28);
    return QRectF(x, y, w, h);
}

QRectF titleEditorFrame(const QRectF& panel, const QRectF& title, double lineHeight)
{
    const double line = std::ceil(lineHeight);
    const double eh = line + 8;
    const double ew = std::max(0.0, std::floor(panel.width() - 12));
    // E.g. a line of 20.3 becomes 21, so the editor is 29 high and starts floor(4) = 4 below the
    // title's lower edge (y-up); it is the panel's width less 12, centred on the panel.
    return QRectF(roundHalfAwayFromZero(panel.center().x() - ew * 0.5),
                  roundHalfAwayFromZero(title.top() - std::floor((eh - line) * 0.5)), ew, eh);
}

QRectF documentCellFrame(int index, int columns, const QSizeF& columnSize)
{
    const int c = atLeastOne(columns);
    // Row-major from the top: index 7 at 3 columns is column 1, row 2, so it sits at (1 × width, 2
    // × height).
    return QRectF((index % c) * columnSize.width(), (index / c) * columnSize.height(), columnSize.width(),
                  columnSize.height());
}

QRectF estimatedIconFrame(const QRectF& cell, double labelLineHeight)
{
    // E.g. a 120 × 140 cell with a line of 15.5: the label band is 24, room 116, side trunc(92.8)
    // = 92, and the icon sits 12 + 24 above the cell's lower edge and 14 in from its left.
    const double label = std::ceil(labelLineHeight) + 8;
    const double room = std::max(0.0, cell.height() - label);
    const double side = std::min(128.0, std::trunc(0.8 * std::min(room, cell.width())));
    return QRectF(cell.left() + std::floor((cell.width() - side) * 0.5),
                  cell.top() + std::max(0.0, std::floor((cell.height() - label - side) * 0.5)) + label, side, side);
}

QRectF fallbackTitleFrame(const QRectF& cell, const QRectF& iconFrame, double labelLineHeight)
{
    const double line = std::ceil(labelLineHeight);
    // The label's y is clamped at 0 when the icon sits within one line plus 4 of the bottom.
    return QRectF(cell.left() + 6, std::max(0.0, iconFrame.top() - line - 4), std::max(0.0, cell.width() - 12), line);
}

QRectF previewGridFrame(int index, const QRectF& folderFrame, const QSizeF& columnSize)
{
    // Previews are 0.36 of the cell's short side, with gaps of a fifth of that, centred on the
    // tile. Row 0 is the highest in y-up, hence 2 − row. E.g. a short side of 100 gives s 36, a
    // gap of 7.2 and a grid 122.4 wide.
    const double s = 0.36 * std::min(columnSize.width(), columnSize.height());
    const double g = 0.2 * s;
    const double step = s + g;
    const double half = (3 * s + 2 * g) * 0.5;
    const int column = index % 3;
    const int row = std::min(index / 3, 2);
    return QRectF(folderFrame.center().x() - half + step * column, folderFrame.center().y() - half + step * (2 - row), s,
                  s);
}

QRectF labelBelowIcon(const QRectF& icon, const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    // E.g. for a label 20 high, its lower edge lies 17 below the icon's lower edge (y-up).
    return QRectF(icon.center().x() - 0.5 * w, icon.top() - 0.35 * h - 0.5 * h, w, h);
}

bool isOnTile(int index)
{
    // Nine matches the 3 × 3 preview grid of previewGridFrame.
    return index < 9;
}

bool isInFirstPanelPlaces(int index, int columns, int rowsPerPage)
{
    // E.g. 4 columns and 3 rows give indices 0…11.
    return index < atLeastOne(columns) * atLeastOne(rowsPerPage);
}

bool hasOpenProxy(int index, int columns, int rowsPerPage)
{
    return isOnTile(index) || isInFirstPanelPlaces(index, columns, rowsPerPage);
}

Scrolling scrolling(int rows, double rowHeight, double scrollHeight, double previous)
{
    Scrolling result;
    // The document is never shorter than the scroll view, and scrolling needs more than half a
    // point of range; e.g. 5 rows of 100 in a view 320 high give height 500 and max 180, so a
    // previous offset of 250 becomes 180.
    result.documentHeight = std::max(rows * rowHeight, scrollHeight);
    result.maxOffset = std::max(0.0, result.documentHeight - scrollHeight);
    result.allowsScrolling = result.maxOffset > 0.5;
    result.offset = std::min(result.maxOffset, std::max(0.0, previous));
    return result;
}

} // namespace ambrix::FolderPanelGeometry

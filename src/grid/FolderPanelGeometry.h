#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace ambrix::FolderPanelGeometry {

// The opened folder's geometry as pure functions. Rectangles are y-up in the grid view's
// coordinates (origin at its lower left) unless a function says otherwise; the grid flips them
// once where it places its views. `columnSize` is (column width, row height).

// Space above and below the rows inside the panel: min(6, round(0.12 × rowHeight)).
double pad(double rowHeight);
// Corner radius of the panel: max(16, 0.24 × min(columnWidth, rowHeight)).
double cornerRadius(const QSizeF& columnSize);
// Rows of a folder of `appCount` applications at `columns` to a row: at least 1.
int rowCount(int appCount, int columns);
// Rows the panel shows at once: 1 … `rowsPerPage`.
int visibleRowCount(int rowCount, int rowsPerPage);
// The panel: C columns wide, centred horizontally in the usable area and vertically 21 points
// below its centre.
QRectF panelFrame(const QRectF& safeFrame, const QSizeF& columnSize, int columns, int rowsPerPage, int rowCount);

// The name shown for a folder: `title`, or "Untitled" when it is empty.
QString displayTitle(const QString& title);
// The floating title standing 28 points above `around`, centred on it: as wide as the text plus
// 16 (at least 80, at most `around`'s width), one line of the large title font high.
QRectF titleFrame(double textWidth, double lineHeight, const QRectF& around);
// The rename editor over the floating title `title` of the panel `panel`.
QRectF titleEditorFrame(const QRectF& panel, const QRectF& title, double lineHeight);

// Cell `index` in the panel's document, whose y grows downwards from its top (row 0 at the top).
QRectF documentCellFrame(int index, int columns, const QSizeF& columnSize);
// Where a cell's icon probably is before it has been laid out: `cell` is the cell's rectangle,
// y-up, `labelLineHeight` the tile label font's line.
QRectF estimatedIconFrame(const QRectF& cell, double labelLineHeight);
// The label under an icon when the cell cannot say: the cell's width less 6 on each side, one
// line, 4 points below the icon.
QRectF fallbackTitleFrame(const QRectF& cell, const QRectF& iconFrame, double labelLineHeight);
// The place of preview `index` in the folder tile's 3 × 3 preview grid around `folderFrame`,
// when the tile cannot say; every index from 9 on takes a place in the bottom row.
QRectF previewGridFrame(int index, const QRectF& folderFrame, const QSizeF& columnSize);
// A label of `size` whose centre stands 0.35 label heights below the bottom of `icon`.
QRectF labelBelowIcon(const QRectF& icon, const QSizeF& size);

// Which applications fly at opening: the tile's nine previews and the panel's first C × R places.
bool hasOpenProxy(int index, int columns, int rowsPerPage);
// Whether application `index` is shown on the tile (the first nine).
bool isOnTile(int index);
// Whether it is among the places the panel shows when it opens.
bool isInFirstPanelPlaces(int index, int columns, int rowsPerPage);

// The panel's vertical scrolling for a document of `rowCount` rows in a scroll view of
// `scrollHeight` points.
struct Scrolling {
    double documentHeight = 0;
    double maxOffset = 0;
    bool allowsScrolling = false;
    // `previous` kept inside 0 … maxOffset.
    double offset = 0;
};
Scrolling scrolling(int rowCount, double rowHeight, double scrollHeight, double previous);

} // namespace ambrix::FolderPanelGeometry

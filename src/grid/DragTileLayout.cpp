/*
 * Moves the tiles of a page, of the scroll sheet or of the opened folder to the slots their list
 * positions give them, through the one TileReflow it owns. Each entry point builds a list of cells
 * and a parallel list of target frames from GridState or the folder controller, then hands both to
 * reflow_.run with a timing curve and the caller's completion. The sheet path first has
 * SheetLayout prepare and fit its document. The folder path first resizes the folder's content
 * view so that every target fits inside it.
 */
#include "grid/DragTileLayout.h"

#include "app/AppState.h"
#include "catalog/PageCapacity.h"
#include "grid/FlippedView.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OpenedFolderController.h"
#include "grid/SheetLayout.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace ambrix {

DragTileLayout::DragTileLayout(GridState& state, GridHost& host) : state_(state), host_(host) {}

void DragTileLayout::page(int page, std::function<void()> completion)
{
    // An out-of-range page returns without ever running completion, so the caller gets no
    // callback.
    if (page < 0 || page >= state_.pageGroupViews.size()) {
        return;
    }
    // Cells past the page's capacity stay in the list but are hidden and get no target; e.g.
    // capacity 35 with 36 cells hides cell 35 and reflows only 0…34.
    const int capacity = pageCapacity(AppState::shared());
    QList<QWidget*> cells;
    QList<QRectF> targets;
    const QList<LaunchpadGroupView*>& list = state_.pageGroupViews[page];
    for (qsizetype i = 0; i < list.size(); ++i) {
        list[i]->setHidden(i >= capacity);
        if (i < capacity) {
            cells.append(list[i]);
            targets.append(state_.pageCellOrigin(static_cast<int>(i)));
        }
    }
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void DragTileLayout::sheet(std::function<void()> completion)
{
    SheetLayout& sheet = host_.sheetLayout();
    // When the sheet cannot prepare, nothing moves, but completion still runs at once.
    if (!sheet.prepareForDrag()) {
        if (completion) {
            completion();
        }
        return;
    }
    sheet.fitDocument();
    QList<QWidget*> cells;
    QList<QRectF> targets;
    // Every sheet cell gets a target from its index; none is hidden here.
    for (qsizetype i = 0; i < state_.scrollGroupViews.size(); ++i) {
        cells.append(state_.scrollGroupViews[i]);
        targets.append(state_.scrollCellOrigin(static_cast<int>(i)));
    }
    // A cell that moves to another row moves to the chunk of that row as it goes.
    sheet.keepInChunksOfRows(cells, targets);
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

double DragTileLayout::openedFolderContentHeight(int count) const
{
    // The content is never shorter than the scroll view's viewport, even with no tiles.
    const double visible = host_.openedFolder().scrollView()->viewport()->height();
    if (count <= 0) {
        return visible;
    }
    const int columns = state_.geometry.columns;
    // Rows round up: 13 tiles at 5 columns make 3 rows, so the height is max(viewport, 3 × row
    // height).
    const double rows = std::ceil(static_cast<double>(count) / columns);
    return std::max(visible, rows * state_.geometry.columnSize.height());
}

void DragTileLayout::openedFolder(const LaunchpadGroupView* dragged, std::function<void()> completion)
{
    const OpenedFolderController& folder = host_.openedFolder();
    const int count = static_cast<int>(folder.appViews().size());
    const double width = folder.clipView()->modelFrame().width();
    // The content is resized before the reflow so that the targets, laid out from the top, fall
    // inside it.
    folder.contentView()->resize(qRound(width), qRound(openedFolderContentHeight(count)));
    const int columns = state_.geometry.columns;
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (int i = 0; i < count; ++i) {
        LaunchpadGroupView* cell = folder.appViews()[i];
        const QRectF target = FolderPanelGeometry::documentCellFrame(i, columns, state_.geometry.columnSize);
        if (cell == dragged) {
            // The dragged tile is hidden under the preview; it takes its slot at once.
            reflow_.forget(cell);
            cell->setGeometry(target.toAlignedRect());
            continue;
        }
        cells.append(cell);
        targets.append(target);
    }
    // While a tile is dragged (dragged non-null) the others ease out; otherwise they ease in and
    // out, as the page and the sheet do.
    const platform::TimingFunction timing =
        dragged ? platform::TimingFunction::easeOut() : platform::TimingFunction::easeInEaseOut();
    reflow_.run(cells, targets, timing, std::move(completion));
}

} // namespace ambrix

/*
 * Works out where a dragged tile would land. spotAt asks candidates() for the cells that can be
 * aimed at, topmost first: the opened folder's tiles while a folder panel exists, else the scroll
 * sheet's cells near the visible band, else the cells of the pages that overlap the view. It maps
 * each cell's model frame into the grid widget's coordinates and lets DragRules classify the
 * pointer's x against the cell's icon. When no cell holds the pointer, isInTrailingSpace tests the
 * space after the last tile of the list that cellListContaining finds for the source. Every query
 * reads GridState and the host's layouts and writes neither.
 */
#include "grid/DragDropTargets.h"

#include "app/AppState.h"
#include "grid/DragRules.h"
#include "grid/FlippedView.h"
#include "grid/GridState_p.h"
#include "grid/OpenedFolderController.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/PagedLayout.h"
#include "grid/SheetLayout.h"
#include "grid/TileReflow.h"
#include "platform/ui/FlippedGeometry.h"

#include <QScrollArea>
#include <QScrollBar>

namespace ambrix {

namespace {

// Half-open like the frames: a point on the right or bottom edge belongs to the next cell.
bool holds(const QRectF& r, const QPointF& p)
{
    // With a frame spanning x 0 to 100, x 0 and x 99.9 are inside and x 100 is not, so two
    // touching frames never both claim one point.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

bool isScrollBrowsing()
{
    // Read at each call, so a browsing style change between two calls takes effect at once.
    return AppState::shared().browsingStyle() == BrowsingStyleType::scroll;
}

} // namespace

DragDropTargets::DragDropTargets(GridState& state, GridHost& host, const TileReflow& reflow)
    : state_(state), host_(host), reflow_(reflow)
{
}

int DragDropTargets::pageIndexOf(const LaunchpadGroupView* cell) const
{
    // Linear scan of every page's list; the first page whose list contains the cell wins.
    for (qsizetype p = 0; p < state_.pageGroupViews.size(); ++p) {
        // The cast only lets a pointer to const be compared with the lists' non-const element
        // type.
        if (state_.pageGroupViews[p].contains(const_cast<LaunchpadGroupView*>(cell))) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

QList<LaunchpadGroupView*> DragDropTargets::openedFolderCandidates() const
{
    QList<LaunchpadGroupView*> candidates;
    // While the panel moves its tiles are not where they are shown, and once it closes the
    // targets come from the grid.
    const OpenedFolderController& folder = host_.openedFolder();
    // An empty list here still stands, because candidates() returns it as is: grid tiles are never
    // targets while a folder view exists, even while it animates or its clip is hidden.
    if (!folder.groupView() || folder.isAnimating() || folder.clipView()->isHidden()) {
        return candidates;
    }
    // Walked last to first for the topmost-first order; spotAt stops at the first candidate whose
    // frame holds the pointer.
    for (qsizetype i = folder.appViews().size() - 1; i >= 0; --i) {
        candidates.append(folder.appViews()[i]);
    }
    return candidates;
}

QList<LaunchpadGroupView*> DragDropTargets::candidates() const
{
    if (host_.openedFolder().groupView()) {
        // The panel covers the grid: only its tiles are targets.
        return openedFolderCandidates();
    }
    QList<LaunchpadGroupView*> candidates;
    if (isScrollBrowsing()) {
        // When the sheet cannot prepare, every sheet cell is a candidate, with no visibility or
        // holds() filter.
        if (!host_.sheetLayout().prepareForDrag()) {
            for (qsizetype i = state_.scrollGroupViews.size() - 1; i >= 0; --i) {
                candidates.append(state_.scrollGroupViews[i]);
            }
            return candidates;
        }
        // The band reaches half a column above and below the view. With offset 300, column height
        // 120 and widget height 800, it spans y 240 to 1160. The offset counts as 0 when the
        // scroll area has no vertical bar.
        const double offset = host_.sheetLayout().scrollArea()->verticalScrollBar() ? host_.sheetLayout().offset() : 0;
        const double half = state_.geometry.columnSize.height() / 2;
        const QRectF visible(0, offset - half, state_.widget.width(), state_.widget.height() + 2 * half);
        for (qsizetype i = state_.scrollGroupViews.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = state_.scrollGroupViews[i];
            if (reflow_.modelFrame(cell).intersects(visible) && host_.sheetLayout().holds(cell)) {
                candidates.append(cell);
            }
        }
        return candidates;
    }
    // The pages as they stand: a screen change during the drag lays them out again only after it.
    const double w = host_.pagedLayout().pageStride();
    const double pagesX = host_.pagedLayout().layer().position().x();
    const QRectF visible(-pagesX, 0, w, state_.widget.height());
    // The shorter list bounds the loop, so a page without a view or without a tile list is skipped
    // rather than indexed.
    const qsizetype pages = std::min(state_.pageViews.size(), state_.pageGroupViews.size());
    for (qsizetype p = pages - 1; p >= 0; --p) {
        const QRectF pageFrame(static_cast<double>(p) * w, 0, w, state_.widget.height());
        if (!pageFrame.intersects(visible)) {
            continue;
        }
        // Shifts the visible rect into the page's own coordinates, where model frames live; for
        // page 2 above it becomes x 0 to 1000.
        const QRectF inPage = visible.translated(-pageFrame.left(), 0);
        const QList<LaunchpadGroupView*>& cells = state_.pageGroupViews[p];
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = cells[i];
            // A cell no longer parented by this page's view, such as one taken out of the grid for
            // the drag, or a hidden one, is never a target.
            if (cell->parentWidget() == state_.pageViews[p] && !cell->isHidden()
                && reflow_.modelFrame(cell).intersects(inPage)) {
                candidates.append(cell);
            }
        }
    }
    return candidates;
}

DragDropTargets::Spot DragDropTargets::spotAt(const QPointF& p, LaunchpadGroupView* source, bool reorders) const
{
    // No source, a searching source or search text all give the none spot.
    if (!source || source->isSearching() || host_.hasSearchText()) {
        return {};
    }
    const bool paged = !isScrollBrowsing();
    const double pagesX = host_.pagedLayout().layer().position().x();
    for (LaunchpadGroupView* cell : candidates()) {
        if (cell == source) {
            continue;
        }
        QRectF frame = reflow_.modelFrame(cell);
        // Paged grid frames are page-local, so each is shifted by the layer's x plus its page's
        // offset. With layer x -1000, page 1 and stride 1000, the shift is 0. Folder tiles and
        // sheet cells are mapped through their parent widget instead.
        if (paged && !host_.openedFolder().appViews().contains(cell)) {
            frame.translate(pagesX + pageIndexOf(cell) * host_.pagedLayout().pageStride(), 0);
        } else if (QWidget* parent = cell->parentWidget()) {
            // mapTo works on integer points, so the frame's top-left is rounded to whole pixels.
            frame.moveTopLeft(QPointF(parent->mapTo(&state_.widget, frame.topLeft().toPoint())));
        }
        if (!holds(frame, p)) {
            continue;
        }
        const QRectF icon = QRectF(cell->contentView()->geometry()).translated(frame.topLeft());
        const std::optional<DragTargetAction> action =
            DragRules::classifySpot(p.x(), icon.left(), icon.right(), cell->isDragging());
        // A pointer over the icon of a cell that is itself dragging yields none, without falling
        // back to the trailing space.
        if (!action) {
            return {};
        }
        return {Spot::Kind::cell, cell, *action};
    }
    // Reached only when no candidate frame holds the pointer.
    if (reorders && isInTrailingSpace(p, source)) {
        return {Spot::Kind::trailingSpace};
    }
    return {};
}

QList<LaunchpadGroupView*>* DragDropTargets::cellListContaining(LaunchpadGroupView* cell) const
{
    // The folder's list is checked first, so a cell in it resolves there in either browsing style.
    if (state_.folderCells.contains(cell)) {
        return &state_.folderCells;
    }
    if (isScrollBrowsing()) {
        return state_.scrollGroupViews.contains(cell) ? &state_.scrollGroupViews : nullptr;
    }
    const int page = pageIndexOf(cell);
    return page >= 0 ? &state_.pageGroupViews[page] : nullptr;
}

bool DragDropTargets::isInTrailingSpace(const QPointF& p, LaunchpadGroupView* source) const
{
    const QList<LaunchpadGroupView*>* list = cellListContaining(source);
    // A source that is already last has nowhere further to move into.
    if (!list || list->isEmpty() || list->last() == source) {
        return false;
    }
    LaunchpadGroupView* last = list->last();
    QWidget* container = last->parentWidget();
    if (!container) {
        return false;
    }
    const QRectF frame = reflow_.modelFrame(last);
    // A chunk of the sheet stands at its document's origin and ends with its last row: the space
    // after the last tile is the document's.
    const QWidget* area = host_.sheetLayout().holds(last) ? container->parentWidget() : container;
    const QRectF bounds(QPointF(0, 0), QSizeF(area->size()));
    // A flipped (y-down) container takes the point mapped straight into it.
    if (qobject_cast<FlippedView*>(container)) {
        const QPointF local = container->mapFrom(&state_.widget, p.toPoint());
        return DragRules::inTrailingSpace(local, frame, bounds, true);
    }
    // A page: its cells' rule is y-up.
    const double h = container->height();
    QPointF local = p;
    // Undoes the page's shift the same way spotAt applies it. The point and the frame are then
    // turned y-up with the page height, so the rule runs unflipped.
    local.rx() -= host_.pagedLayout().layer().position().x() + pageIndexOf(last) * host_.pagedLayout().pageStride();
    return DragRules::inTrailingSpace(platform::flippedPoint(local, h), platform::toYUpRect(frame, h), bounds, false);
}

} // namespace ambrix

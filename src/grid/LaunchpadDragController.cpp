// The grid's tile drag from its start until the button is released: the floating preview, the
// per-frame loop on the frame ticker, the 0.1 s arming of the spot under the pointer and what an
// armed spot does to the tile lists, in the grid and in an opened folder. Nothing reaches the data
// model here: the tile lists are the working copy of the arrangement until the drop writes them.
#include "grid/LaunchpadDragController.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "catalog/PageCapacity.h"
#include "grid/GridState_p.h"
#include "grid/OpenedFolderController.h"
#include "grid/PagedLayout.h"
#include "grid/SheetLayout.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/dispatch/Clock.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace ambrix {

namespace {

platform::FrameRateRange dragFrameRateRange()
{
    const FrameRateRange& range = LaunchpadConfig::frameRateRange();
    return {range.minimum, range.maximum, range.preferred};
}

} // namespace

LaunchpadDragController::LaunchpadDragController(GridState& state, GridHost& host)
    : state_(state), host_(host), layout_(state, host), targets_(state, host, layout_.reflow()),
      folderDrag_(state, host, layout_, [this] { return commitOrderIfDragEndedCompletion(); }),
      edgeFlip_(state, host, [this](int page) { carryDraggedTileToPage(page); })
{
    QPointer<LaunchpadDragController> weakSelf(this);
    // Whatever a reflow was for, the last one to end makes a waiting drop's write.
    layout_.reflow().onReflowEnded = [weakSelf] {
        if (weakSelf) {
            weakSelf->commitOrderIfDragEnded(weakSelf->token_);
        }
    };
}

LaunchpadDragController::~LaunchpadDragController()
{
    stopTracking();
}

bool LaunchpadDragController::isSessionActive() const
{
    return item_.has_value() || static_cast<bool>(pendingDropWrite_) || orderWriteAfterRelayouts_ == token_;
}

AppState& LaunchpadDragController::appState() const
{
    return AppState::shared();
}

// --- Starting a drag -------------------------------------------------------------------------------

void LaunchpadDragController::begin(LaunchpadGroupView* cell, const QPointF& grabOffset)
{
    QWidget* top = state_.widget.window();
    if (!cell || !top) {
        return;
    }
    ended_ = false;
    // The drop writes the order of every page's cells.
    host_.pagedLayout().buildPendingPages();
    // An earlier drop still finishing gives way; its completions see the new token and leave
    // this drag alone.
    if (item_) {
        cleanUpDraggingItem();
    }
    stopTracking();
    // The earlier drop's write is made now, before this drag takes the tile lists.
    const quint64 earlier = token_++;
    layout_.reflow().finishNow();
    if (auto write = std::exchange(pendingDropWrite_, {})) {
        write(true);
    } else if (orderWriteAfterRelayouts_ == earlier) {
        orderWriteAfterRelayouts_.reset();
        commitDragOrder(orderWriteInOpenedFolder_);
    }
    folderDrag_.forgetEmptiedFolders();
    pointerAtPageTurn_.reset();
    arming_.reset();
    pointer_.dropSession();

    cell->layoutIfNeeded();
    QWidget* tile = cell->contentView();
    QWidget* preview = cell->makeDragPreview(DragRules::previewOpacity);
    preview->setParent(top);
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint tileOrigin = tile->mapTo(top, QPoint(0, 0));
    preview->setGeometry(QRect(tileOrigin, tile->size()));
    preview->show();
    preview->raise();

    LaunchpadDraggingItem item;
    item.source = cell;
    item.preview = preview;
    item.offset = grabOffset;
    if (appState().browsingStyle() == BrowsingStyleType::paged) {
        item.pageIndex = state_.currentPage;
    }
    const LaunchpadGroupPtr& group = cell->group();
    if (!group->isFolder()) {
        if (!group->apps().isEmpty()) {
            item.appURL = group->apps().first()->url();
        }
        if (services.dockRect) {
            item.dockRect = services.dockRect();
        }
    }
    item_ = item;
    cell->setDragging(true);

    // The pointer is where it holds the tile until the next mouse event says otherwise.
    QPointer<LaunchpadDragController> weakSelf(this);
    pointer_.follow(QPointF(tile->mapToGlobal(QPoint(0, 0))) + grabOffset, [weakSelf](const QPointF& global) {
        if (weakSelf && weakSelf->item_ && !weakSelf->ended_) {
            weakSelf->updateDockDrag(global);
        }
    });
    edgeFlip_.start(platform::Clock::current().mediaTime());

    displayLink_ = platform::FrameTicker::shared(dragFrameRateRange()).subscribe([weakSelf](double) {
        if (weakSelf) {
            weakSelf->trackDrag();
        }
    });
    followScrolls();
}

void LaunchpadDragController::stopTracking()
{
    if (displayLink_ != 0) {
        platform::FrameTicker::shared(dragFrameRateRange()).unsubscribe(displayLink_);
        displayLink_ = 0;
    }
    for (const QMetaObject::Connection& watch : std::as_const(scrollWatches_)) {
        QObject::disconnect(watch);
    }
    scrollWatches_.clear();
}

void LaunchpadDragController::followScrolls()
{
    // The wheel, a fling, the keys and a reveal all move the scroll bar: whatever moved the
    // content, the tile under a resting pointer is another one.
    const auto watch = [this](QScrollArea* area) {
        if (QScrollBar* bar = area ? area->verticalScrollBar() : nullptr) {
            scrollWatches_.append(
                QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { contentScrolled(); }));
        }
    };
    watch(host_.sheetLayout().scrollArea());
    // A drag begins in a panel already open, and no panel opens while it lasts.
    if (host_.openedFolder().groupView()) {
        watch(host_.openedFolder().scrollView());
    }
}

// --- The per-frame step ----------------------------------------------------------------------------

void LaunchpadDragController::trackDrag()
{
    if (!item_ || ended_) {
        return;
    }
    // A release ends the drag within a frame, even when no release reached the cell (a cell
    // taken out of the grid meanwhile, a release outside the window).
    if (!pointer_.isButtonHeld() && !pointer_.isHandingOver()) {
        end(false);
        return;
    }
    const QPointF m = pointer_.position();
    if (pointerAtPageTurn_ && *pointerAtPageTurn_ == m) {
        // The pages turned under a pointer at rest: the tile now beneath it was never aimed at.
        clearDropTarget();
    } else {
        pointerAtPageTurn_.reset();
        updateDropTarget(state_.widget.mapFromGlobal(m));
    }
    if (!item_) {
        return;
    }
    if (QWidget* preview = item_->preview) {
        if (QWidget* parent = preview->parentWidget()) {
            preview->move(parent->mapFromGlobal(m - item_->offset).toPoint());
        }
    }
    dragOutOfOpenedFolder();
    edgeFlip_.step(m.x(), platform::Clock::current().mediaTime(), item_->source);
}

// --- The spot under the pointer --------------------------------------------------------------------

void LaunchpadDragController::updateDropTarget(const QPointF& p)
{
    aimAt(targets_.spotAt(p, item_->source, DragRules::canReorder(appState().sortBy())));
}

void LaunchpadDragController::contentScrolled()
{
    if (!item_ || ended_ || pointer_.isHandingOver()) {
        return;
    }
    const QPointF p = state_.widget.mapFromGlobal(pointer_.position());
    const DragDropTargets::Spot spot = targets_.spotAt(p, item_->source, DragRules::canReorder(appState().sortBy()));
    // A move of the pointer keeps an arming when the next cell offers the same kind of spot; a
    // scroll does not: it brings the cells of other rows under a pointer that need not move at
    // all, and the gap is to open, and the drop to land, where the pointer now is. The armed
    // spot itself, still under the pointer after a small scroll, stays armed.
    const bool sameSpot =
        (spot.kind == DragDropTargets::Spot::Kind::cell && spot.cell == armedCell_
         && arming_.pending() == spot.action)
        || (spot.kind == DragDropTargets::Spot::Kind::trailingSpace && arming_.pending() == DragTargetAction::moveToEnd);
    if (!sameSpot) {
        clearDropTarget();
    }
    aimAt(spot);
}

void LaunchpadDragController::aimAt(const DragDropTargets::Spot& spot)
{
    switch (spot.kind) {
    case DragDropTargets::Spot::Kind::cell:
        if (item_->target && item_->target != spot.cell) {
            clearDropTarget();
        }
        scheduleDropAction(spot.action, spot.cell);
        return;
    case DragDropTargets::Spot::Kind::trailingSpace:
        scheduleMoveToEnd();
        return;
    case DragDropTargets::Spot::Kind::none:
        clearDropTarget();
        return;
    }
}

// --- Arming ----------------------------------------------------------------------------------------

void LaunchpadDragController::setCellMergeHighlight(LaunchpadGroupView* cell, bool on)
{
    if (cell && cell->isDraggingMerge() != on) {
        cell->setDraggingMerge(on);
    }
}

void LaunchpadDragController::scheduleDropAction(DragTargetAction action, LaunchpadGroupView* cell)
{
    // An arming that has taken effect gives way to the same kind of spot on another cell: the
    // tile follows the pointer from one margin to the next. The reflow leaves the pointer over the
    // cell it aimed at or over the carried tile itself, so a pointer at rest does not re-arm.
    const bool again = arming_.tookEffect() && arming_.pending() == action && cell != armedCell_;
    if (arming_.pending() != action || again) {
        armedCell_ = cell;
    }
    QPointer<LaunchpadDragController> weakSelf(this);
    QPointer<LaunchpadGroupView> weakCell(cell);
    auto fire = [weakSelf, weakCell, action] {
        if (weakSelf && weakCell) {
            weakSelf->applyDropAction(weakCell, action);
        }
    };
    if (again) {
        arming_.rearm(action, std::move(fire));
    } else {
        arming_.arm(action, std::move(fire));
    }
}

void LaunchpadDragController::scheduleMoveToEnd()
{
    if (item_) {
        setCellMergeHighlight(item_->target, false);
        item_->target = nullptr;
    }
    armedCell_ = nullptr;
    QPointer<LaunchpadDragController> weakSelf(this);
    arming_.arm(DragTargetAction::moveToEnd, [weakSelf] {
        if (weakSelf) {
            weakSelf->applyMoveToEnd();
        }
    });
}

void LaunchpadDragController::clearDropTarget()
{
    arming_.disarm();
    armedCell_ = nullptr;
    if (item_) {
        setCellMergeHighlight(item_->target, false);
        item_->target = nullptr;
    }
}

// --- Applying an armed action ----------------------------------------------------------------------

void LaunchpadDragController::applyDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    arming_.stopWaiting();
    if (!item_ || ended_ || !cell || cell == item_->source || !item_->source) {
        return;
    }
    if (applyOpenedFolderDropAction(cell, action)) {
        return;
    }
    LaunchpadGroupView* source = item_->source;
    const SortByType sortBy = appState().sortBy();
    if (action == DragTargetAction::merge) {
        if (DragRules::canMerge(sortBy, source->group()->isFolder(), false)) {
            setCellMergeHighlight(cell, true);
            item_->target = cell;
        }
        return;
    }
    setCellMergeHighlight(cell, false);
    setCellMergeHighlight(item_->target, false);
    item_->target = nullptr;
    if (!DragRules::canReorder(sortBy)) {
        return;
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        const int from = static_cast<int>(state_.scrollGroupViews.indexOf(source));
        const int at = static_cast<int>(state_.scrollGroupViews.indexOf(cell));
        if (from < 0 || at < 0) {
            return;
        }
        if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
            state_.scrollGroupViews.move(from, *to);
            source->group()->setPage(cell->group()->page());
            layout_.sheet(commitOrderIfDragEndedCompletion());
        }
        return;
    }
    const int page = targets_.pageIndexOf(source);
    if (page < 0) {
        return;
    }
    QList<LaunchpadGroupView*>& list = state_.pageGroupViews[page];
    const int at = static_cast<int>(list.indexOf(cell));
    if (at < 0) {
        // Tiles change pages only when the pages turn.
        return;
    }
    const int from = static_cast<int>(list.indexOf(source));
    if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
        list.move(from, *to);
        layout_.page(page, commitOrderIfDragEndedCompletion());
    }
}

void LaunchpadDragController::applyMoveToEnd()
{
    arming_.stopWaiting();
    if (!DragRules::canReorder(appState().sortBy()) || !item_ || ended_ || !item_->source) {
        return;
    }
    LaunchpadGroupView* source = item_->source;
    QList<LaunchpadGroupView*>* list = targets_.cellListContaining(source);
    if (!list || list->last() == source) {
        return;
    }
    LaunchpadGroupView* formerLast = list->last();
    list->removeOne(source);
    list->append(source);
    if (list == &host_.openedFolder().appViews()) {
        layout_.openedFolder(source, commitOrderIfDragEndedCompletion());
    } else if (list == &state_.scrollGroupViews) {
        // The sheet's order is written page by page: the tile joins the page of the tile it now
        // follows, or paging would put it back before the tiles of later pages.
        source->group()->setPage(formerLast->group()->page());
        layout_.sheet(commitOrderIfDragEndedCompletion());
    } else {
        layout_.page(targets_.pageIndexOf(source), commitOrderIfDragEndedCompletion());
    }
}

// --- Drags in and out of an opened folder ----------------------------------------------------------

bool LaunchpadDragController::applyOpenedFolderDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    LaunchpadGroupView* source = item_ ? item_->source.data() : nullptr;
    if (!folderDrag_.holdsBoth(source, cell)) {
        return false;
    }
    setCellMergeHighlight(cell, false);
    setCellMergeHighlight(item_->target, false);
    item_->target = nullptr;
    // Tiles never merge inside a folder, and they reflow only in custom sort.
    if (action != DragTargetAction::merge && DragRules::canReorder(appState().sortBy())
        && folderDrag_.reorder(source, cell, action)) {
        layout_.openedFolder(source, commitOrderIfDragEndedCompletion());
    }
    return true;
}

bool LaunchpadDragController::dragOutOfOpenedFolder()
{
    if (!item_ || ended_) {
        return false;
    }
    const std::optional<OpenedFolderDrag::TakenOut> out =
        folderDrag_.takeOut(item_->source, item_->preview, appState().sortBy());
    if (!out) {
        return false;
    }
    arming_.disarm();
    setCellMergeHighlight(item_->target, false);
    item_->target = nullptr;
    item_->folderId = out->folderId;
    item_->source = out->cell;
    return true;
}

// --- Carrying the tile to another page --------------------------------------------------------------
// Every page turn during a drag (the screen edges, keys, wheel, trackpad) carries the tile along
// in custom sort.

void LaunchpadDragController::carryDraggedTileToPage(int newPage)
{
    if (!item_ || ended_ || appState().browsingStyle() != BrowsingStyleType::paged
        || newPage == state_.currentPage) {
        return;
    }
    // The armed spot, or the one about to arm, belonged to the page that goes; the tile the new
    // page brings under the pointer arms only once the pointer moves.
    clearDropTarget();
    pointerAtPageTurn_ = pointer_.position();
    LaunchpadGroupView* source = item_->source;
    if (!source || source->isSearching() || host_.hasSearchText() || !DragRules::canReorder(appState().sortBy())) {
        return;
    }
    if (targets_.pageIndexOf(source) == state_.currentPage) {
        moveDraggedCell(source, newPage, state_.currentPage);
    }
}

void LaunchpadDragController::moveDraggedCell(LaunchpadGroupView* cell, int newPage, int oldPage)
{
    if (!cell || oldPage < 0 || oldPage >= state_.pageGroupViews.size()) {
        return;
    }
    state_.pageGroupViews[oldPage].removeOne(cell);
    if (newPage >= 0 && newPage < state_.pageViews.size() && newPage < state_.pageGroupViews.size()) {
        const int capacity = pageCapacity(appState());
        QList<LaunchpadGroupView*>& list = state_.pageGroupViews[newPage];
        const int index = static_cast<int>(std::min<qsizetype>(capacity - 1, list.size()));
        list.insert(index, cell);
        cell->setParent(state_.pageViews[newPage]);
        layout_.reflow().forget(cell);
        cell->setGeometry(state_.pageCellOrigin(index).toRect());
        cell->show();
        QPointer<LaunchpadDragController> weakSelf(this);
        const quint64 token = token_;
        layout_.page(newPage, [weakSelf, oldPage, token] {
            if (weakSelf && weakSelf->token_ == token && oldPage < weakSelf->state_.pageViews.size()) {
                weakSelf->layout_.page(oldPage);
            }
        });
    } else {
        // Nowhere to go: the cell waits in the pool holder, invisible, until the drop.
        cell->setParent(state_.pool->holder());
    }
}

} // namespace ambrix

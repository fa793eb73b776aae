// The grid's tile drag from its start until the button is released: the floating preview, the
// per-frame loop on the frame ticker, the drop candidates and what the hovered spot means, the
// 0.1 s arming of an action, and the 0.36 s reflows of the tiles. Nothing reaches the data model
// here: the tile lists are the working copy of the arrangement until the drop writes them.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "grid/CellFrameAnimator.h"
#include "grid/FlippedView.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/FlippedGeometry.h"

#include <QMouseEvent>
#include <QApplication>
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

// Half-open like the frames: a point on the right or bottom edge belongs to the next cell.
bool holds(const QRectF& r, const QPointF& p)
{
    // Example: with r from (0, 0) to (100, 100), the point (100, 50) fails the x < right test, so
    // only the cell that starts at x = 100 holds it and no point ever lands in two cells.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Hands every mouse event of the application to the drag, whichever widget it is for.
class DragPointerFilter final : public QObject {
public:
    explicit DragPointerFilter(std::function<void(QEvent*)> onEvent) : onEvent_(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            onEvent_(event);
        }
        // Returning false lets every event go on to its own widget, so the filter only watches the
        // pointer and never takes an event away from the grid or the preview's neighbours.
        return false;
    }

private:
    std::function<void(QEvent*)> onEvent_;
};

} // namespace

// --- Geometry ------------------------------------------------------------------------------------

QRectF LaunchpadContentView::pageCellOrigin(int index) const
{
    // The frame is computed y-up from the columns per page, the column size, the content origin
    // and the view height, then flipped once; toRect rounds it to whole pixels so it matches a
    // widget geometry exactly.
    const QRectF yUp = pageCellFrame(index, appState().columnsPerPage(), geometry_.columnSize, geometry_.contentX,
                                     geometry_.contentY, height());
    return QRectF(platform::toQtRect(yUp, height()).toRect());
}

QRectF LaunchpadContentView::scrollCellOrigin(int index) const
{
    // The sheet's frame is used without a flip and is rounded to whole pixels like a page frame,
    // so the reflow targets compare equal to the frames later read back.
    return QRectF(sheetCellFrame(index, appState().columnsPerPage(), geometry_.columnSize, geometry_.contentX,
                                 geometry_.contentY)
                      .toRect());
}

QRectF LaunchpadContentView::modelFrame(const QWidget* cell) const
{
    // While a reflow is running, its destination counts as the cell's position, so hit tests aim
    // at where a tile is going rather than where it is mid-slide; once the reflow ends and its
    // entry is erased, the widget's own geometry is used again.
    const auto it = relayoutTargets_.constFind(cell);
    return it != relayoutTargets_.constEnd() ? *it : QRectF(cell->geometry());
}

int LaunchpadContentView::pageIndexOf(const LaunchpadGroupView* cell) const
{
    // A linear search over the pages; -1 when no page list holds the cell, as for a sheet cell, a
    // folder tile or a cell parked outside the pages.
    for (qsizetype p = 0; p < pageGroupViews_.size(); ++p) {
        if (pageGroupViews_[p].contains(const_cast<LaunchpadGroupView*>(cell))) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

// --- Starting a drag -------------------------------------------------------------------------------

void LaunchpadContentView::beginDragging(LaunchpadGroupView* cell, const QPointF& grabOffset)
{
    QWidget* top = window();
    if (!cell || !top) {
        return;
    }
    // Cleared first so the per-frame step and the pointer tracking work for this drag.
    draggingEnded_ = false;
    // An earlier drop still finishing gives way; its completions see the new token and leave
    // this drag alone.
    if (draggingItem_) {
        cleanUpDraggingItem();
    }
    // Only one frame subscription may drive a drag, so any earlier one is removed before the new
    // one is made.
    stopDraggingDisplayLink();
    // The earlier drop's write is made now, before this drag takes the tile lists.
    const quint64 earlier = dragToken_++;
    // Every reflow jumps to its end, so the tile lists and frames are final before an earlier
    // drop's order is written.
    finishRelayoutsNow();
    if (auto write = std::exchange(pendingDropWrite_, {})) {
        write(true);
    } else if (orderWriteAfterRelayouts_ == earlier) {
        orderWriteAfterRelayouts_.reset();
        commitDragOrder(orderWriteInOpenedFolder_);
    }
    // The per-drag state of the earlier drag (emptied folders, the page-turn pointer, the armed
    // action and its task, the session) starts empty for this one.
    emptiedFolderIds_.clear();
    pointerAtPageTurn_.reset();
    platform::cancelAndReset(pendingDropActionTask_);
    pendingDropAction_.reset();
    draggingSession_.reset();

    // Laying out first means the tile's size and position are current before the preview is made
    // and placed over it.
    cell->layoutIfNeeded();
    QWidget* tile = cell->contentView();
    QWidget* preview = cell->makeDragPreview(DragRules::previewOpacity);
    preview->setParent(top);
    // The preview ignores the mouse, so the events under the pointer keep reaching the cells
    // beneath it, and it sits exactly over the tile in the top window's coordinates.
    preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint tileOrigin = tile->mapTo(top, QPoint(0, 0));
    preview->setGeometry(QRect(tileOrigin, tile->size()));
    preview->show();
    preview->raise();

    LaunchpadDraggingItem item;
    item.source = cell;
    item.preview = preview;
    item.offset = grabOffset;
    // The page the drag starts on is recorded only in the paged style; the sheet has no pages to
    // return to.
    if (appState().browsingStyle() == BrowsingStyleType::paged) {
        item.pageIndex = currentPage_;
    }
    const LaunchpadGroupPtr& group = cell->group();
    // Only an application tile carries its first application's URL and the Dock's rect; a folder
    // gets neither.
    if (!group->isFolder()) {
        if (!group->apps().isEmpty()) {
            item.appURL = group->apps().first()->url();
        }
        if (dragServices.dockRect) {
            item.dockRect = dragServices.dockRect();
        }
    }
    draggingItem_ = item;
    cell->setDragging(true);

    // The pointer is where it holds the tile until the next mouse event says otherwise.
    dragPointerGlobal_ = QPointF(tile->mapToGlobal(QPoint(0, 0))) + grabOffset;
    // The button counts as held until a mouse event reports otherwise.
    dragButtonHeld_ = true;
    // The filter is installed once for the whole application; its callback goes through a weak
    // pointer, so a filter that outlives the view does nothing.
    if (!dragPointerFilter_) {
        QPointer<LaunchpadContentView> weakSelf(this);
        dragPointerFilter_ = std::make_unique<DragPointerFilter>([weakSelf](QEvent* event) {
            if (weakSelf) {
                weakSelf->trackDragPointer(event);
            }
        });
        qApp->installEventFilter(dragPointerFilter_.get());
    }
    // The edge-hover timing starts now, with no zone under the pointer.
    edgeHover_ = DragRules::EdgeHover{DragEdgeZone::none, platform::Clock::current().mediaTime()};

    QPointer<LaunchpadContentView> weakSelf(this);
    // Each frame runs trackDrag until stopDraggingDisplayLink removes this subscription.
    draggingDisplayLink_ = platform::FrameTicker::shared(dragFrameRateRange()).subscribe([weakSelf](double) {
        if (weakSelf) {
            weakSelf->trackDrag();
        }
    });
}

void LaunchpadContentView::stopDraggingDisplayLink()
{
    // Zero means no subscription; the subscribe and the unsubscribe both pass the same range to
    // FrameTicker::shared.
    if (draggingDisplayLink_ != 0) {
        platform::FrameTicker::shared(dragFrameRateRange()).unsubscribe(draggingDisplayLink_);
        draggingDisplayLink_ = 0;
    }
}

void LaunchpadContentView::trackDragPointer(QEvent* event)
{
    if (!draggingItem_) {
        return;
    }
    // The filter forwards only mouse moves, presses and releases, so the cast matches the event.
    auto* mouse = static_cast<QMouseEvent*>(event);
    dragPointerGlobal_ = mouse->globalPosition();
    // On a release Qt leaves the released button out of buttons(), so a left-button release sets
    // this to false and the next frame ends the drag.
    dragButtonHeld_ = mouse->buttons().testFlag(Qt::LeftButton);
    // Moves update the Dock drag only while the left button is held and the drag has not ended.
    if (event->type() == QEvent::MouseMove && dragButtonHeld_ && !draggingEnded_) {
        updateDockDrag(dragPointerGlobal_);
    }
}

// --- The per-frame step ----------------------------------------------------------------------------

QPointF LaunchpadContentView::dragPointer() const
{
    // A session's own pointer is preferred when it has one; otherwise the last position from the
    // mouse events is used.
    return draggingSession_ ? draggingSession_->pointer().value_or(dragPointerGlobal_) : dragPointerGlobal_;
}

void LaunchpadContentView::trackDrag()
{
    if (!draggingItem_ || draggingEnded_) {
        return;
    }
    // A release ends the drag within a frame, even when no release reached the cell (a cell
    // taken out of the grid meanwhile, a release outside the window).
    if (!dragButtonHeld_ && !draggingSession_) {
        // Ended as a drop, not a cancel.
        endDragging(false);
        return;
    }
    const QPointF m = dragPointer();
    if (pointerAtPageTurn_ && *pointerAtPageTurn_ == m) {
        // The pages turned under a pointer at rest: the tile now beneath it was never aimed at.
        clearDropTarget();
    } else {
        pointerAtPageTurn_.reset();
        updateDropTarget(mapFromGlobal(m));
    }
    if (!draggingItem_) {
        return;
    }
    if (QWidget* preview = draggingItem_->preview) {
        if (QWidget* parent = preview->parentWidget()) {
            // Keeping the grab offset under the pointer: a pointer at global (500, 300) with
            // offset (20, 30) puts the preview's top-left at global (480, 270), mapped into the
            // preview's parent.
            preview->move(parent->mapFromGlobal(m - draggingItem_->offset).toPoint());
        }
    }
    dragOutOfOpenedFolder();
    updateEdgeZone(m.x());
}

// --- Candidates and targets ------------------------------------------------------------------------

QList<LaunchpadGroupView*> LaunchpadContentView::dropCandidates() const
{
    if (openedFolderGroupView_) {
        // The panel covers the grid: only its tiles are targets.
        return openedFolderDropCandidates();
    }
    QList<LaunchpadGroupView*> candidates;
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        QWidget* document = scrollModeView_->widget();
        if (!document) {
            // Without a document there is no visible band to test, so every sheet cell is a
            // candidate, listed from last to first.
            for (qsizetype i = scrollGroupViews_.size() - 1; i >= 0; --i) {
                candidates.append(scrollGroupViews_[i]);
            }
            return candidates;
        }
        const double offset = scrollModeView_->verticalScrollBar() ? scrollOffset() : 0;
        // The band is widened by half a row on each side: with a row height of 120, a view 800
        // high at offset 400 tests y from 340 to 1260.
        const double half = geometry_.columnSize.height() / 2;
        const QRectF visible(0, offset - half, width(), height() + 2 * half);
        for (qsizetype i = scrollGroupViews_.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = scrollGroupViews_[i];
            // A cell that has left the document, such as one moved to another parent, is skipped
            // even when its frame meets the band.
            if (cell->parentWidget() == document && modelFrame(cell).intersects(visible)) {
                candidates.append(cell);
            }
        }
        return candidates;
    }
    const double w = width();
    const double pagesX = pagesLayer_.position().x();
    // The visible span is given in the page strip's coordinates: with pages 1000 wide and the
    // strip at x = -2000, it covers 2000 to 3000, so only page 2 is tested; mid-slide at -1500,
    // pages 1 and 2 both are.
    const QRectF visible(-pagesX, 0, w, height());
    // Taking the smaller count keeps every index valid in both lists.
    const qsizetype pages = std::min(pageViews_.size(), pageGroupViews_.size());
    for (qsizetype p = pages - 1; p >= 0; --p) {
        const QRectF pageFrame(static_cast<double>(p) * w, 0, w, height());
        if (!pageFrame.intersects(visible)) {
            continue;
        }
        const QRectF inPage = visible.translated(-pageFrame.left(), 0);
        const QList<LaunchpadGroupView*>& cells = pageGroupViews_[p];
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = cells[i];
            // Hidden cells, such as a page's overflow tile, are never targets, and neither are
            // cells no longer parented to their page.
            if (cell->parentWidget() == pageViews_[p] && !cell->isHidden() && modelFrame(cell).intersects(inPage)) {
                candidates.append(cell);
            }
        }
    }
    return candidates;
}

void LaunchpadContentView::updateDropTarget(const QPointF& p)
{
    LaunchpadGroupView* source = draggingItem_->source;
    // While searching, nothing is a drop target.
    if (!source || source->isSearching() || hasSearchText()) {
        clearDropTarget();
        return;
    }
    const bool paged = appState().browsingStyle() == BrowsingStyleType::paged;
    const double pagesX = pagesLayer_.position().x();
    for (LaunchpadGroupView* cell : dropCandidates()) {
        if (cell == source) {
            continue;
        }
        QRectF frame = modelFrame(cell);
        if (paged && !openedFolderAppViews_.contains(cell)) {
            // A page cell's model frame is in its page's coordinates, so it is shifted by the
            // strip position plus the page's offset; with pages 1000 wide and the strip at -1000,
            // a cell on page 1 is shifted by 0.
            frame.translate(pagesX + pageIndexOf(cell) * static_cast<double>(width()), 0);
        } else if (QWidget* parent = cell->parentWidget()) {
            frame.moveTopLeft(QPointF(parent->mapTo(this, frame.topLeft().toPoint())));
        }
        if (!holds(frame, p)) {
            continue;
        }
        // The spot is classified by the pointer's x against the icon's left and right edges, with
        // the icon's frame taken in the same coordinates as the cell frame.
        const QRectF icon = QRectF(cell->contentView()->geometry()).translated(frame.topLeft());
        const std::optional<DragTargetAction> action =
            DragRules::classifySpot(p.x(), icon.left(), icon.right(), cell->isDragging());
        if (!action) {
            // A cell whose spot has no action stops the search; the pointer over a cell never
            // falls through to the trailing space.
            clearDropTarget();
            return;
        }
        // Moving onto another cell drops the earlier target's merge highlight.
        if (draggingItem_->target && draggingItem_->target != cell) {
            clearDropTarget();
        }
        // The first candidate holding the pointer wins, which is why the candidates' order
        // matters.
        scheduleDropAction(*action, cell);
        return;
    }
    // With no cell under the pointer, the space after the last tile moves the dragged tile to the
    // end; anywhere else, nothing stays armed.
    if (isInTrailingSpace(p)) {
        scheduleMoveToEnd();
    } else {
        clearDropTarget();
    }
}

QList<LaunchpadGroupView*>* LaunchpadContentView::cellListContaining(LaunchpadGroupView* cell)
{
    // The folder's tiles are checked first, then the list of the style in use; nullptr when the
    // cell is in none of them.
    if (openedFolderAppViews_.contains(cell)) {
        return &openedFolderAppViews_;
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        return scrollGroupViews_.contains(cell) ? &scrollGroupViews_ : nullptr;
    }
    const int page = pageIndexOf(cell);
    return page >= 0 ? &pageGroupViews_[page] : nullptr;
}

bool LaunchpadContentView::isInTrailingSpace(const QPointF& p)
{
    if (!DragRules::canReorder(appState().sortBy()) || !draggingItem_ || !draggingItem_->source) {
        return false;
    }
    const QList<LaunchpadGroupView*>* list = cellListContaining(draggingItem_->source);
    // A tile that is already last, or a list that cannot be found, gives no trailing space.
    if (!list || list->isEmpty() || list->last() == draggingItem_->source) {
        return false;
    }
    LaunchpadGroupView* last = list->last();
    QWidget* container = last->parentWidget();
    if (!container) {
        return false;
    }
    const QRectF frame = modelFrame(last);
    const QRectF bounds(QPointF(0, 0), QSizeF(container->size()));
    // A FlippedView container is y-down like Qt: the point is mapped into it and the frame is
    // passed as is, with true.
    if (qobject_cast<FlippedView*>(container)) {
        const QPointF local = container->mapFrom(this, p.toPoint());
        return DragRules::inTrailingSpace(local, frame, bounds, true);
    }
    // A page: its cells' rule is y-up.
    const double h = container->height();
    QPointF local = p;
    // The strip offset and the page's position are removed first, then the point and the frame are
    // flipped with the page's height, because the rule for page cells is y-up.
    local.rx() -= pagesLayer_.position().x() + pageIndexOf(last) * static_cast<double>(width());
    return DragRules::inTrailingSpace(platform::flippedPoint(local, h), platform::toYUpRect(frame, h), bounds, false);
}

// --- Arming ----------------------------------------------------------------------------------------

void LaunchpadContentView::setCellMergeHighlight(LaunchpadGroupView* cell, bool on)
{
    // The flag is written only when it changes.
    if (cell && cell->isDraggingMerge() != on) {
        cell->setDraggingMerge(on);
    }
}

void LaunchpadContentView::scheduleDropAction(DragTargetAction action, LaunchpadGroupView* cell)
{
    // Only the kind of spot counts: the same kind on another cell keeps the earlier arming.
    if (pendingDropAction_ == action) {
        return;
    }
    pendingDropAction_ = action;
    // Any earlier arming is cancelled, so only one action waits at a time.
    platform::cancelAndReset(pendingDropActionTask_);
    QPointer<LaunchpadContentView> weakSelf(this);
    QPointer<LaunchpadGroupView> weakCell(cell);
    pendingDropActionTask_ = platform::DispatchWorkItem::make([weakSelf, weakCell, action] {
        // The task acts only if both objects are still alive and the same kind of action is still
        // the one pending when the delay ends.
        if (weakSelf && weakCell && weakSelf->pendingDropAction_ == action) {
            weakSelf->applyDropAction(weakCell, action);
        }
    });
    platform::DispatchQueue::main().asyncAfter(DragRules::hoverDelay, pendingDropActionTask_);
}

void LaunchpadContentView::scheduleMoveToEnd()
{
    // The trailing space is not a merge target, so the highlight goes at once, before the move is
    // armed.
    if (draggingItem_) {
        setCellMergeHighlight(draggingItem_->target, false);
        draggingItem_->target = nullptr;
    }
    // Already armed: the running delay is kept rather than restarted.
    if (pendingDropAction_ == DragTargetAction::moveToEnd) {
        return;
    }
    pendingDropAction_ = DragTargetAction::moveToEnd;
    platform::cancelAndReset(pendingDropActionTask_);
    QPointer<LaunchpadContentView> weakSelf(this);
    pendingDropActionTask_ = platform::DispatchWorkItem::make([weakSelf] {
        if (weakSelf && weakSelf->pendingDropAction_ == DragTargetAction::moveToEnd) {
            weakSelf->applyMoveToEnd();
        }
    });
    platform::DispatchQueue::main().asyncAfter(DragRules::hoverDelay, pendingDropActionTask_);
}

void LaunchpadContentView::clearDropTarget()
{
    // With the pending action gone, a task that still fires fails its own check as well.
    pendingDropAction_.reset();
    if (pendingDropActionTask_) {
        pendingDropActionTask_->cancel();
    }
    if (draggingItem_) {
        setCellMergeHighlight(draggingItem_->target, false);
        draggingItem_->target = nullptr;
    }
}

// --- Applying an armed action ----------------------------------------------------------------------

void LaunchpadContentView::applyDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    // The armed task is cancelled so it cannot fire a second time.
    if (pendingDropActionTask_) {
        pendingDropActionTask_->cancel();
    }
    if (!draggingItem_ || draggingEnded_ || !cell || cell == draggingItem_->source || !draggingItem_->source) {
        return;
    }
    // An opened folder's tiles are handled by the folder; when it takes the action, nothing more
    // happens here.
    if (applyOpenedFolderDropAction(cell, action)) {
        return;
    }
    LaunchpadGroupView* source = draggingItem_->source;
    const SortByType sortBy = appState().sortBy();
    // A merge only highlights and records its target here; the merge itself is left to the drop.
    if (action == DragTargetAction::merge) {
        if (DragRules::canMerge(sortBy, source->group()->isFolder(), false)) {
            setCellMergeHighlight(cell, true);
            draggingItem_->target = cell;
        }
        return;
    }
    setCellMergeHighlight(cell, false);
    setCellMergeHighlight(draggingItem_->target, false);
    draggingItem_->target = nullptr;
    if (!DragRules::canReorder(sortBy)) {
        return;
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        // Both tiles must be in the sheet list; the dragged tile takes the target's page because
        // the sheet's order is written page by page.
        const int from = static_cast<int>(scrollGroupViews_.indexOf(source));
        const int at = static_cast<int>(scrollGroupViews_.indexOf(cell));
        if (from < 0 || at < 0) {
            return;
        }
        if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
            scrollGroupViews_.move(from, *to);
            source->group()->setPage(cell->group()->page());
            animateScrollLayout(commitOrderIfDragEndedCompletion(true));
        }
        return;
    }
    const int page = pageIndexOf(source);
    if (page < 0) {
        return;
    }
    QList<LaunchpadGroupView*>& list = pageGroupViews_[page];
    const int at = static_cast<int>(list.indexOf(cell));
    if (at < 0) {
        // Tiles change pages only when the pages turn.
        return;
    }
    const int from = static_cast<int>(list.indexOf(source));
    // reorderedIndex may give no index, and then the list stays as it is and no reflow runs.
    if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
        list.move(from, *to);
        animatePageLayout(page, commitOrderIfDragEndedCompletion(true));
    }
}

void LaunchpadContentView::applyMoveToEnd()
{
    if (pendingDropActionTask_) {
        pendingDropActionTask_->cancel();
    }
    if (!DragRules::canReorder(appState().sortBy()) || !draggingItem_ || draggingEnded_ || !draggingItem_->source) {
        return;
    }
    LaunchpadGroupView* source = draggingItem_->source;
    QList<LaunchpadGroupView*>* list = cellListContaining(source);
    // A tile that is already last, or one in no list, is not moved.
    if (!list || list->last() == source) {
        return;
    }
    LaunchpadGroupView* formerLast = list->last();
    list->removeOne(source);
    list->append(source);
    if (list == &openedFolderAppViews_) {
        animateOpenedFolderLayout(commitOrderIfDragEndedCompletion(true));
    } else if (list == &scrollGroupViews_) {
        // The sheet's order is written page by page: the tile joins the page of the tile it now
        // follows, or paging would put it back before the tiles of later pages.
        source->group()->setPage(formerLast->group()->page());
        animateScrollLayout(commitOrderIfDragEndedCompletion(true));
    } else {
        animatePageLayout(pageIndexOf(source), commitOrderIfDragEndedCompletion(true));
    }
}

// --- Relayouts -------------------------------------------------------------------------------------

void LaunchpadContentView::runRelayout(QList<QWidget*> cells, QList<QRectF> targets,
                                       const platform::TimingFunction& timing, std::function<void()> completion)
{
    // The count goes back down in the completion, whether the reflow ran to its end or was
    // finished early.
    ++runningRelayouts_;
    QList<CellFrameAnimator::Move> moves;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Recording each target lets modelFrame answer with the destination while the cell slides.
        relayoutTargets_.insert(cells[i], targets[i]);
        moves.append({cells[i], QRectF(cells[i]->geometry()), targets[i], std::nullopt, std::nullopt});
    }
    QPointer<LaunchpadContentView> weakSelf(this);
    // The completion is stored inside the animator, so it finds that animator through a weak
    // pointer, filled once start returns, rather than keeping it alive.
    auto holder = std::make_shared<std::weak_ptr<CellFrameAnimator>>();
    auto animator = CellFrameAnimator::start(
        std::move(moves), DragRules::relayoutDuration, timing,
        [weakSelf, holder, cells, targets, completion = std::move(completion)] {
            if (!weakSelf) {
                return;
            }
            LaunchpadContentView* self = weakSelf;
            --self->runningRelayouts_;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const auto it = self->relayoutTargets_.constFind(cells[i]);
                // The entry is erased only if it still names this reflow's target; a later reflow
                // of the same cell has overwritten it and keeps its own.
                if (it != self->relayoutTargets_.constEnd() && *it == targets[i]) {
                    self->relayoutTargets_.erase(it);
                }
            }
            if (auto done = holder->lock()) {
                std::erase(self->relayouts_, done);
            }
            if (completion) {
                completion();
            }
            // Whatever this reflow was for, the last one to end makes a waiting drop's write.
            if (weakSelf) {
                weakSelf->commitOrderIfDragEnded(false, weakSelf->dragToken_);
            }
        });
    *holder = animator;
    relayouts_.push_back(std::move(animator));
}

void LaunchpadContentView::finishRelayoutsNow()
{
    // The list is copied because finishNow runs the completions, which erase entries from
    // relayouts_ during the loop.
    for (const auto& relayout : std::vector<std::shared_ptr<CellFrameAnimator>>(relayouts_)) {
        relayout->finishNow();
    }
    relayoutTargets_.clear();
}

void LaunchpadContentView::animatePageLayout(int page, std::function<void()> completion)
{
    // A page out of range starts no reflow, and the completion is not called then.
    if (page < 0 || page >= pageGroupViews_.size()) {
        return;
    }
    // Example: 7 columns by 5 rows give a capacity of 35; a list of 36 hides its 36th tile and
    // reflows the first 35.
    const int capacity = std::max(1, appState().columnsPerPage() * appState().rowsPerPage());
    QList<QWidget*> cells;
    QList<QRectF> targets;
    const QList<LaunchpadGroupView*>& list = pageGroupViews_[page];
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A page that took a carried tile holds one too many until the drop pages it again.
        list[i]->setHidden(i >= capacity);
        if (i < capacity) {
            cells.append(list[i]);
            targets.append(pageCellOrigin(static_cast<int>(i)));
        }
    }
    runRelayout(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void LaunchpadContentView::animateScrollLayout(std::function<void()> completion)
{
    QWidget* document = scrollModeView_->widget();
    // Without a document there is nothing to reflow, so the completion runs at once.
    if (!document) {
        if (completion) {
            completion();
        }
        return;
    }
    // The document grows to the rounded-up content height, so 1234.2 becomes 1235 and the last row
    // fits.
    document->resize(width(), static_cast<int>(std::ceil(sheetContentHeight())));
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (qsizetype i = 0; i < scrollGroupViews_.size(); ++i) {
        cells.append(scrollGroupViews_[i]);
        targets.append(scrollCellOrigin(static_cast<int>(i)));
    }
    runRelayout(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void LaunchpadContentView::moveDraggedCell(LaunchpadGroupView* cell, int newPage, int oldPage)
{
    if (!cell || oldPage < 0 || oldPage >= pageGroupViews_.size()) {
        return;
    }
    // The tile leaves its old page first, so it is never listed on two pages.
    pageGroupViews_[oldPage].removeOne(cell);
    if (newPage >= 0 && newPage < pageViews_.size() && newPage < pageGroupViews_.size()) {
        const int capacity = std::max(1, appState().columnsPerPage() * appState().rowsPerPage());
        QList<LaunchpadGroupView*>& list = pageGroupViews_[newPage];
        // The tile goes to the end of the new page, but no further than the last slot: with a
        // capacity of 35 and 35 tiles it goes in at 34, and the tile pushed to 35 is hidden by the
        // reflow.
        const int index = static_cast<int>(std::min<qsizetype>(capacity - 1, list.size()));
        list.insert(index, cell);
        cell->setParent(pageViews_[newPage]);
        // The cell is placed directly at its slot, so a stale reflow target would give modelFrame
        // the wrong frame.
        relayoutTargets_.remove(cell);
        cell->setGeometry(pageCellOrigin(index).toRect());
        cell->show();
        QPointer<LaunchpadContentView> weakSelf(this);
        const quint64 token = dragToken_;
        // After the new page settles, the old page closes its gap, but only if the same drag is
        // still running and that page still exists.
        animatePageLayout(newPage, [weakSelf, oldPage, token] {
            if (weakSelf && weakSelf->dragToken_ == token && oldPage < weakSelf->pageViews_.size()) {
                weakSelf->animatePageLayout(oldPage);
            }
        });
    } else {
        // Nowhere to go: the cell waits in the pool holder, invisible, until the drop.
        cell->setParent(poolHolder_);
    }
}

} // namespace ambrix

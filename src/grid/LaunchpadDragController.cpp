// The grid's tile drag from its start until the button is released: the floating preview, the
// per-frame loop on the frame ticker, the drop candidates and what the hovered spot means, the
// 0.1 s arming of an action, and the 0.36 s reflows of the tiles. Nothing reaches the data model
// here: the tile lists are the working copy of the arrangement until the drop writes them.
#include "grid/LaunchpadDragController.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "catalog/PageCapacity.h"
#include "grid/CellFrameAnimator.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadContentView.h"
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
        return false;
    }

private:
    std::function<void(QEvent*)> onEvent_;
};

} // namespace

LaunchpadDragController::LaunchpadDragController(LaunchpadContentView& view) : view_(view)
{
    QPointer<LaunchpadDragController> weakSelf(this);
    // Whatever a reflow was for, the last one to end makes a waiting drop's write.
    reflow_.onReflowEnded = [weakSelf] {
        if (weakSelf) {
            weakSelf->commitOrderIfDragEnded(weakSelf->token_);
        }
    };
}

LaunchpadDragController::~LaunchpadDragController()
{
    stopDisplayLink();
    platform::cancelAndReset(pendingActionTask_);
    if (pointerFilter_) {
        qApp->removeEventFilter(pointerFilter_.get());
    }
}

bool LaunchpadDragController::isSessionActive() const
{
    return item_.has_value() || static_cast<bool>(pendingDropWrite_) || orderWriteAfterRelayouts_ == token_;
}

AppState& LaunchpadDragController::appState() const
{
    return AppState::shared();
}

int LaunchpadDragController::pageIndexOf(const LaunchpadGroupView* cell) const
{
    for (qsizetype p = 0; p < view_.pageGroupViews_.size(); ++p) {
        if (view_.pageGroupViews_[p].contains(const_cast<LaunchpadGroupView*>(cell))) {
            return static_cast<int>(p);
        }
    }
    return -1;
}

// --- Starting a drag -------------------------------------------------------------------------------

void LaunchpadDragController::begin(LaunchpadGroupView* cell, const QPointF& grabOffset)
{
    QWidget* top = view_.window();
    if (!cell || !top) {
        return;
    }
    ended_ = false;
    // An earlier drop still finishing gives way; its completions see the new token and leave
    // this drag alone.
    if (item_) {
        cleanUpDraggingItem();
    }
    stopDisplayLink();
    // The earlier drop's write is made now, before this drag takes the tile lists.
    const quint64 earlier = token_++;
    reflow_.finishNow();
    if (auto write = std::exchange(pendingDropWrite_, {})) {
        write(true);
    } else if (orderWriteAfterRelayouts_ == earlier) {
        orderWriteAfterRelayouts_.reset();
        commitDragOrder(orderWriteInOpenedFolder_);
    }
    emptiedFolderIds_.clear();
    pointerAtPageTurn_.reset();
    platform::cancelAndReset(pendingActionTask_);
    pendingAction_.reset();
    session_.reset();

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
        item.pageIndex = view_.currentPage_;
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
    pointerGlobal_ = QPointF(tile->mapToGlobal(QPoint(0, 0))) + grabOffset;
    buttonHeld_ = true;
    if (!pointerFilter_) {
        QPointer<LaunchpadDragController> weakSelf(this);
        pointerFilter_ = std::make_unique<DragPointerFilter>([weakSelf](QEvent* event) {
            if (weakSelf) {
                weakSelf->trackPointer(event);
            }
        });
        qApp->installEventFilter(pointerFilter_.get());
    }
    edgeHover_ = DragRules::EdgeHover{DragEdgeZone::none, platform::Clock::current().mediaTime()};

    QPointer<LaunchpadDragController> weakSelf(this);
    displayLink_ = platform::FrameTicker::shared(dragFrameRateRange()).subscribe([weakSelf](double) {
        if (weakSelf) {
            weakSelf->trackDrag();
        }
    });
}

void LaunchpadDragController::stopDisplayLink()
{
    if (displayLink_ != 0) {
        platform::FrameTicker::shared(dragFrameRateRange()).unsubscribe(displayLink_);
        displayLink_ = 0;
    }
}

void LaunchpadDragController::trackPointer(QEvent* event)
{
    if (!item_) {
        return;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    pointerGlobal_ = mouse->globalPosition();
    buttonHeld_ = mouse->buttons().testFlag(Qt::LeftButton);
    if (event->type() == QEvent::MouseMove && buttonHeld_ && !ended_) {
        updateDockDrag(pointerGlobal_);
    }
}

// --- The per-frame step ----------------------------------------------------------------------------

QPointF LaunchpadDragController::pointer() const
{
    return session_ ? session_->pointer().value_or(pointerGlobal_) : pointerGlobal_;
}

void LaunchpadDragController::trackDrag()
{
    if (!item_ || ended_) {
        return;
    }
    // A release ends the drag within a frame, even when no release reached the cell (a cell
    // taken out of the grid meanwhile, a release outside the window).
    if (!buttonHeld_ && !session_) {
        end(false);
        return;
    }
    const QPointF m = pointer();
    if (pointerAtPageTurn_ && *pointerAtPageTurn_ == m) {
        // The pages turned under a pointer at rest: the tile now beneath it was never aimed at.
        clearDropTarget();
    } else {
        pointerAtPageTurn_.reset();
        updateDropTarget(view_.mapFromGlobal(m));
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
    updateEdgeZone(m.x());
}

// --- Candidates and targets ------------------------------------------------------------------------

QList<LaunchpadGroupView*> LaunchpadDragController::dropCandidates() const
{
    if (view_.folder_->groupView_) {
        // The panel covers the grid: only its tiles are targets.
        return openedFolderDropCandidates();
    }
    QList<LaunchpadGroupView*> candidates;
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        QWidget* document = view_.scrollModeView_->widget();
        if (!document) {
            for (qsizetype i = view_.scrollGroupViews_.size() - 1; i >= 0; --i) {
                candidates.append(view_.scrollGroupViews_[i]);
            }
            return candidates;
        }
        const double offset = view_.scrollModeView_->verticalScrollBar() ? view_.scrollOffset() : 0;
        const double half = view_.geometry_.columnSize.height() / 2;
        const QRectF visible(0, offset - half, view_.width(), view_.height() + 2 * half);
        for (qsizetype i = view_.scrollGroupViews_.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = view_.scrollGroupViews_[i];
            if (cell->parentWidget() == document && modelFrame(cell).intersects(visible)) {
                candidates.append(cell);
            }
        }
        return candidates;
    }
    const double w = view_.width();
    const double pagesX = view_.pagesLayer_.position().x();
    const QRectF visible(-pagesX, 0, w, view_.height());
    const qsizetype pages = std::min(view_.pageViews_.size(), view_.pageGroupViews_.size());
    for (qsizetype p = pages - 1; p >= 0; --p) {
        const QRectF pageFrame(static_cast<double>(p) * w, 0, w, view_.height());
        if (!pageFrame.intersects(visible)) {
            continue;
        }
        const QRectF inPage = visible.translated(-pageFrame.left(), 0);
        const QList<LaunchpadGroupView*>& cells = view_.pageGroupViews_[p];
        for (qsizetype i = cells.size() - 1; i >= 0; --i) {
            LaunchpadGroupView* cell = cells[i];
            if (cell->parentWidget() == view_.pageViews_[p] && !cell->isHidden() && modelFrame(cell).intersects(inPage)) {
                candidates.append(cell);
            }
        }
    }
    return candidates;
}

void LaunchpadDragController::updateDropTarget(const QPointF& p)
{
    LaunchpadGroupView* source = item_->source;
    if (!source || source->isSearching() || view_.hasSearchText()) {
        clearDropTarget();
        return;
    }
    const bool paged = appState().browsingStyle() == BrowsingStyleType::paged;
    const double pagesX = view_.pagesLayer_.position().x();
    for (LaunchpadGroupView* cell : dropCandidates()) {
        if (cell == source) {
            continue;
        }
        QRectF frame = modelFrame(cell);
        if (paged && !view_.folder_->appViews_.contains(cell)) {
            frame.translate(pagesX + pageIndexOf(cell) * static_cast<double>(view_.width()), 0);
        } else if (QWidget* parent = cell->parentWidget()) {
            frame.moveTopLeft(QPointF(parent->mapTo(&view_, frame.topLeft().toPoint())));
        }
        if (!holds(frame, p)) {
            continue;
        }
        const QRectF icon = QRectF(cell->contentView()->geometry()).translated(frame.topLeft());
        const std::optional<DragTargetAction> action =
            DragRules::classifySpot(p.x(), icon.left(), icon.right(), cell->isDragging());
        if (!action) {
            clearDropTarget();
            return;
        }
        if (item_->target && item_->target != cell) {
            clearDropTarget();
        }
        scheduleDropAction(*action, cell);
        return;
    }
    if (isInTrailingSpace(p)) {
        scheduleMoveToEnd();
    } else {
        clearDropTarget();
    }
}

QList<LaunchpadGroupView*>* LaunchpadDragController::cellListContaining(LaunchpadGroupView* cell)
{
    if (view_.folder_->appViews_.contains(cell)) {
        return &view_.folder_->appViews_;
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        return view_.scrollGroupViews_.contains(cell) ? &view_.scrollGroupViews_ : nullptr;
    }
    const int page = pageIndexOf(cell);
    return page >= 0 ? &view_.pageGroupViews_[page] : nullptr;
}

bool LaunchpadDragController::isInTrailingSpace(const QPointF& p)
{
    if (!DragRules::canReorder(appState().sortBy()) || !item_ || !item_->source) {
        return false;
    }
    const QList<LaunchpadGroupView*>* list = cellListContaining(item_->source);
    if (!list || list->isEmpty() || list->last() == item_->source) {
        return false;
    }
    LaunchpadGroupView* last = list->last();
    QWidget* container = last->parentWidget();
    if (!container) {
        return false;
    }
    const QRectF frame = modelFrame(last);
    const QRectF bounds(QPointF(0, 0), QSizeF(container->size()));
    if (qobject_cast<FlippedView*>(container)) {
        const QPointF local = container->mapFrom(&view_, p.toPoint());
        return DragRules::inTrailingSpace(local, frame, bounds, true);
    }
    // A page: its cells' rule is y-up.
    const double h = container->height();
    QPointF local = p;
    local.rx() -= view_.pagesLayer_.position().x() + pageIndexOf(last) * static_cast<double>(view_.width());
    return DragRules::inTrailingSpace(platform::flippedPoint(local, h), platform::toYUpRect(frame, h), bounds, false);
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
    // Only the kind of spot counts: the same kind on another cell keeps the earlier arming.
    if (pendingAction_ == action) {
        return;
    }
    pendingAction_ = action;
    platform::cancelAndReset(pendingActionTask_);
    QPointer<LaunchpadDragController> weakSelf(this);
    QPointer<LaunchpadGroupView> weakCell(cell);
    pendingActionTask_ = platform::DispatchWorkItem::make([weakSelf, weakCell, action] {
        if (weakSelf && weakCell && weakSelf->pendingAction_ == action) {
            weakSelf->applyDropAction(weakCell, action);
        }
    });
    platform::DispatchQueue::main().asyncAfter(DragRules::hoverDelay, pendingActionTask_);
}

void LaunchpadDragController::scheduleMoveToEnd()
{
    if (item_) {
        setCellMergeHighlight(item_->target, false);
        item_->target = nullptr;
    }
    if (pendingAction_ == DragTargetAction::moveToEnd) {
        return;
    }
    pendingAction_ = DragTargetAction::moveToEnd;
    platform::cancelAndReset(pendingActionTask_);
    QPointer<LaunchpadDragController> weakSelf(this);
    pendingActionTask_ = platform::DispatchWorkItem::make([weakSelf] {
        if (weakSelf && weakSelf->pendingAction_ == DragTargetAction::moveToEnd) {
            weakSelf->applyMoveToEnd();
        }
    });
    platform::DispatchQueue::main().asyncAfter(DragRules::hoverDelay, pendingActionTask_);
}

void LaunchpadDragController::clearDropTarget()
{
    pendingAction_.reset();
    if (pendingActionTask_) {
        pendingActionTask_->cancel();
    }
    if (item_) {
        setCellMergeHighlight(item_->target, false);
        item_->target = nullptr;
    }
}

// --- Applying an armed action ----------------------------------------------------------------------

void LaunchpadDragController::applyDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    if (pendingActionTask_) {
        pendingActionTask_->cancel();
    }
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
        const int from = static_cast<int>(view_.scrollGroupViews_.indexOf(source));
        const int at = static_cast<int>(view_.scrollGroupViews_.indexOf(cell));
        if (from < 0 || at < 0) {
            return;
        }
        if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
            view_.scrollGroupViews_.move(from, *to);
            source->group()->setPage(cell->group()->page());
            animateScrollLayout(commitOrderIfDragEndedCompletion());
        }
        return;
    }
    const int page = pageIndexOf(source);
    if (page < 0) {
        return;
    }
    QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[page];
    const int at = static_cast<int>(list.indexOf(cell));
    if (at < 0) {
        // Tiles change pages only when the pages turn.
        return;
    }
    const int from = static_cast<int>(list.indexOf(source));
    if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
        list.move(from, *to);
        animatePageLayout(page, commitOrderIfDragEndedCompletion());
    }
}

void LaunchpadDragController::applyMoveToEnd()
{
    if (pendingActionTask_) {
        pendingActionTask_->cancel();
    }
    if (!DragRules::canReorder(appState().sortBy()) || !item_ || ended_ || !item_->source) {
        return;
    }
    LaunchpadGroupView* source = item_->source;
    QList<LaunchpadGroupView*>* list = cellListContaining(source);
    if (!list || list->last() == source) {
        return;
    }
    LaunchpadGroupView* formerLast = list->last();
    list->removeOne(source);
    list->append(source);
    if (list == &view_.folder_->appViews_) {
        animateOpenedFolderLayout(commitOrderIfDragEndedCompletion());
    } else if (list == &view_.scrollGroupViews_) {
        // The sheet's order is written page by page: the tile joins the page of the tile it now
        // follows, or paging would put it back before the tiles of later pages.
        source->group()->setPage(formerLast->group()->page());
        animateScrollLayout(commitOrderIfDragEndedCompletion());
    } else {
        animatePageLayout(pageIndexOf(source), commitOrderIfDragEndedCompletion());
    }
}

// --- Relayouts -------------------------------------------------------------------------------------

void LaunchpadDragController::animatePageLayout(int page, std::function<void()> completion)
{
    if (page < 0 || page >= view_.pageGroupViews_.size()) {
        return;
    }
    const int capacity = pageCapacity(appState());
    QList<QWidget*> cells;
    QList<QRectF> targets;
    const QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[page];
    for (qsizetype i = 0; i < list.size(); ++i) {
        // A page that took a carried tile holds one too many until the drop pages it again.
        list[i]->setHidden(i >= capacity);
        if (i < capacity) {
            cells.append(list[i]);
            targets.append(view_.pageCellOrigin(static_cast<int>(i)));
        }
    }
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void LaunchpadDragController::animateScrollLayout(std::function<void()> completion)
{
    QWidget* document = view_.scrollModeView_->widget();
    if (!document) {
        if (completion) {
            completion();
        }
        return;
    }
    document->resize(view_.width(), static_cast<int>(std::ceil(view_.sheetContentHeight())));
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (qsizetype i = 0; i < view_.scrollGroupViews_.size(); ++i) {
        cells.append(view_.scrollGroupViews_[i]);
        targets.append(view_.scrollCellOrigin(static_cast<int>(i)));
    }
    reflow_.run(cells, targets, platform::TimingFunction::easeInEaseOut(), std::move(completion));
}

void LaunchpadDragController::moveDraggedCell(LaunchpadGroupView* cell, int newPage, int oldPage)
{
    if (!cell || oldPage < 0 || oldPage >= view_.pageGroupViews_.size()) {
        return;
    }
    view_.pageGroupViews_[oldPage].removeOne(cell);
    if (newPage >= 0 && newPage < view_.pageViews_.size() && newPage < view_.pageGroupViews_.size()) {
        const int capacity = pageCapacity(appState());
        QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[newPage];
        const int index = static_cast<int>(std::min<qsizetype>(capacity - 1, list.size()));
        list.insert(index, cell);
        cell->setParent(view_.pageViews_[newPage]);
        reflow_.forget(cell);
        cell->setGeometry(view_.pageCellOrigin(index).toRect());
        cell->show();
        QPointer<LaunchpadDragController> weakSelf(this);
        const quint64 token = token_;
        animatePageLayout(newPage, [weakSelf, oldPage, token] {
            if (weakSelf && weakSelf->token_ == token && oldPage < weakSelf->view_.pageViews_.size()) {
                weakSelf->animatePageLayout(oldPage);
            }
        });
    } else {
        // Nowhere to go: the cell waits in the pool holder, invisible, until the drop.
        cell->setParent(view_.poolHolder_);
    }
}

} // namespace ambrix

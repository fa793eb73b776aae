// Tile drags that begin in an opened folder: reordering the folder's tiles (the drop writes the
// folder's order), and carrying a tile out of the folder, where it becomes a grid cell of its own
// while the folder closes behind it. As everywhere in a drag, only the views and the cells' groups
// change until the drop writes.
//
// A drag out edits the folder cell's own group object (the application leaves it), never the
// display model's. The drop's write carries that edit to the store; when the drag is cut off
// instead, nothing is written and the next display update shows the folder whole again.
#include "grid/LaunchpadDragController.h"

#include "app/AppState.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PageCapacity.h"
#include "grid/FlippedView.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QScrollArea>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ambrix {

// --- Inside the folder -----------------------------------------------------------------------------

QList<LaunchpadGroupView*> LaunchpadDragController::openedFolderDropCandidates() const
{
    QList<LaunchpadGroupView*> candidates;
    // While the panel moves its tiles are not where they are shown, and once it closes the
    // targets come from the grid.
    if (!view_.folder_->groupView_ || view_.folder_->isAnimating_ || view_.folder_->clipView_->isHidden()) {
        return candidates;
    }
    for (qsizetype i = view_.folder_->appViews_.size() - 1; i >= 0; --i) {
        candidates.append(view_.folder_->appViews_[i]);
    }
    return candidates;
}

bool LaunchpadDragController::applyOpenedFolderDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    LaunchpadGroupView* source = item_ ? item_->source.data() : nullptr;
    if (!view_.folder_->groupView_ || !source || !view_.folder_->appViews_.contains(source)
        || !view_.folder_->appViews_.contains(cell)) {
        return false;
    }
    setCellMergeHighlight(cell, false);
    setCellMergeHighlight(item_->target, false);
    item_->target = nullptr;
    // Tiles never merge inside a folder, and they reflow only in custom sort.
    if (action == DragTargetAction::merge || !DragRules::canReorder(appState().sortBy())) {
        return true;
    }
    const int from = static_cast<int>(view_.folder_->appViews_.indexOf(source));
    const int at = static_cast<int>(view_.folder_->appViews_.indexOf(cell));
    if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
        view_.folder_->appViews_.move(from, *to);
        animateOpenedFolderLayout(commitOrderIfDragEndedCompletion());
    }
    return true;
}

double LaunchpadDragController::openedFolderContentHeight(int count) const
{
    const double visible = view_.folder_->scrollView_->viewport()->height();
    if (count <= 0) {
        return visible;
    }
    const int columns = view_.geometry_.columns;
    const double rows = std::ceil(static_cast<double>(count) / columns);
    return std::max(visible, rows * view_.geometry_.columnSize.height());
}

void LaunchpadDragController::animateOpenedFolderLayout(std::function<void()> completion)
{
    const int count = static_cast<int>(view_.folder_->appViews_.size());
    const double width = view_.folder_->clipView_->modelFrame().width();
    view_.folder_->contentView_->resize(qRound(width), qRound(openedFolderContentHeight(count)));
    LaunchpadGroupView* source = item_ ? item_->source.data() : nullptr;
    const int columns = view_.geometry_.columns;
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (int i = 0; i < count; ++i) {
        LaunchpadGroupView* cell = view_.folder_->appViews_[i];
        const QRectF target = FolderPanelGeometry::documentCellFrame(i, columns, view_.geometry_.columnSize);
        if (cell == source) {
            // The dragged tile is hidden under the preview; it takes its slot at once.
            reflow_.forget(cell);
            cell->setGeometry(target.toAlignedRect());
            continue;
        }
        cells.append(cell);
        targets.append(target);
    }
    const platform::TimingFunction timing =
        source ? platform::TimingFunction::easeOut() : platform::TimingFunction::easeInEaseOut();
    reflow_.run(cells, targets, timing, std::move(completion));
}

void LaunchpadDragController::commitOpenedFolderOrder()
{
    if (!view_.delegate_ || !view_.folder_->groupView_) {
        return;
    }
    QStringList ids;
    for (const LaunchpadGroupView* cell : std::as_const(view_.folder_->appViews_)) {
        if (!cell->group()->apps().isEmpty()) {
            ids.append(cell->group()->apps().first()->id());
        }
    }
    view_.delegate_->dataManager().reorderFolderApps(view_.folder_->groupView_->group()->id(), ids);
}

// --- Out of the folder -----------------------------------------------------------------------------

bool LaunchpadDragController::dragOutOfOpenedFolder()
{
    if (!view_.folder_->groupView_ || view_.folder_->isAnimating_ || !item_ || ended_) {
        return false;
    }
    LaunchpadGroupView* oldTile = item_->source;
    QWidget* preview = item_->preview;
    if (!oldTile || oldTile->isSearching() || view_.hasSearchText() || !view_.folder_->appViews_.contains(oldTile)
        || oldTile->group()->apps().isEmpty() || !preview
        || appState().sortBy() != SortByType::custom || view_.folder_->clipView_->isHidden()) {
        return false;
    }
    // The preview floats in the top-level window, above the grid rather than inside it: it is
    // placed in the grid's coordinates through the screen's.
    const QRectF previewFrame(QPointF(view_.mapFromGlobal(preview->mapToGlobal(QPoint(0, 0)))), QSizeF(preview->size()));
    const QRectF folderArea(QPointF(view_.folder_->scrollView_->mapTo(&view_, QPoint(0, 0))),
                            QSizeF(view_.folder_->scrollView_->size()));
    if (previewFrame.intersects(folderArea)) {
        return false;
    }

    LaunchpadGroupView* folderCell = view_.folder_->groupView_;
    const LaunchpadGroupPtr folderGroup = folderCell->group();
    const LaunchpadAppPtr app = oldTile->group()->apps().first();
    LaunchpadGroupView* newCell = mountDraggedOutCell(app, folderGroup);
    if (!newCell) {
        return false;
    }
    pendingAction_.reset();
    if (pendingActionTask_) {
        pendingActionTask_->cancel();
    }
    setCellMergeHighlight(item_->target, false);
    item_->target = nullptr;
    item_->folderId = folderGroup->id();
    item_->source = newCell;

    view_.folder_->appViews_.removeOne(oldTile);
    folderGroup->apps().removeIf([&app](const LaunchpadAppPtr& each) { return each->id() == app->id(); });
    QPointer<LaunchpadGroupView> emptied;
    if (folderGroup->apps().isEmpty()) {
        emptied = folderCell;
        emptiedFolderIds_.insert(folderGroup->id());
    }
    folderCell->rebuildContent();

    // The old tile may still hold the mouse; it goes once the event loop is back.
    reflow_.forget(oldTile);
    oldTile->hide();
    oldTile->setParent(view_.poolHolder_);
    oldTile->deleteLater();

    QPointer<LaunchpadDragController> weakSelf(this);
    view_.folder_->close(true, [weakSelf, emptied] {
        if (weakSelf && emptied) {
            weakSelf->removeEmptiedCell(emptied);
        }
    });
    return true;
}

LaunchpadGroupView* LaunchpadDragController::mountDraggedOutCell(const LaunchpadAppPtr& app,
                                                              const LaunchpadGroupPtr& folderGroup)
{
    const bool scroll = appState().browsingStyle() == BrowsingStyleType::scroll;
    QWidget* container = nullptr;
    if (scroll) {
        container = view_.scrollModeView_->widget();
    } else if (view_.currentPage_ >= 0 && view_.currentPage_ < view_.pageViews_.size() && view_.currentPage_ < view_.pageGroupViews_.size()) {
        container = view_.pageViews_[view_.currentPage_];
    }
    if (!container) {
        return nullptr;
    }
    const LaunchpadGroupPtr group = LaunchpadGroup::make({QUuid::createUuid().toString(QUuid::WithoutBraces), QString(),
                                                          {app}, folderGroup->order() + 1, folderGroup->page(), false});
    auto* cell = new LaunchpadGroupView(group, container);
    if (cell->itemSide() != view_.geometry_.itemSide) {
        cell->setItemSide(view_.geometry_.itemSide);
        cell->setNeedsLayout();
    }
    cell->setDragging(true);
    cell->setSearching(view_.hasSearchText());
    cell->setDraggingDelegate(&view_);
    cell->show();
    view_.mountedGroupViewsByID_.insert(group->id(), cell);

    if (scroll) {
        qsizetype at = view_.scrollGroupViews_.size();
        for (qsizetype i = 0; i < view_.scrollGroupViews_.size(); ++i) {
            if (view_.scrollGroupViews_[i]->group()->id() == folderGroup->id()) {
                at = i + 1;
                break;
            }
        }
        view_.scrollGroupViews_.insert(at, cell);
        for (qsizetype i = 0; i < view_.scrollGroupViews_.size(); ++i) {
            view_.scrollGroupViews_[i]->setGeometry(view_.scrollCellOrigin(static_cast<int>(i)).toAlignedRect());
        }
        container->resize(view_.width(), static_cast<int>(std::ceil(view_.sheetContentHeight())));
        return cell;
    }
    const int capacity = pageCapacity(appState());
    QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[view_.currentPage_];
    const int index = std::min(capacity - 1, static_cast<int>(list.size()));
    list.insert(index, cell);
    cell->setGeometry(view_.pageCellOrigin(index).toAlignedRect());
    animatePageLayout(view_.currentPage_);
    return cell;
}

void LaunchpadDragController::removeEmptiedCell(LaunchpadGroupView* cell)
{
    if (!cell || !cell->group()->apps().isEmpty()) {
        return;
    }
    if (view_.mountedGroupViewsByID_.value(cell->group()->id()) == cell) {
        view_.mountedGroupViewsByID_.remove(cell->group()->id());
    }
    auto park = [this, cell] {
        cell->hide();
        cell->setParent(view_.poolHolder_);
    };
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        if (view_.scrollGroupViews_.removeOne(cell)) {
            park();
            animateScrollLayout(commitOrderIfDragEndedCompletion());
            return;
        }
    } else if (const int page = pageIndexOf(cell); page >= 0) {
        view_.pageGroupViews_[page].removeOne(cell);
        park();
        animatePageLayout(page, commitOrderIfDragEndedCompletion());
        return;
    }
    park();
}

} // namespace ambrix

// Tile drags that begin in an opened folder: reordering the folder's tiles (the drop writes the
// folder's order), and carrying a tile out of the folder, where it becomes a grid cell of its own
// while the folder closes behind it. As everywhere in a drag, only the views and the cells' groups
// change until the drop writes.
//
// A drag out edits the folder cell's own group object (the application leaves it), never the
// display model's. The drop's write carries that edit to the store; when the drag is cut off
// instead, nothing is written and the next display update shows the folder whole again.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "catalog/LaunchpadDataManager.h"
#include "grid/FlippedView.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QScrollArea>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ambrix {

// --- Inside the folder -----------------------------------------------------------------------------

QList<LaunchpadGroupView*> LaunchpadContentView::openedFolderDropCandidates() const
{
    QList<LaunchpadGroupView*> candidates;
    // While the panel moves its tiles are not where they are shown, and once it closes the
    // targets come from the grid.
    if (!openedFolderGroupView_ || openedFolderIsAnimating_ || openedFolderClipView_->isHidden()) {
        return candidates;
    }
    for (qsizetype i = openedFolderAppViews_.size() - 1; i >= 0; --i) {
        candidates.append(openedFolderAppViews_[i]);
    }
    return candidates;
}

bool LaunchpadContentView::applyOpenedFolderDropAction(LaunchpadGroupView* cell, DragTargetAction action)
{
    LaunchpadGroupView* source = draggingItem_ ? draggingItem_->source.data() : nullptr;
    if (!openedFolderGroupView_ || !source || !openedFolderAppViews_.contains(source)
        || !openedFolderAppViews_.contains(cell)) {
        return false;
    }
    setCellMergeHighlight(cell, false);
    setCellMergeHighlight(draggingItem_->target, false);
    draggingItem_->target = nullptr;
    // Tiles never merge inside a folder, and they reflow only in custom sort.
    if (action == DragTargetAction::merge || !DragRules::canReorder(appState().sortBy())) {
        return true;
    }
    const int from = static_cast<int>(openedFolderAppViews_.indexOf(source));
    const int at = static_cast<int>(openedFolderAppViews_.indexOf(cell));
    if (const std::optional<int> to = DragRules::reorderedIndex(from, at, action)) {
        openedFolderAppViews_.move(from, *to);
        animateOpenedFolderLayout(commitOrderIfDragEndedCompletion(true));
    }
    return true;
}

double LaunchpadContentView::openedFolderContentHeight(int count) const
{
    const double visible = openedFolderScrollView_->viewport()->height();
    if (count <= 0) {
        return visible;
    }
    const int columns = std::max(1, appState().columnsPerPage());
    const double rows = std::ceil(static_cast<double>(count) / columns);
    return std::max(visible, rows * geometry_.columnSize.height());
}

void LaunchpadContentView::animateOpenedFolderLayout(std::function<void()> completion)
{
    const int count = static_cast<int>(openedFolderAppViews_.size());
    const double width = openedFolderClipView_->modelFrame().width();
    openedFolderContentView_->resize(qRound(width), qRound(openedFolderContentHeight(count)));
    LaunchpadGroupView* source = draggingItem_ ? draggingItem_->source.data() : nullptr;
    const int columns = appState().columnsPerPage();
    QList<QWidget*> cells;
    QList<QRectF> targets;
    for (int i = 0; i < count; ++i) {
        LaunchpadGroupView* cell = openedFolderAppViews_[i];
        const QRectF target = FolderPanelGeometry::documentCellFrame(i, columns, geometry_.columnSize);
        if (cell == source) {
            // The dragged tile is hidden under the preview; it takes its slot at once.
            relayoutTargets_.remove(cell);
            cell->setGeometry(target.toAlignedRect());
            continue;
        }
        cells.append(cell);
        targets.append(target);
    }
    const platform::TimingFunction timing =
        source ? platform::TimingFunction::easeOut() : platform::TimingFunction::easeInEaseOut();
    runRelayout(cells, targets, timing, std::move(completion));
}

void LaunchpadContentView::commitOpenedFolderOrder()
{
    if (!delegate_ || !openedFolderGroupView_) {
        return;
    }
    QStringList ids;
    for (const LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        if (!cell->group()->apps().isEmpty()) {
            ids.append(cell->group()->apps().first()->id());
        }
    }
    delegate_->dataManager().reorderFolderApps(openedFolderGroupView_->group()->id(), ids);
}

// --- Out of the folder -----------------------------------------------------------------------------

bool LaunchpadContentView::dragOutOfOpenedFolder()
{
    if (!openedFolderGroupView_ || openedFolderIsAnimating_ || !draggingItem_ || draggingEnded_) {
        return false;
    }
    LaunchpadGroupView* oldTile = draggingItem_->source;
    QWidget* preview = draggingItem_->preview;
    if (!oldTile || oldTile->isSearching() || hasSearchText() || !openedFolderAppViews_.contains(oldTile)
        || oldTile->group()->apps().isEmpty() || !preview
        || appState().sortBy() != SortByType::custom || openedFolderClipView_->isHidden()) {
        return false;
    }
    // The preview floats in the top-level window, above the grid rather than inside it: it is
    // placed in the grid's coordinates through the screen's.
    const QRectF previewFrame(QPointF(mapFromGlobal(preview->mapToGlobal(QPoint(0, 0)))), QSizeF(preview->size()));
    const QRectF folderArea(QPointF(openedFolderScrollView_->mapTo(this, QPoint(0, 0))),
                            QSizeF(openedFolderScrollView_->size()));
    if (previewFrame.intersects(folderArea)) {
        return false;
    }

    LaunchpadGroupView* folderCell = openedFolderGroupView_;
    const LaunchpadGroupPtr folderGroup = folderCell->group();
    const LaunchpadAppPtr app = oldTile->group()->apps().first();
    LaunchpadGroupView* newCell = mountDraggedOutCell(app, folderGroup);
    if (!newCell) {
        return false;
    }
    pendingDropAction_.reset();
    if (pendingDropActionTask_) {
        pendingDropActionTask_->cancel();
    }
    setCellMergeHighlight(draggingItem_->target, false);
    draggingItem_->target = nullptr;
    draggingItem_->folderId = folderGroup->id();
    draggingItem_->source = newCell;

    openedFolderAppViews_.removeOne(oldTile);
    folderGroup->apps().removeIf([&app](const LaunchpadAppPtr& each) { return each->id() == app->id(); });
    QPointer<LaunchpadGroupView> emptied;
    if (folderGroup->apps().isEmpty()) {
        emptied = folderCell;
        emptiedFolderIds_.insert(folderGroup->id());
    }
    folderCell->rebuildContent();

    // The old tile may still hold the mouse; it goes once the event loop is back.
    relayoutTargets_.remove(oldTile);
    oldTile->hide();
    oldTile->setParent(poolHolder_);
    oldTile->deleteLater();

    QPointer<LaunchpadContentView> weakSelf(this);
    closeFolder(true, [weakSelf, emptied] {
        if (weakSelf && emptied) {
            weakSelf->removeEmptiedCell(emptied);
        }
    });
    return true;
}

LaunchpadGroupView* LaunchpadContentView::mountDraggedOutCell(const LaunchpadAppPtr& app,
                                                              const LaunchpadGroupPtr& folderGroup)
{
    const bool scroll = appState().browsingStyle() == BrowsingStyleType::scroll;
    QWidget* container = nullptr;
    if (scroll) {
        container = scrollModeView_->widget();
    } else if (currentPage_ >= 0 && currentPage_ < pageViews_.size() && currentPage_ < pageGroupViews_.size()) {
        container = pageViews_[currentPage_];
    }
    if (!container) {
        return nullptr;
    }
    const LaunchpadGroupPtr group = LaunchpadGroup::make({QUuid::createUuid().toString(QUuid::WithoutBraces), QString(),
                                                          {app}, folderGroup->order() + 1, folderGroup->page(), false});
    auto* cell = new LaunchpadGroupView(group, container);
    ++createdCells_;
    if (cell->itemSide() != geometry_.itemSide) {
        cell->setItemSide(geometry_.itemSide);
        cell->setNeedsLayout();
    }
    cell->setDragging(true);
    cell->setSearching(hasSearchText());
    cell->setDraggingDelegate(this);
    cell->show();
    mountedGroupViewsByID_.insert(group->id(), cell);

    if (scroll) {
        qsizetype at = scrollGroupViews_.size();
        for (qsizetype i = 0; i < scrollGroupViews_.size(); ++i) {
            if (scrollGroupViews_[i]->group()->id() == folderGroup->id()) {
                at = i + 1;
                break;
            }
        }
        scrollGroupViews_.insert(at, cell);
        for (qsizetype i = 0; i < scrollGroupViews_.size(); ++i) {
            scrollGroupViews_[i]->setGeometry(scrollCellOrigin(static_cast<int>(i)).toAlignedRect());
        }
        container->resize(width(), static_cast<int>(std::ceil(sheetContentHeight())));
        return cell;
    }
    const int capacity = std::max(1, appState().columnsPerPage() * appState().rowsPerPage());
    QList<LaunchpadGroupView*>& list = pageGroupViews_[currentPage_];
    const int index = std::min(capacity - 1, static_cast<int>(list.size()));
    list.insert(index, cell);
    cell->setGeometry(pageCellOrigin(index).toAlignedRect());
    animatePageLayout(currentPage_);
    return cell;
}

void LaunchpadContentView::removeEmptiedCell(LaunchpadGroupView* cell)
{
    if (!cell || !cell->group()->apps().isEmpty()) {
        return;
    }
    if (mountedGroupViewsByID_.value(cell->group()->id()) == cell) {
        mountedGroupViewsByID_.remove(cell->group()->id());
    }
    auto park = [this, cell] {
        cell->hide();
        cell->setParent(poolHolder_);
    };
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        if (scrollGroupViews_.removeOne(cell)) {
            park();
            animateScrollLayout(commitOrderIfDragEndedCompletion(false));
            return;
        }
    } else if (const int page = pageIndexOf(cell); page >= 0) {
        pageGroupViews_[page].removeOne(cell);
        park();
        animatePageLayout(page, commitOrderIfDragEndedCompletion(false));
        return;
    }
    park();
}

} // namespace ambrix

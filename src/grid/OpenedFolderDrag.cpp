#include "grid/OpenedFolderDrag.h"

#include "app/AppState.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PageCapacity.h"
#include "grid/DragRules.h"
#include "grid/DragTileLayout.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OpenedFolderController.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace ambrix {

OpenedFolderDrag::OpenedFolderDrag(LaunchpadContentView& view, DragTileLayout& layout,
                                   std::function<std::function<void()>()> orderWriteCompletion)
    : view_(view), layout_(layout), orderWriteCompletion_(std::move(orderWriteCompletion))
{
}

// --- Inside the folder -----------------------------------------------------------------------------

bool OpenedFolderDrag::holdsBoth(const LaunchpadGroupView* source, const LaunchpadGroupView* cell) const
{
    const OpenedFolderController& folder = *view_.folder_;
    return folder.groupView() && source && folder.appViews().contains(source) && folder.appViews().contains(cell);
}

bool OpenedFolderDrag::reorder(LaunchpadGroupView* source, LaunchpadGroupView* cell, DragTargetAction action)
{
    QList<LaunchpadGroupView*>& cells = view_.folder_->appViews_;
    const int from = static_cast<int>(cells.indexOf(source));
    const int at = static_cast<int>(cells.indexOf(cell));
    const std::optional<int> to = DragRules::reorderedIndex(from, at, action);
    if (!to) {
        return false;
    }
    cells.move(from, *to);
    return true;
}

void OpenedFolderDrag::writeOrder()
{
    const OpenedFolderController& folder = *view_.folder_;
    if (!view_.delegate_ || !folder.groupView()) {
        return;
    }
    QStringList ids;
    for (const LaunchpadGroupView* cell : folder.appViews()) {
        if (!cell->group()->apps().isEmpty()) {
            ids.append(cell->group()->apps().first()->id());
        }
    }
    view_.delegate_->dataManager().reorderFolderApps(folder.groupView()->group()->id(), ids);
}

// --- Out of the folder -----------------------------------------------------------------------------

std::optional<OpenedFolderDrag::TakenOut> OpenedFolderDrag::takeOut(LaunchpadGroupView* tile, const QWidget* preview,
                                                                     SortByType sortBy)
{
    OpenedFolderController& folder = *view_.folder_;
    if (!folder.groupView() || folder.isAnimating()) {
        return std::nullopt;
    }
    if (!tile || tile->isSearching() || view_.hasSearchText() || !folder.appViews().contains(tile)
        || tile->group()->apps().isEmpty() || !preview || sortBy != SortByType::custom
        || folder.clipView()->isHidden()) {
        return std::nullopt;
    }
    // The preview floats in the top-level window, above the grid rather than inside it: it is
    // placed in the grid's coordinates through the screen's.
    const QRectF previewFrame(QPointF(view_.mapFromGlobal(preview->mapToGlobal(QPoint(0, 0)))), QSizeF(preview->size()));
    const QRectF folderArea(QPointF(folder.scrollView()->mapTo(&view_, QPoint(0, 0))), QSizeF(folder.scrollView()->size()));
    if (previewFrame.intersects(folderArea)) {
        return std::nullopt;
    }

    LaunchpadGroupView* folderCell = folder.groupView();
    const LaunchpadGroupPtr folderGroup = folderCell->group();
    const LaunchpadAppPtr app = tile->group()->apps().first();
    LaunchpadGroupView* newCell = mountCell(app, folderGroup);
    if (!newCell) {
        return std::nullopt;
    }

    folder.appViews_.removeOne(tile);
    folderGroup->apps().removeIf([&app](const LaunchpadAppPtr& each) { return each->id() == app->id(); });
    QPointer<LaunchpadGroupView> emptied;
    if (folderGroup->apps().isEmpty()) {
        emptied = folderCell;
        emptiedFolderIds_.insert(folderGroup->id());
    }
    folderCell->rebuildContent();

    // The old tile may still hold the mouse; it goes once the event loop is back.
    layout_.reflow().forget(tile);
    tile->hide();
    tile->setParent(view_.poolHolder_);
    tile->deleteLater();

    std::weak_ptr<int> alive = lifetime_;
    folder.close(true, [this, alive, emptied] {
        if (!alive.expired() && emptied) {
            removeEmptiedCell(emptied);
        }
    });
    return TakenOut{newCell, folderGroup->id()};
}

LaunchpadGroupView* OpenedFolderDrag::mountCell(const LaunchpadAppPtr& app, const LaunchpadGroupPtr& folderGroup)
{
    const bool scroll = AppState::shared().browsingStyle() == BrowsingStyleType::scroll;
    QWidget* container = nullptr;
    if (scroll) {
        container = view_.sheetLayout().scrollArea()->widget();
    } else if (view_.currentPage_ >= 0 && view_.currentPage_ < view_.pageViews_.size()
               && view_.currentPage_ < view_.pageGroupViews_.size()) {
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
    const int capacity = pageCapacity(AppState::shared());
    QList<LaunchpadGroupView*>& list = view_.pageGroupViews_[view_.currentPage_];
    const int index = std::min(capacity - 1, static_cast<int>(list.size()));
    list.insert(index, cell);
    cell->setGeometry(view_.pageCellOrigin(index).toAlignedRect());
    layout_.page(view_.currentPage_);
    return cell;
}

void OpenedFolderDrag::removeEmptiedCell(LaunchpadGroupView* cell)
{
    if (!cell || !cell->group()->apps().isEmpty()) {
        return;
    }
    if (view_.mountedGroupViewsByID_.value(cell->group()->id()) == cell) {
        view_.mountedGroupViewsByID_.remove(cell->group()->id());
    }
    // Pruned once the drop's update has no group for it.
    auto park = [this, cell] { view_.pool_->park(cell); };
    if (AppState::shared().browsingStyle() == BrowsingStyleType::scroll) {
        if (view_.scrollGroupViews_.removeOne(cell)) {
            park();
            layout_.sheet(orderWriteCompletion_());
            return;
        }
    } else {
        for (qsizetype page = 0; page < view_.pageGroupViews_.size(); ++page) {
            if (view_.pageGroupViews_[page].removeOne(cell)) {
                park();
                layout_.page(static_cast<int>(page), orderWriteCompletion_());
                return;
            }
        }
    }
    park();
}

} // namespace ambrix

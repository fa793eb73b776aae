/*
 * Handles a tile dragged from an opened folder. `reorder` moves the tile within
 * `state_.folderCells` at the index DragRules picks, and `writeOrder` sends the folder's
 * application ids to the data manager. `takeOut` lets the tile leave once its floating preview no
 * longer overlaps the folder's scroll view. It mounts a new standalone cell with `mountCell`,
 * removes the application from the folder cell's group, queues the old tile for deletion and
 * closes the folder. When that edit empties the folder, `removeEmptiedCell` parks the folder's
 * cell once the close completes. `lifetime_` keeps that completion from touching this object after
 * it is gone.
 */
#include "grid/OpenedFolderDrag.h"

#include "app/AppState.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PageCapacity.h"
#include "grid/DragRules.h"
#include "grid/DragTileLayout.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/OpenedFolderController.h"
#include "grid/SheetLayout.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <algorithm>

namespace ambrix {

OpenedFolderDrag::OpenedFolderDrag(GridState& state, GridHost& host, DragTileLayout& layout,
                                   std::function<std::function<void()>()> orderWriteCompletion)
    : state_(state), host_(host), layout_(layout), orderWriteCompletion_(std::move(orderWriteCompletion))
{
}

// --- Inside the folder -----------------------------------------------------------------------------

bool OpenedFolderDrag::holdsBoth(const LaunchpadGroupView* source, const LaunchpadGroupView* cell) const
{
    const OpenedFolderController& folder = host_.openedFolder();
    // True only while a folder is open and both views are among its tiles. A null `source` is
    // rejected explicitly; a null `cell` fails only because it is not contained.
    return folder.groupView() && source && folder.appViews().contains(source) && folder.appViews().contains(cell);
}

bool OpenedFolderDrag::reorder(LaunchpadGroupView* source, LaunchpadGroupView* cell, DragTargetAction action)
{
    QList<LaunchpadGroupView*>& cells = state_.folderCells;
    const int from = static_cast<int>(cells.indexOf(source));
    const int at = static_cast<int>(cells.indexOf(cell));
    // A view missing from `folderCells` gives index -1. Whether anything moves is left to
    // `DragRules::reorderedIndex`, and nullopt means the tiles stay put.
    const std::optional<int> to = DragRules::reorderedIndex(from, at, action);
    if (!to) {
        return false;
    }
    // `QList::move` shifts every tile between `from` and `*to` by one place, so the caller has to
    // reflow them.
    cells.move(from, *to);
    return true;
}

void OpenedFolderDrag::writeOrder()
{
    const OpenedFolderController& folder = host_.openedFolder();
    if (!host_.delegate() || !folder.groupView()) {
        return;
    }
    QStringList ids;
    // The order follows the controller's `appViews`, not `state_.folderCells`. A tile whose group
    // has no application adds nothing, so `ids` can be shorter than the tile count.
    for (const LaunchpadGroupView* cell : folder.appViews()) {
        if (!cell->group()->apps().isEmpty()) {
            ids.append(cell->group()->apps().first()->id());
        }
    }
    host_.delegate()->dataManager().reorderFolderApps(folder.groupView()->group()->id(), ids);
}

// --- Out of the folder -----------------------------------------------------------------------------

std::optional<OpenedFolderDrag::TakenOut> OpenedFolderDrag::takeOut(LaunchpadGroupView* tile, const QWidget* preview,
                                                                     SortByType sortBy)
{
    OpenedFolderController& folder = host_.openedFolder();
    // No take-out while no folder is open or while it is animating.
    if (!folder.groupView() || folder.isAnimating()) {
        return std::nullopt;
    }
    // A tile may leave only under custom sort, with no search text, with a preview, with an
    // application in its group, and while the folder's clip view is shown.
    if (!tile || tile->isSearching() || host_.hasSearchText() || !folder.appViews().contains(tile)
        || tile->group()->apps().isEmpty() || !preview || sortBy != SortByType::custom
        || folder.clipView()->isHidden()) {
        return std::nullopt;
    }
    // The preview floats in the top-level window, above the grid rather than inside it: it is
    // placed in the grid's coordinates through the screen's.
    const QRectF previewFrame(QPointF(state_.widget.mapFromGlobal(preview->mapToGlobal(QPoint(0, 0)))), QSizeF(preview->size()));
    const QRectF folderArea(QPointF(folder.scrollView()->mapTo(&state_.widget, QPoint(0, 0))), QSizeF(folder.scrollView()->size()));
    // Any overlap with the folder's scroll area, even one pixel, keeps the tile inside; it leaves
    // only once the rectangles are fully apart.
    if (previewFrame.intersects(folderArea)) {
        return std::nullopt;
    }

    LaunchpadGroupView* folderCell = folder.groupView();
    const LaunchpadGroupPtr folderGroup = folderCell->group();
    const LaunchpadAppPtr app = tile->group()->apps().first();
    // The new cell is mounted before the folder is edited, so when no container can be found the
    // folder keeps its application and nothing changes.
    LaunchpadGroupView* newCell = mountCell(app, folderGroup);
    if (!newCell) {
        return std::nullopt;
    }

    state_.folderCells.removeOne(tile);
    // Removal matches by id, so every entry with the dragged application's id leaves the folder
    // group.
    folderGroup->apps().removeIf([&app](const LaunchpadAppPtr& each) { return each->id() == app->id(); });
    QPointer<LaunchpadGroupView> emptied;
    // An emptied folder's cell is held through a QPointer. If the cell is deleted before the close
    // finishes, the completion sees null and removes nothing. The id stays in `emptiedFolderIds_`
    // until `forgetEmptiedFolders`.
    if (folderGroup->apps().isEmpty()) {
        emptied = folderCell;
        emptiedFolderIds_.insert(folderGroup->id());
    }
    // The folder cell redraws from its now shorter group.
    folderCell->rebuildContent();

    // The old tile may still hold the mouse; it goes once the event loop is back.
    layout_.reflow().forget(tile);
    tile->hide();
    // Moved under the pool's holder so it leaves the folder's view before `deleteLater` destroys
    // it.
    tile->setParent(state_.pool->holder());
    tile->deleteLater();

    std::weak_ptr<int> alive = lifetime_;
    // `alive` expires if this object is destroyed before the close completes; the check then skips
    // the removal rather than use a dangling `this`.
    folder.close(true, [this, alive, emptied] {
        if (!alive.expired() && emptied) {
            removeEmptiedCell(emptied);
        }
    });
    return TakenOut{newCell, folderGroup->id()};
}

LaunchpadGroupView* OpenedFolderDrag::mountCell(const LaunchpadAppPtr& app, const LaunchpadGroupPtr& folderGroup)
{
    // In scroll style the cell goes into the sheet; in paged style it goes onto the current page's
    // view.
    const bool scroll = AppState::shared().browsingStyle() == BrowsingStyleType::scroll;
    QWidget* container = nullptr;
    if (scroll) {
        // Any chunk will do: the reflow that places the cell moves it to its row's chunk.
        container = host_.sheetLayout().prepareForDrag() ? host_.sheetLayout().chunkInView() : nullptr;
    } else if (state_.currentPage >= 0 && state_.currentPage < state_.pageViews.size()
               && state_.currentPage < state_.pageGroupViews.size()) {
        container = state_.pageViews[state_.currentPage];
    }
    if (!container) {
        return nullptr;
    }
    // Fresh group holding only the dragged application, ordered right after the folder and on the
    // folder's page.
    const LaunchpadGroupPtr group = LaunchpadGroup::make({QUuid::createUuid().toString(QUuid::WithoutBraces), QString(),
                                                          {app}, folderGroup->order() + 1, folderGroup->page(), false});
    auto* cell = new LaunchpadGroupView(group, container);
    // Only a cell whose item side differs from the grid's is resized and marked for layout.
    if (cell->itemSide() != state_.geometry.itemSide) {
        cell->setItemSide(state_.geometry.itemSide);
        cell->setNeedsLayout();
    }
    cell->setDragging(true);
    cell->setSearching(host_.hasSearchText());
    cell->setDraggingDelegate(host_.draggingDelegate());
    cell->show();
    state_.mountedGroupViewsByID.insert(group->id(), cell);

    if (scroll) {
        // Inserted just after the folder in `scrollGroupViews`, or at the end when the folder is
        // not there. Every cell is then repositioned by index: with the folder at 3, the new cell
        // takes origin 4 and the former 4 onward move down one slot.
        qsizetype at = state_.scrollGroupViews.size();
        for (qsizetype i = 0; i < state_.scrollGroupViews.size(); ++i) {
            if (state_.scrollGroupViews[i]->group()->id() == folderGroup->id()) {
                at = i + 1;
                break;
            }
        }
        state_.scrollGroupViews.insert(at, cell);
        for (qsizetype i = 0; i < state_.scrollGroupViews.size(); ++i) {
            state_.scrollGroupViews[i]->setGeometry(state_.scrollCellOrigin(static_cast<int>(i)).toAlignedRect());
        }
        host_.sheetLayout().fitDocument();
        return cell;
    }
    const int capacity = pageCapacity(AppState::shared());
    QList<LaunchpadGroupView*>& list = state_.pageGroupViews[state_.currentPage];
    // The index is clamped to `capacity - 1`. For example, with capacity 35 and a full page of 35
    // cells the new cell goes in at 34, leaving 36 cells in the list before `layout_.page` lays
    // the page out.
    const int index = std::min(capacity - 1, static_cast<int>(list.size()));
    list.insert(index, cell);
    cell->setGeometry(state_.pageCellOrigin(index).toAlignedRect());
    layout_.page(state_.currentPage);
    return cell;
}

void OpenedFolderDrag::removeEmptiedCell(LaunchpadGroupView* cell)
{
    // A folder that has applications again by now keeps its cell.
    if (!cell || !cell->group()->apps().isEmpty()) {
        return;
    }
    // The index entry is removed only if it still points at this very cell, not at a newer cell
    // for the same id.
    if (state_.mountedGroupViewsByID.value(cell->group()->id()) == cell) {
        state_.mountedGroupViewsByID.remove(cell->group()->id());
    }
    // Pruned once the drop's update has no group for it.
    auto park = [this, cell] { state_.pool->park(cell); };
    if (AppState::shared().browsingStyle() == BrowsingStyleType::scroll) {
        // Parked, then the sheet or page is relaid out with a completion from
        // `orderWriteCompletion_`, so the drop's write can wait for that reflow.
        if (state_.scrollGroupViews.removeOne(cell)) {
            park();
            layout_.sheet(orderWriteCompletion_());
            return;
        }
    } else {
        for (qsizetype page = 0; page < state_.pageGroupViews.size(); ++page) {
            if (state_.pageGroupViews[page].removeOne(cell)) {
                park();
                layout_.page(static_cast<int>(page), orderWriteCompletion_());
                return;
            }
        }
    }
    // A cell found in no list is still parked.
    park();
}

} // namespace ambrix

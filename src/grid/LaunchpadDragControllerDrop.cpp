// The end of a tile drag: what the drop does (fill or make a folder, keep the reflowed order, or
// nothing), its write through the data manager, the tile settling into its slot, the clean-up,
// and handing an application to the Dock as a file URL.
//
// Every completion of a drop carries the token of the drag it belongs to: a drag started while
// the previous drop still animates, or a cancel, makes the old completions void, so they never
// tear down the new drag nor write after a cancel. The earlier drop's write is made at once when
// the new drag starts.
#include "grid/LaunchpadDragController.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "app/ScreenHelpers.h"
#include "app/ToastManager.h"
#include "catalog/GroupMerge.h"
#include "catalog/LaunchpadDataManager.h"
#include "cells/CellPaintedView.h"
#include "grid/DragOrder.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/GridState_p.h"
#include "grid/OpenedFolderController.h"
#include "grid/PagedLayout.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/Screens.h"

#include <QSet>

namespace ambrix {

namespace {

QString reorderToastText()
{
    return localized("Dragging to reorder is only available in Custom sort mode.", "Toast");
}

} // namespace

LaunchpadDragController::Services LaunchpadDragController::Services::standard()
{
    Services services;
    services.dockRect = []() -> std::optional<QRectF> {
        const QRectF yUp = dockGeometry().rect;
        if (yUp.isEmpty()) {
            return std::nullopt;
        }
        return platform::Screens::current().coordinates().toTopLeft(yUp);
    };
    services.makeDragSession = [] { return platform::FileUrlDragSession::makeSystem(); };
    services.showInfoToast = [](const QString& message, double seconds) {
        ToastManager::shared().showToast(ToastType::info, message, seconds);
    };
    return services;
}

// --- The drop --------------------------------------------------------------------------------------

void LaunchpadDragController::end(bool cancelled)
{
    if (ended_) {
        return;
    }
    if (!item_) {
        ended_ = false;
        return;
    }
    ended_ = true;
    const quint64 token = token_;
    const LaunchpadDraggingItem item = *item_;
    stopTracking();
    // The session may be the caller; it goes in a later turn.
    pointer_.releaseSession();
    arming_.disarm();

    if (cancelled) {
        // The Dock took the application: nothing is written and the grid shows the store's
        // arrangement again, on the page where the drag began. The reflows of this drag are void.
        ++token_;
        layout_.reflow().finishNow();
        setCellMergeHighlight(item.target, false);
        finishDrag();
        if (host_.delegate()) {
            LaunchpadDataManager& data = host_.delegate()->dataManager();
            data.publishDisplayUpdate(DisplayUpdateMode::structure);
            data.startReloadFromStore();
        }
        if (item.pageIndex && appState().browsingStyle() == BrowsingStyleType::paged && *item.pageIndex >= 0
            && *item.pageIndex < state_.totalPages) {
            host_.pagedLayout().scrollToPage(*item.pageIndex, true);
        }
        host_.runDeferredGridLayout();
        return;
    }

    LaunchpadGroupView* source = item.source;
    LaunchpadGroupView* target = item.target;
    if (target && source) {
        setCellMergeHighlight(target, false);
        if (appState().sortBy() == SortByType::custom) {
            host_.setPreferredVisibleGroupID(target->group()->id());
        }
        const bool scroll = appState().browsingStyle() == BrowsingStyleType::scroll;
        if (scroll) {
            state_.scrollGroupViews.removeOne(source);
        } else if (const int page = targets_.pageIndexOf(source); page >= 0) {
            state_.pageGroupViews[page].removeOne(source);
        }
        const LaunchpadGroupPtr sourceGroup = source->group();
        const LaunchpadGroupPtr targetGroup = target->group();
        // What the drop makes of the two cells is worked out once. The catalogue does it on its
        // own cells; a tile carried out of a folder is in no cell of the catalogue yet, so its
        // drop merges the grid's copies, whose order the drop then writes.
        std::optional<GroupMerge::Result<LaunchpadAppPtr>> merged;
        if (item.folderId) {
            merged = GroupMerge::merge(GroupMerge::sideOf(*sourceGroup), GroupMerge::sideOf(*targetGroup));
        } else if (host_.delegate()) {
            merged = host_.delegate()->dataManager().mergeOutcome(sourceGroup->id(), targetGroup->id());
        }
        if (merged) {
            // The tile shows the folder it becomes at once, its own applications in it (the
            // tile's copy, never the catalogue's cell). The source's join the copy only where the
            // drop writes from the grid's cells; otherwise the catalogue's merge brings them with
            // the update it publishes.
            GroupMerge::Result<LaunchpadAppPtr> shown = *merged;
            shown.items = targetGroup->apps();
            GroupMerge::apply(shown, *targetGroup);
            if (merged->becameFolder) {
                target->rebuildContent();
            }
            if (item.folderId) {
                targetGroup->setApps(merged->items);
            }
        }
        if (item.preview) {
            item.preview->hide();
            item.preview->deleteLater();
        }
        state_.mountedGroupViewsByID.remove(sourceGroup->id());
        // Pruned once the merge's update has no group for it (the event loop deletes it then).
        state_.pool->park(source);

        // The write of this merge, made by completeMerge or at once when a new drag starts first.
        QPointer<LaunchpadDragController> weakSelf(this);
        const QString targetId = target->group()->id();
        const std::optional<QString> folderId = item.folderId;
        const QString carriedId = sourceGroup->id();
        const QString carriedAppId = sourceGroup->apps().isEmpty() ? QString() : sourceGroup->apps().first()->id();
        pendingDropWrite_ = [weakSelf, folderId, targetId, carriedId, carriedAppId, merged](bool) {
            if (!weakSelf || !weakSelf->host_.delegate()) {
                return;
            }
            LaunchpadDataManager& data = weakSelf->host_.delegate()->dataManager();
            if (folderId && *folderId == targetId) {
                // Back onto its own folder: the store still holds it there.
                data.startReloadFromStore();
            } else if (folderId) {
                // The catalogue takes the application out of its folder into the target.
                weakSelf->folderDrag_.forgetEmptiedFolders();
                if (!data.moveAppOutOfFolderOnto(carriedAppId, *folderId, carriedId, targetId)) {
                    data.publishDisplayUpdate(DisplayUpdateMode::structure);
                }
            } else if (merged) {
                data.applyMerge(*merged);
            }
        };
        QPointer<LaunchpadGroupView> weakTarget(target);
        auto completion = [weakSelf, token, weakTarget] {
            if (weakSelf) {
                weakSelf->completeMerge(token, weakTarget);
            }
        };
        if (scroll) {
            layout_.sheet(completion);
        } else if (const int page = targets_.pageIndexOf(target); page >= 0) {
            layout_.page(page, completion);
        } else {
            completion();
        }
        return;
    }

    // The page to turn to is named by the settle's write, when one follows: a drop refused (a sort
    // that does not reorder, a search) names none, or a later update would turn to its page.
    settleDraggedTile();
}

void LaunchpadDragController::completeMerge(quint64 token, QPointer<LaunchpadGroupView> target)
{
    if (token != token_) {
        // A newer drag made this drop's write when it started.
        return;
    }
    if (auto write = std::exchange(pendingDropWrite_, {})) {
        write(true);
    }
    if (target) {
        target->rebuildContent();
    }
    finishDrag();
}

void LaunchpadDragController::settleDraggedTile()
{
    if (!item_ || !item_->preview || !item_->preview->parentWidget()) {
        finishDrag();
        return;
    }
    LaunchpadGroupView* source = item_->source;
    QWidget* preview = item_->preview;
    const quint64 token = token_;

    // The settle's write, made by finishSettle or at once when a new drag starts first.
    QPointer<LaunchpadDragController> weakSelf(this);
    const bool searching = (source && source->isSearching()) || host_.hasSearchText();
    const QString groupId = source ? source->group()->id() : QString();
    const bool inFolder = source && host_.openedFolder().groupView() && state_.folderCells.contains(source);
    DroppedCell dropped{groupId, item_->folderId, {}};
    if (dropped.folderId && source && !source->group()->apps().isEmpty()) {
        dropped.appId = source->group()->apps().first()->id();
    }
    pendingDropWrite_ = [weakSelf, searching, groupId, inFolder, dropped](bool immediate) {
        if (!weakSelf || searching) {
            return;
        }
        if (!DragRules::canReorder(weakSelf->appState().sortBy())) {
            if (weakSelf->services.showInfoToast) {
                weakSelf->services.showInfoToast(reorderToastText(), DragRules::reorderToastDuration);
            }
            return;
        }
        weakSelf->host_.setPreferredVisibleGroupID(groupId);
        weakSelf->orderWriteInOpenedFolder_ = inFolder;
        weakSelf->droppedCell_ = dropped;
        if (immediate || !weakSelf->iconAnimate()) {
            weakSelf->commitDragOrder(inFolder);
        } else {
            // A reflow still running writes the order when the last one ends.
            weakSelf->orderWriteAfterRelayouts_ = weakSelf->token_;
        }
    };

    QRectF r;
    if (source) {
        source->layoutIfNeeded();
        QWidget* tile = source->contentView();
        QWidget* parent = source->parentWidget();
        QRectF frame = modelFrame(source);
        QPointF origin = frame.topLeft() + QPointF(tile->geometry().topLeft());
        if (parent) {
            // The slot the source holds in the model, shown where its page will be at rest.
            if (appState().browsingStyle() == BrowsingStyleType::paged && targets_.pageIndexOf(source) >= 0) {
                const int page = targets_.pageIndexOf(source);
                origin = state_.widget.mapTo(preview->parentWidget(), QPointF(origin.x() + page * host_.pagedLayout().pageStride()
                                                                    + host_.pagedLayout().layer().position().x(),
                                                                origin.y())
                                                            .toPoint());
            } else {
                origin = parent->mapTo(preview->parentWidget(), origin.toPoint());
            }
        }
        r = QRectF(origin, QSizeF(tile->size()));
    } else {
        r = preview->geometry();
    }
    const double fromAlpha = qobject_cast<CellPaintedView*>(preview)
                                 ? qobject_cast<CellPaintedView*>(preview)->alphaValue()
                                 : DragRules::previewOpacity;
    layout_.reflow().runSettle({preview, QRectF(preview->geometry()), r, fromAlpha, 1.0}, [weakSelf, token] {
        if (weakSelf) {
            weakSelf->finishSettle(token);
        }
    });
}

void LaunchpadDragController::finishSettle(quint64 token)
{
    if (token != token_) {
        // This drop's write was made when the newer drag started; the newer drag is not ours.
        return;
    }
    finishDrag();
    if (auto write = std::exchange(pendingDropWrite_, {})) {
        write(false);
    }
    host_.runDeferredGridLayout();
}

// --- Writing the order -----------------------------------------------------------------------------

void LaunchpadDragController::commitDragOrder(bool inOpenedFolder)
{
    const std::optional<DroppedCell> dropped = std::exchange(droppedCell_, {});
    if (!host_.delegate()) {
        return;
    }
    if (inOpenedFolder && host_.openedFolder().groupView()) {
        folderDrag_.writeOrder();
        return;
    }
    // The catalogue makes the move (which cell, where it landed) on its own cells and publishes;
    // the grid then shows what it published.
    LaunchpadDataManager& data = host_.delegate()->dataManager();
    const QSet<QString> emptied = folderDrag_.emptiedFolderIds();
    folderDrag_.forgetEmptiedFolders();
    bool moved = false;
    if (dropped) {
        const LaunchpadDataManager::GroupPlace place =
            appState().browsingStyle() == BrowsingStyleType::scroll
                ? DragOrder::placeOnSheet(state_.scrollGroupViews, dropped->groupId, emptied)
                : DragOrder::placeOnPages(state_.pageGroupViews, dropped->groupId, emptied);
        moved = dropped->folderId
                    ? data.moveAppOutOfFolder(dropped->appId, *dropped->folderId, dropped->groupId, place)
                    : data.moveGroup(dropped->groupId, place);
    }
    if (!moved) {
        // Nothing to move (the cell or its neighbour left the catalogue meanwhile): the grid shows
        // the catalogue's arrangement again.
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
    }
}

std::function<void()> LaunchpadDragController::commitOrderIfDragEndedCompletion()
{
    QPointer<LaunchpadDragController> weakSelf(this);
    const quint64 token = token_;
    return [weakSelf, token] {
        if (weakSelf) {
            weakSelf->commitOrderIfDragEnded(token);
        }
    };
}

void LaunchpadDragController::commitOrderIfDragEnded(quint64 token)
{
    // Only a drop that left its write to the reflows writes, once, after the last of them; after
    // a cancel or once a newer drag began, the working copy is not this drag's any more.
    if (token != token_ || item_ || iconAnimate() || orderWriteAfterRelayouts_ != token) {
        return;
    }
    orderWriteAfterRelayouts_.reset();
    if (DragRules::canReorder(appState().sortBy()) && !host_.hasSearchText()) {
        // The drop that left its write here said where it belongs (the folder's order or the
        // grid's), whichever reflow ends last.
        commitDragOrder(orderWriteInOpenedFolder_);
    }
    host_.runDeferredGridLayout();
}

// --- Clean-up --------------------------------------------------------------------------------------

void LaunchpadDragController::cleanUpDraggingItem()
{
    if (!item_) {
        return;
    }
    const LaunchpadDraggingItem item = *item_;
    item_.reset();
    if (item.preview) {
        item.preview->hide();
        item.preview->deleteLater();
    }
    if (LaunchpadGroupView* source = item.source) {
        if (source->isDragging()) {
            source->setDragging(false);
        }
        if (source->isPressed()) {
            source->setPressed(false);
        }
    }
    setCellMergeHighlight(item.target, false);
    pointer_.stopFollowing();
}

void LaunchpadDragController::finishDrag()
{
    cleanUpDraggingItem();
    ended_ = false;
    edgeFlip_.reset();
    host_.runDeferredApplicationRescan();
    host_.runDeferredGridLayout();
}

void LaunchpadDragController::cancel()
{
    const bool wasDragging = item_.has_value();
    const bool dropDecided = ended_;
    stopTracking();
    pointer_.dropSession();
    arming_.reset();
    // Every completion of the drag in flight is void from here on.
    ++token_;
    layout_.reflow().finishNow();
    cleanUpDraggingItem();
    ended_ = false;
    edgeFlip_.reset();
    auto write = std::exchange(pendingDropWrite_, {});
    if (dropDecided && write) {
        // The user's drop was already made; only its animation is cut short.
        write(true);
    } else if (orderWriteAfterRelayouts_ == token_ - 1) {
        // A drop whose write waited for its reflows: made now.
        orderWriteAfterRelayouts_.reset();
        if (DragRules::canReorder(appState().sortBy())) {
            commitDragOrder(orderWriteInOpenedFolder_);
        }
    } else if (wasDragging && host_.delegate()) {
        // A drag cut off writes nothing; the grid shows the model's arrangement again, which
        // the drag never touched (the cells edit their own group objects), a folder a drag out
        // took an application from included.
        host_.delegate()->dataManager().publishDisplayUpdate(DisplayUpdateMode::structure);
    }
    host_.runDeferredGridLayout();
}

// --- Handing the application to the Dock --------------------------------------------------------

void LaunchpadDragController::updateDockDrag(const QPointF& globalPos)
{
    if (!state_.widget.window() || appState().isHideDock() || !item_ || !item_->dockRect) {
        return;
    }
    QPointer<LaunchpadDragController> weakSelf(this);
    const quint64 token = token_;
    pointer_.handOverIfOverDock(&state_.widget, globalPos, *item_->dockRect, item_->appURL, services.makeDragSession,
                                [weakSelf, token](platform::FileUrlDragOperation operation, const QPointF& at) {
                                    if (weakSelf) {
                                        weakSelf->finishDockSession(operation, at, token);
                                    }
                                });
}

void LaunchpadDragController::finishDockSession(platform::FileUrlDragOperation operation, const QPointF& at, quint64 token)
{
    if (token != token_ || !item_) {
        return;
    }
    bool taken = operation != platform::FileUrlDragOperation::none;
    if (!taken && item_->dockRect && item_->dockRect->contains(at) && host_.delegate()) {
        // No dock panel here accepts drops: over the Dock, the launcher keeps the application
        // there itself.
        taken = host_.delegate()->dropAppOnDock(at, item_->appURL);
    }
    // The button is up once the session ends.
    pointer_.buttonReleased();
    end(taken);
}

} // namespace ambrix

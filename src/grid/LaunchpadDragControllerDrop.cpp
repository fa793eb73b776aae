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
#include "catalog/LaunchpadDataManager.h"
#include "cells/CellPaintedView.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/Screens.h"

#include <QSet>

namespace ambrix {

namespace {

std::function<bool(const QPointF&, const QUrl&)>& dockDropHandlerSlot()
{
    static std::function<bool(const QPointF&, const QUrl&)> handler;
    return handler;
}

QString reorderToastText()
{
    return localized("Dragging to reorder is only available in Custom sort mode.", "Toast");
}

} // namespace

void LaunchpadDragController::setDockDropHandler(std::function<bool(const QPointF&, const QUrl&)> handler)
{
    dockDropHandlerSlot() = std::move(handler);
}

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
    services.dropOnDock = [](const QPointF& point, const QUrl& url) {
        const auto& handler = dockDropHandlerSlot();
        return handler ? handler(point, url) : false;
    };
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
    stopDisplayLink();
    if (session_) {
        // The session may be the caller; it goes in a later turn.
        std::shared_ptr<platform::FileUrlDragSession> session(session_.release());
        platform::DispatchQueue::main().async([session] {});
    }
    pendingAction_.reset();
    if (pendingActionTask_) {
        pendingActionTask_->cancel();
    }

    if (cancelled) {
        // The Dock took the application: nothing is written and the grid shows the store's
        // arrangement again, on the page where the drag began. The reflows of this drag are void.
        ++token_;
        reflow_.finishNow();
        setCellMergeHighlight(item.target, false);
        finishDrag();
        if (view_.delegate_) {
            LaunchpadDataManager& data = view_.delegate_->dataManager();
            data.publishDisplayUpdate(DisplayUpdateMode::structure);
            data.startReloadFromStore();
        }
        if (item.pageIndex && appState().browsingStyle() == BrowsingStyleType::paged && *item.pageIndex >= 0
            && *item.pageIndex < view_.totalPages_) {
            view_.scrollToPage(*item.pageIndex, true);
        }
        view_.runDeferredGridLayout();
        return;
    }

    LaunchpadGroupView* source = item.source;
    LaunchpadGroupView* target = item.target;
    if (target && source) {
        setCellMergeHighlight(target, false);
        if (appState().sortBy() == SortByType::custom) {
            view_.preferredVisibleGroupID_ = target->group()->id();
        }
        const bool scroll = appState().browsingStyle() == BrowsingStyleType::scroll;
        if (scroll) {
            view_.scrollGroupViews_.removeOne(source);
        } else if (const int page = pageIndexOf(source); page >= 0) {
            view_.pageGroupViews_[page].removeOne(source);
        }
        const LaunchpadGroupPtr sourceGroup = source->group();
        if (!target->group()->isFolder()) {
            target->group()->setIsFolder(true);
            target->group()->setName(localized("Untitled", "Folder"));
            target->rebuildContent();
        }
        if (item.folderId) {
            target->group()->apps().append(sourceGroup->apps());
        }
        if (item.preview) {
            item.preview->hide();
            item.preview->deleteLater();
        }
        source->hide();
        source->setParent(view_.poolHolder_);
        view_.mountedGroupViewsByID_.remove(sourceGroup->id());

        // The write of this merge, made by completeMerge or at once when a new drag starts first.
        QPointer<LaunchpadDragController> weakSelf(this);
        const QString targetId = target->group()->id();
        const std::optional<QString> folderId = item.folderId;
        pendingDropWrite_ = [weakSelf, folderId, targetId, sourceGroup](bool) {
            if (!weakSelf || !weakSelf->view_.delegate_) {
                return;
            }
            LaunchpadDataManager& data = weakSelf->view_.delegate_->dataManager();
            if (folderId && *folderId == targetId) {
                // Back onto its own folder: the store still holds it there.
                data.startReloadFromStore();
            } else if (folderId) {
                weakSelf->commitDragOrder(true);
            } else {
                data.mergeGroups(sourceGroup->id(), targetId);
            }
        };
        QPointer<LaunchpadGroupView> weakTarget(target);
        auto completion = [weakSelf, token, weakTarget] {
            if (weakSelf) {
                weakSelf->completeMerge(token, weakTarget);
            }
        };
        if (scroll) {
            animateScrollLayout(completion);
        } else if (const int page = pageIndexOf(target); page >= 0) {
            animatePageLayout(page, completion);
        } else {
            completion();
        }
        return;
    }

    if (source) {
        view_.preferredVisibleGroupID_ = source->group()->id();
    }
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
    const bool searching = (source && source->isSearching()) || view_.hasSearchText();
    const QString groupId = source ? source->group()->id() : QString();
    const bool inFolder = source && view_.folder_->groupView_ && view_.folder_->appViews_.contains(source);
    pendingDropWrite_ = [weakSelf, searching, groupId, inFolder](bool immediate) {
        if (!weakSelf || searching) {
            return;
        }
        if (!DragRules::canReorder(weakSelf->appState().sortBy())) {
            if (weakSelf->services.showInfoToast) {
                weakSelf->services.showInfoToast(reorderToastText(), DragRules::reorderToastDuration);
            }
            return;
        }
        weakSelf->view_.preferredVisibleGroupID_ = groupId;
        weakSelf->orderWriteInOpenedFolder_ = inFolder;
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
            if (appState().browsingStyle() == BrowsingStyleType::paged && pageIndexOf(source) >= 0) {
                const int page = pageIndexOf(source);
                origin = view_.mapTo(preview->parentWidget(), QPointF(origin.x() + page * static_cast<double>(view_.width())
                                                                    + view_.pagesLayer_.position().x(),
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
    reflow_.runSettle({preview, QRectF(preview->geometry()), r, fromAlpha, 1.0}, [weakSelf, token] {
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
    view_.runDeferredGridLayout();
}

// --- Writing the order -----------------------------------------------------------------------------

void LaunchpadDragController::commitDragOrder(bool inOpenedFolder)
{
    if (!view_.delegate_) {
        return;
    }
    if (inOpenedFolder && view_.folder_->groupView_) {
        commitOpenedFolderOrder();
        return;
    }
    LaunchpadDataManager& data = view_.delegate_->dataManager();
    QList<LaunchpadGroupPtr> list;
    QSet<QString> listed;
    auto add = [&list, &listed](const LaunchpadGroupPtr& group, int page, int order) {
        if (listed.contains(group->id())) {
            return;
        }
        listed.insert(group->id());
        // Copies: the cells keep their own group objects, the model its own.
        list.append(LaunchpadGroup::make(
            {group->id(), group->name(), group->apps(), order, page, group->isFolder()}));
    };
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        QHash<int, int> orderOnPage;
        for (LaunchpadGroupView* cell : std::as_const(view_.scrollGroupViews_)) {
            const int page = cell->group()->page();
            add(cell->group(), page, orderOnPage[page]++);
        }
    } else {
        for (qsizetype p = 0; p < view_.pageGroupViews_.size(); ++p) {
            for (qsizetype i = 0; i < view_.pageGroupViews_[p].size(); ++i) {
                add(view_.pageGroupViews_[p][i]->group(), static_cast<int>(p), static_cast<int>(i));
            }
        }
    }
    // A group the grid does not show (none should be missing in custom sort) keeps its place
    // after the others rather than leaving the store.
    for (const LaunchpadGroupPtr& group : data.allGroups()) {
        // A folder a drag out emptied is gone with the drop.
        if (!listed.contains(group->id()) && !emptiedFolderIds_.contains(group->id())) {
            add(group, std::numeric_limits<int>::max() / 2, group->order());
        }
    }
    emptiedFolderIds_.clear();
    data.replaceGroups(list);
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
    if (DragRules::canReorder(appState().sortBy()) && !view_.hasSearchText()) {
        // The drop that left its write here said where it belongs (the folder's order or the
        // grid's), whichever reflow ends last.
        commitDragOrder(orderWriteInOpenedFolder_);
    }
    view_.runDeferredGridLayout();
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
    if (pointerFilter_) {
        qApp->removeEventFilter(pointerFilter_.get());
        pointerFilter_.reset();
    }
}

void LaunchpadDragController::finishDrag()
{
    cleanUpDraggingItem();
    ended_ = false;
    edgeHover_ = {};
    view_.runDeferredApplicationRescan();
    view_.runDeferredGridLayout();
}

void LaunchpadDragController::cancel()
{
    const bool wasDragging = item_.has_value();
    const bool dropDecided = ended_;
    stopDisplayLink();
    session_.reset();
    platform::cancelAndReset(pendingActionTask_);
    pendingAction_.reset();
    // Every completion of the drag in flight is void from here on.
    ++token_;
    reflow_.finishNow();
    cleanUpDraggingItem();
    ended_ = false;
    edgeHover_ = {};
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
    } else if (wasDragging && view_.delegate_) {
        // A drag cut off writes nothing; the grid shows the model's arrangement again, which
        // the drag never touched (the cells edit their own group objects), a folder a drag out
        // took an application from included.
        view_.delegate_->dataManager().publishDisplayUpdate(DisplayUpdateMode::structure);
    }
    view_.runDeferredGridLayout();
}

// --- Handing the application to the Dock --------------------------------------------------------

void LaunchpadDragController::updateDockDrag(const QPointF& globalPos)
{
    if (!view_.window() || appState().isHideDock()) {
        return;
    }
    if (!item_ || !item_->dockRect || item_->appURL.isEmpty() || session_) {
        return;
    }
    const QRectF dock = *item_->dockRect;
    // The preview stays in the launcher window, which covers the screen: no overlay is needed
    // near the Dock here.
    if (!dock.contains(globalPos) || !services.makeDragSession) {
        return;
    }
    std::unique_ptr<platform::FileUrlDragSession> session = services.makeDragSession();
    if (!session) {
        return;
    }
    QPointer<LaunchpadDragController> weakSelf(this);
    const quint64 token = token_;
    const bool started = session->start(&view_, item_->appURL,
                                        [weakSelf, token](platform::FileUrlDragOperation operation, const QPointF& at) {
                                            if (weakSelf) {
                                                weakSelf->finishDockSession(operation, at, token);
                                            }
                                        });
    if (started) {
        session_ = std::move(session);
    }
}

void LaunchpadDragController::finishDockSession(platform::FileUrlDragOperation operation, const QPointF& at, quint64 token)
{
    if (token != token_ || !item_) {
        return;
    }
    bool taken = operation != platform::FileUrlDragOperation::none;
    if (!taken && item_->dockRect && item_->dockRect->contains(at) && services.dropOnDock) {
        // No dock panel here accepts drops: over the Dock, the launcher keeps the application
        // there itself.
        taken = services.dropOnDock(at, item_->appURL);
    }
    // The button is up once the session ends.
    buttonHeld_ = false;
    end(taken);
}

} // namespace ambrix

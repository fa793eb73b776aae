// Display updates: whether an update only changes what the cells show or which cells stand where,
// the pages and the scroll sheet built from cells reused by group identifier, the preferred
// visible group, the first screen's icon preheat and the search hand-over.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "catalog/AppIconRepository.h"
#include "catalog/FirstScreenIconFile.h"
#include "catalog/LaunchpadDataManager.h"
#include "cells/LaunchpadAppIconView.h"
#include "controls/GlassEffectView.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "platform/ui/FlippedGeometry.h"

#include <QSet>

#include <algorithm>

namespace ambrix {

void LaunchpadContentView::applyDisplayUpdate(const LaunchpadDisplayUpdate& update)
{
    applyDisplayUpdate(update.groups, update.totalPages, update.changeKind);
}

void LaunchpadContentView::applyDisplayUpdate(const QList<LaunchpadGroupPtr>& groups, int totalPages,
                                              LaunchpadDisplayChangeKind changeKind)
{
    // The tiles that come into view with the update scale their pictures together, and draw
    // their titles together before the paint that shows them.
    const LaunchpadAppIconView::DisplayPictureBatch pictures;
    watchWindowPaints();
    adoptBrowsingStyle();
    const BrowsingStyleType style = layout().style();
    // The page assignment reads displayGroups, so the identifiers are made from the new groups.
    const QList<LaunchpadGroupPtr> previousGroups = state_->displayGroups;
    state_->displayGroups = groups;
    const QList<QList<QString>> newIDs =
        groups.isEmpty() ? QList<QList<QString>>() : layout().pageGroupIDs(groups, totalPages);
    state_->displayGroups = previousGroups;

    const bool contentOnly = changeKind == LaunchpadDisplayChangeKind::contentOnly && state_->snapshot && !groups.isEmpty()
                             && !state_->mountedGroupViewsByID.isEmpty() && state_->snapshot->browsingStyle == style
                             && state_->snapshot->totalPages == totalPages && state_->snapshot->pageGroupIDs == newIDs;

    if (!contentOnly && folder_->groupView() && !folder_->isAnimating()) {
        const QString folderId = folder_->groupView()->group()->id();
        const bool folderStays = std::any_of(groups.cbegin(), groups.cend(),
                                             [&folderId](const LaunchpadGroupPtr& group) { return group->id() == folderId; });
        if (!folderStays) {
            // The open folder went away: it shrinks first, then the update is applied.
            QPointer<LaunchpadContentView> weakSelf(this);
            folder_->close(true, [weakSelf, groups, totalPages, changeKind] {
                if (weakSelf) {
                    weakSelf->applyDisplayUpdate(groups, totalPages, changeKind);
                }
            });
            return;
        }
    }

    state_->displayGroups = groups;
    state_->totalPages = totalPages;
    applyPreferredVisibleGroup();
    preheatFirstScreenIcons();

    if (!groups.isEmpty()) {
        if (!isLoading()) {
            hideStatus();
        }
        if (contentOnly) {
            // Pooled cells take their groups here, mounted ones in the refresh (once each).
            if (!state_->pool->isEmpty()) {
                for (const LaunchpadGroupPtr& group : groups) {
                    if (LaunchpadGroupView* cell = state_->pool->value(group->id())) {
                        cell->applyGroup(group);
                    }
                }
            }
            refreshMountedGroupViews();
            folder_->refresh(groups);
            folder_->relayout();
        } else {
            if (folder_->groupView()) {
                // The cells take their groups before the build, so the open folder's tile and
                // its neighbours show the new values when the pages are laid out.
                for (const LaunchpadGroupPtr& group : groups) {
                    if (LaunchpadGroupView* cell = state_->mountedGroupViewsByID.value(group->id())) {
                        cell->applyGroup(group);
                    }
                    if (LaunchpadGroupView* cell = state_->pool->value(group->id())) {
                        cell->applyGroup(group);
                    }
                }
            }
            showLayoutContainer();
            layout().rebuild();
            folder_->refresh(groups);
        }
        if (totalPages >= 2 && layout().hasPages()) {
            pageIndicatorView_->show();
        } else {
            hidePageIndicator();
        }
    } else {
        clearKeyboardSelection();
        state_->releaseAllCells();
        sheet_->releaseDocument();
        if (!isLoading()) {
            showStatus(StatusViewType::searchNoResult());
        }
        paged_->container()->hide();
        sheet_->container()->hide();
        hidePageIndicator();
    }

    state_->snapshot = DisplayStructureSnapshot{style, totalPages, newIDs};
    state_->pool->prune(groups);
}

void LaunchpadContentView::applyPreferredVisibleGroup()
{
    if (!preferredVisibleGroupID_) {
        return;
    }
    const QString id = *preferredVisibleGroupID_;
    preferredVisibleGroupID_.reset();
    layout().turnToGroup(id);
}

void LaunchpadContentView::preheatFirstScreenIcons()
{
    if (hasCompletedColdStartIconPreheat_ || hasSearchText() || state_->displayGroups.isEmpty()) {
        return;
    }
    const QList<LaunchpadGroupPtr> firstScreen = layout().firstScreenGroups();
    if (firstScreen.isEmpty()) {
        return;
    }
    AppIconRepository& icons = AppIconRepository::shared();
    QList<LaunchpadAppPtr> shown;
    for (const LaunchpadGroupPtr& group : std::as_const(firstScreen)) {
        for (const LaunchpadAppPtr& app : GridState::tileApps(*group)) {
            icons.loadIcon(*app, false, [](const QImage&) {});
            shown.append(app);
        }
    }
    // The next start reads these from one file instead of decoding each icon.
    FirstScreenIcons::shared().keep(shown);
    hasCompletedColdStartIconPreheat_ = true;
}

// --- Cells -----------------------------------------------------------------------------------------

void LaunchpadContentView::bringCellToState(LaunchpadGroupView* cell, bool syncItemSide)
{
    cell->show();
    cell->setSearching(hasSearchText());
    if (cell->isUninstallMode() != isUninstallModeActive_) {
        cell->setUninstallMode(isUninstallModeActive_);
    }
    cell->setDraggingDelegate(this);
    if (syncItemSide) {
        cell->setItemSide(state_->geometry.itemSide);
    }
}

void LaunchpadContentView::refreshMountedGroupViews()
{
    for (const LaunchpadGroupPtr& group : std::as_const(state_->displayGroups)) {
        if (LaunchpadGroupView* cell = state_->mountedGroupViewsByID.value(group->id())) {
            cell->applyGroup(group);
            bringCellToState(cell, false);
        }
    }
    if (layout().hasPages()) {
        updatePageIndicator();
    }
    restoreSelection();
}

// --- Search hand-over ------------------------------------------------------------------------------

void LaunchpadContentView::handleSearchQueryChange(const QString& newQuery, const QString& previousQuery)
{
    const auto handOver = [this, &newQuery] {
        if (!delegate_) {
            return;
        }
        LaunchpadDataManager& data = delegate_->dataManager();
        data.setCurrentSearchQuery(newQuery);
        // The results' first page (or, back from a search, the page returned to) is built at
        // once, the others a page a turn.
        state_->buildShownPageFirst = true;
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
        state_->buildShownPageFirst = false;
    };

    if (!newQuery.isEmpty() && previousQuery.isEmpty()) {
        setUninstallMode(false);
        searchReturnPosition_ = SearchReturnPosition{layout().style(), state_->currentPage, QPointF(0, sheet_->offset())};
        layout().showSearchFromStart();
        handOver();
        return;
    }
    if (newQuery.isEmpty() && !previousQuery.isEmpty()) {
        handOver();
        if (!searchReturnPosition_) {
            return;
        }
        const SearchReturnPosition position = *searchReturnPosition_;
        searchReturnPosition_.reset();
        if (position.browsingStyle == layout().style()) {
            layout().returnFromSearch(position);
        }
        return;
    }
    handOver();
}

} // namespace ambrix

// Display updates: whether an update only changes what the cells show or which cells stand where,
// the pages and the scroll sheet built from cells reused by group identifier, the preferred
// visible group, the first screen's icon preheat and the search hand-over.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "catalog/AppIconRepository.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PageCapacity.h"
#include "cells/CellIconSource.h"
#include "controls/GlassEffectView.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/ui/FlippedGeometry.h"

#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace ambrix {

namespace {

QList<QString> idsOf(const QList<LaunchpadGroupPtr>& groups)
{
    QList<QString> ids;
    ids.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        ids.append(group->id());
    }
    return ids;
}

QList<QString> idsOf(const QList<LaunchpadGroupView*>& cells)
{
    QList<QString> ids;
    ids.reserve(cells.size());
    for (const LaunchpadGroupView* cell : cells) {
        ids.append(cell->group()->id());
    }
    return ids;
}

} // namespace

QList<LaunchpadGroupPtr> LaunchpadContentView::groupsForPage(int page) const
{
    AppState& state = appState();
    const qsizetype capacity =
        pageCapacity(state);
    QList<LaunchpadGroupPtr> result;
    if (page < 0) {
        return result;
    }
    if (hasSearchText() || state.sortBy() != SortByType::custom) {
        const qsizetype start = page * capacity;
        const qsizetype end = std::min(displayGroups_.size(), start + capacity);
        for (qsizetype i = start; i < end; ++i) {
            result.append(displayGroups_[i]);
        }
        return result;
    }
    for (const LaunchpadGroupPtr& group : displayGroups_) {
        if (group->page() == page) {
            result.append(group);
            if (result.size() == capacity) {
                break;
            }
        }
    }
    return result;
}

QList<QList<QString>> LaunchpadContentView::makePageGroupIDs(const QList<LaunchpadGroupPtr>& groups,
                                                             int totalPages) const
{
    if (groups.isEmpty()) {
        return {};
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        return {idsOf(groups)};
    }
    QList<QList<QString>> pages;
    for (int page = 0; page < totalPages; ++page) {
        pages.append(idsOf(groupsForPage(page)));
    }
    return pages;
}

void LaunchpadContentView::applyDisplayUpdate(const LaunchpadDisplayUpdate& update)
{
    applyDisplayUpdate(update.groups, update.totalPages, update.changeKind);
}

void LaunchpadContentView::applyDisplayUpdate(const QList<LaunchpadGroupPtr>& groups, int totalPages,
                                              LaunchpadDisplayChangeKind changeKind)
{
    const BrowsingStyleType style = appState().browsingStyle();
    // The page assignment reads displayGroups, so the identifiers are made from the new groups.
    const QList<LaunchpadGroupPtr> previousGroups = displayGroups_;
    displayGroups_ = groups;
    const QList<QList<QString>> newIDs = makePageGroupIDs(groups, totalPages);
    displayGroups_ = previousGroups;

    const bool contentOnly = changeKind == LaunchpadDisplayChangeKind::contentOnly && snapshot_ && !groups.isEmpty()
                             && !mountedGroupViewsByID_.isEmpty() && snapshot_->browsingStyle == style
                             && snapshot_->totalPages == totalPages && snapshot_->pageGroupIDs == newIDs;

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

    displayGroups_ = groups;
    totalPages_ = totalPages;
    applyPreferredVisibleGroup();
    preheatFirstScreenIcons();

    if (!groups.isEmpty()) {
        if (!isLoading()) {
            hideStatus();
        }
        if (contentOnly) {
            // Pooled cells take their groups here, mounted ones in the refresh (once each).
            if (!reusableGroupViewPool_.isEmpty()) {
                for (const LaunchpadGroupPtr& group : groups) {
                    if (LaunchpadGroupView* cell = reusableGroupViewPool_.value(group->id())) {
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
                    if (LaunchpadGroupView* cell = mountedGroupViewsByID_.value(group->id())) {
                        cell->applyGroup(group);
                    }
                    if (LaunchpadGroupView* cell = reusableGroupViewPool_.value(group->id())) {
                        cell->applyGroup(group);
                    }
                }
            }
            if (style == BrowsingStyleType::scroll) {
                scrollModeView_->show();
                pagedModeView_->hide();
                rebuildScrollSheet();
            } else {
                pagedModeView_->show();
                scrollModeView_->hide();
                rebuildPages();
            }
            folder_->refresh(groups);
        }
        const bool showDots = totalPages >= 2 && style == BrowsingStyleType::paged;
        pageIndicatorView_->setVisible(showDots);
        if (!showDots) {
            pageIndicatorView_->glassView()->setAlpha(0);
        }
    } else {
        clearKeyboardSelection();
        for (LaunchpadGroupView* cell : std::as_const(mountedGroupViewsByID_)) {
            poolCell(cell);
        }
        mountedGroupViewsByID_.clear();
        for (QWidget* page : std::as_const(pageViews_)) {
            releaseCellsOf(page);
            delete page;
        }
        pageViews_.clear();
        pageGroupViews_.clear();
        scrollGroupViews_.clear();
        releaseSheetDocument();
        if (!isLoading()) {
            showStatus(StatusViewType::searchNoResult());
        }
        pagedModeView_->hide();
        scrollModeView_->hide();
        pageIndicatorView_->hide();
        pageIndicatorView_->glassView()->setAlpha(0);
    }

    snapshot_ = DisplayStructureSnapshot{style, totalPages, newIDs};
    pruneReusablePool(groups);
}

void LaunchpadContentView::applyPreferredVisibleGroup()
{
    if (!preferredVisibleGroupID_) {
        return;
    }
    const QString id = *preferredVisibleGroupID_;
    preferredVisibleGroupID_.reset();
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        return;
    }
    const int last = std::max(totalPages_ - 1, 0);
    for (const LaunchpadGroupPtr& group : std::as_const(displayGroups_)) {
        if (group->id() == id) {
            currentPage_ = std::min(last, std::max(group->page(), 0));
            return;
        }
    }
    currentPage_ = std::min(last, std::max(currentPage_, 0));
}

namespace {

// The applications whose icons a tile shows: a folder's previews, an application's own.
QList<LaunchpadAppPtr> tileApps(const LaunchpadGroup& group)
{
    return group.isFolder() ? group.displayApps().mid(0, 9) : group.apps().mid(0, 1);
}

} // namespace

void LaunchpadContentView::preheatFirstScreenIcons()
{
    if (hasCompletedColdStartIconPreheat_ || hasSearchText() || displayGroups_.isEmpty()) {
        return;
    }
    AppState& state = appState();
    QList<LaunchpadGroupPtr> firstScreen;
    if (state.browsingStyle() == BrowsingStyleType::scroll) {
        const qsizetype capacity =
            pageCapacity(state);
        firstScreen = displayGroups_.mid(0, std::min(displayGroups_.size(), capacity));
    } else {
        const int page = totalPages_ <= 1 ? 0 : std::min(std::max(currentPage_, 0), totalPages_ - 1);
        for (const LaunchpadGroupPtr& group : std::as_const(displayGroups_)) {
            if (group->page() == page) {
                firstScreen.append(group);
            }
        }
    }
    if (firstScreen.isEmpty()) {
        return;
    }
    AppIconRepository& icons = AppIconRepository::shared();
    for (const LaunchpadGroupPtr& group : std::as_const(firstScreen)) {
        for (const LaunchpadAppPtr& app : tileApps(*group)) {
            icons.loadIcon(*app, false, [](const QImage&) {});
        }
    }
    hasCompletedColdStartIconPreheat_ = true;
}

void LaunchpadContentView::preheatNeighbourPageIcons()
{
    if (appState().browsingStyle() != BrowsingStyleType::paged) {
        return;
    }
    AppIconRepository& icons = CellIconSource::repository();
    for (const int page : {currentPage_ + 1, currentPage_ - 1}) {
        if (page < 0 || page >= pageGroupViews_.size()) {
            continue;
        }
        for (const LaunchpadGroupView* cell : std::as_const(pageGroupViews_[page])) {
            for (const LaunchpadAppPtr& app : tileApps(*cell->group())) {
                // A cached icon counts as used, so the neighbours stay while other pages go.
                if (icons.cachedIcon(*app).isNull()) {
                    icons.loadIcon(*app, false, {});
                }
            }
        }
    }
}

// --- Cells -----------------------------------------------------------------------------------------

LaunchpadGroupView* LaunchpadContentView::findCell(const LaunchpadGroupPtr& group)
{
    LaunchpadGroupView* cell = mountedGroupViewsByID_.value(group->id());
    if (!cell) {
        cell = reusableGroupViewPool_.take(group->id());
    }
    if (cell) {
        cell->applyGroup(group);
        return cell;
    }
    ++createdCells_;
    // The cell gets a group object of its own, which later updates overwrite by value: what a
    // drag edits in a cell (a folder's applications, a tile's page) never reaches the display
    // model before the drop writes it, and a drag cut off leaves the model as it was loaded.
    return new LaunchpadGroupView(group->copy(), poolHolder_);
}

void LaunchpadContentView::poolCell(LaunchpadGroupView* cell)
{
    const QString id = cell->group()->id();
    LaunchpadGroupView* pooled = reusableGroupViewPool_.value(id);
    if (pooled && pooled != cell) {
        pooled->prepareForReuse();
        pooled->hide();
        pooled->deleteLater();
    }
    reusableGroupViewPool_.insert(id, cell);
}

void LaunchpadContentView::releaseCellsOf(QWidget* container)
{
    // Cells still inside a container that goes away wait in the holder (pooled or about to be).
    for (LaunchpadGroupView* cell : container->findChildren<LaunchpadGroupView*>(Qt::FindDirectChildrenOnly)) {
        cell->hide();
        cell->setParent(poolHolder_);
    }
}

void LaunchpadContentView::releaseSheetDocument()
{
    if (QWidget* document = scrollModeView_->takeWidget()) {
        releaseCellsOf(document);
        delete document;
    }
}

void LaunchpadContentView::pruneReusablePool(const QList<LaunchpadGroupPtr>& groups)
{
    QSet<QString> ids;
    for (const LaunchpadGroupPtr& group : groups) {
        ids.insert(group->id());
    }
    for (auto it = reusableGroupViewPool_.begin(); it != reusableGroupViewPool_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        LaunchpadGroupView* cell = it.value();
        it = reusableGroupViewPool_.erase(it);
        cell->prepareForReuse();
        cell->hide();
        // Later: the cell may be the one whose click led to this update.
        cell->deleteLater();
    }
}

void LaunchpadContentView::bringCellToState(LaunchpadGroupView* cell, bool syncItemSide)
{
    cell->show();
    cell->setSearching(hasSearchText());
    if (cell->isUninstallMode() != isUninstallModeActive_) {
        cell->setUninstallMode(isUninstallModeActive_);
    }
    cell->setDraggingDelegate(this);
    if (syncItemSide) {
        cell->setItemSide(geometry_.itemSide);
    }
}

void LaunchpadContentView::rebuildMountedIndex()
{
    mountedGroupViewsByID_.clear();
    for (LaunchpadGroupView* cell : std::as_const(scrollGroupViews_)) {
        mountedGroupViewsByID_.insert(cell->group()->id(), cell);
    }
    for (const QList<LaunchpadGroupView*>& page : std::as_const(pageGroupViews_)) {
        for (LaunchpadGroupView* cell : page) {
            mountedGroupViewsByID_.insert(cell->group()->id(), cell);
        }
    }
}

QList<LaunchpadGroupView*> LaunchpadContentView::allGroupViews() const
{
    QList<LaunchpadGroupView*> cells;
    for (const QList<LaunchpadGroupView*>& page : pageGroupViews_) {
        cells += page;
    }
    cells += scrollGroupViews_;
    cells += folder_->appViews();
    return cells;
}

QStringList LaunchpadContentView::currentPageTitles() const
{
    QStringList titles;
    const QList<LaunchpadGroupView*> cells = appState().browsingStyle() == BrowsingStyleType::scroll
                                       ? scrollGroupViews_
                                       : pageGroupViews_.value(currentPage_);
    for (const LaunchpadGroupView* cell : cells) {
        titles.append(cell->group()->displayTitle());
    }
    return titles;
}

// --- Pages -----------------------------------------------------------------------------------------

void LaunchpadContentView::rebuildPages()
{
    scrollModeView_->hide();
    if (!isLoading() || !displayGroups_.isEmpty()) {
        pagedModeView_->show();
    }
    if (totalPages_ > 0 && currentPage_ > totalPages_ - 1) {
        currentPage_ = totalPages_ - 1;
    }
    updatePageIndicator();
    while (pageGroupViews_.size() < totalPages_) {
        pageGroupViews_.append(QList<LaunchpadGroupView*>());
    }
    QList<QList<LaunchpadGroupPtr>> pageGroups;
    for (int page = 0; page < totalPages_; ++page) {
        pageGroups.append(groupsForPage(page));
    }
    // Surplus pages go, last first; their cells wait in the pool.
    for (qsizetype p = pageViews_.size() - 1; p >= std::max(totalPages_, 0); --p) {
        if (p < pageGroupViews_.size()) {
            for (LaunchpadGroupView* cell : std::as_const(pageGroupViews_[p])) {
                poolCell(cell);
                mountedGroupViewsByID_.remove(cell->group()->id());
            }
            pageGroupViews_.removeAt(p);
        }
        QWidget* page = pageViews_.takeAt(p);
        releaseCellsOf(page);
        delete page;
    }
    pageGroupViews_.resize(std::max(totalPages_, 0));

    for (int p = 0; p < totalPages_; ++p) {
        QWidget* pageView = nullptr;
        if (p < pageViews_.size()) {
            pageView = pageViews_[p];
        } else {
            pageView = new QWidget(pagedModeView_);
            pageView->setAttribute(Qt::WA_NoSystemBackground);
            // Hidden until the scroll below shows the pages in view: the cells laid out on it now
            // must not load and keep the icons of a page nobody sees.
            pageView->hide();
            pageViews_.append(pageView);
        }
        const QList<LaunchpadGroupPtr>& groups = pageGroups[p];
        if (idsOf(groups) == idsOf(pageGroupViews_[p])) {
            for (qsizetype i = 0; i < groups.size(); ++i) {
                LaunchpadGroupView* cell = pageGroupViews_[p][i];
                cell->applyGroup(groups[i]);
                bringCellToState(cell, true);
            }
        } else {
            for (LaunchpadGroupView* cell : std::as_const(pageGroupViews_[p])) {
                poolCell(cell);
                mountedGroupViewsByID_.remove(cell->group()->id());
            }
            QList<LaunchpadGroupView*> cells;
            cells.reserve(groups.size());
            for (const LaunchpadGroupPtr& group : groups) {
                LaunchpadGroupView* cell = mountedGroupViewsByID_.take(group->id());
                if (cell) {
                    // A cell still on a page not rebuilt yet leaves that page now.
                    for (QList<LaunchpadGroupView*>& other : pageGroupViews_) {
                        other.removeOne(cell);
                    }
                    cell->applyGroup(group);
                } else {
                    cell = findCell(group);
                }
                if (cell->parentWidget() != pageView) {
                    cell->setParent(pageView);
                }
                bringCellToState(cell, false);
                cells.append(cell);
            }
            // Cells of the old list not placed again are hidden in the pool.
            for (LaunchpadGroupView* cell : pageView->findChildren<LaunchpadGroupView*>(Qt::FindDirectChildrenOnly)) {
                if (!cells.contains(cell)) {
                    cell->hide();
                }
            }
            pageGroupViews_[p] = cells;
        }
        layoutPage(p);
    }

    const int w = width();
    const int h = height();
    for (int p = 0; p < pageViews_.size(); ++p) {
        pageViews_[p]->setGeometry(p * w, 0, w, h);
    }
    pagedModeView_->resize(std::max(totalPages_, 0) * w, h);
    rebuildMountedIndex();
    if (currentPage_ >= 0 && currentPage_ < totalPages_) {
        scrollToPage(currentPage_, false);
    }
    restoreSelection();
}

void LaunchpadContentView::layoutPage(int page)
{
    const QList<LaunchpadGroupView*>& cells = pageGroupViews_[page];
    const int columns = geometry_.columns;
    const double h = height();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        LaunchpadGroupView* cell = cells[i];
        cell->setItemSide(geometry_.itemSide);
        const QRectF yUp = pageCellFrame(static_cast<int>(i), columns, geometry_.columnSize, geometry_.contentX,
                                         geometry_.contentY, h);
        cell->setGeometry(platform::toQtRect(yUp, h).toRect());
    }
}

// --- Scroll sheet ----------------------------------------------------------------------------------

double LaunchpadContentView::sheetContentHeight() const
{
    return scrollContentHeight(static_cast<int>(scrollGroupViews_.size()), geometry_.columns,
                               geometry_.columnSize.height(), geometry_.contentY, height());
}

double LaunchpadContentView::scrollOffset() const
{
    return scrollModeView_->verticalScrollBar()->value();
}

void LaunchpadContentView::restoreScrollOffset(double y)
{
    const double maximum = std::max(sheetContentHeight() - height(), 0.0);
    const double clamped = std::min(std::max(y, 0.0), maximum);
    QScrollBar* bar = scrollModeView_->verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::ceil(maximum)));
    bar->setValue(static_cast<int>(std::lround(clamped)));
}

void LaunchpadContentView::rebuildScrollSheet()
{
    const double previousOffset = scrollOffset();
    for (LaunchpadGroupView* cell : std::as_const(mountedGroupViewsByID_)) {
        poolCell(cell);
    }
    mountedGroupViewsByID_.clear();
    for (QWidget* page : std::as_const(pageViews_)) {
        releaseCellsOf(page);
        delete page;
    }
    pageViews_.clear();
    pageGroupViews_.clear();
    scrollGroupViews_.clear();
    pageIndicatorView_->hide();
    pageIndicatorView_->glassView()->setAlpha(0);
    pagedModeView_->hide();
    if (!isLoading() || !displayGroups_.isEmpty()) {
        scrollModeView_->show();
    }

    // The old document goes; its cells wait in the holder until they are placed again.
    releaseSheetDocument();
    auto* document = new FlippedView;
    document->setAttribute(Qt::WA_NoSystemBackground);
    const int columns = geometry_.columns;
    for (qsizetype i = 0; i < displayGroups_.size(); ++i) {
        LaunchpadGroupView* cell = findCell(displayGroups_[i]);
        reusableGroupViewPool_.remove(displayGroups_[i]->id());
        cell->setParent(document);
        bringCellToState(cell, true);
        cell->setGeometry(sheetCellFrame(static_cast<int>(i), columns, geometry_.columnSize, geometry_.contentX,
                                         geometry_.contentY)
                              .toRect());
        scrollGroupViews_.append(cell);
    }
    document->resize(width(), static_cast<int>(std::ceil(sheetContentHeight())));
    scrollModeView_->setGeometry(rect());
    scrollModeView_->setWidget(document);
    document->show();
    rebuildMountedIndex();
    restoreScrollOffset(previousOffset);
    restoreSelection();
}

void LaunchpadContentView::refreshMountedGroupViews()
{
    for (const LaunchpadGroupPtr& group : std::as_const(displayGroups_)) {
        if (LaunchpadGroupView* cell = mountedGroupViewsByID_.value(group->id())) {
            cell->applyGroup(group);
            bringCellToState(cell, false);
        }
    }
    if (appState().browsingStyle() == BrowsingStyleType::paged) {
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
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
    };

    const BrowsingStyleType style = appState().browsingStyle();
    if (!newQuery.isEmpty() && previousQuery.isEmpty()) {
        setUninstallMode(false);
        searchReturnPosition_ = SearchReturnPosition{style, currentPage_, QPointF(0, scrollOffset())};
        if (style == BrowsingStyleType::scroll) {
            restoreScrollOffset(0);
        } else if (totalPages_ > 0) {
            scrollToPage(0, false);
        }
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
        if (position.browsingStyle != appState().browsingStyle()) {
            return;
        }
        if (position.browsingStyle == BrowsingStyleType::scroll) {
            restoreScrollOffset(position.scrollOrigin.y());
        } else {
            const int page = std::min(std::max(totalPages_ - 1, 0), std::max(position.pageIndex, 0));
            if (page < totalPages_) {
                scrollToPage(page, false);
            }
        }
        return;
    }
    handOver();
}

} // namespace ambrix

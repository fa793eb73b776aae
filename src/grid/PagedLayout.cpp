/*
 * Lays the grid out as pages side by side in one container widget that slides horizontally. Each
 * page's groups come from `state_.displayGroups`, sliced by capacity when searching or not
 * custom-sorted, and otherwise taken from each group's own page number. `rebuild` reuses page
 * views and cells and retires surplus pages to the pool. It can defer pages other than the shown
 * one into `pendingPages_`, which are then built one per event-loop turn after the first frame, or
 * at once when they slide into view. The container's x lives on `layer_`, whose needs-display
 * handler runs `applyPresentation`, so the springs for page turns and snap-back move the widget.
 * Pointer drags and scroll gestures set a target offset that a frame ticker eases toward, and the
 * release then turns a page or snaps back.
 */
#include "grid/PagedLayout.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "catalog/AppIconRepository.h"
#include "catalog/PageCapacity.h"
#include "cells/CellIconSource.h"
#include "controls/LaunchTextFieldView.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadDragController.h"
#include "grid/OpenedFolderController.h"
#include "grid/SheetLayout.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/FlippedGeometry.h"
#include "platform/ui/NextFrame.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// Hiding a widget that holds focus makes Qt move focus elsewhere, so pages holding focus are not
// hidden.
bool isFocusInside(const QWidget* container)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && container->isAncestorOf(focus);
}

// Separate keys let a page turn's spring and a snap-back's spring be removed independently.
const QString pageScrollKey = QStringLiteral("pageScroll");
const QString resetPageDragKey = QStringLiteral("resetPageDrag");
// Seconds the pages left for later wait for the first picture before they are built anyway.
constexpr double pendingPagesTimeout = 0.5;

platform::SpringAnimation pageSpring(const QString& keyPath)
{
    platform::SpringAnimation spring(keyPath);
    spring.setMass(PagingRules::springMass);
    spring.setStiffness(PagingRules::springStiffness);
    spring.setDamping(PagingRules::springDamping);
    spring.setInitialVelocity(0);
    // The duration is the spring's own settling time, so the animation runs until the spring comes
    // to rest.
    spring.setDuration(spring.settlingDuration());
    return spring;
}

platform::FrameRateRange frameRateRange()
{
    const FrameRateRange& range = LaunchpadConfig::frameRateRange();
    return {range.minimum, range.maximum, range.preferred};
}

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

PagedLayout::PagedLayout(GridState& state, GridHost& host) : BrowsingLayout(state, host)
{
    // All page views are children of `container_`. With the layer's anchor at (0,0), its position
    // is the container's top-left corner.
    container_ = new QWidget(&state.widget);
    container_->setAttribute(Qt::WA_NoSystemBackground);
    layer_.setAnchorPoint(QPointF(0, 0));
    layer_.setNeedsDisplayHandler([this] { applyPresentation(); });
}

PagedLayout::~PagedLayout()
{
    // The ticker and the layer handler are detached first so that neither a frame nor a layer
    // change calls into a destroyed object.
    stopFollowing();
    layer_.setNeedsDisplayHandler({});
    layer_.removeAllAnimations();
}

bool PagedLayout::isActive() const
{
    return state_.layout->style() == style();
}

double PagedLayout::pageStride() const
{
    const QList<QWidget*>& pages = state_.pageViews;
    // Before any page exists, the widget's width stands in for the stride.
    return pages.isEmpty() ? state_.widget.width() : pages.front()->width();
}

// --- Building the pages ----------------------------------------------------------------------------

QList<LaunchpadGroupPtr> PagedLayout::groupsForPage(int page) const
{
    const AppState& state = AppState::shared();
    const qsizetype capacity = pageCapacity(state);
    const QList<LaunchpadGroupPtr>& displayGroups = state_.displayGroups;
    QList<LaunchpadGroupPtr> result;
    if (page < 0) {
        return result;
    }
    // The groups are sliced in display order. For example, with capacity 35, page 2 takes indices
    // 70 to 104, the last page takes fewer, and a page past the end gets none.
    if (host_.hasSearchText() || state.sortBy() != SortByType::custom) {
        const qsizetype start = page * capacity;
        const qsizetype end = std::min(displayGroups.size(), start + capacity);
        for (qsizetype i = start; i < end; ++i) {
            result.append(displayGroups[i]);
        }
        return result;
    }
    // Under custom sort the page takes the groups whose page number matches, in display order, and
    // stops at capacity; any surplus with that page number is not shown.
    for (const LaunchpadGroupPtr& group : displayGroups) {
        if (group->page() == page) {
            result.append(group);
            if (result.size() == capacity) {
                break;
            }
        }
    }
    return result;
}

QList<QList<LaunchpadGroupPtr>> PagedLayout::groupsOfPages(int count) const
{
    // Page by page, the custom order would walk every group for each of a hundred pages.
    QList<QList<LaunchpadGroupPtr>> pages(std::max(count, 0));
    if (pages.isEmpty()) {
        return pages;
    }
    const qsizetype capacity = pageCapacity(AppState::shared());
    const QList<LaunchpadGroupPtr>& displayGroups = state_.displayGroups;
    if (host_.hasSearchText() || AppState::shared().sortBy() != SortByType::custom) {
        for (int page = 0; page < count; ++page) {
            pages[page] = groupsForPage(page);
        }
        return pages;
    }
    // One pass over all groups fills every page, skipping page numbers outside [0, count) and
    // capping each page at capacity. This gives the same lists as calling `groupsForPage` per
    // page.
    for (const LaunchpadGroupPtr& group : displayGroups) {
        const int page = group->page();
        if (page >= 0 && page < count && pages[page].size() < capacity) {
            pages[page].append(group);
        }
    }
    return pages;
}

// The group list passed in is ignored; ids always come from `state_.displayGroups`.
QList<QList<QString>> PagedLayout::pageGroupIDs(const QList<LaunchpadGroupPtr>&, int totalPages) const
{
    QList<QList<QString>> pages;
    for (const QList<LaunchpadGroupPtr>& groups : groupsOfPages(totalPages)) {
        pages.append(idsOf(groups));
    }
    return pages;
}

QList<LaunchpadGroupPtr> PagedLayout::firstScreenGroups() const
{
    const int total = state_.totalPages;
    // The page is clamped into [0, total - 1], and is 0 with one page or none. Groups are chosen
    // by their page number only, with no capacity cap and no search slicing.
    const int page = total <= 1 ? 0 : std::min(std::max(state_.currentPage, 0), total - 1);
    QList<LaunchpadGroupPtr> groups;
    for (const LaunchpadGroupPtr& group : std::as_const(state_.displayGroups)) {
        if (group->page() == page) {
            groups.append(group);
        }
    }
    return groups;
}

QList<LaunchpadGroupView*> PagedLayout::visibleCells() const
{
    // `value()` returns an empty list when `currentPage` is out of range.
    return state_.pageGroupViews.value(state_.currentPage);
}

void PagedLayout::turnToGroup(const QString& id)
{
    const int last = std::max(state_.totalPages - 1, 0);
    for (const LaunchpadGroupPtr& group : std::as_const(state_.displayGroups)) {
        if (group->id() == id) {
            // The group's page is clamped, so page 7 with 5 pages becomes 4. An unknown id only
            // clamps the current page.
            state_.currentPage = std::min(last, std::max(group->page(), 0));
            return;
        }
    }
    state_.currentPage = std::min(last, std::max(state_.currentPage, 0));
}

void PagedLayout::rebuild()
{
    host_.sheetLayout().container()->hide();
    // While loading with nothing to display, the container stays hidden.
    if (!host_.isLoading() || !state_.displayGroups.isEmpty()) {
        container_->show();
    }
    // A shrunk page count pulls the current page back to the last page.
    if (state_.totalPages > 0 && state_.currentPage > state_.totalPages - 1) {
        state_.currentPage = state_.totalPages - 1;
    }
    host_.updatePageIndicator();
    QList<QList<LaunchpadGroupView*>>& pageCells = state_.pageGroupViews;
    QList<QWidget*>& pageViews = state_.pageViews;
    while (pageCells.size() < state_.totalPages) {
        pageCells.append(QList<LaunchpadGroupView*>());
    }
    const QList<QList<LaunchpadGroupPtr>> pageGroups = groupsOfPages(state_.totalPages);
    // Surplus pages go, last first; their cells wait on them in the pool.
    for (qsizetype p = pageViews.size() - 1; p >= std::max(state_.totalPages, 0); --p) {
        if (p < pageCells.size()) {
            for (LaunchpadGroupView* cell : std::as_const(pageCells[p])) {
                state_.pool->put(cell);
                state_.mountedGroupViewsByID.remove(cell->group()->id());
            }
            pageCells.removeAt(p);
        }
        state_.pool->retire(pageViews.takeAt(p));
    }
    // After trimming, the cell lists number exactly `totalPages`, and 0 when that is negative.
    pageCells.resize(std::max(state_.totalPages, 0));

    // The first build under the loading placard (the start) makes the cells of the shown page
    // only: the rest follow a page a turn, nearest first, once the first picture is drawn. A
    // rebuild before they all came (the first show's layout pass) leaves those still to come for
    // later too, rather than make them all at once.
    const QList<int> stillPending = std::exchange(pendingPages_, {});
    const bool shownPagesFirst = host_.isLoading();
    // A search typed or cleared builds the shown page now and the pages whose groups changed
    // later, the same way.
    const bool changedPagesLater = std::exchange(state_.buildShownPageFirst, false);
    for (int p = 0; p < state_.totalPages; ++p) {
        QWidget* pageView = nullptr;
        if (p < pageViews.size()) {
            pageView = pageViews[p];
        } else {
            pageView = new QWidget(container_);
            pageView->setAttribute(Qt::WA_NoSystemBackground);
            // Hidden until the scroll below shows the pages in view: the cells laid out on it now
            // must not load and keep the icons of a page nobody sees.
            pageView->hide();
            pageViews.append(pageView);
        }
        // Only a page that is not shown and still has no cells is deferred; a page that already
        // has cells is built now.
        if ((shownPagesFirst || stillPending.contains(p)) && p != state_.currentPage && pageCells[p].isEmpty()) {
            pendingPages_.append(p);
            continue;
        }
        // A non-current page whose group ids differ from its cells' ids loses its cells to the
        // pool and waits. Pages that did not change are refreshed in place.
        if (changedPagesLater && p != state_.currentPage && idsOf(pageGroups[p]) != idsOf(pageCells[p])) {
            // Its cells wait in the pool where they stand (a page out of view is hidden); the
            // page is built when its turn or a slide to it comes.
            for (LaunchpadGroupView* cell : std::as_const(pageCells[p])) {
                state_.pool->put(cell);
                state_.mountedGroupViewsByID.remove(cell->group()->id());
            }
            pageCells[p].clear();
            pendingPages_.append(p);
            continue;
        }
        placeCells(p, pageGroups[p]);
        layoutPage(p);
    }

    const int w = state_.widget.width();
    const int h = state_.widget.height();
    // Page p sits at x = p·w; for example, with w 1200, page 3 starts at 3600.
    for (int p = 0; p < pageViews.size(); ++p) {
        pageViews[p]->setGeometry(p * w, 0, w, h);
    }
    container_->resize(std::max(state_.totalPages, 0) * w, h);
    // The index is rebuilt only after every page has been placed.
    state_.rebuildMountedIndex();
    if (state_.currentPage >= 0 && state_.currentPage < state_.totalPages) {
        // An unanimated jump puts the layer at the current page, builds it if pending and shows
        // only the pages in view.
        scrollToPage(state_.currentPage, false);
    }
    host_.restoreSelection();
    if (!pendingPages_.isEmpty()) {
        // A hidden widget draws no frame to wait for, so building starts a page a turn right away.
        if (changedPagesLater && !state_.widget.isVisible()) {
            // No picture is coming to wait for.
            buildNextPendingPageLater();
        } else {
            buildPendingPagesAfterNextFrame();
        }
    }
}

void PagedLayout::placeCells(int p, const QList<LaunchpadGroupPtr>& groups)
{
    QList<QList<LaunchpadGroupView*>>& pageCells = state_.pageGroupViews;
    QWidget* pageView = state_.pageViews[p];
    // With the same ids in the same order, the cells stay put and only take the new group objects.
    if (idsOf(groups) == idsOf(pageCells[p])) {
        for (qsizetype i = 0; i < groups.size(); ++i) {
            LaunchpadGroupView* cell = pageCells[p][i];
            cell->applyGroup(groups[i]);
            host_.bringCellToState(cell, true);
        }
        return;
    }
    // The old cells go to the pool and leave the index, but they remain children of the page until
    // they are placed again or hidden below.
    for (LaunchpadGroupView* cell : std::as_const(pageCells[p])) {
        state_.pool->put(cell);
        state_.mountedGroupViewsByID.remove(cell->group()->id());
    }
    // Each cell shown inside a page on screen makes Qt ask the X server where the pointer is (a
    // round trip, for the enter and leave of the widget under it): a search's page of new cells
    // would wait for some forty of them. When no cell of the new list is on screen already, the
    // page's cells leave it first and the page is hidden while they are placed and shown again
    // once: one question for the page, and no hidden cell lets go of its picture.
    const bool showTogether = pageView->isVisible() && !isFocusInside(pageView)
                              && std::none_of(groups.cbegin(), groups.cend(), [this](const LaunchpadGroupPtr& group) {
                                     const LaunchpadGroupView* cell = state_.mountedGroupViewsByID.value(group->id());
                                     if (!cell) {
                                         cell = state_.pool->value(group->id());
                                     }
                                     return cell && cell->isVisible();
                                 });
    if (showTogether) {
        for (LaunchpadGroupView* cell : pageView->findChildren<LaunchpadGroupView*>(Qt::FindDirectChildrenOnly)) {
            if (!cell->isHidden()) {
                cell->hide();
            }
        }
        pageView->hide();
    }
    QList<LaunchpadGroupView*> cells;
    cells.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        // A cell already mounted for the group is taken from the index and dropped from every page
        // list, so no cell ends up listed on two pages.
        LaunchpadGroupView* cell = state_.mountedGroupViewsByID.take(group->id());
        if (cell) {
            // A cell still on a page not rebuilt yet leaves that page now.
            for (QList<LaunchpadGroupView*>& other : pageCells) {
                other.removeOne(cell);
            }
            cell->applyGroup(group);
        } else {
            // With no mounted cell, `state_.findCell` supplies one for `pageView`.
            cell = state_.findCell(group, pageView);
        }
        // A cell is reparented only when it belongs to another widget.
        if (cell->parentWidget() != pageView) {
            cell->setParent(pageView);
        }
        host_.bringCellToState(cell, false);
        cells.append(cell);
    }
    // Cells of the old list not placed again are hidden in the pool.
    for (LaunchpadGroupView* cell : pageView->findChildren<LaunchpadGroupView*>(Qt::FindDirectChildrenOnly)) {
        if (!cells.contains(cell)) {
            cell->hide();
        }
    }
    pageCells[p] = cells;
    if (showTogether) {
        pageView->show();
    }
}

bool PagedLayout::buildPendingPage(std::optional<int> page)
{
    // When another layout is active, the pending pages are dropped and nothing is built.
    if (!isActive()) {
        pendingPages_.clear();
        return false;
    }
    // The page asked for, else the one nearest to the page shown.
    const int shown = page.value_or(state_.currentPage);
    // `min_element` keeps the first of equal distances. For example, with pending {3, 1} and shown
    // page 2, page 3 is built.
    const auto nearest = std::min_element(pendingPages_.begin(), pendingPages_.end(), [shown](int a, int b) {
        return std::abs(a - shown) < std::abs(b - shown);
    });
    // Given a page, it is built only if pending: its distance of 0 makes it the nearest, and any
    // other result returns false.
    if (nearest == pendingPages_.end() || (page && *nearest != *page)) {
        return false;
    }
    const int p = *nearest;
    pendingPages_.erase(nearest);
    // A page that has its cells by now (a rebuild or a drag placed them) keeps them.
    if (p >= state_.totalPages || p >= state_.pageViews.size() || p >= state_.pageGroupViews.size()
        || !state_.pageGroupViews[p].isEmpty()) {
        // Returning true means a pending entry was consumed, so callers looping on the result go
        // on to the next page.
        return true;
    }
    placeCells(p, groupsForPage(p));
    layoutPage(p);
    // These cells are indexed here because `rebuild`'s `rebuildMountedIndex` ran before this page
    // existed.
    for (LaunchpadGroupView* cell : std::as_const(state_.pageGroupViews[p])) {
        state_.mountedGroupViewsByID.insert(cell->group()->id(), cell);
    }
    return true;
}

void PagedLayout::buildPendingPages()
{
    // Drains every pending page in one go.
    while (buildPendingPage()) {
    }
}

void PagedLayout::buildNextPendingPageLater()
{
    QPointer<QWidget> weakView(&state_.widget);
    platform::DispatchQueue::main().async([this, weakView] {
        // One page a turn, so that frames and input come in between.
        if (weakView && buildPendingPage() && !pendingPages_.isEmpty()) {
            buildNextPendingPageLater();
        }
    });
}

void PagedLayout::buildPendingPagesAfterNextFrame()
{
    // Only one wait for a frame is outstanding at a time.
    if (waitsForFrame_) {
        return;
    }
    waitsForFrame_ = true;
    QPointer<QWidget> weakView(&state_.widget);
    // A window that stays hidden (a start as a login item) gets its pages a little later all
    // the same.
    platform::afterNextFrame(state_.widget.window(), pendingPagesTimeout, [this, weakView] {
        if (weakView) {
            waitsForFrame_ = false;
            buildNextPendingPageLater();
        }
    });
}

void PagedLayout::layoutPage(int page)
{
    const QList<LaunchpadGroupView*>& cells = state_.pageGroupViews[page];
    const GridGeometry& g = state_.geometry;
    const double h = state_.widget.height();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        LaunchpadGroupView* cell = cells[i];
        cell->setItemSide(g.itemSide);
        // The frame is computed with y pointing up in a box of height h, then flipped into Qt's
        // y-down rectangle.
        const QRectF yUp = pageCellFrame(static_cast<int>(i), g.columns, g.columnSize, g.contentX, g.contentY, h);
        cell->setGeometry(platform::toQtRect(yUp, h).toRect());
    }
}

void PagedLayout::insertEmptyPage(int index)
{
    // An index equal to the page count appends a page at the end.
    if (index < 0 || index > state_.pageViews.size()) {
        return;
    }
    auto* page = new QWidget(container_);
    page->setAttribute(Qt::WA_NoSystemBackground);
    state_.pageViews.insert(index, page);
    state_.pageGroupViews.insert(index, QList<LaunchpadGroupView*>());
    ++state_.totalPages;
    // The current page index shifts with the insertion so the same page stays in view.
    if (state_.currentPage >= index) {
        ++state_.currentPage;
    }
    layoutPageViews();
    host_.updatePageIndicator();
}

void PagedLayout::layoutPageViews()
{
    const int w = state_.widget.width();
    const int h = state_.widget.height();
    for (qsizetype p = 0; p < state_.pageViews.size(); ++p) {
        state_.pageViews[p]->setGeometry(static_cast<int>(p) * w, 0, w, h);
    }
    container_->resize(std::max(state_.totalPages, 0) * w, h);
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        layer_.removeAllAnimations();
        // The position is set with no animation: page 2 at width 1200 gives x = -2400.
        layer_.setPosition(QPointF(-state_.currentPage * static_cast<double>(w), 0));
    }
    applyPresentation();
}

// --- Home and search -------------------------------------------------------------------------------

void PagedLayout::goHome()
{
    state_.currentPage = 0;
    rebuild();
    if (state_.totalPages > 0) {
        scrollToPage(0, false);
    }
}

void PagedLayout::showSearchFromStart()
{
    if (state_.totalPages > 0) {
        scrollToPage(0, false);
    }
}

void PagedLayout::returnFromSearch(const SearchReturnPosition& position)
{
    const int total = state_.totalPages;
    // The page is clamped: index 9 with 4 pages gives 3. The check below fails only when there are
    // no pages.
    const int page = std::min(std::max(total - 1, 0), std::max(position.pageIndex, 0));
    if (page < total) {
        scrollToPage(page, false);
    }
}

// --- The slide -------------------------------------------------------------------------------------

double PagedLayout::presentedX() const
{
    const platform::LayerState shown = layer_.presentation();
    // The presented position plus the drag translation, so during a spring this is the value
    // currently on screen.
    return shown.position.x() + shown.transform.translation.x();
}

void PagedLayout::applyPresentation()
{
    const int x = static_cast<int>(std::lround(presentedX()));
    container_->move(x, 0);
    // Only the pages in view are shown, so that the cells of the others neither paint nor
    // schedule repaints (a slide shows the pages it passes as it passes them).
    const int w = state_.widget.width();
    const QList<QWidget*>& pages = state_.pageViews;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const int left = x + static_cast<int>(p) * w;
        // A page is in view when its span [left, left + w) overlaps [0, w). For example, with x =
        // -1800 and w = 1200, page 1 (left -600) and page 2 (left 600) show, while page 0 (left
        // -1800) is hidden.
        const bool inView = w > 0 && left < w && left + w > 0;
        // A pending page is built as soon as any part of it slides into view.
        if (inView && !pendingPages_.isEmpty()) {
            buildPendingPage(static_cast<int>(p));
        }
        // Visibility is set only when it changes, to avoid needless show and hide events.
        if (pages[p]->isHidden() == inView) {
            pages[p]->setVisible(inView);
        }
    }
}

void PagedLayout::scrollToPage(int page, bool animated)
{
    // A slide may pass any page on its way; a jump shows the page (a drag then reveals its
    // neighbours, which are built as they come into view).
    if (animated) {
        buildPendingPages();
    } else {
        buildPendingPage(page);
    }
    const double w = state_.widget.width();
    state_.currentPage = page;
    host_.updatePageIndicator();
    preheatNeighbourPageIcons();
    const double targetX = -w * page;
    // Each call bumps the generation. Only the latest animated turn's completion clears
    // `isScrollAnimating_` and runs the deferred rescan, and a newer turn or jump makes older
    // completions do nothing.
    const int generation = ++animationGeneration_;

    if (animated) {
        isScrollAnimating_ = true;
        // The spring starts from what is on screen, including any drag translation, so
        // interrupting a turn or releasing a drag continues without a jump.
        const double fromX = presentedX();
        platform::SpringAnimation spring = pageSpring(QStringLiteral("position.x"));
        spring.setPreferredFrameRateRange(frameRateRange());
        spring.setFromValue(fromX);
        QPointer<QWidget> weakView(&state_.widget);
        platform::TransactionScope transaction([this, weakView, generation] {
            if (weakView && animationGeneration_ == generation) {
                isScrollAnimating_ = false;
                host_.runDeferredApplicationRescan();
            }
        });
        transaction.setDisableActions(true);
        layer_.removeAnimation(resetPageDragKey);
        // The drag translation is cleared and the model position is set to the target at once; the
        // spring only animates the presented `position.x`.
        layer_.setTransform(platform::LayerTransform::identity());
        layer_.setPosition(QPointF(targetX, 0));
        spring.setToValue(targetX);
        layer_.add(spring, pageScrollKey);
        transaction.commit();
        applyPresentation();
        return;
    }

    // A jump cancels any running turn or snap-back, so the flag is cleared here rather than by a
    // completion.
    isScrollAnimating_ = false;
    layer_.removeAnimation(pageScrollKey);
    layer_.removeAnimation(resetPageDragKey);
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        layer_.setTransform(platform::LayerTransform::identity());
        layer_.setPosition(QPointF(targetX, 0));
    }
    applyPresentation();
    host_.runDeferredApplicationRescan();
}

void PagedLayout::snapBack()
{
    // The model transform goes straight to identity while the spring presents the translation
    // easing from its current value back to 0.
    const double tx = layer_.transform().translation.x();
    platform::SpringAnimation spring = pageSpring(QStringLiteral("transform.translation.x"));
    spring.setFromValue(tx);
    spring.setToValue(0.0);
    layer_.add(spring, resetPageDragKey);
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    layer_.setTransform(platform::LayerTransform::identity());
    host_.runDeferredApplicationRescan();
}

void PagedLayout::preheatNeighbourPageIcons()
{
    if (!isActive()) {
        return;
    }
    AppIconRepository& icons = CellIconSource::repository();
    const int current = state_.currentPage;
    const QList<QList<LaunchpadGroupView*>>& pages = state_.pageGroupViews;
    // The next page and then the previous one; pages out of range are skipped.
    for (const int page : {current + 1, current - 1}) {
        if (page < 0 || page >= pages.size()) {
            continue;
        }
        for (const LaunchpadGroupView* cell : std::as_const(pages[page])) {
            for (const LaunchpadAppPtr& app : GridState::tileApps(*cell->group())) {
                // A cached icon counts as used, so the neighbours stay while other pages go.
                if (icons.cachedIcon(*app).isNull()) {
                    icons.loadIcon(*app, false, {});
                }
            }
        }
    }
}

// --- Page turns ------------------------------------------------------------------------------------

void PagedLayout::previousPage()
{
    if (state_.displayGroups.isEmpty()) {
        return;
    }
    if (state_.currentPage == 0) {
        // On the first page a previous turn only springs the drag offset back.
        snapBack();
        return;
    }
    const int target = std::max(state_.currentPage - 1, 0);
    // The dragged tile, if any, is carried before the page changes.
    host_.dragController().carryDraggedTileToPage(target);
    state_.currentPage = target;
    if (target < state_.totalPages) {
        scrollToPage(target, true);
    }
}

void PagedLayout::nextPage()
{
    if (state_.displayGroups.isEmpty()) {
        return;
    }
    // The target is clamped to the last page; at the last page it equals the current page and the
    // offset snaps back.
    const int target = std::min(state_.totalPages - 1, state_.currentPage + 1);
    if (target == state_.currentPage) {
        snapBack();
        return;
    }
    if (target >= 0 && target < state_.totalPages) {
        host_.dragController().carryDraggedTileToPage(target);
        state_.currentPage = target;
        scrollToPage(target, true);
    }
}

void PagedLayout::flip(PageFlip flip)
{
    if (flip == PageFlip::next) {
        nextPage();
    } else if (flip == PageFlip::previous) {
        previousPage();
    }
}

bool PagedLayout::stepPastEdge(int index, int count, SelectionDirection direction)
{
    const int columns = state_.geometry.columns;
    if (!SelectionRules::isAtPageEdge(index, count, columns, direction)) {
        return false;
    }
    const bool back = direction == SelectionDirection::left || direction == SelectionDirection::up;
    const int target = back ? state_.currentPage - 1 : state_.currentPage + 1;
    // The target must have a cell list; without one the edge step is not taken.
    if (target < 0 || target >= state_.pageGroupViews.size()) {
        return false;
    }
    if (target < state_.totalPages) {
        scrollToPage(target, true);
    }
    const QList<LaunchpadGroupView*>& cells = state_.pageGroupViews[target];
    const std::optional<int> selected =
        SelectionRules::acrossPageEdge(index, static_cast<int>(cells.size()), columns, direction);
    if (selected) {
        host_.selectGroupView(cells[*selected], false);
    } else {
        host_.clearKeyboardSelection();
    }
    return true;
}

// --- Gesture offset and its smoothing --------------------------------------------------------------

void PagedLayout::applyDragOffset(double x)
{
    // A new drag offset cancels a running snap-back so the two do not fight.
    layer_.removeAnimation(resetPageDragKey);
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    layer_.setTransform(platform::LayerTransform::translated(x, 0));
}

void PagedLayout::startFollowing()
{
    // At most one ticker subscription; easing starts from the translation currently applied.
    if (dragTicker_ != 0) {
        return;
    }
    dragPresentedOffsetX_ = layer_.transform().translation.x();
    QPointer<QWidget> weakView(&state_.widget);
    dragTicker_ = platform::FrameTicker::shared(frameRateRange()).subscribe([this, weakView](double) {
        if (weakView) {
            followFrame();
        }
    });
}

void PagedLayout::stopFollowing()
{
    if (dragTicker_ != 0) {
        platform::FrameTicker::shared(frameRateRange()).unsubscribe(dragTicker_);
        dragTicker_ = 0;
    }
}

void PagedLayout::followFrame()
{
    // Each frame moves the presented offset toward the target by a fraction set by the frame
    // interval. Within 0.1 pt it lands exactly, stops and zeroes both values; the layer keeps the
    // last applied translation.
    const double diff = dragTargetOffsetX_ - dragPresentedOffsetX_;
    if (std::abs(diff) < 0.1) {
        dragPresentedOffsetX_ = dragTargetOffsetX_;
        applyDragOffset(dragTargetOffsetX_);
        stopFollowing();
        dragTargetOffsetX_ = 0;
        dragPresentedOffsetX_ = 0;
        return;
    }
    const double interval = platform::FrameTicker::shared(frameRateRange()).frameInterval();
    dragPresentedOffsetX_ += diff * PagingRules::smoothingFactor(interval);
    applyDragOffset(dragPresentedOffsetX_);
}

void PagedLayout::resetGesture()
{
    isDragging_ = false;
    scrollingDelta_ = 0;
    stopFollowing();
    dragTargetOffsetX_ = 0;
    dragPresentedOffsetX_ = 0;
}

void PagedLayout::cancelGesture()
{
    stopFollowing();
    isDragging_ = false;
}

// --- Pointer ---------------------------------------------------------------------------------------

void PagedLayout::beginPointer()
{
    isDragging_ = false;
    scrollingDelta_ = 0;
}

void PagedLayout::pointerDragged(const QPointF& start, const QPointF& point)
{
    // No paging while another layout is active, a folder is open or a text field is being edited.
    if (!isActive() || host_.openedFolder().groupView() || LaunchTextFieldView::isAnyEditing()) {
        return;
    }
    const double dx = point.x() - start.x();
    const double dy = point.y() - start.y();
    if (!isDragging_) {
        // The drag starts only once horizontal movement reaches the threshold and exceeds vertical
        // movement; after that, vertical movement no longer matters.
        if (std::abs(dx) < PagingRules::dragStartThreshold || std::abs(dy) >= std::abs(dx)) {
            return;
        }
        isDragging_ = true;
    }
    scrollingDelta_ = dx;
    // The target is the rubber-banded offset from PagingRules, which is given the current page,
    // the page count and the width.
    dragTargetOffsetX_ = PagingRules::rubberBandOffset(dx, state_.currentPage, state_.totalPages, state_.widget.width());
    startFollowing();
}

bool PagedLayout::endPointer(const QPointF& start, const QPointF& point)
{
    // A press that never became a drag is reset and reported as not handled.
    if (!isDragging_) {
        resetGesture();
        return false;
    }
    // Whether the page turns depends only on the total horizontal movement from press to release.
    const PageFlip decision = PagingRules::dragRelease(point.x() - start.x());
    if (decision == PageFlip::none) {
        snapBack();
    } else {
        flip(decision);
    }
    resetGesture();
    return true;
}

// --- Wheel and trackpad ----------------------------------------------------------------------------

void PagedLayout::wheel(QWheelEvent*, const ScrollInput& input)
{
    scroll(input);
}

void PagedLayout::scroll(const ScrollInput& in)
{
    if (host_.openedFolder().groupView()) {
        return;
    }
    // A changed event with no movement at all is ignored.
    if (std::abs(in.deltaX) < 0.001 && std::abs(in.deltaY) < 0.001 && in.phase == ScrollInput::Phase::changed
        && std::abs(in.scrollingDeltaX) < 0.001 && std::abs(in.scrollingDeltaY) < 0.001) {
        return;
    }
    const int current = state_.currentPage;
    const int total = state_.totalPages;
    // Phased trackpad input, or momentum, follows the finger and decides a turn when the gesture
    // ends.
    if (in.hasPreciseDeltas && (in.phase != ScrollInput::Phase::none || in.isMomentum)) {
        switch (in.phase) {
        case ScrollInput::Phase::began:
            scrollingDelta_ = 0;
            // The axis is fixed at the start by the larger component, and a tie counts as
            // horizontal.
            scrollAxis_ = std::abs(in.scrollingDeltaX) < std::abs(in.scrollingDeltaY) ? LocalScrollAxis::vertical
                                                                                      : LocalScrollAxis::horizontal;
            [[fallthrough]];
        case ScrollInput::Phase::changed:
            // The larger of the two deltas accumulates into one running offset.
            scrollingDelta_ += PagingRules::largerDelta(in.scrollingDeltaX, in.scrollingDeltaY);
            dragTargetOffsetX_ = PagingRules::rubberBandOffset(scrollingDelta_, current, total, state_.widget.width());
            startFollowing();
            break;
        case ScrollInput::Phase::ended: {
            stopFollowing();
            dragTargetOffsetX_ = 0;
            dragPresentedOffsetX_ = 0;
            // The decision uses the accumulated offset, whether a turn is still animating, and the
            // axis chosen at the start.
            const PageFlip decision = PagingRules::phasedGestureEnd(scrollingDelta_, isScrollAnimating_, scrollAxis_);
            if (decision == PageFlip::none) {
                snapBack();
            } else {
                flip(decision);
            }
            scrollingDelta_ = 0;
            scrollAxis_.reset();
            break;
        }
        case ScrollInput::Phase::none:
        case ScrollInput::Phase::other: break;
        }
        return;
    }
    if (in.hasPreciseDeltas) {
        // Precise input without phases decides per event. `lastScrollTime_` is updated only when a
        // page turns, and it is passed to the rule for the next event.
        const PageFlip decision = PagingRules::preciseWithoutPhase(
            PagingRules::largerDelta(in.scrollingDeltaX, in.scrollingDeltaY), in.timestamp, lastScrollTime_);
        if (decision != PageFlip::none) {
            lastScrollTime_ = in.timestamp;
            flip(decision);
        }
        return;
    }
    // A classic wheel follows the same pattern with the raw deltas.
    const PageFlip decision =
        PagingRules::classicWheel(PagingRules::largerDelta(in.deltaX, in.deltaY), in.timestamp, lastScrollTime_);
    if (decision != PageFlip::none) {
        lastScrollTime_ = in.timestamp;
        flip(decision);
    }
}

} // namespace ambrix

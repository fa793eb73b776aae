#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "app/StatusView.h"
#include "catalog/AppIconRepository.h"
#include "catalog/CatalogStore.h"
#include "cells/CellIconSource.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadGroupView.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/PageCapacity.h"
#include "controls/GlassEffectView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSet>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ambrix {

// --- The host the layouts and the collaborators see ---------------------------------------------------

class LaunchpadContentView::Host final : public GridHost {
public:
    explicit Host(LaunchpadContentView& view) : view_(view) {}

    LaunchpadContentDelegate* delegate() const override { return view_.delegate_; }
    bool hasSearchText() const override { return view_.hasSearchText(); }
    bool isLoading() const override { return view_.isLoading(); }
    bool isUninstallMode() const override { return view_.isUninstallModeActive_; }
    void setUninstallMode(bool active) override { view_.setUninstallMode(active); }
    AppIconDraggingDelegate* draggingDelegate() override { return &view_; }
    void bringCellToState(LaunchpadGroupView* cell, bool syncItemSide) override
    {
        view_.bringCellToState(cell, syncItemSide);
    }
    void updatePageIndicator() override { view_.updatePageIndicator(); }
    void hidePageIndicator() override { view_.hidePageIndicator(); }
    void restoreSelection() override { view_.restoreSelection(); }
    void selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible) override
    {
        view_.selectGroupView(cell, scrollToVisible);
    }
    void clearKeyboardSelection() override { view_.clearKeyboardSelection(); }
    void emptySpacePressed(QMouseEvent* event) override { view_.mousePressEvent(event); }
    QList<QWidget*> viewsBehindOpenedFolder() const override
    {
        QWidget* content = view_.appState().browsingStyle() == BrowsingStyleType::scroll
                               ? static_cast<QWidget*>(view_.scrollModeView())
                               : view_.state_->pageViews.value(view_.state_->currentPage, view_.pagedModeView());
        return {view_.searchView(), content, view_.pageIndicator(), view_.statusContainer()};
    }
    void runDeferredApplicationRescan() override { view_.runDeferredApplicationRescan(); }
    void runDeferredGridLayout() override { view_.runDeferredGridLayout(); }
    void setPreferredVisibleGroupID(const QString& id) override { view_.preferredVisibleGroupID_ = id; }
    PagedLayout& pagedLayout() const override { return *view_.paged_; }
    SheetLayout& sheetLayout() const override { return *view_.sheet_; }
    LaunchpadDragController& dragController() const override { return *view_.drag_; }
    OpenedFolderController& openedFolder() const override { return *view_.folder_; }

private:
    LaunchpadContentView& view_;
};

LaunchpadContentView::LaunchpadContentView(QWidget* parent)
    : QWidget(parent), state_(std::make_unique<GridState>(*this)), host_(std::make_unique<Host>(*this)),
      // The sheet lies under the pages, both under the search bar made next.
      sheet_(std::make_unique<SheetLayout>(*state_, *host_)),
      paged_(std::make_unique<PagedLayout>(*state_, *host_)),
      keyboard_(std::make_unique<GridKeyboard>(*this)),
      menu_(std::make_unique<BackgroundMenu>(*this)),
      pointer_(std::make_unique<GridPointer>(*this)),
      drag_(std::make_unique<LaunchpadDragController>(*state_, *host_))
{
    state_->layout = paged_.get();
    setupSubviews();
}

LaunchpadContentView::~LaunchpadContentView()
{
    keyboard_.reset();
    paged_->cancelGesture();
    drag_.reset();
}

void LaunchpadContentView::adoptBrowsingStyle()
{
    // The style setting may change at any time (the menu, the preferences, a restore); the layout
    // in use follows it when the grid is next built. Until then the cells on screen are the old
    // layout's, and every question goes to the layout that placed them.
    const BrowsingStyleType style = appState().browsingStyle();
    if (layout().style() == style) {
        return;
    }
    // What works on the old layout's cells ends before they go to the pool.
    drag_->cancel();
    paged_->cancelGesture();
    folder_->close(false);
    clearKeyboardSelection();
    BrowsingLayout& next = style == BrowsingStyleType::scroll ? static_cast<BrowsingLayout&>(*sheet_) : *paged_;
    BrowsingLayout& other = &next == sheet_.get() ? static_cast<BrowsingLayout&>(*paged_) : *sheet_;
    state_->adoptLayout(next, other);
}

BrowsingLayout& LaunchpadContentView::layout() const
{
    return *state_->layout;
}

const QList<QWidget*>& LaunchpadContentView::pageViews() const
{
    return state_->pageViews;
}

const QList<LaunchpadGroupPtr>& LaunchpadContentView::groups() const
{
    return state_->displayGroups;
}

int LaunchpadContentView::totalPages() const
{
    return state_->totalPages;
}

int LaunchpadContentView::currentPage() const
{
    return state_->currentPage;
}

const std::optional<DisplayStructureSnapshot>& LaunchpadContentView::displayStructureSnapshot() const
{
    return state_->snapshot;
}

const QList<QList<LaunchpadGroupView*>>& LaunchpadContentView::pageGroupViews() const
{
    return state_->pageGroupViews;
}

const QList<LaunchpadGroupView*>& LaunchpadContentView::scrollGroupViews() const
{
    return state_->scrollGroupViews;
}

const QHash<QString, LaunchpadGroupView*>& LaunchpadContentView::mountedGroupViews() const
{
    return state_->mountedGroupViewsByID;
}

const QHash<QString, LaunchpadGroupView*>& LaunchpadContentView::reusableGroupViewPool() const
{
    return state_->pool->cells();
}

const GridGeometry& LaunchpadContentView::geometry() const
{
    return state_->geometry;
}

QList<LaunchpadGroupView*> LaunchpadContentView::allGroupViews() const
{
    return state_->allCells();
}

AppState& LaunchpadContentView::appState() const
{
    return AppState::shared();
}

void LaunchpadContentView::setupSubviews()
{
    // The grid takes the keyboard focus itself; typing moves it to the search field.
    setFocusPolicy(Qt::StrongFocus);
    QPointer<LaunchpadContentView> weakSelf(this);

    // A release on the sheet's empty space ends a press on the grid's (a click there).
    sheet_->scrollArea()->installEventFilter(this);

    searchView_ = new LaunchpadSearchView(this);
    searchView_->onDebouncedQueryChanged = [weakSelf](const QString& newQuery, const QString& previousQuery) {
        if (weakSelf) {
            weakSelf->handleSearchQueryChange(newQuery, previousQuery);
        }
    };
    searchView_->onQueryTyped = [weakSelf](const QString& text) {
        if (weakSelf) {
            weakSelf->prepareFirstResults(text);
        }
    };
    searchView_->onSettingsButtonClicked = [weakSelf](QAbstractButton* button) {
        if (!weakSelf || !button) {
            return;
        }
        weakSelf->menu_->popUp(button->mapToGlobal(QPoint(0, button->height())));
    };

    // The pages span the whole view; the search bar stays above them, or its clicks would land
    // on a page and count as clicks on empty space.
    paged_->container()->stackUnder(searchView_);

    pageIndicatorView_ = new LaunchpadPageIndicatorView(this);
    pageIndicatorView_->hide();
    pageIndicatorView_->glassView()->setAlpha(0);
    pageIndicatorView_->onSelectPage = [weakSelf](int index) {
        if (weakSelf && index != weakSelf->state_->currentPage && index >= 0 && index < weakSelf->state_->totalPages) {
            weakSelf->scrollToPage(index, true);
        }
    };

    placard_ = std::make_unique<StatusPlacard>(this);
    statusView_ = placard_->container();

    state_->pool = std::make_unique<CellPool>(this);

    interactionOverlayView_ = new OverlayView(this);
    interactionOverlayView_->setBackgroundColor(QColor(0, 0, 0));
    interactionOverlayView_->setAlpha(overlayAlpha);
    interactionOverlayView_->hide();

    folder_ = std::make_unique<OpenedFolderController>(*state_, *host_);
}

void LaunchpadContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The grid's geometry depends on its bounds, which a Qt layout gives it only after the
    // controllers asked for a layout; a new size lays the grid out again.
    if (!size().isEmpty()) {
        updateGridLayout();
    } else {
        layoutSubviews();
    }
}

void LaunchpadContentView::layoutSubviews()
{
    interactionOverlayView_->setGeometry(rect());
    folder_->relayout();
}

bool LaunchpadContentView::hasSearchText() const
{
    return !searchView_->inputField()->text().isEmpty();
}

void LaunchpadContentView::dismissLauncher()
{
    if (LauncherWindow::isInstalled()) {
        LauncherWindow& launcher = LauncherWindow::shared();
        if (launcher.isVisible()) {
            launcher.dismissLauncher({});
        }
        return;
    }
    emit dismissRequested();
}

// --- Status placard ------------------------------------------------------------------------------

void LaunchpadContentView::showLoadingStatus()
{
    placard_->beginLoading();
    paged_->container()->hide();
    sheet_->container()->hide();
    hidePageIndicator();
}

void LaunchpadContentView::finishLoadingStatus()
{
    if (!isLoading()) {
        return;
    }
    placard_->cancelPendingLoading();
    if (!state_->displayGroups.isEmpty()) {
        hideStatus();
        // The pages were hidden while loading; the last build decides what shows.
        showLayoutContainer();
        updatePageIndicator();
    } else {
        showStatus(StatusViewType::searchNoResult());
    }
}

void LaunchpadContentView::setUpdateBadgeVisible(bool visible)
{
    QPointer<LaunchpadContentView> weakSelf(this);
    platform::DispatchQueue::main().async([weakSelf, visible] {
        if (weakSelf) {
            weakSelf->searchView_->setUpdateBadgeVisible(visible);
            weakSelf->searchView_->updateButtonsVisibility();
        }
    });
}

// --- Uninstall mode ------------------------------------------------------------------------------

void LaunchpadContentView::enterUninstallMode()
{
    isUninstallModeActive_ = true;
    for (LaunchpadGroupView* cell : allGroupViews()) {
        if (!cell->isUninstallMode()) {
            // Turning the flag on starts the jiggle and refreshes the tile.
            cell->setUninstallMode(true);
        }
    }
}

void LaunchpadContentView::setUninstallMode(bool active)
{
    const bool wasActive = std::exchange(isUninstallModeActive_, active);
    if (!active) {
        keyboard_->forgetOptionUninstallMode();
    }
    // Cells jiggle only while the grid does (a cell placed takes the grid's mode): leaving a mode
    // the grid is not in has no cell to stop, and a search over thousands of cells need not
    // visit them all to find that out.
    if (!active && !wasActive) {
        return;
    }
    for (LaunchpadGroupView* cell : allGroupViews()) {
        if (cell->isUninstallMode() != active) {
            // The flag starts the jiggle, or removes its two animations and resets both layers'
            // transforms, and refreshes the tile.
            cell->setUninstallMode(active);
        }
    }
}

// --- Rescans -------------------------------------------------------------------------------------

void LaunchpadContentView::requestApplicationRescan()
{
    needRefreshLocalApplications_ = true;
    if (!isTileDragging() && !paged_->isScrollAnimating() && !paged_->isDragging()
        && !LaunchTextFieldView::isAnyEditing()) {
        runDeferredApplicationRescan();
    }
}

void LaunchpadContentView::runDeferredApplicationRescan()
{
    // A page animation that ends under a tile drag (an edge flip) does not start it: its reload
    // would rebuild the pages out of the drag's hands. The drag's end runs it.
    if (!needRefreshLocalApplications_ || !delegate_ || isTileDragging()) {
        return;
    }
    needRefreshLocalApplications_ = false;
    delegate_->dataManager().rescanAndReload(false);
}

const AppTileServices& LaunchpadContentView::tileServices() const
{
    return delegate_ ? delegate_->tileServices() : AppTileServices::standardServices();
}

// --- Icons, home page, interactions ----------------------------------------------------------------

void LaunchpadContentView::reloadIcons(const QList<QUrl>& urls)
{
    QSet<LaunchpadGroupView*> visited;
    QList<LaunchpadGroupView*> cells = state_->mountedGroupViewsByID.values();
    cells += state_->pool->cells().values();
    cells += folder_->appViews();
    for (LaunchpadGroupView* cell : std::as_const(cells)) {
        if (cell && !visited.contains(cell)) {
            visited.insert(cell);
            cell->reloadIcons(urls);
        }
    }
}

void LaunchpadContentView::resetToHomePage()
{
    adoptBrowsingStyle();
    folder_->close(false);
    clearKeyboardSelection();
    layout().goHome();
}

void LaunchpadContentView::clearSearch()
{
    searchView_->clearSearch();
}

// --- Tile drags (the drag controller) ------------------------------------------------------------

void LaunchpadContentView::beginDragging(LaunchpadGroupView* cell, const QPointF& grabOffset)
{
    drag_->begin(cell, grabOffset);
}

void LaunchpadContentView::endDragging(bool cancelled)
{
    drag_->end(cancelled);
}

void LaunchpadContentView::openFolder(LaunchpadGroupView* cell, IconPrimaryActionSource source)
{
    folder_->open(cell, source);
}

bool LaunchpadContentView::draggingEnded() const
{
    return drag_->draggingEnded();
}

QRectF LaunchpadContentView::modelFrame(const QWidget* cell) const
{
    return drag_->modelFrame(cell);
}

void LaunchpadContentView::cancelInteractions()
{
    paged_->cancelGesture();
    drag_->cancel();
}

void LaunchpadContentView::setInteractionOverlayActive(bool active)
{
    interactionOverlayView_->setVisible(active);
    if (active) {
        interactionOverlayView_->raise();
    }
}

// --- Pointer on empty space ------------------------------------------------------------------------

void LaunchpadContentView::mousePressEvent(QMouseEvent* event)
{
    if (!pointer_->press(event)) {
        QWidget::mousePressEvent(event);
    }
}

void LaunchpadContentView::mouseMoveEvent(QMouseEvent* event)
{
    pointer_->move(event);
}

void LaunchpadContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pointer_->release(event)) {
        QWidget::mouseReleaseEvent(event);
    }
}

void LaunchpadContentView::wheelEvent(QWheelEvent* event)
{
    pointer_->wheel(event);
}

bool LaunchpadContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sheet_->scrollArea() && event->type() == QEvent::MouseButtonRelease) {
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
    } else if (watched == paintsWatchedWindow_ && event->type() == QEvent::UpdateRequest) {
        prepareShownTitles();
    }
    return false;
}

void LaunchpadContentView::prepareFirstResults(const QString& text)
{
    // While the typed query waits for its quiet, its first screen of results is made ready: the
    // icons decoded, and the cells of the groups the grid holds none of made in the pool's
    // holder, laid out, with their titles and pictures drawn. The search's update then places
    // them as they are instead of making them in the turn the user waits for. The cells and
    // their titles are made in two later turns, so that the keystroke's own turn (the field's
    // echo) stays short; a newer keystroke voids them.
    const quint64 generation = ++aheadGeneration_;
    if (!delegate_ || text.trimmed().isEmpty()) {
        return;
    }
    QList<LaunchpadGroupPtr> first = delegate_->dataManager().firstSearchResults(text, pageCapacity(appState()));
    AppIconRepository& icons = CellIconSource::repository();
    QPointer<LaunchpadContentView> weakSelf(this);
    for (const LaunchpadGroupPtr& group : std::as_const(first)) {
        icons.loadIcon(*group->apps().first(), false, [weakSelf, id = group->id()](const QImage&) {
            // A cell made ahead and not placed yet takes its picture as soon as it is decoded.
            if (!weakSelf) {
                return;
            }
            const CellPool& pool = *weakSelf->state_->pool;
            LaunchpadGroupView* cell = pool.value(id);
            if (cell && cell->parentWidget() == pool.holder()) {
                cell->appView()->iconView()->prepareCachedPicture();
            }
        });
    }
    platform::DispatchQueue::main().async([weakSelf, generation, first = std::move(first)] {
        if (weakSelf && generation == weakSelf->aheadGeneration_) {
            weakSelf->makeCellsAhead(first, generation);
        }
    });
}

void LaunchpadContentView::makeCellsAhead(const QList<LaunchpadGroupPtr>& groups, quint64 generation)
{
    CellPool& pool = *state_->pool;
    const GridGeometry& g = state_->geometry;
    const bool makesCells = isVisible() && !g.columnSize.isEmpty();
    QSet<QString> ids;
    QList<QPointer<LaunchpadGroupView>> made;
    {
        LaunchpadAppIconView::DisplayPictureBatch batch;
        for (const LaunchpadGroupPtr& group : groups) {
            ids.insert(group->id());
            if (!makesCells || state_->mountedGroupViewsByID.contains(group->id()) || pool.value(group->id())) {
                continue;
            }
            auto* cell = new LaunchpadGroupView(group->copy(), pool.holder());
            cell->setItemSide(g.itemSide);
            cell->resize(g.columnSize.toSize());
            cell->layoutIfNeeded();
            cell->appView()->iconView()->prepareCachedPicture();
            pool.putAhead(cell);
            made.append(cell);
        }
    }
    pool.keepAhead(ids);
    if (made.isEmpty()) {
        return;
    }
    QPointer<LaunchpadContentView> weakSelf(this);
    platform::DispatchQueue::main().async([weakSelf, generation, made] {
        if (!weakSelf || generation != weakSelf->aheadGeneration_) {
            return;
        }
        std::vector<const NonAnimatingTextLayer*> titles;
        for (const QPointer<LaunchpadGroupView>& cell : made) {
            if (cell && cell->parentWidget() == weakSelf->state_->pool->holder()) {
                titles.push_back(&cell->titleLayer());
            }
        }
        if (!titles.empty()) {
            NonAnimatingTextLayer::preparePictures(titles, weakSelf->devicePixelRatioF());
        }
    });
}

void LaunchpadContentView::watchWindowPaints()
{
    QWidget* tlw = window();
    if (tlw != paintsWatchedWindow_) {
        if (paintsWatchedWindow_) {
            paintsWatchedWindow_->removeEventFilter(this);
        }
        tlw->installEventFilter(this);
        paintsWatchedWindow_ = tlw;
    }
}

void LaunchpadContentView::prepareShownTitles()
{
    const int page = state_->currentPage;
    if (!layout().hasPages() || page < 0 || page >= state_->pageGroupViews.size() || !isVisible()) {
        return;
    }
    std::vector<const NonAnimatingTextLayer*> titles;
    for (LaunchpadGroupView* cell : std::as_const(state_->pageGroupViews[page])) {
        if (cell->isVisible() && !cell->titleLayer().hasPicture()) {
            // The title takes its frame in the cell's layout, which may still wait for its turn.
            cell->layoutIfNeeded();
            titles.push_back(&cell->titleLayer());
        }
    }
    if (titles.size() > 1) {
        NonAnimatingTextLayer::preparePictures(titles, devicePixelRatioF());
    }
}

void LaunchpadContentView::contextMenuEvent(QContextMenuEvent* event)
{
    if (isTileDragging()) {
        return;
    }
    menu_->popUp(event->globalPos());
    event->accept();
}

// --- Page dots -------------------------------------------------------------------------------------

void LaunchpadContentView::updatePageIndicator()
{
    pageIndicatorView_->updatePages(state_->totalPages, state_->currentPage);
    placePageIndicator();
    if (state_->totalPages > 1 && layout().hasPages()) {
        pageIndicatorView_->show();
    } else {
        hidePageIndicator();
    }
}

void LaunchpadContentView::hidePageIndicator()
{
    pageIndicatorView_->hide();
    pageIndicatorView_->glassView()->setAlpha(0);
}

void LaunchpadContentView::showLayoutContainer()
{
    BrowsingLayout& shown = layout();
    for (const BrowsingLayout* each : {static_cast<BrowsingLayout*>(sheet_.get()), static_cast<BrowsingLayout*>(paged_.get())}) {
        each->container()->setVisible(each == &shown);
    }
}

} // namespace ambrix

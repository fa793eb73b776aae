#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "app/StatusView.h"
#include "catalog/CatalogStore.h"
#include "catalog/LaunchpadDataManager.h"
#include "controls/GlassEffectView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace ambrix {

LaunchpadContentView::LaunchpadContentView(QWidget* parent)
    : QWidget(parent), drag_(std::make_unique<LaunchpadDragController>(*this))
{
    setupSubviews();
    installEventMonitors();
}

LaunchpadContentView::~LaunchpadContentView()
{
    qApp->removeEventFilter(this);
    stopPagedDragDisplayLink();
    drag_.reset();
    platform::cancelAndReset(pendingLoadingStatusWorkItem_);
    pagesLayer_.setNeedsDisplayHandler({});
    pagesLayer_.removeAllAnimations();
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

    auto* scroll = new VerticalOnlyScrollView(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAllowsVerticalScrolling(true);
    scroll->onMouseDown = [weakSelf](QMouseEvent* event) {
        if (weakSelf) {
            weakSelf->mousePressEvent(event);
        }
    };
    scroll->installEventFilter(this);
    scroll->hide();
    scrollModeView_ = scroll;

    searchView_ = new LaunchpadSearchView(this);
    searchView_->onDebouncedQueryChanged = [weakSelf](const QString& newQuery, const QString& previousQuery) {
        if (weakSelf) {
            weakSelf->handleSearchQueryChange(newQuery, previousQuery);
        }
    };
    searchView_->onSettingsButtonClicked = [weakSelf](QAbstractButton* button) {
        if (!weakSelf || !button) {
            return;
        }
        weakSelf->popUpBackgroundMenu(button->mapToGlobal(QPoint(0, button->height())));
    };

    pagedModeView_ = new QWidget(this);
    pagedModeView_->setAttribute(Qt::WA_NoSystemBackground);
    // The pages span the whole view; the search bar stays above them, or its clicks would land
    // on a page and count as clicks on empty space.
    pagedModeView_->stackUnder(searchView_);
    pagesLayer_.setAnchorPoint(QPointF(0, 0));
    pagesLayer_.setNeedsDisplayHandler([weakSelf] {
        if (weakSelf) {
            weakSelf->applyPagesPresentation();
        }
    });

    pageIndicatorView_ = new LaunchpadPageIndicatorView(this);
    pageIndicatorView_->hide();
    pageIndicatorView_->glassView()->setAlpha(0);
    pageIndicatorView_->onSelectPage = [weakSelf](int index) {
        if (weakSelf && index != weakSelf->currentPage_ && index >= 0 && index < weakSelf->totalPages_) {
            weakSelf->scrollToPage(index, true);
        }
    };

    statusView_ = new QWidget(this);
    statusView_->setAttribute(Qt::WA_NoSystemBackground);
    statusView_->hide();

    poolHolder_ = new QWidget(this);
    poolHolder_->hide();

    interactionOverlayView_ = new OverlayView(this);
    interactionOverlayView_->setBackgroundColor(QColor(0, 0, 0));
    interactionOverlayView_->setAlpha(overlayAlpha);
    interactionOverlayView_->hide();

    folder_ = std::make_unique<OpenedFolderController>(*this);
}

void LaunchpadContentView::installEventMonitors()
{
    // Sees every key of the application before its widgets do, like a local event monitor.
    qApp->installEventFilter(this);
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
    platform::cancelAndReset(pendingLoadingStatusWorkItem_);
    currentStatusType_ = StatusViewType::loading();
    statusView_->hide();
    QPointer<LaunchpadContentView> weakSelf(this);
    pendingLoadingStatusWorkItem_ = platform::DispatchWorkItem::make([weakSelf] {
        if (weakSelf && weakSelf->isLoading()) {
            weakSelf->showStatus(StatusViewType::loading());
        }
    });
    platform::DispatchQueue::main().asyncAfter(loadingPlacardDelay, pendingLoadingStatusWorkItem_);
    pagedModeView_->hide();
    scrollModeView_->hide();
    pageIndicatorView_->hide();
    pageIndicatorView_->glassView()->setAlpha(0);
}

void LaunchpadContentView::finishLoadingStatus()
{
    if (!isLoading()) {
        return;
    }
    platform::cancelAndReset(pendingLoadingStatusWorkItem_);
    if (!displayGroups_.isEmpty()) {
        hideStatus();
        // The pages were hidden while loading; the last build decides what shows.
        const bool scroll = appState().browsingStyle() == BrowsingStyleType::scroll;
        scrollModeView_->setVisible(scroll);
        pagedModeView_->setVisible(!scroll);
        updatePageIndicator();
    } else {
        showStatus(StatusViewType::searchNoResult());
    }
}

void LaunchpadContentView::showStatus(const StatusViewType& type)
{
    if (!(type == StatusViewType::loading())) {
        platform::cancelAndReset(pendingLoadingStatusWorkItem_);
    }
    currentStatusType_ = type;
    statusView_->show();
    statusView_->raise();
    if (statusContentView_) {
        statusContentView_->setType(type);
        statusContentView_->applyType();
    } else {
        statusContentView_ = new StatusView(type, statusView_);
        statusContentView_->show();
    }
    const QRectF bounds = statusView_->rect();
    const double side = GridGeometry::statusSide;
    statusContentView_->setGeometry(
        QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side).toRect());
}

void LaunchpadContentView::hideStatus()
{
    platform::cancelAndReset(pendingLoadingStatusWorkItem_);
    currentStatusType_.reset();
    statusView_->hide();
    delete statusContentView_;
    statusContentView_ = nullptr;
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
    isUninstallModeActive_ = active;
    if (!active) {
        // However uninstall mode ends, a later modifier change must not end another one.
        isOptionUninstallModeActive_ = false;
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
    ++rescanRequests_;
    needRefreshLocalApplications_ = true;
    if (!isTileDragging() && !isPagedScrollAnimating_ && !isPagedDragging_ && !LaunchTextFieldView::isAnyEditing()) {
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
    QList<LaunchpadGroupView*> cells = mountedGroupViewsByID_.values();
    cells += reusableGroupViewPool_.values();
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
    folder_->close(false);
    clearKeyboardSelection();
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        restoreScrollOffset(0);
        return;
    }
    currentPage_ = 0;
    rebuildPages();
    if (totalPages_ > 0) {
        scrollToPage(0, false);
    }
}

void LaunchpadContentView::clearKeyboardSelection()
{
    clearHighlights(nullptr);
    activeIconView_ = nullptr;
    activeGroupId_.clear();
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
    stopPagedDragDisplayLink();
    isPagedDragging_ = false;
    drag_->cancel();
}

void LaunchpadContentView::setInteractionOverlayActive(bool active)
{
    isInteractionOverlayActive_ = active;
    interactionOverlayView_->setVisible(active);
    if (active) {
        interactionOverlayView_->raise();
    }
}

// --- Pointer on empty space ------------------------------------------------------------------------

void LaunchpadContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        otherMouseDown(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (LaunchTextFieldView::isAnyEditing()) {
        // Taking the focus ends the edit; the press does nothing else.
        setFocus(Qt::MouseFocusReason);
        return;
    }
    if (event->modifiers() & Qt::MetaModifier) {
        // A control-click opens the background menu.
        popUpBackgroundMenu(event->globalPosition().toPoint());
        return;
    }
    pagedDragStartPoint_ = mapFromGlobal(event->globalPosition());
    isPagedDragging_ = false;
    pagedScrollingDelta_ = 0;
}

void LaunchpadContentView::contextMenuEvent(QContextMenuEvent* event)
{
    if (isTileDragging()) {
        return;
    }
    popUpBackgroundMenu(event->globalPos());
    event->accept();
}

void LaunchpadContentView::popUpBackgroundMenu(const QPoint& globalPosition)
{
    QMenu* menu = makeBackgroundMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace ambrix

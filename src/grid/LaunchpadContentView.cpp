#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/StatusView.h"
#include "catalog/AppIconRepository.h"
#include "catalog/CatalogStore.h"
#include "catalog/LaunchpadDataManager.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/LaunchpadTextField.h"
#include "platform/workspace/Workspace.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QSet>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace ambrix {

namespace {

constexpr int kTileIconSide = 96;
constexpr int kTileWidth = 150;
constexpr int kSearchTop = 40;
constexpr QSize kSearchSize(240, 40);
constexpr int kIndicatorBottom = 36;
// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

const char* const kGroupIdProperty = "ambrixGroupId";

} // namespace

LaunchpadContentView::LaunchpadContentView(QWidget* parent)
    : QWidget(parent)
    , searchView_(new LaunchpadSearchView(this))
    , pageIndicator_(new LaunchpadPageIndicatorView(this))
    , statusView_(new StatusView(StatusViewType::loading(), this))
    , pageView_(new QWidget(this))
    , pageGrid_(new QGridLayout(pageView_))
{
    setFocusPolicy(Qt::StrongFocus);
    // Typing goes to the search field; what it leaves (Escape, Page Up/Down) comes back here.
    setFocusProxy(searchView_->inputField());

    QPointer<LaunchpadContentView> weakSelf(this);
    searchView_->onDebouncedQueryChanged = [weakSelf](const QString& query, const QString&) {
        if (weakSelf) {
            weakSelf->searchQueryChanged(query);
        }
    };
    pageIndicator_->onSelectPage = [weakSelf](int page) {
        if (weakSelf) {
            weakSelf->setCurrentPage(page);
        }
    };

    pageGrid_->setContentsMargins(0, 0, 0, 0);
    pageGrid_->setSpacing(0);
    statusView_->hide();
    pageIndicator_->hide();
    updateGridLayout();
}

LaunchpadContentView::~LaunchpadContentView()
{
    platform::cancelAndReset(loadingPlacardWork_);
}

// --- Display updates ---------------------------------------------------------------------------

void LaunchpadContentView::applyDisplayUpdate(const LaunchpadDisplayUpdate& update)
{
    groups_ = update.groups;
    totalPages_ = update.totalPages;
    currentPage_ = std::clamp(currentPage_, 0, std::max(totalPages_ - 1, 0));
    rebuildPage();
    if (!isLoading_) {
        showPlacard(groups_.isEmpty());
    }
    updateVisibility();
}

void LaunchpadContentView::setCurrentPage(int page)
{
    const int clamped = std::clamp(page, 0, std::max(totalPages_ - 1, 0));
    if (clamped == currentPage_) {
        return;
    }
    currentPage_ = clamped;
    rebuildPage();
}

void LaunchpadContentView::resetToHomePage()
{
    setCurrentPage(0);
}

QStringList LaunchpadContentView::currentPageTitles() const
{
    QStringList titles;
    for (const QPointer<QToolButton>& tile : tiles_) {
        if (tile) {
            titles.append(tile->toolTip());
        }
    }
    return titles;
}

void LaunchpadContentView::rebuildPage()
{
    for (const QPointer<QToolButton>& tile : std::as_const(tiles_)) {
        delete tile.data();
    }
    tiles_.clear();

    AppState& state = AppState::shared();
    const int columns = std::max(state.columnsPerPage(), 1);
    const int rows = std::max(state.rowsPerPage(), 1);
    const int capacity = columns * rows;

    // The arrangement carries its own pages; sorted views and search results are paged by
    // position.
    bool byStoredPage = state.sortBy() == SortByType::custom;
    if (delegate_ && !delegate_->dataManager().currentSearchQuery().isEmpty()) {
        byStoredPage = false;
    }
    QList<LaunchpadGroupPtr> onPage;
    for (qsizetype i = 0; i < groups_.size(); ++i) {
        const int page = byStoredPage ? groups_[i]->page() : static_cast<int>(i / capacity);
        if (page == currentPage_ && onPage.size() < capacity) {
            onPage.append(groups_[i]);
        }
    }

    for (int column = 0; column < columns; ++column) {
        pageGrid_->setColumnStretch(column, 1);
    }
    for (int row = 0; row < rows; ++row) {
        pageGrid_->setRowStretch(row, 1);
    }
    for (qsizetype i = 0; i < onPage.size(); ++i) {
        QToolButton* tile = makeTile(onPage[i]);
        pageGrid_->addWidget(tile, static_cast<int>(i / columns), static_cast<int>(i % columns), Qt::AlignCenter);
        tiles_.append(tile);
    }
    pageIndicator_->updatePages(totalPages_, currentPage_);
    updateGridLayout();
}

QToolButton* LaunchpadContentView::makeTile(const LaunchpadGroupPtr& group)
{
    auto* tile = new QToolButton(pageView_);
    tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tile->setAutoRaise(true);
    tile->setFocusPolicy(Qt::NoFocus);
    tile->setIconSize(QSize(kTileIconSide, kTileIconSide));
    tile->setFixedSize(kTileWidth, kTileIconSide + 44);
    tile->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none; }"
                                       "QToolButton:hover { background: rgba(255, 255, 255, 28); border-radius: 12px; }"));
    const QString title = group->displayTitle();
    tile->setToolTip(title);
    tile->setText(QFontMetrics(tile->font()).elidedText(title, Qt::ElideMiddle, kTileWidth - 12));
    tile->setProperty(kGroupIdProperty, group->id());
    loadTileIcon(tile, group, false);

    if (!group->isFolder() && !group->apps().isEmpty()) {
        const QUrl url = group->apps().first()->url();
        QPointer<LaunchpadContentView> weakSelf(this);
        connect(tile, &QToolButton::clicked, this, [weakSelf, url] {
            platform::Workspace::shared().openApplication(url);
            if (weakSelf) {
                emit weakSelf->dismissRequested();
            }
        });
    }
    return tile;
}

void LaunchpadContentView::loadTileIcon(QToolButton* tile, const LaunchpadGroupPtr& group, bool forceReload)
{
    // A folder shows the icon of its first application.
    const QList<LaunchpadAppPtr> apps = group->displayApps();
    if (apps.isEmpty() || !apps.first()) {
        return;
    }
    const LaunchpadAppPtr& app = apps.first();
    AppIconRepository& icons = AppIconRepository::shared();
    if (!forceReload) {
        const QImage cached = icons.cachedIcon(*app);
        if (!cached.isNull()) {
            tile->setIcon(QPixmap::fromImage(cached));
            return;
        }
    }
    QPointer<QToolButton> weakTile(tile);
    icons.loadIcon(*app, forceReload, [weakTile](const QImage& image) {
        if (weakTile) {
            weakTile->setIcon(QPixmap::fromImage(image));
        }
    });
}

void LaunchpadContentView::reloadIcons(const QList<QUrl>& urls)
{
    const QSet<QString> keys = AppIconRepository::iconKeys(urls);
    for (const QPointer<QToolButton>& tile : std::as_const(tiles_)) {
        if (!tile) {
            continue;
        }
        const QString id = tile->property(kGroupIdProperty).toString();
        for (const LaunchpadGroupPtr& group : std::as_const(groups_)) {
            if (group->id() != id) {
                continue;
            }
            bool matches = urls.isEmpty();
            for (const LaunchpadAppPtr& app : group->apps()) {
                matches = matches || (app && keys.contains(AppIconRepository::iconKey(*app)));
            }
            if (matches) {
                loadTileIcon(tile, group, true);
            }
            break;
        }
    }
}

// --- Layout ------------------------------------------------------------------------------------

void LaunchpadContentView::updateGridLayout()
{
    ++gridLayouts_;
    const QRect bounds = rect();
    searchView_->setGeometry(QRect(QPoint((bounds.width() - kSearchSize.width()) / 2, kSearchTop), kSearchSize));
    const int pagesTop = kSearchTop + kSearchSize.height() + 24;
    const int pagesBottom = std::max(pagesTop, bounds.height() - kIndicatorBottom - 40);
    const QRect pages(bounds.width() / 12, pagesTop, bounds.width() - 2 * (bounds.width() / 12),
                      pagesBottom - pagesTop);
    pageView_->setGeometry(pages);
    statusView_->setGeometry(pages);
    const QSize dots = pageIndicator_->sizeHint();
    pageIndicator_->setGeometry(
        QRect(QPoint((bounds.width() - dots.width()) / 2, bounds.height() - kIndicatorBottom - dots.height()), dots));
}

void LaunchpadContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateGridLayout();
}

// --- Status ------------------------------------------------------------------------------------

void LaunchpadContentView::showLoadingStatus()
{
    isLoading_ = true;
    statusView_->hide();
    updateVisibility();
    platform::cancelAndReset(loadingPlacardWork_);
    QPointer<LaunchpadContentView> weakSelf(this);
    loadingPlacardWork_ = platform::DispatchWorkItem::make([weakSelf] {
        if (weakSelf && weakSelf->isLoading_) {
            weakSelf->statusView_->setType(StatusViewType::loading());
            weakSelf->statusView_->applyType();
            weakSelf->statusView_->show();
        }
    });
    platform::DispatchQueue::main().asyncAfter(loadingPlacardDelay, loadingPlacardWork_);
}

void LaunchpadContentView::finishLoadingStatus()
{
    if (!isLoading_) {
        return;
    }
    platform::cancelAndReset(loadingPlacardWork_);
    isLoading_ = false;
    showPlacard(groups_.isEmpty());
    updateVisibility();
}

void LaunchpadContentView::showPlacard(bool noResult)
{
    if (!noResult) {
        statusView_->hide();
        return;
    }
    statusView_->setType(StatusViewType::searchNoResult());
    statusView_->applyType();
    statusView_->show();
}

void LaunchpadContentView::updateVisibility()
{
    const bool showPages = !isLoading_ && !groups_.isEmpty();
    pageView_->setVisible(showPages);
    pageIndicator_->setVisible(showPages && totalPages_ > 1);
}

// --- Search, selection, modes --------------------------------------------------------------------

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

void LaunchpadContentView::searchQueryChanged(const QString& query)
{
    if (!delegate_) {
        return;
    }
    LaunchpadDataManager& data = delegate_->dataManager();
    data.setCurrentSearchQuery(query);
    currentPage_ = 0;
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
}

void LaunchpadContentView::clearSearch()
{
    searchView_->clearSearch();
}

void LaunchpadContentView::clearKeyboardSelection() {}

void LaunchpadContentView::cancelInteractions() {}

void LaunchpadContentView::setUninstallMode(bool on)
{
    uninstallMode_ = on;
}

// --- Rescans -------------------------------------------------------------------------------------

void LaunchpadContentView::requestApplicationRescan()
{
    ++rescanRequests_;
    needsRescan_ = true;
    runDeferredApplicationRescan();
}

void LaunchpadContentView::runDeferredApplicationRescan()
{
    if (!needsRescan_ || !delegate_) {
        return;
    }
    needsRescan_ = false;
    QPointer<LaunchpadContentView> weakSelf(this);
    delegate_->catalogStore().scanAndSync(false, [weakSelf] {
        if (!weakSelf || !weakSelf->delegate_) {
            return;
        }
        weakSelf->delegate_->dataManager().startReloadFromStore([weakSelf] {
            if (weakSelf) {
                weakSelf->finishLoadingStatus();
            }
        });
    });
}

// --- Events --------------------------------------------------------------------------------------

void LaunchpadContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        emit dismissRequested();
    }
}

void LaunchpadContentView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!searchView_->clearSearch()) {
            emit dismissRequested();
        }
        return;
    case Qt::Key_PageDown: setCurrentPage(currentPage_ + 1); return;
    case Qt::Key_PageUp: setCurrentPage(currentPage_ - 1); return;
    default: QWidget::keyPressEvent(event);
    }
}

void LaunchpadContentView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    wheelDelta_ += std::abs(delta.y()) >= std::abs(delta.x()) ? delta.y() : delta.x();
    if (std::abs(wheelDelta_) >= kWheelNotch) {
        setCurrentPage(currentPage_ + (wheelDelta_ < 0 ? 1 : -1));
        wheelDelta_ = 0;
    }
    event->accept();
}

} // namespace ambrix

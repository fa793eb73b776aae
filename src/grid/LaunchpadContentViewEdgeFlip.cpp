// Turning pages while a tile is dragged: resting 0.6 s within 10 points of the safe frame's left
// or right edge turns the page (again every 0.6 s), carrying the tile along in custom sort, and
// offers an empty page before the first or after the last one. Every other page turn during a
// drag (keys, wheel, trackpad) carries the tile the same way.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "platform/dispatch/Clock.h"

namespace ambrix {

void LaunchpadContentView::updateEdgeZone(double screenX)
{
    if (!draggingItem_) {
        return;
    }
    LaunchpadGroupView* source = draggingItem_->source;
    if (!source || source->isSearching() || hasSearchText()) {
        edgeHover_.zone = DragEdgeZone::none;
        return;
    }
    // The safe frame is y-up, but x is the same in both systems.
    const QRectF& safe = geometry_.screenSafeFrame;
    const DragEdgeZone zone = DragRules::edgeZone(screenX, safe.left(), safe.right());
    const DragEdgeZone resting = edgeHover_.zone;
    if (edgeHover_.step(zone, platform::Clock::current().mediaTime())
        && appState().browsingStyle() == BrowsingStyleType::paged) {
        flipPageWhileDragging(resting);
    }
}

void LaunchpadContentView::flipPageWhileDragging(DragEdgeZone zone)
{
    // No page turns under an opened folder.
    if (appState().browsingStyle() != BrowsingStyleType::paged || !draggingItem_ || !draggingItem_->source
        || openedFolderGroupView_) {
        return;
    }
    LaunchpadGroupView* source = draggingItem_->source;
    const bool custom = DragRules::canReorder(appState().sortBy());
    const int c = currentPage_;
    const bool alone = c >= 0 && c < pageGroupViews_.size() && pageGroupViews_[c].size() == 1
                       && pageGroupViews_[c].first() == source;
    const DragRules::EdgeFlipPlan plan = DragRules::planEdgeFlip(zone, c, totalPages_, custom, alone);
    if (plan.kind == DragRules::EdgeFlipPlan::Kind::insertEmptyPage) {
        insertEmptyPage(plan.page);
        return;
    }
    if (plan.kind != DragRules::EdgeFlipPlan::Kind::flip || c < 0 || c >= pageViews_.size()) {
        return;
    }
    carryDraggedTileToPage(plan.page);
    currentPage_ = plan.page;
    if (plan.page < totalPages_) {
        pageViews_[plan.page]->show();
        scrollToPage(plan.page, true);
    }
}

void LaunchpadContentView::carryDraggedTileToPage(int newPage)
{
    if (!draggingItem_ || draggingEnded_ || appState().browsingStyle() != BrowsingStyleType::paged
        || newPage == currentPage_) {
        return;
    }
    // The armed spot, or the one about to arm, belonged to the page that goes; the tile the new
    // page brings under the pointer arms only once the pointer moves.
    clearDropTarget();
    pointerAtPageTurn_ = dragPointer();
    LaunchpadGroupView* source = draggingItem_->source;
    if (!source || source->isSearching() || hasSearchText() || !DragRules::canReorder(appState().sortBy())) {
        return;
    }
    if (pageIndexOf(source) == currentPage_) {
        moveDraggedCell(source, newPage, currentPage_);
    }
}

void LaunchpadContentView::insertEmptyPage(int index)
{
    if (index < 0 || index > pageViews_.size()) {
        return;
    }
    auto* page = new QWidget(pagedModeView_);
    page->setAttribute(Qt::WA_NoSystemBackground);
    pageViews_.insert(index, page);
    pageGroupViews_.insert(index, QList<LaunchpadGroupView*>());
    ++totalPages_;
    if (currentPage_ >= index) {
        ++currentPage_;
    }
    layoutPageViews();
    updatePageIndicator();
}

void LaunchpadContentView::layoutPageViews()
{
    const int w = width();
    const int h = height();
    for (qsizetype p = 0; p < pageViews_.size(); ++p) {
        pageViews_[p]->setGeometry(static_cast<int>(p) * w, 0, w, h);
    }
    pagedModeView_->resize(std::max(totalPages_, 0) * w, h);
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        pagesLayer_.removeAllAnimations();
        pagesLayer_.setPosition(QPointF(-currentPage_ * static_cast<double>(w), 0));
    }
    applyPagesPresentation();
}

} // namespace ambrix

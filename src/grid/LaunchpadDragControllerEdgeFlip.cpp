// Turning pages while a tile is dragged: resting 0.6 s within 10 points of the safe frame's left
// or right edge turns the page (again every 0.6 s), carrying the tile along in custom sort, and
// offers an empty page before the first or after the last one. Every other page turn during a
// drag (keys, wheel, trackpad) carries the tile the same way.
#include "grid/LaunchpadDragController.h"

#include "app/AppState.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"

namespace ambrix {

void LaunchpadDragController::updateEdgeZone(double screenX)
{
    if (!item_) {
        return;
    }
    LaunchpadGroupView* source = item_->source;
    if (!source || source->isSearching() || view_.hasSearchText()) {
        edgeHover_.zone = DragEdgeZone::none;
        return;
    }
    // The safe frame is y-up, but x is the same in both systems.
    const QRectF& safe = view_.geometry_.screenSafeFrame;
    const DragEdgeZone zone = DragRules::edgeZone(screenX, safe.left(), safe.right());
    const DragEdgeZone resting = edgeHover_.zone;
    if (edgeHover_.step(zone, platform::Clock::current().mediaTime())
        && appState().browsingStyle() == BrowsingStyleType::paged) {
        flipPageWhileDragging(resting);
    }
}

void LaunchpadDragController::flipPageWhileDragging(DragEdgeZone zone)
{
    // No page turns under an opened folder.
    if (appState().browsingStyle() != BrowsingStyleType::paged || !item_ || !item_->source
        || view_.folder_->groupView_) {
        return;
    }
    LaunchpadGroupView* source = item_->source;
    const bool custom = DragRules::canReorder(appState().sortBy());
    const int c = view_.currentPage_;
    const bool alone = c >= 0 && c < view_.pageGroupViews_.size() && view_.pageGroupViews_[c].size() == 1
                       && view_.pageGroupViews_[c].first() == source;
    const DragRules::EdgeFlipPlan plan = DragRules::planEdgeFlip(zone, c, view_.totalPages_, custom, alone);
    if (plan.kind == DragRules::EdgeFlipPlan::Kind::insertEmptyPage) {
        view_.insertEmptyPage(plan.page);
        return;
    }
    if (plan.kind != DragRules::EdgeFlipPlan::Kind::flip || c < 0 || c >= view_.pageViews_.size()) {
        return;
    }
    carryDraggedTileToPage(plan.page);
    view_.currentPage_ = plan.page;
    if (plan.page < view_.totalPages_) {
        view_.pageViews_[plan.page]->show();
        view_.scrollToPage(plan.page, true);
    }
}

void LaunchpadDragController::carryDraggedTileToPage(int newPage)
{
    if (!item_ || ended_ || appState().browsingStyle() != BrowsingStyleType::paged
        || newPage == view_.currentPage_) {
        return;
    }
    // The armed spot, or the one about to arm, belonged to the page that goes; the tile the new
    // page brings under the pointer arms only once the pointer moves.
    clearDropTarget();
    pointerAtPageTurn_ = pointer();
    LaunchpadGroupView* source = item_->source;
    if (!source || source->isSearching() || view_.hasSearchText() || !DragRules::canReorder(appState().sortBy())) {
        return;
    }
    if (pageIndexOf(source) == view_.currentPage_) {
        moveDraggedCell(source, newPage, view_.currentPage_);
    }
}

} // namespace ambrix

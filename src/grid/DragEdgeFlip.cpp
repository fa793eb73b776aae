#include "grid/DragEdgeFlip.h"

#include "app/AppState.h"
#include "grid/LaunchpadContentView.h"
#include "grid/OpenedFolderController.h"

namespace ambrix {

namespace {

bool isPagedBrowsing()
{
    return AppState::shared().browsingStyle() == BrowsingStyleType::paged;
}

} // namespace

DragEdgeFlip::DragEdgeFlip(LaunchpadContentView& view, std::function<void(int)> carryTile)
    : view_(view), carryTile_(std::move(carryTile))
{
}

void DragEdgeFlip::start(double now)
{
    hover_ = DragRules::EdgeHover{DragEdgeZone::none, now};
}

void DragEdgeFlip::step(double screenX, double now, const LaunchpadGroupView* source)
{
    if (!source || source->isSearching() || view_.hasSearchText()) {
        hover_.zone = DragEdgeZone::none;
        return;
    }
    // The safe frame is y-up, but x is the same in both systems.
    const QRectF& safe = view_.geometry_.screenSafeFrame;
    const DragEdgeZone zone = DragRules::edgeZone(screenX, safe.left(), safe.right());
    const DragEdgeZone resting = hover_.zone;
    if (hover_.step(zone, now) && isPagedBrowsing()) {
        flip(resting, source);
    }
}

void DragEdgeFlip::flip(DragEdgeZone zone, const LaunchpadGroupView* source)
{
    if (!isPagedBrowsing() || view_.folder_->isOpen()) {
        return;
    }
    const bool custom = DragRules::canReorder(AppState::shared().sortBy());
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
    carryTile_(plan.page);
    view_.currentPage_ = plan.page;
    if (plan.page < view_.totalPages_) {
        view_.pageViews_[plan.page]->show();
        view_.scrollToPage(plan.page, true);
    }
}

} // namespace ambrix

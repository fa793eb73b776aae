/*
 * Turns pages at the screen edges while a tile is dragged. start resets the hover clock, and step
 * runs each frame: it classifies the pointer's x against the screen's safe frame and lets the
 * EdgeHover judge whether the rest has lasted long enough. flip then asks DragRules.planEdgeFlip
 * either to insert an empty page at an end, or to move to the neighbouring page after carrying the
 * tile there through the callback.
 */
#include "grid/DragEdgeFlip.h"

#include "app/AppState.h"
#include "grid/GridState_p.h"
#include "grid/OpenedFolderController.h"
#include "grid/PagedLayout.h"

namespace ambrix {

namespace {

bool isPagedBrowsing()
{
    return AppState::shared().browsingStyle() == BrowsingStyleType::paged;
}

} // namespace

DragEdgeFlip::DragEdgeFlip(GridState& state, GridHost& host, std::function<void(int)> carryTile)
    : state_(state), host_(host), carryTile_(std::move(carryTile))
{
}

void DragEdgeFlip::start(double now)
{
    hover_ = DragRules::EdgeHover{DragEdgeZone::none, now};
}

void DragEdgeFlip::step(double screenX, double now, const LaunchpadGroupView* source)
{
    // Clearing the zone makes a rest after the search ends start its clock afresh.
    if (!source || source->isSearching() || host_.hasSearchText()) {
        hover_.zone = DragEdgeZone::none;
        return;
    }
    // The safe frame is y-up, but x is the same in both systems.
    const QRectF& safe = state_.geometry.screenSafeFrame;
    const DragEdgeZone zone = DragRules::edgeZone(screenX, safe.left(), safe.right());
    const DragEdgeZone resting = hover_.zone;
    if (hover_.step(zone, now) && isPagedBrowsing()) {
        flip(resting, source);
    }
}

void DragEdgeFlip::flip(DragEdgeZone zone, const LaunchpadGroupView* source)
{
    if (!isPagedBrowsing() || host_.openedFolder().isOpen()) {
        return;
    }
    const bool custom = DragRules::canReorder(AppState::shared().sortBy());
    const int c = state_.currentPage;
    // A source alone on its page gets no empty page at an end: that would only move it to another
    // page of its own.
    const bool alone = c >= 0 && c < state_.pageGroupViews.size() && state_.pageGroupViews[c].size() == 1
                       && state_.pageGroupViews[c].first() == source;
    const DragRules::EdgeFlipPlan plan = DragRules::planEdgeFlip(zone, c, state_.totalPages, custom, alone);
    if (plan.kind == DragRules::EdgeFlipPlan::Kind::insertEmptyPage) {
        host_.pagedLayout().insertEmptyPage(plan.page);
        return;
    }
    if (plan.kind != DragRules::EdgeFlipPlan::Kind::flip || c < 0 || c >= state_.pageViews.size()) {
        return;
    }
    // The callback runs while currentPage still names the page being left.
    carryTile_(plan.page);
    state_.currentPage = plan.page;
    // The bound check keeps the page view index inside the list.
    if (plan.page < state_.totalPages) {
        state_.pageViews[plan.page]->show();
        host_.pagedLayout().scrollToPage(plan.page, true);
    }
}

} // namespace ambrix

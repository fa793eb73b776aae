#pragma once

#include "grid/DragRules.h"

#include <functional>

namespace ambrix {

class GridHost;
class GridState;
class LaunchpadGroupView;

// Turning pages while a tile is dragged in paged browsing: resting 0.6 s within 10 points of the
// safe frame's left or right edge turns the page (again every 0.6 s), carrying the tile along in
// custom sort, and offers an empty page before the first or after the last one. No page turns
// under an opened folder. Main thread only.
class DragEdgeFlip {
public:
    // `carryTile` takes the dragged tile along to a page about to be shown.
    DragEdgeFlip(GridState& state, GridHost& host, std::function<void(int page)> carryTile);

    // A drag starts at media time `now`; no zone is rested in.
    void start(double now);
    // No drag.
    void reset() { hover_ = {}; }
    // The per-frame step: the pointer's screen x at media time `now`, for a drag of `source`.
    void step(double screenX, double now, const LaunchpadGroupView* source);

private:
    void flip(DragEdgeZone zone, const LaunchpadGroupView* source);

    GridState& state_;
    GridHost& host_;
    std::function<void(int)> carryTile_;
    DragRules::EdgeHover hover_;
};

} // namespace ambrix

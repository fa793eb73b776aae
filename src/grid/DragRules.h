#pragma once

#include "app/SettingsEnums.h"
#include "cells/AppIconDraggingDelegate.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace ambrix {

// The pure rules of a tile drag: what a hovered spot means, which drops a sort mode allows, where
// a reordered tile lands, the trailing space of a page, the edge zones that turn pages. The view
// feeds them its model geometry.
namespace DragRules {

// The floating preview's opacity.
inline constexpr double previewOpacity = 0.85;
// Seconds a spot must be hovered before its action takes effect.
inline constexpr double hoverDelay = 0.1;
// Seconds of every reflow of the tiles, of the settle into the slot and of the merge gap closing.
inline constexpr double relayoutDuration = 0.36;
// Width of the edge zones inside the safe frame's left and right edges.
inline constexpr double edgeZoneWidth = 10.0;
// Seconds of resting in an edge zone before (and between) page flips.
inline constexpr double edgeHoverThreshold = 0.6;
// Seconds the "custom sort only" toast stays.
inline constexpr double reorderToastDuration = 3.0;

// What the spot at `x` of a hovered cell means, given its icon's horizontal extent: left of the
// icon inserts before, right of it after, over it (edges included, and the title band under it)
// merges. A cell that is itself being dragged is never a merge target: none then.
std::optional<DragTargetAction> classifySpot(double x, double iconMinX, double iconMaxX, bool cellIsDragging);

// Whether an applied merge makes `target` a merge target: tiles never merge inside an opened
// folder, a folder is never dropped into anything, and only custom and name sort merge.
bool canMerge(SortByType sortBy, bool sourceIsFolder, bool inOpenedFolder);
// Whether tiles reflow (and the order is written) in this sort mode: custom only.
bool canReorder(SortByType sortBy);

// The index the source moves to when its spot at `cellIndex` takes effect; none when nothing
// moves (the source is already there).
std::optional<int> reorderedIndex(int from, int cellIndex, DragTargetAction action);

// Whether `p` lies in the trailing space after `last`, the frame of a list's last tile, inside its
// container `bounds`: the rest of the last row, or a band past the last row at least one tile
// high. Rectangles and point in the container's coordinates; `flipped` says whether y grows
// downwards there (the scroll sheet) or upwards (a page, y-up).
bool inTrailingSpace(const QPointF& p, const QRectF& last, const QRectF& bounds, bool flipped);

// The edge zone of the pointer's screen x within the safe frame's horizontal extent.
DragEdgeZone edgeZone(double x, double safeMinX, double safeMaxX);

// The timing of edge flips: a zone change restarts the wait; resting past the threshold fires
// and restarts it, so resting on flips again every threshold.
struct EdgeHover {
    DragEdgeZone zone = DragEdgeZone::none;
    double startTime = 0;

    // Steps with the pointer's zone at media time `now`; true when a flip is due.
    bool step(DragEdgeZone current, double now);
};

// What resting at an edge does in paged browsing.
struct EdgeFlipPlan {
    enum class Kind { none, insertEmptyPage, flip };
    Kind kind = Kind::none;
    // The page index to insert at, or the page to turn to.
    int page = 0;
    bool operator==(const EdgeFlipPlan&) const = default;
};
// At the first page's left or the last page's right edge an empty page is offered (custom sort,
// and not when the dragged tile is alone on its page); otherwise the neighbouring page.
EdgeFlipPlan planEdgeFlip(DragEdgeZone zone, int currentPage, int totalPages, bool customSort,
                          bool sourceAloneOnPage);

} // namespace DragRules

} // namespace ambrix

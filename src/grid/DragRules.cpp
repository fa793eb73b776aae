/*
 * Widget-free rules for drags: spot classification, merge and reorder permission, the reordered
 * index, trailing space, edge zones, the edge-hover timer and the edge flip plan, each a function
 * of its arguments alone (EdgeHover of its own two fields).
 */
#include "grid/DragRules.h"

#include <algorithm>

namespace ambrix::DragRules {

// With the icon at x 40 to 88: x 30 inserts before, x 90 inserts after, and x 60 merges, or yields
// nothing on a dragging cell. x equal to either edge counts as over the icon.
std::optional<DragTargetAction> classifySpot(double x, double iconMinX, double iconMaxX, bool cellIsDragging)
{
    if (x < iconMinX) {
        return DragTargetAction::insertBefore;
    }
    if (x > iconMaxX) {
        return DragTargetAction::insertAfter;
    }
    if (cellIsDragging) {
        return std::nullopt;
    }
    return DragTargetAction::merge;
}

bool canMerge(SortByType sortBy, bool sourceIsFolder, bool inOpenedFolder)
{
    // Merging needs custom or name sort, and never takes a folder source or happens inside an
    // opened folder.
    if (inOpenedFolder || sourceIsFolder) {
        return false;
    }
    return sortBy == SortByType::custom || sortBy == SortByType::name;
}

bool canReorder(SortByType sortBy)
{
    return sortBy == SortByType::custom;
}

std::optional<int> reorderedIndex(int from, int cellIndex, DragTargetAction action)
{
    // From 2 onto cell 5 with insertAfter: to is 6, then 5 once the source's own slot is removed.
    // From 5 onto cell 4 with insertAfter: to is 5, the same slot, so there is nothing.
    int to = cellIndex + (action == DragTargetAction::insertAfter ? 1 : 0);
    if (from < to) {
        --to;
    }
    if (to == from) {
        return std::nullopt;
    }
    return to;
}

bool inTrailingSpace(const QPointF& p, const QRectF& last, const QRectF& bounds, bool flipped)
{
    // The rest of the last row runs from the last tile's right edge to the bounds' right edge, at
    // the row's height; its width is clamped at 0.
    const QRectF rowRest(last.right(), last.top(), std::max(0.0, bounds.right() - last.right()), last.height());
    // QRectF::contains counts the right and bottom edges in; the zones are half-open like the
    // frames they continue.
    auto inside = [&p](const QRectF& r) {
        return r.width() > 0 && r.height() > 0 && p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top()
               && p.y() < r.bottom();
    };
    if (inside(rowRest)) {
        return true;
    }
    QRectF band;
    if (flipped) {
        band = QRectF(bounds.left(), last.bottom(), bounds.width(), std::max(0.0, bounds.bottom() - last.bottom()));
    } else {
        // y-up: the band lies below the last row, between the container's bottom and the row.
        band = QRectF(bounds.left(), bounds.top(), bounds.width(), std::max(0.0, last.top() - bounds.top()));
    }
    // A band shorter than one row does not count.
    return band.height() >= last.height() && inside(band);
}

DragEdgeZone edgeZone(double x, double safeMinX, double safeMaxX)
{
    // Left is tested first, so a safe frame narrower than two zone widths reads as left.
    if (x < safeMinX + edgeZoneWidth) {
        return DragEdgeZone::left;
    }
    if (x > safeMaxX - edgeZoneWidth) {
        return DragEdgeZone::right;
    }
    return DragEdgeZone::none;
}

bool EdgeHover::step(DragEdgeZone current, double now)
{
    // Changing zone restarts the clock, so crossing between zones never fires.
    if (current != zone) {
        zone = current;
        startTime = now;
        return false;
    }
    if (zone == DragEdgeZone::none) {
        return false;
    }
    // A hair of tolerance: media times are sums of frame intervals.
    if (now - startTime >= edgeHoverThreshold - 1e-9) {
        // Restarting the clock on firing makes a continued rest fire again each threshold.
        startTime = now;
        return true;
    }
    return false;
}

EdgeFlipPlan planEdgeFlip(DragEdgeZone zone, int currentPage, int totalPages, bool customSort, bool sourceAloneOnPage)
{
    if (zone == DragEdgeZone::none || totalPages <= 0) {
        return {};
    }
    // With 3 pages: right on page 2 inserts an empty page at 3 in custom sort, and right on page 1
    // turns to page 2.
    const bool atEnd = zone == DragEdgeZone::left ? currentPage == 0 : currentPage == totalPages - 1;
    if (atEnd) {
        if (!customSort || sourceAloneOnPage) {
            return {};
        }
        return {EdgeFlipPlan::Kind::insertEmptyPage, zone == DragEdgeZone::left ? 0 : totalPages};
    }
    return {EdgeFlipPlan::Kind::flip, zone == DragEdgeZone::left ? currentPage - 1 : currentPage + 1};
}

} // namespace ambrix::DragRules

/*
 * Turns raw pointer and scroll numbers into page-flip decisions and on-screen drag offsets,
 * holding no state of its own: callers pass in timestamps, the last scroll time, page indices and
 * widths.
 */
#include "grid/PagingRules.h"

#include <algorithm>
#include <cmath>

namespace ambrix::PagingRules {

double rubberBandOffset(double d, int currentPage, int totalPages, double boundsWidth)
{
    const bool pastStart = currentPage == 0 && d > 0;
    const bool pastEnd = currentPage == totalPages - 1 && d < 0;
    if (!pastStart && !pastEnd) {
        return d;
    }
    // h is 8% of the width held between 48 and 72, and a pull past h adds an excess that
    // approaches rubberBandLimit. Example: a width of 800 gives h 64, and a pull of 164 on page 0
    // shows 64 + 100·180/280 ≈ 128.3.
    const double h = std::clamp(0.08 * boundsWidth, 48.0, 72.0);
    const double magnitude = std::abs(d);
    if (magnitude <= h) {
        return d;
    }
    const double excess = magnitude - h;
    const double m = h + excess * rubberBandLimit / (excess + rubberBandLimit);
    return d < 0 ? -m : m;
}

double smoothingFactor(double interval)
{
    if (interval <= 1.0 / 120.0) {
        return 0.21;
    }
    // Between the two frame rates the factor scales linearly: a 1/90 s frame gives 0.42·60/90 =
    // 0.28.
    if (interval < 1.0 / 60.0) {
        return 0.42 * interval * 60.0;
    }
    return 0.42;
}

double largerDelta(double dx, double dy)
{
    return std::abs(dx) > std::abs(dy) ? dx : dy;
}

PageFlip flipForDelta(double delta)
{
    return delta < 0 ? PageFlip::next : PageFlip::previous;
}

PageFlip phasedGestureEnd(double accumulated, bool isPageAnimating, std::optional<LocalScrollAxis> axis)
{
    if (isPageAnimating) {
        // A gesture that moved nothing has no direction to flip in.
        return accumulated == 0 ? PageFlip::none : flipForDelta(accumulated);
    }
    // An unset axis also takes the vertical threshold, so a horizontal −30 snaps back while a
    // vertical −30 turns to the next page.
    const double threshold = axis == LocalScrollAxis::horizontal ? flipThreshold : verticalFlipThreshold;
    return std::abs(accumulated) > threshold ? flipForDelta(accumulated) : PageFlip::none;
}

PageFlip preciseWithoutPhase(double delta, double timestamp, double lastScrollTime)
{
    if (std::abs(delta) >= 1 && timestamp - lastScrollTime > preciseFlipInterval) {
        return flipForDelta(delta);
    }
    return PageFlip::none;
}

PageFlip classicWheel(double delta, double timestamp, double lastScrollTime)
{
    const double dt = timestamp - lastScrollTime;
    const double magnitude = std::abs(delta);
    // Small notched deltas flip after 50 ms without scrolling, and larger ones only after 300 ms.
    if ((dt > 0.05 && magnitude < 2) || (dt > 0.3 && magnitude > 2)) {
        return flipForDelta(delta);
    }
    return PageFlip::none;
}

PageFlip dragRelease(double dx)
{
    if (std::abs(dx) > flipThreshold) {
        return dx < 0 ? PageFlip::next : PageFlip::previous;
    }
    return PageFlip::none;
}

} // namespace ambrix::PagingRules

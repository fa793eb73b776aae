#pragma once

#include <optional>

namespace ambrix {

// The rules that turn pointer input on the grid's empty space into page changes, as pure functions
// so that each can be checked against its numbers.

enum class LocalScrollAxis { horizontal, vertical };

// A page change a gesture asks for.
enum class PageFlip { none, next, previous };

namespace PagingRules {

constexpr double dragStartThreshold = 4.0;
constexpr double flipThreshold = 50.0;
constexpr double verticalFlipThreshold = 10.0;
constexpr double rubberBandLimit = 180.0;
// One flip at most per this many seconds from a precise device without phases.
constexpr double preciseFlipInterval = 0.5;
// A page spring: mass, stiffness, damping.
constexpr double springMass = 0.02;
constexpr double springStiffness = 4.0;
constexpr double springDamping = 1.0;

// The offset shown for a pull of `d` points: unchanged inside the pages, resisting past either end
// (page 0 pulled right, the last page pulled left) and never beyond h + 180.
double rubberBandOffset(double d, int currentPage, int totalPages, double boundsWidth);

// The share of the remaining distance a smoothed offset covers in one frame of `interval` seconds.
double smoothingFactor(double interval);

// The delta of the axis with the larger magnitude (vertical on a tie), with its sign.
double largerDelta(double dx, double dy);

// The flip a delta's sign asks for: negative → next, otherwise previous.
PageFlip flipForDelta(double delta);

// A phased gesture that ended with `accumulated` points: flip, or none (snap back).
PageFlip phasedGestureEnd(double accumulated, bool isPageAnimating, std::optional<LocalScrollAxis> axis);

// A precise device without phases.
PageFlip preciseWithoutPhase(double delta, double timestamp, double lastScrollTime);

// A classic notched wheel.
PageFlip classicWheel(double delta, double timestamp, double lastScrollTime);

// A released page drag of `dx` points.
PageFlip dragRelease(double dx);

} // namespace PagingRules

} // namespace ambrix

/*
 * Computes the frames and sizes of cells and tiles as plain arithmetic, snapping results to whole
 * points or whole device pixels. cellFrames stacks the tile above the label area. The app and
 * folder tile functions both size the icon or glass at 0.81 of the shorter side, and
 * folderPreviewGeometry feeds folderPreviewFrame for the 3 × 3 previews. JiggleParameters::draw
 * samples each jiggle value from its range.
 */
#include "cells/CellGeometry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace ambrix::CellGeometry {

namespace {

// Products such as 0.81 × 300 land a hair above or below the whole number they stand for; a
// whole part taken of them must not lose a point to the representation.
constexpr double kWholeEpsilon = 1e-9;

// Nudges the value away from zero before truncating, so a product computed a hair under 243 still
// gives 243, not 242.
double wholePart(double x)
{
    return std::trunc(x + (x >= 0 ? kWholeEpsilon : -kWholeEpsilon));
}

// Only nudges upward, so a value computed just below a whole number floors to that number.
double floorOf(double x)
{
    return std::floor(x + kWholeEpsilon);
}

double uniform(QRandomGenerator& random, double low, double high)
{
    return low + (high - low) * random.generateDouble();
}

} // namespace

double roundHalfAwayFromZero(double x)
{
    // std::round already rounds halves away from zero.
    return std::round(x);
}

double pixelRounded(double x, double scale)
{
    // The negated test also catches NaN, so a zero, negative or NaN scale leaves x unsnapped.
    if (!(scale > 0)) {
        return x;
    }
    // E.g. x 10.3 at scale 2: 20.6 rounds to 21, giving 10.5.
    return roundHalfAwayFromZero(x * scale) / scale;
}

CellFrames cellFrames(const QSizeF& size, qreal itemSide, qreal labelLineHeight)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal line = std::ceil(std::max<qreal>(0, labelLineHeight));
    CellFrames frames;
    frames.labelHeight = line + 8;
    frames.inset = std::max<qreal>(0, std::floor((h - (itemSide + frames.labelHeight)) * 0.5));
    frames.tile = QRectF(std::floor((w - itemSide) * 0.5), frames.labelHeight + frames.inset, itemSide, itemSide);
    // Margins of 6 points on each side; the width clamps at zero in a narrow cell.
    frames.title = QRectF(6, std::floor((frames.labelHeight - line) * 0.5) + frames.inset, std::max<qreal>(0, w - 12), line);
    frames.editor = QRectF(6, frames.inset, std::max<qreal>(0, w - 12), frames.labelHeight);
    return frames;
}

QRectF titleTextFrame(const QRectF& titleFrame, qreal textWidth, bool textEmpty)
{
    if (textEmpty) {
        return QRectF();
    }
    // The width is rounded up and capped at the frame, then centred on the frame's centre.
    const qreal width = std::min(titleFrame.width(), std::ceil(std::max<qreal>(0, textWidth)));
    return QRectF(titleFrame.center().x() - width / 2, titleFrame.top(), width, titleFrame.height());
}

bool titleHit(const QRectF& textFrame, const QPointF& point)
{
    // The null frame of an empty title never counts as a hit.
    if (textFrame.isNull()) {
        return false;
    }
    const QRectF grown = textFrame.adjusted(-6, -2, 6, 2);
    return point.x() >= grown.left() && point.x() <= grown.right() && point.y() >= grown.top() &&
           point.y() <= grown.bottom();
}

bool startsDrag(const QPointF& start, const QPointF& point)
{
    // Straight-line distance: a move of (3, 3) is about 4.24 and starts a drag, while (2, 3) is
    // about 3.6 and does not.
    return std::hypot(point.x() - start.x(), point.y() - start.y()) >= 4.0;
}

QPointF dragGrabOffset(const QRectF& tileFrame, const std::optional<QPointF>& pressPoint)
{
    if (!pressPoint) {
        return QPointF(tileFrame.width() / 2, tileFrame.height() / 2);
    }
    const QPointF offset = *pressPoint - tileFrame.topLeft();
    // max with 0 keeps clamp's upper bound from falling below its lower bound for a frame with
    // negative size.
    return QPointF(std::clamp<qreal>(offset.x(), 0, std::max<qreal>(0, tileFrame.width())),
                   std::clamp<qreal>(offset.y(), 0, std::max<qreal>(0, tileFrame.height())));
}

std::optional<AppTileGeometry> appTileGeometry(const QSizeF& size)
{
    const qreal side = std::min(size.width(), size.height());
    if (!(side > 0)) {
        return std::nullopt;
    }
    AppTileGeometry geometry;
    geometry.side = side;
    // E.g. side 100: icon 81; the corner is (100 − 81) / 2 = 9.5 plus round(21.06) = 21, which
    // gives 30.5 and rounds to 31.
    geometry.iconSide = wholePart(0.81 * side);
    geometry.cornerRadius = roundHalfAwayFromZero((side - geometry.iconSide) / 2 +
                                                  roundHalfAwayFromZero(std::max(0.26 * geometry.iconSide, 4.0)));
    // 24% of the side, floored and held between 12 and 24: side 100 gives 24, and side 40 gives 9,
    // raised to 12.
    geometry.buttonEdge = std::min<qreal>(std::max<qreal>(floorOf(0.24 * side), 12), 24);
    const qreal b = geometry.buttonEdge;
    // In y-up coordinates this puts the button at the left edge, its top 0.2 × b below the cell's
    // top.
    geometry.buttonFrame = QRectF(0, size.height() - 1.2 * b, b, b);
    return geometry;
}

std::optional<FolderTileGeometry> folderTileGeometry(const QSizeF& size)
{
    const qreal side = std::min(size.width(), size.height());
    if (!(side > 0)) {
        return std::nullopt;
    }
    FolderTileGeometry geometry;
    geometry.side = side;
    const qreal g = wholePart(side * 0.81);
    geometry.glassSide = g;
    geometry.glassCornerRadius = roundHalfAwayFromZero(std::max(g * 0.26, 4.0));
    // Grows the glass radius by half the margin around the glass. E.g. side 100: glass 81, radius
    // round(21.06) = 21, highlight round(21 + 9.5) = 31.
    geometry.highlightCornerRadius = roundHalfAwayFromZero(geometry.glassCornerRadius + (side - g) * 0.5);
    geometry.glassFrame = QRectF(std::floor((size.width() - g) * 0.5), std::floor((size.height() - g) * 0.5), g, g);
    return geometry;
}

FolderPreviewGeometry folderPreviewGeometry(qreal glassSide, qreal scale)
{
    FolderPreviewGeometry geometry;
    // E.g. glass 81 at scale 2: icon 19.44 snaps to 19.5, gap 1.944 snaps to 2, inset (81 − 62.5)
    // / 2 = 9.25 snaps to 9.5, pitch 21.5.
    geometry.icon = pixelRounded(0.24 * glassSide, scale);
    geometry.gap = pixelRounded(0.024 * glassSide, scale);
    geometry.inset = pixelRounded((glassSide - (2 * geometry.gap + 3 * geometry.icon)) * 0.5, scale);
    geometry.pitch = geometry.icon + geometry.gap;
    return geometry;
}

QRectF folderPreviewFrame(const FolderPreviewGeometry& geometry, int position, qreal scale)
{
    // Position 9 gives column 0 and row −1, one pitch below the grid; every later position lands
    // in that same slot.
    const int k = std::clamp(position, 0, 9);
    const int column = k % 3;
    // Rows count from the bottom because frames are y-up, so position 0 takes row 2, the top.
    const int row = 2 - k / 3;
    return QRectF(pixelRounded(column * geometry.pitch + geometry.inset, scale),
                  pixelRounded(row * geometry.pitch + geometry.inset, scale), geometry.icon, geometry.icon);
}

double folderPreviewOpacity(int position)
{
    return position <= 8 ? 1.0 : 0.0;
}

QRectF safeBounds(const QRectF& bounds)
{
    const auto origin = [](qreal v) { return std::isfinite(v) ? v : 0.0; };
    // A NaN length fails both tests and becomes 0, like infinite and negative ones.
    const auto length = [](qreal v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    return QRectF(origin(bounds.x()), origin(bounds.y()), length(bounds.width()), length(bounds.height()));
}

QRectF badgeFrame(const QRectF& bounds)
{
    const qreal side = 0.4 * std::min(bounds.width(), bounds.height());
    if (!(side > 0)) {
        return QRectF();
    }
    const QPointF centre = bounds.center();
    // Flooring the low edges and ceiling the high ones widens the square outward to whole points.
    // E.g. bounds 0–50: side 20, centre 25, edges 15 and 35.
    const qreal left = std::floor(centre.x() - side / 2);
    const qreal bottom = std::floor(centre.y() - side / 2);
    const qreal right = std::ceil(centre.x() + side / 2);
    const qreal top = std::ceil(centre.y() + side / 2);
    return QRectF(left, bottom, right - left, top - bottom);
}

std::optional<qreal> snappedBadgePointSize(qreal pointSize, qreal scale)
{
    if (!(pointSize > 0) || !(scale > 0)) {
        return std::nullopt;
    }
    // E.g. 11.3 at scale 2: 22.6 rounds to 23, giving 11.5.
    return roundHalfAwayFromZero(pointSize * scale) / scale;
}

JiggleParameters JiggleParameters::draw(QRandomGenerator& random)
{
    JiggleParameters p;
    // The draw order is fixed, so a generator with a given seed always yields the same parameters.
    p.offset = uniform(random, minOffset, maxOffset);
    p.angle = uniform(random, minAngle, maxAngle);
    p.rotationDuration = uniform(random, minRotationDuration, maxRotationDuration);
    p.bounce = uniform(random, minBounce, maxBounce);
    p.bounceDuration = uniform(random, minBounceDuration, maxBounceDuration);
    return p;
}

} // namespace ambrix::CellGeometry

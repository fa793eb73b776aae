/*
 * Converts rectangles, points and pixels between Qt's top-left global coordinates and a y-up
 * space. That space has its bottom edge at the first screen's bottom and its x origin at that
 * screen's left edge.
 */
#include "platform/ui/ScreenCoordinates.h"

#include "platform/ui/FlippedGeometry.h"

#include <cmath>

namespace ambrix::platform {

ScreenCoordinates::ScreenCoordinates(const QRectF& firstScreenTopLeftFrame)
    : originX_(firstScreenTopLeftFrame.x()), baseline_(firstScreenTopLeftFrame.y() + firstScreenTopLeftFrame.height())
{
}

ScreenCoordinates ScreenCoordinates::forMainDisplayHeight(double height)
{
    // Only the height matters here; the origin stays at 0.
    return ScreenCoordinates(QRectF(0.0, 0.0, 0.0, height));
}

// Global coordinates are the flip within a space whose bottom edge is the first screen's, shifted
// so that the first screen's left edge is x 0.
QRectF ScreenCoordinates::toYUp(const QRectF& topLeftRect) const
{
    return flippedRect(topLeftRect.translated(-originX_, 0.0), baseline_);
}

QRectF ScreenCoordinates::toTopLeft(const QRectF& yUpRect) const
{
    return flippedRect(yUpRect, baseline_).translated(originX_, 0.0);
}

QPointF ScreenCoordinates::toYUp(const QPointF& topLeftPoint) const
{
    return flippedPoint(topLeftPoint - QPointF(originX_, 0.0), baseline_);
}

QPointF ScreenCoordinates::toTopLeft(const QPointF& yUpPoint) const
{
    return flippedPoint(yUpPoint, baseline_) + QPointF(originX_, 0.0);
}

QPointF ScreenCoordinates::pixelToYUp(const QPoint& topLeftPixel) const
{
    // The pixel is flipped as a 1×1 square, so Qt pixel (0, 0) with baseline 1080 becomes y-up (0,
    // 1079).
    return toYUp(QRectF(QPointF(topLeftPixel), QSizeF(1.0, 1.0))).topLeft();
}

QPoint ScreenCoordinates::pixelToTopLeft(const QPointF& yUpPixel) const
{
    const QPointF corner = toTopLeft(QRectF(yUpPixel, QSizeF(1.0, 1.0))).topLeft();
    // Floor rounds toward the pixel that holds the point: y-up 1079.5 becomes Qt y -0.5, which
    // floors to -1 where a plain cast would give 0.
    return QPoint(static_cast<int>(std::floor(corner.x())), static_cast<int>(std::floor(corner.y())));
}

} // namespace ambrix::platform

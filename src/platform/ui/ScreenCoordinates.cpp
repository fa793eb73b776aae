#include "platform/ui/ScreenCoordinates.h"

#include <cmath>

namespace ambrix::platform {

ScreenCoordinates::ScreenCoordinates(const QRectF& firstScreenTopLeftFrame)
    : originX_(firstScreenTopLeftFrame.x()), baseline_(firstScreenTopLeftFrame.y() + firstScreenTopLeftFrame.height())
{
}

ScreenCoordinates ScreenCoordinates::forMainDisplayHeight(double height)
{
    return ScreenCoordinates(QRectF(0.0, 0.0, 0.0, height));
}

// The mapping is its own inverse apart from the x shift: a rectangle's far edge in one system is
// its origin edge in the other.
QRectF ScreenCoordinates::toYUp(const QRectF& topLeftRect) const
{
    return QRectF(topLeftRect.x() - originX_, baseline_ - topLeftRect.y() - topLeftRect.height(), topLeftRect.width(),
                  topLeftRect.height());
}

QRectF ScreenCoordinates::toTopLeft(const QRectF& yUpRect) const
{
    return QRectF(yUpRect.x() + originX_, baseline_ - yUpRect.y() - yUpRect.height(), yUpRect.width(),
                  yUpRect.height());
}

QPointF ScreenCoordinates::toYUp(const QPointF& topLeftPoint) const
{
    return QPointF(topLeftPoint.x() - originX_, baseline_ - topLeftPoint.y());
}

QPointF ScreenCoordinates::toTopLeft(const QPointF& yUpPoint) const
{
    return QPointF(yUpPoint.x() + originX_, baseline_ - yUpPoint.y());
}

QPointF ScreenCoordinates::pixelToYUp(const QPoint& topLeftPixel) const
{
    return toYUp(QRectF(QPointF(topLeftPixel), QSizeF(1.0, 1.0))).topLeft();
}

QPoint ScreenCoordinates::pixelToTopLeft(const QPointF& yUpPixel) const
{
    const QPointF corner = toTopLeft(QRectF(yUpPixel, QSizeF(1.0, 1.0))).topLeft();
    return QPoint(static_cast<int>(std::floor(corner.x())), static_cast<int>(std::floor(corner.y())));
}

} // namespace ambrix::platform

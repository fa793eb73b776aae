#pragma once

#include <QPointF>
#include <QRectF>

namespace ambrix::platform {

// The one conversion between the y-up, bottom-left coordinates that geometry rules are written in
// and Qt's y-down, top-left coordinates, inside a space (a view's bounds, or the screens measured
// from the main display) of the given height. The conversion is its own inverse.
inline QRectF flippedRect(const QRectF& rect, qreal spaceHeight)
{
    return QRectF(rect.x(), spaceHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

inline QPointF flippedPoint(const QPointF& point, qreal spaceHeight)
{
    return QPointF(point.x(), spaceHeight - point.y());
}

inline QRectF toQtRect(const QRectF& yUpRect, qreal spaceHeight)
{
    return flippedRect(yUpRect, spaceHeight);
}

inline QRectF toYUpRect(const QRectF& qtRect, qreal spaceHeight)
{
    return flippedRect(qtRect, spaceHeight);
}

} // namespace ambrix::platform

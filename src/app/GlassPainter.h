#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace ambrix {

// Translucent glass in the dark colour scheme, painted by hand: a dim base, the tint, a soft sheen
// from the top and a light rim. What lies behind shows through; the tint carries the colour.
class GlassPainter {
public:
    GlassPainter() = delete;

    // Paints glass filling `shape`. The rim is drawn inside the shape, so nothing is painted
    // outside it.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& tint);
    // A rounded rectangle with continuous-looking corners.
    static QPainterPath roundedRect(const QRectF& rect, qreal radius);
};

} // namespace ambrix

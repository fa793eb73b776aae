#include "app/GlassPainter.h"

#include <QLinearGradient>
#include <QPainter>

namespace ambrix {

QPainterPath GlassPainter::roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void GlassPainter::paint(QPainter& painter, const QPainterPath& shape, const QColor& tint)
{
    const QRectF bounds = shape.boundingRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The dark scheme dims whatever is behind the glass a little before the tint goes on.
    painter.fillPath(shape, QColor(8, 9, 12, 92));
    painter.fillPath(shape, tint);
    QLinearGradient sheen(bounds.topLeft(), bounds.bottomLeft());
    sheen.setColorAt(0.0, QColor(255, 255, 255, 30));
    sheen.setColorAt(0.45, QColor(255, 255, 255, 10));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 4));
    painter.fillPath(shape, sheen);

    // The rim: a hairline along the inside of the edge, brighter at the top where light falls.
    // It is what outlines a glass shape whose fill comes out close to the backdrop (a folder
    // with little in it on a dark picture), so even its faintest part stands at 3:1 there.
    painter.setClipPath(shape, Qt::IntersectClip);
    QLinearGradient rim(bounds.topLeft(), bounds.bottomLeft());
    rim.setColorAt(0.0, QColor(255, 255, 255, 120));
    rim.setColorAt(0.5, QColor(255, 255, 255, 92));
    rim.setColorAt(1.0, QColor(255, 255, 255, 100));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 2.0));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace ambrix

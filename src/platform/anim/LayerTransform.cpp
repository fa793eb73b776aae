#include "platform/anim/LayerTransform.h"

#include <cmath>

namespace ambrix::platform {

LayerTransform LayerTransform::scaling(double sx, double sy)
{
    LayerTransform t;
    t.scaleX = sx;
    t.scaleY = sy;
    return t;
}

LayerTransform LayerTransform::translated(double tx, double ty)
{
    LayerTransform t;
    t.translation = QPointF(tx, ty);
    return t;
}

LayerTransform LayerTransform::rotated(double radians)
{
    LayerTransform t;
    t.rotation = radians;
    return t;
}

LayerTransform LayerTransform::rotated(double radians, const QPointF& center)
{
    // Moving the centre to the origin, turning and moving back is the same as turning about
    // the origin and then shifting by centre − R·centre.
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    LayerTransform t;
    t.rotation = radians;
    t.translation = QPointF(center.x() - (c * center.x() - s * center.y()),
                            center.y() - (s * center.x() + c * center.y()));
    return t;
}

bool LayerTransform::isIdentity() const
{
    return *this == LayerTransform();
}

QTransform LayerTransform::toMatrix() const
{
    // p' = translation + R(rotation) · (scaleX·x, scaleY·y)
    const double c = std::cos(rotation);
    const double s = std::sin(rotation);
    return QTransform(c * scaleX, s * scaleX, -s * scaleY, c * scaleY, translation.x(), translation.y());
}

LayerTransform LayerTransform::fromMatrix(const QTransform& m)
{
    LayerTransform t;
    t.translation = QPointF(m.dx(), m.dy());
    const double sx = std::hypot(m.m11(), m.m12());
    if (sx <= 0.0) {
        t.scaleX = 0.0;
        t.scaleY = std::hypot(m.m21(), m.m22());
        t.rotation = 0.0;
        return t;
    }
    t.scaleX = sx;
    t.rotation = std::atan2(m.m12(), m.m11());
    // The determinant keeps the sign of a mirrored axis in scaleY.
    t.scaleY = (m.m11() * m.m22() - m.m12() * m.m21()) / sx;
    return t;
}

} // namespace ambrix::platform

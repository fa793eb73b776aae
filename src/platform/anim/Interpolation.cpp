/*
 * Blends two values component by component with a + (b − a)·t, dispatching on the AnimationValue
 * type. Colours are converted to RGB and clamped; every other type extrapolates freely.
 */
#include "platform/anim/Interpolation.h"

#include <algorithm>

namespace ambrix::platform::interpolation {

double lerp(double a, double b, double t)
{
    // Example with a = 10 and b = 20: t = 0.5 gives 15, and t = 1.2 gives 22.
    return a + (b - a) * t;
}

QPointF lerp(const QPointF& a, const QPointF& b, double t)
{
    return QPointF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t));
}

QSizeF lerp(const QSizeF& a, const QSizeF& b, double t)
{
    return QSizeF(lerp(a.width(), b.width(), t), lerp(a.height(), b.height(), t));
}

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    return QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                  lerp(a.height(), b.height(), t));
}

QColor lerp(const QColor& a, const QColor& b, double t)
{
    if (!a.isValid() && !b.isValid()) {
        return QColor();
    }
    // An invalid side borrows the other side's RGB and is then set to alpha 0 below, so a fade
    // from no colour to red only raises red's alpha.
    QColor from = a.isValid() ? a.toRgb() : b.toRgb();
    QColor to = b.isValid() ? b.toRgb() : a.toRgb();
    if (!a.isValid()) {
        from.setAlphaF(0.0f);
    }
    if (!b.isValid()) {
        to.setAlphaF(0.0f);
    }
    // Each channel is clamped to 0…1, so an overshooting t cannot leave the colour range.
    auto mix = [t](float x, float y) { return static_cast<float>(std::clamp(lerp(x, y, t), 0.0, 1.0)); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

LayerTransform lerp(const LayerTransform& a, const LayerTransform& b, double t)
{
    LayerTransform r;
    r.translation = lerp(a.translation, b.translation, t);
    r.scaleX = lerp(a.scaleX, b.scaleX, t);
    r.scaleY = lerp(a.scaleY, b.scaleY, t);
    // Rotation blends as a plain number, with no wrap-around.
    r.rotation = lerp(a.rotation, b.rotation, t);
    return r;
}

AnimationValue interpolate(const AnimationValue& a, const AnimationValue& b, double t)
{
    // An empty side is never blended: the other side is returned whatever t is.
    if (!a.isValid()) {
        return b;
    }
    if (!b.isValid()) {
        return a;
    }
    if (a.type() != b.type()) {
        return t < 1.0 ? a : b;
    }
    switch (a.type()) {
    case AnimationValue::Type::number:
        return lerp(a.toDouble(), b.toDouble(), t);
    case AnimationValue::Type::point:
        return lerp(a.toPoint(), b.toPoint(), t);
    case AnimationValue::Type::size:
        return lerp(a.toSize(), b.toSize(), t);
    case AnimationValue::Type::rect:
        return lerp(a.toRect(), b.toRect(), t);
    case AnimationValue::Type::color:
        return lerp(a.toColor(), b.toColor(), t);
    case AnimationValue::Type::transform:
        return lerp(a.toTransform(), b.toTransform(), t);
    case AnimationValue::Type::none:
        break;
    }
    return b;
}

} // namespace ambrix::platform::interpolation

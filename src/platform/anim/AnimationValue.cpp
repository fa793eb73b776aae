/*
 * Reads the held value back by type, giving a neutral value instead of failing when the variant
 * holds another alternative or nothing.
 */
#include "platform/anim/AnimationValue.h"

namespace ambrix::platform {

double AnimationValue::toDouble() const
{
    const double* v = std::get_if<double>(&value_);
    return v ? *v : 0.0;
}

QPointF AnimationValue::toPoint() const
{
    const QPointF* v = std::get_if<QPointF>(&value_);
    return v ? *v : QPointF();
}

QSizeF AnimationValue::toSize() const
{
    const QSizeF* v = std::get_if<QSizeF>(&value_);
    // An explicit 0×0 size, because a default QSizeF is invalid (−1×−1).
    return v ? *v : QSizeF(0, 0);
}

QRectF AnimationValue::toRect() const
{
    const QRectF* v = std::get_if<QRectF>(&value_);
    return v ? *v : QRectF();
}

QColor AnimationValue::toColor() const
{
    const QColor* v = std::get_if<QColor>(&value_);
    return v ? *v : QColor();
}

LayerTransform AnimationValue::toTransform() const
{
    const LayerTransform* v = std::get_if<LayerTransform>(&value_);
    return v ? *v : LayerTransform();
}

} // namespace ambrix::platform

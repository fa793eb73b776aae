#pragma once

#include "platform/anim/AnimationValue.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ambrix::platform::interpolation {

// Linear interpolation between a (t = 0) and b (t = 1). Values of t outside 0…1 extrapolate,
// which is what a spring's overshoot or a curve with overshooting control points needs.
double lerp(double a, double b, double t);
QPointF lerp(const QPointF& a, const QPointF& b, double t);
QSizeF lerp(const QSizeF& a, const QSizeF& b, double t);
QRectF lerp(const QRectF& a, const QRectF& b, double t);
// Colours mix their RGBA components; the result is clamped to valid colours. An invalid colour
// stands for "no colour" and blends as the other colour at zero alpha.
QColor lerp(const QColor& a, const QColor& b, double t);
// Each part on its own: translation, scale and rotation.
LayerTransform lerp(const LayerTransform& a, const LayerTransform& b, double t);

// Interpolates two values of the same type. An empty side takes the other side's value; values
// of different types switch from a to b at t = 1.
AnimationValue interpolate(const AnimationValue& a, const AnimationValue& b, double t);

} // namespace ambrix::platform::interpolation

#pragma once

#include "platform/anim/LayerTransform.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <variant>

namespace ambrix::platform {

// One value of an animatable property: a number, a point, a size, a rectangle, a colour or a
// layer transform. An empty value stands for "not given" (an animation without a from value).
class AnimationValue {
public:
    enum class Type { none, number, point, size, rect, color, transform };

    AnimationValue() = default;
    AnimationValue(double v) : value_(v) {}
    AnimationValue(int v) : value_(static_cast<double>(v)) {}
    AnimationValue(const QPointF& v) : value_(v) {}
    AnimationValue(const QSizeF& v) : value_(v) {}
    AnimationValue(const QRectF& v) : value_(v) {}
    AnimationValue(const QColor& v) : value_(v) {}
    AnimationValue(const LayerTransform& v) : value_(v) {}

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isValid() const { return type() != Type::none; }

    // Each accessor returns the held value, or a neutral one (0, null point, identity…) when the
    // value holds another type.
    double toDouble() const;
    QPointF toPoint() const;
    QSizeF toSize() const;
    QRectF toRect() const;
    QColor toColor() const;
    LayerTransform toTransform() const;

    bool operator==(const AnimationValue& other) const { return value_ == other.value_; }

private:
    std::variant<std::monostate, double, QPointF, QSizeF, QRectF, QColor, LayerTransform> value_;
};

} // namespace ambrix::platform

#pragma once

#include "platform/anim/AnimationValue.h"
#include "platform/anim/LayerTransform.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <map>

namespace ambrix::platform {

// Every animatable property of a layer at one moment: a layer's model (the values set on it) and
// its presentation (what is on screen now) are both of this type.
//
// Geometry follows the usual layer rules: `bounds` is the layer's own coordinate space, the point
// `anchorPoint` (in unit coordinates of the bounds: (0.5, 0.5) is the middle) sits at `position`
// in the parent's coordinates, and `transform` applies about the anchor point.
//
// Key paths name the properties for animations and for value()/setValue():
//   "opacity", "cornerRadius"                                    numbers
//   "position", "anchorPoint" (each with ".x", ".y")            points (numbers)
//   "bounds" (rect), "bounds.origin" (point), "bounds.size" (size),
//     "bounds.size.width", "bounds.size.height"                   numbers
//   "backgroundColor"                                            colour
//   "transform"                                                  LayerTransform
//   "transform.scale" (sets x and y; reads x), "transform.scale.x", "transform.scale.y",
//   "transform.rotation" or "transform.rotation.z" (radians),
//   "transform.translation" (point), "transform.translation.x", "transform.translation.y"
// Any other key path is a property of the owner's own, kept in `custom` (no sub-paths).
struct LayerState {
    double opacity = 1.0;
    QPointF position;
    QPointF anchorPoint{0.5, 0.5};
    QRectF bounds;
    LayerTransform transform;
    double cornerRadius = 0.0;
    QColor backgroundColor; // invalid: none
    std::map<QString, AnimationValue> custom;

    // The value at a key path; empty for an unknown path.
    AnimationValue value(const QString& keyPath) const;
    // Sets the value at a key path. A value of the wrong type for a known path is refused
    // (returns false); numbers are accepted wherever a number is meant.
    bool setValue(const QString& keyPath, const AnimationValue& value);

    // The rectangle the layer occupies in its parent, ignoring the transform:
    // (position − anchorPoint × size, size).
    QRectF frame() const;
    // Moves the position and resizes the bounds so that frame() becomes `frame`.
    void setFrame(const QRectF& frame);

    // The matrix from the layer's own (bounds) coordinates to its parent's: paint the layer's
    // content with it set on the painter (Qt's convention, p' = p · M).
    QTransform matrixToParent() const;
    // The bounds mapped into the parent, transform included (their bounding box when turned).
    QRectF mappedBounds() const;

    bool operator==(const LayerState&) const = default;
};

} // namespace ambrix::platform

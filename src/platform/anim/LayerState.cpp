/*
 * Lets animations read and write any property of a LayerState by a string key path, and derives
 * the layer's frame and parent-space matrix from position, anchorPoint, bounds and transform.
 * parse() turns each key path into a Path tag through one shared table. value() and setValue()
 * both switch on that tag and fall back to the `custom` map for any string the table lacks.
 * setValue() checks the AnimationValue's type before it writes, so a mismatch leaves the state
 * untouched and returns false. frame(), setFrame() and matrixToParent() all place the anchor,
 * given in unit coordinates of the bounds, at `position`.
 */
#include "platform/anim/LayerState.h"

#include <QHash>

namespace ambrix::platform {

namespace {

// One tag per key path in the table below. `custom` stands for any string the table does not hold.
enum class Path {
    opacity,
    cornerRadius,
    position,
    positionX,
    positionY,
    anchorPoint,
    anchorPointX,
    anchorPointY,
    bounds,
    boundsOrigin,
    boundsSize,
    boundsWidth,
    boundsHeight,
    backgroundColor,
    transform,
    scale,
    scaleX,
    scaleY,
    rotation,
    translation,
    translationX,
    translationY,
    custom,
};

Path parse(const QString& keyPath)
{
    // Built on the first call and shared after that. Lookups are exact and case-sensitive, so
    // "Opacity" or "position.z" become custom. Two strings map to Path::rotation.
    static const QHash<QString, Path> paths = {
        {QStringLiteral("opacity"), Path::opacity},
        {QStringLiteral("cornerRadius"), Path::cornerRadius},
        {QStringLiteral("position"), Path::position},
        {QStringLiteral("position.x"), Path::positionX},
        {QStringLiteral("position.y"), Path::positionY},
        {QStringLiteral("anchorPoint"), Path::anchorPoint},
        {QStringLiteral("anchorPoint.x"), Path::anchorPointX},
        {QStringLiteral("anchorPoint.y"), Path::anchorPointY},
        {QStringLiteral("bounds"), Path::bounds},
        {QStringLiteral("bounds.origin"), Path::boundsOrigin},
        {QStringLiteral("bounds.size"), Path::boundsSize},
        {QStringLiteral("bounds.size.width"), Path::boundsWidth},
        {QStringLiteral("bounds.size.height"), Path::boundsHeight},
        {QStringLiteral("backgroundColor"), Path::backgroundColor},
        {QStringLiteral("transform"), Path::transform},
        {QStringLiteral("transform.scale"), Path::scale},
        {QStringLiteral("transform.scale.x"), Path::scaleX},
        {QStringLiteral("transform.scale.y"), Path::scaleY},
        {QStringLiteral("transform.rotation"), Path::rotation},
        {QStringLiteral("transform.rotation.z"), Path::rotation},
        {QStringLiteral("transform.translation"), Path::translation},
        {QStringLiteral("transform.translation.x"), Path::translationX},
        {QStringLiteral("transform.translation.y"), Path::translationY},
    };
    // A string missing from the table, the empty string included, yields Path::custom.
    return paths.value(keyPath, Path::custom);
}

using T = AnimationValue::Type;

} // namespace

AnimationValue LayerState::value(const QString& keyPath) const
{
    // Sub-paths read a single component: with position (3, 4), "position.x" gives 3. Each field
    // converts implicitly to AnimationValue.
    switch (parse(keyPath)) {
    case Path::opacity:
        return opacity;
    case Path::cornerRadius:
        return cornerRadius;
    case Path::position:
        return position;
    case Path::positionX:
        return position.x();
    case Path::positionY:
        return position.y();
    case Path::anchorPoint:
        return anchorPoint;
    case Path::anchorPointX:
        return anchorPoint.x();
    case Path::anchorPointY:
        return anchorPoint.y();
    case Path::bounds:
        return bounds;
    case Path::boundsOrigin:
        return bounds.topLeft();
    case Path::boundsSize:
        return bounds.size();
    case Path::boundsWidth:
        return bounds.width();
    case Path::boundsHeight:
        return bounds.height();
    case Path::backgroundColor:
        return backgroundColor;
    case Path::transform:
        return transform;
    case Path::scale:
    // Reading "transform.scale" reports only scaleX, so with scaleX 2 and scaleY 3 it gives 2.
    case Path::scaleX:
        return transform.scaleX;
    case Path::scaleY:
        return transform.scaleY;
    case Path::rotation:
        return transform.rotation;
    case Path::translation:
        return transform.translation;
    case Path::translationX:
        return transform.translation.x();
    case Path::translationY:
        return transform.translation.y();
    case Path::custom:
        break;
    }
    // A custom key with no entry gives a default-constructed, empty AnimationValue.
    const auto it = custom.find(keyPath);
    return it == custom.end() ? AnimationValue() : it->second;
}

bool LayerState::setValue(const QString& keyPath, const AnimationValue& v)
{
    const Path path = parse(keyPath);
    // An empty key is refused. An invalid value erases the entry, which deletes a custom property,
    // and this still returns true when the key was absent. Any other value inserts or overwrites.
    if (path == Path::custom) {
        if (keyPath.isEmpty()) {
            return false;
        }
        if (v.isValid()) {
            custom[keyPath] = v;
        } else {
            custom.erase(keyPath);
        }
        return true;
    }
    // `number` writes through a reference, either to a whole field or to a point component through
    // rx()/ry(). It writes only when the value is a number; otherwise the target is unchanged and
    // it returns false.
    const T type = v.type();
    auto number = [&](double& target) {
        if (type != T::number) {
            return false;
        }
        target = v.toDouble();
        return true;
    };
    switch (path) {
    case Path::opacity:
        return number(opacity);
    case Path::cornerRadius:
        return number(cornerRadius);
    case Path::position:
        if (type != T::point) {
            return false;
        }
        position = v.toPoint();
        return true;
    case Path::positionX:
        return number(position.rx());
    case Path::positionY:
        return number(position.ry());
    case Path::anchorPoint:
        if (type != T::point) {
            return false;
        }
        anchorPoint = v.toPoint();
        return true;
    case Path::anchorPointX:
        return number(anchorPoint.rx());
    case Path::anchorPointY:
        return number(anchorPoint.ry());
    case Path::bounds:
        if (type != T::rect) {
            return false;
        }
        bounds = v.toRect();
        return true;
    case Path::boundsOrigin:
        if (type != T::point) {
            return false;
        }
        // moveTopLeft keeps the size, and setSize below keeps the origin.
        bounds.moveTopLeft(v.toPoint());
        return true;
    case Path::boundsSize:
        if (type != T::size) {
            return false;
        }
        bounds.setSize(v.toSize());
        return true;
    case Path::boundsWidth:
        if (type != T::number) {
            return false;
        }
        // setWidth and setHeight keep the left and top edges.
        bounds.setWidth(v.toDouble());
        return true;
    case Path::boundsHeight:
        if (type != T::number) {
            return false;
        }
        bounds.setHeight(v.toDouble());
        return true;
    case Path::backgroundColor:
        if (type != T::color) {
            return false;
        }
        backgroundColor = v.toColor();
        return true;
    case Path::transform:
        if (type != T::transform) {
            return false;
        }
        transform = v.toTransform();
        return true;
    case Path::scale:
        if (type != T::number) {
            return false;
        }
        // Sets both factors at once: 1.5 gives scaleX = scaleY = 1.5.
        transform.scaleX = transform.scaleY = v.toDouble();
        return true;
    case Path::scaleX:
        return number(transform.scaleX);
    case Path::scaleY:
        return number(transform.scaleY);
    case Path::rotation:
        return number(transform.rotation);
    case Path::translation:
        if (type != T::point) {
            return false;
        }
        transform.translation = v.toPoint();
        return true;
    case Path::translationX:
        return number(transform.translation.rx());
    case Path::translationY:
        return number(transform.translation.ry());
    case Path::custom:
        break;
    }
    return false;
}

QRectF LayerState::frame() const
{
    // Ignores the bounds origin and the transform. With position (100, 50), anchor (0.5, 0.5) and
    // a 40×20 size, the frame is (80, 40, 40, 20).
    const QSizeF size = bounds.size();
    return QRectF(position.x() - anchorPoint.x() * size.width(), position.y() - anchorPoint.y() * size.height(),
                  size.width(), size.height());
}

void LayerState::setFrame(const QRectF& frame)
{
    // The inverse of frame(), with anchorPoint and the bounds origin kept. Frame (80, 40, 40, 20)
    // with anchor (0.5, 0.5) gives position (100, 50).
    bounds.setSize(frame.size());
    position = QPointF(frame.x() + anchorPoint.x() * frame.width(), frame.y() + anchorPoint.y() * frame.height());
}

QTransform LayerState::matrixToParent() const
{
    // The anchor in bounds coordinates includes the bounds origin: bounds (10, 10, 40, 20) with
    // anchor (0.5, 0.5) gives (30, 20). With Qt's row vectors the leftmost factor applies first:
    // move the anchor to the origin, apply the layer transform, then move to `position`.
    const QPointF anchor(bounds.x() + anchorPoint.x() * bounds.width(), bounds.y() + anchorPoint.y() * bounds.height());
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * transform.toMatrix()
        * QTransform::fromTranslate(position.x(), position.y());
}

QRectF LayerState::mappedBounds() const
{
    // mapRect returns the axis-aligned box around the mapped rectangle, so a quarter turn of 40×20
    // bounds yields a 20×40 box.
    return matrixToParent().mapRect(bounds);
}

} // namespace ambrix::platform

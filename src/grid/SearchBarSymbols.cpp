/*
 * Draws the search bar's glyphs as vector outlines for when no named image exists. Each outline is
 * built once, from discs and round-capped stroked lines combined by boolean path operations in a
 * 100-unit box, and kept in a function-local static. It is then scaled on demand into the largest
 * square centred in the requested box. The image accessors prefer an asset or system image of that
 * name, and otherwise wrap the matching path function in a 20×20 NamedImage that fills the fitted
 * outline with the colour passed at draw time.
 */
#include "grid/SearchBarSymbols.h"

#include "app/AssetCatalog.h"
#include "app/SystemSymbols.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

namespace ambrix {

namespace {

// Outlines are built in a box of this side so that boolean operations keep curves smooth, then
// scaled into the box they are drawn in.
constexpr double K = 100.0;

QPainterPath strokedLine(QPointF a, QPointF b, double width)
{
    // Both ends and the stroke width are scaled by K, so the width is given in unit-box fractions
    // like the points; simplified() merges the caps and the body into one outline for the later
    // unions.
    QPainterPath path(a * K);
    path.lineTo(b * K);
    QPainterPathStroker stroker;
    stroker.setWidth(width * K);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(path).simplified();
}

QPainterPath disc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre * K, radius * K, radius * K);
    return path;
}

QPainterPath fitted(const QPainterPath& unit, const QRectF& box)
{
    const double side = std::min(box.width(), box.height());
    QTransform transform;
    // Example: a 40×20 box gives a side of 20, an origin of (10, 0) and a scale of 0.2, so the
    // glyph is centred and never stretched.
    transform.translate(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    transform.scale(side / K, side / K);
    return transform.map(unit);
}

const QPainterPath& unitMagnifier()
{
    static const QPainterPath path = [] {
        const QPointF centre(0.43, 0.43);
        const double radius = 0.255;
        const double ring = 0.085;
        QPainterPath lens = disc(centre, radius + ring / 2.0).subtracted(disc(centre, radius - ring / 2.0));
        // The outer rim's radius divided by √2 is its 45° offset, so the handle starts on the
        // ring's outer edge, at about (0.64, 0.64), and joins it.
        const double reach = (radius + ring / 2.0) / std::sqrt(2.0);
        QPainterPath handle = strokedLine(centre + QPointF(reach, reach), QPointF(0.8, 0.8), 0.11);
        return lens.united(handle);
    }();
    return path;
}

const QPainterPath& unitEllipsis()
{
    static const QPainterPath path = [] {
        QPainterPath dots;
        for (double x : {0.25, 0.5, 0.75}) {
            dots = dots.united(disc(QPointF(x, 0.5), 0.072));
        }
        return dots;
    }();
    return path;
}

const QPainterPath& unitClearCircle()
{
    static const QPainterPath path = [] {
        const QPointF c(0.5, 0.5);
        const double half = 0.145;
        QPainterPath cross = strokedLine(c + QPointF(-half, -half), c + QPointF(half, half), 0.085);
        cross = cross.united(strokedLine(c + QPointF(half, -half), c + QPointF(-half, half), 0.085));
        // Subtracting the cross cuts it out of the disc, so the fill leaves the cross showing
        // whatever lies behind it.
        return disc(c, 0.47).subtracted(cross);
    }();
    return path;
}

NamedImage drawnImage(const QString& name, QPainterPath (*pathFor)(const QRectF&))
{
    // The path is refitted to each rect the image is drawn in.
    return NamedImage(name, QSizeF(20, 20), true, [pathFor](QPainter& painter, const QRectF& rect, const QColor& color) {
        painter.fillPath(pathFor(rect), color);
    });
}

} // namespace

QPainterPath SearchBarSymbols::magnifierPath(const QRectF& box)
{
    return fitted(unitMagnifier(), box);
}

QPainterPath SearchBarSymbols::ellipsisPath(const QRectF& box)
{
    return fitted(unitEllipsis(), box);
}

QPainterPath SearchBarSymbols::clearCirclePath(const QRectF& box)
{
    return fitted(unitClearCircle(), box);
}

NamedImage SearchBarSymbols::searchImage()
{
    const QString name = QStringLiteral("Search");
    return AssetCatalog::hasImage(name) ? AssetCatalog::image(name) : drawnImage(name, &magnifierPath);
}

NamedImage SearchBarSymbols::moreImage()
{
    const QString name = QStringLiteral("More");
    return AssetCatalog::hasImage(name) ? AssetCatalog::image(name) : drawnImage(name, &ellipsisPath);
}

NamedImage SearchBarSymbols::clearImage()
{
    const QString name = QStringLiteral("xmark.circle.fill");
    return SystemSymbols::contains(name) ? SystemSymbols::image(name) : drawnImage(name, &clearCirclePath);
}

} // namespace ambrix

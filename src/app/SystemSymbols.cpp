/*
 * Draws the application's symbol glyphs as painter paths. Each shape is designed in a unit box,
 * scaled by K, stroked with round caps and joined by boolean union or subtraction into one filled
 * outline. The helpers all return K-scaled paths, while stroke widths stay in unit terms and are
 * multiplied by K in stroked(). path() builds a shape once per name and weight, caches it and maps
 * it into the requested square. image() wraps path() in a NamedImage that fills it in the given
 * colour.
 */
#include "app/SystemSymbols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

namespace ambrix {

namespace {

// Symbols are designed in a unit box and built at this scale, so that the boolean operations on
// paths flatten curves finely enough; the weight scales the stroke widths.
constexpr double K = 100.0;

// The weight multiplies every stroke width; a value outside the enum draws as regular.
double strokeScale(SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::regular: return 1.0;
    case SymbolWeight::medium: return 1.12;
    case SymbolWeight::semibold: return 1.25;
    case SymbolWeight::bold: return 1.42;
    case SymbolWeight::heavy: return 1.6;
    case SymbolWeight::black: return 1.8;
    }
    return 1.0;
}

// The input path must already be K-scaled, while width is in unit-box terms. simplified() merges
// the stroke's overlapping pieces into one outline before any boolean operation.
QPainterPath stroked(const QPainterPath& path, double width, Qt::PenJoinStyle join = Qt::RoundJoin)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * K);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(join);
    return stroker.createStroke(path).simplified();
}

QPainterPath scaled(const QPainterPath& unitPath)
{
    return QTransform::fromScale(K, K).map(unitPath);
}

QPainterPath line(QPointF a, QPointF b)
{
    // Both ends are scaled to K space, so the result can go straight to stroked().
    QPainterPath path(a * K);
    path.lineTo(b * K);
    return path;
}

QPainterPath circle(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre * K, radius * K, radius * K);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect.topLeft() * K, rect.size() * K), radius * K, radius * K);
    return path;
}

// A filled polygon with rounded corners: the polygon grown by a round-joined stroke.
QPainterPath roundedPolygon(const QPolygonF& polygon, double rounding)
{
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    path = scaled(path);
    // A stroke of twice the rounding adds `rounding` on every side. With 0.06, the triangle ends
    // 0.06 larger all round, with round corners.
    return path.united(stroked(path, rounding * 2.0));
}

QPainterPath xmark(double half, double width, QPointF centre = {0.5, 0.5})
{
    // `half` is half the extent of each diagonal. With 0.3 about the centre, the arms run from 0.2
    // to 0.8 on both axes.
    QPainterPath cross = stroked(line(centre + QPointF(-half, -half), centre + QPointF(half, half)), width);
    return cross.united(stroked(line(centre + QPointF(half, -half), centre + QPointF(-half, half)), width));
}

// The outline of a shape: a stroke along its edge.
QPainterPath outlined(const QPainterPath& unitShape, double width)
{
    return stroked(scaled(unitShape), width);
}

QPainterPath folderShape()
{
    QPainterPath folder;
    folder.moveTo(0.1, 0.26);
    folder.lineTo(0.38, 0.26);
    folder.lineTo(0.46, 0.34);
    folder.lineTo(0.9, 0.34);
    folder.lineTo(0.9, 0.8);
    folder.lineTo(0.1, 0.8);
    folder.closeSubpath();
    return folder;
}

QPainterPath eyeShape(double w)
{
    QPainterPath almond(QPointF(0.08, 0.5));
    almond.quadTo(0.5, 0.1, 0.92, 0.5);
    almond.quadTo(0.5, 0.9, 0.08, 0.5);
    // The pupil is a filled disc of radius 0.12, so it keeps its size at every weight, while only
    // the almond's outline grows.
    return outlined(almond, w).united(circle({0.5, 0.5}, 0.12));
}

// The symbols of the launcher's menus, drawn as line art in one weight.
QPainterPath menuSymbolPath(const QString& name, double s)
{
    // At regular, w = 0.075; at bold, 0.075 × 1.42 ≈ 0.107.
    const double w = 0.075 * s;
    if (name == QLatin1String("arrow.up.forward.app")) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.12, 0.12, 0.76, 0.76), 0.18, 0.18);
        const QPainterPath arrow = stroked(line({0.36, 0.64}, {0.64, 0.36}), w)
                                       .united(stroked(line({0.42, 0.36}, {0.64, 0.36}), w))
                                       .united(stroked(line({0.64, 0.36}, {0.64, 0.58}), w));
        return outlined(box, w).united(arrow);
    }
    if (name == QLatin1String("finder")) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.12, 0.12, 0.76, 0.76), 0.16, 0.16);
        QPainterPath smile(QPointF(0.32, 0.64));
        smile.quadTo(0.5, 0.76, 0.68, 0.64);
        return outlined(box, w)
            .united(stroked(line({0.5, 0.14}, {0.46, 0.56}), w))
            .united(circle({0.34, 0.38}, 0.05))
            .united(circle({0.66, 0.38}, 0.05))
            .united(outlined(smile, w));
    }
    if (name == QLatin1String("dock.rectangle")) {
        QPainterPath box;
        box.addRoundedRect(QRectF(0.1, 0.16, 0.8, 0.68), 0.12, 0.12);
        return outlined(box, w).united(stroked(line({0.26, 0.68}, {0.74, 0.68}), w * 1.4));
    }
    if (name == QLatin1String("folder")) {
        return outlined(folderShape(), w);
    }
    if (name == QLatin1String("folder.badge.minus")) {
        return outlined(folderShape(), w).united(stroked(line({0.36, 0.57}, {0.64, 0.57}), w));
    }
    if (name == QLatin1String("eye")) {
        return eyeShape(w);
    }
    if (name == QLatin1String("eye.slash")) {
        const QPainterPath slash = line({0.16, 0.14}, {0.84, 0.86});
        // A stroke 0.08 wider than the slash is cut away first, leaving a 0.04 gap on each side.
        // The slash itself is then drawn into that gap.
        return eyeShape(w).subtracted(stroked(slash, w + 0.08)).united(stroked(slash, w));
    }
    if (name == QLatin1String("info.circle")) {
        QPainterPath ring;
        ring.addEllipse(QPointF(0.5, 0.5), 0.4, 0.4);
        return outlined(ring, w).united(circle({0.5, 0.32}, 0.05)).united(stroked(line({0.5, 0.46}, {0.5, 0.7}), w));
    }
    if (name == QLatin1String("pencil")) {
        QPainterPath body;
        body.moveTo(0.66, 0.16);
        body.lineTo(0.84, 0.34);
        body.lineTo(0.36, 0.82);
        body.lineTo(0.14, 0.86);
        body.lineTo(0.18, 0.64);
        body.closeSubpath();
        return outlined(body, w).united(stroked(line({0.56, 0.26}, {0.74, 0.44}), w));
    }
    if (name == QLatin1String("xmark.bin")) {
        QPainterPath bin;
        bin.moveTo(0.2, 0.3);
        bin.lineTo(0.26, 0.86);
        bin.lineTo(0.74, 0.86);
        bin.lineTo(0.8, 0.3);
        return outlined(bin, w)
            .united(stroked(line({0.12, 0.24}, {0.88, 0.24}), w))
            .united(stroked(line({0.4, 0.14}, {0.6, 0.14}), w))
            .united(xmark(0.1, w, {0.5, 0.56}));
    }
    // An empty path tells unitPath() that the name is not a menu symbol.
    return QPainterPath();
}

QPainterPath unitPath(const QString& name, double s)
{
    // Menu symbols are tried first; only names they do not know fall through to the checks below.
    if (QPainterPath symbol = menuSymbolPath(name, s); !symbol.isEmpty()) {
        return symbol;
    }
    if (name == QLatin1String("xmark")) {
        return xmark(0.3, 0.1 * s);
    }
    if (name == QLatin1String("minus")) {
        return stroked(line({0.16, 0.5}, {0.84, 0.5}), 0.1 * s);
    }
    if (name == QLatin1String("info.circle.fill")) {
        QPainterPath disc = circle({0.5, 0.5}, 0.47);
        // The dot and bar grow with the square root of the weight, more slowly than strokes do. At
        // black (1.8), √1.8 ≈ 1.34, so the dot's radius is about 0.091.
        QPainterPath glyph = circle({0.5, 0.29}, 0.068 * std::sqrt(s));
        glyph = glyph.united(stroked(line({0.5, 0.45}, {0.5, 0.73}), 0.11 * std::sqrt(s)));
        return disc.subtracted(glyph);
    }
    if (name == QLatin1String("exclamationmark.triangle.fill")) {
        const QPolygonF triangle({QPointF(0.5, 0.1), QPointF(0.93, 0.86), QPointF(0.07, 0.86)});
        QPainterPath shape = roundedPolygon(triangle, 0.06);
        // The triangle is filled, and the bar and dot are cut out of it as holes.
        QPainterPath glyph = stroked(line({0.5, 0.38}, {0.5, 0.6}), 0.1 * std::sqrt(s));
        glyph = glyph.united(circle({0.5, 0.74}, 0.058 * std::sqrt(s)));
        return shape.subtracted(glyph);
    }
    if (name == QLatin1String("xmark.octagon.fill")) {
        QPolygonF octagon;
        for (int i = 0; i < 8; ++i) {
            // Vertices at 22.5° + 45°·i on a 0.44 radius put each edge square to the axes, with
            // flat tops, bottoms and sides.
            const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
            octagon << QPointF(0.5 + 0.44 * std::cos(angle), 0.5 + 0.44 * std::sin(angle));
        }
        return roundedPolygon(octagon, 0.04).subtracted(xmark(0.15, 0.1 * std::sqrt(s)));
    }
    if (name == QLatin1String("lock")) {
        const double w = 0.085 * s;
        QPainterPath shackle(QPointF(0.3, 0.46));
        shackle.lineTo(0.3, 0.3);
        // Starting at 180° and sweeping −180° runs from the left point over the top to the right
        // point. This forms the shackle's arch between x 0.3 and 0.7.
        shackle.arcTo(QRectF(0.3, 0.1, 0.4, 0.4), 180.0, -180.0);
        shackle.lineTo(0.7, 0.46);
        shackle = scaled(shackle);
        QPainterPath body = roundedRect(QRectF(0.18, 0.44, 0.64, 0.48), 0.09);
        // The inner rectangle is inset by w, and its corner radius is at least 0.01. Subtracting
        // it leaves a frame of width w around the body.
        QPainterPath inner = roundedRect(QRectF(0.18 + w, 0.44 + w, 0.64 - 2 * w, 0.48 - 2 * w), std::max(0.09 - w, 0.01));
        QPainterPath shape = body.subtracted(inner).united(stroked(shackle, w));
        // A small keyhole in the middle of the body.
        shape = shape.united(circle({0.5, 0.64}, 0.05 * std::sqrt(s)));
        return shape.united(stroked(line({0.5, 0.66}, {0.5, 0.76}), 0.05 * std::sqrt(s)));
    }
    if (name == QLatin1String("wifi.slash")) {
        const double w = 0.075 * s;
        const QPointF centre(0.5, 0.8);
        QPainterPath waves = circle(centre, 0.065 * std::sqrt(s));
        for (double radius : {0.21, 0.37, 0.53}) {
            QPainterPath arc;
            const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
            // Each arc runs from 42° to 138°, centred on 90°, which is straight up in Qt's angle
            // convention. The arcs sit above the dot at (0.5, 0.8).
            arc.arcMoveTo(box, 42.0);
            arc.arcTo(box, 42.0, 96.0);
            waves = waves.united(stroked(scaled(arc), w));
        }
        const QPainterPath slashLine = line({0.14, 0.1}, {0.86, 0.9});
        // As with the eye's slash, a gap of 0.035 on each side is cut before the slash is added.
        return waves.subtracted(stroked(slashLine, w + 0.07)).united(stroked(slashLine, w));
    }
    return QPainterPath();
}

} // namespace

QStringList SystemSymbols::names()
{
    return {QStringLiteral("lock"), QStringLiteral("wifi.slash"), QStringLiteral("info.circle.fill"),
            QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("xmark.octagon.fill"),
            QStringLiteral("xmark"), QStringLiteral("minus"),
            // The menus' symbols.
            QStringLiteral("arrow.up.forward.app"), QStringLiteral("finder"), QStringLiteral("dock.rectangle"),
            QStringLiteral("folder"), QStringLiteral("folder.badge.minus"), QStringLiteral("eye"),
            QStringLiteral("eye.slash"), QStringLiteral("info.circle"), QStringLiteral("pencil"),
            QStringLiteral("xmark.bin")};
}

bool SystemSymbols::contains(const QString& name)
{
    // The name list and the names built in unitPath() have to agree. A listed name unitPath() does
    // not know still yields an image, but one with an empty path.
    return names().contains(name);
}

QPainterPath SystemSymbols::path(const QString& name, const QRectF& box, SymbolWeight weight)
{
    // Built once per name and weight; views draw symbols on every paint.
    static QHash<QString, QPainterPath> cache;
    // For example, "lock" at bold has the key "lock/3".
    const QString key = name + u'/' + QString::number(int(weight));
    auto it = cache.find(key);
    if (it == cache.end()) {
        // An unknown name stores its empty path too, so repeated lookups do not rebuild it.
        it = cache.insert(key, unitPath(name, strokeScale(weight)));
    }
    const QPainterPath& unit = *it;
    if (unit.isEmpty()) {
        return unit;
    }
    // The shape is fitted to the box's shorter side and centred. A 40×20 box at the origin gives
    // side 20, an offset of (10, 0) and a scale of 0.2.
    const double side = std::min(box.width(), box.height());
    QTransform transform;
    transform.translate(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    transform.scale(side / K, side / K);
    return transform.map(unit);
}

NamedImage SystemSymbols::image(const QString& name, SymbolWeight weight)
{
    if (!contains(name)) {
        return NamedImage();
    }
    // The drawing function keeps the name and weight. Each draw asks path() for the given
    // rectangle, which is served from the cache after the first build.
    return NamedImage(name, QSizeF(20, 20), true, [name, weight](QPainter& painter, const QRectF& rect, const QColor& color) {
        painter.fillPath(path(name, rect, weight), color);
    });
}

} // namespace ambrix

/*
 * Draws the application's icon variants and a few interface glyphs with QPainter, in unit
 * coordinates that Unit maps onto the target rectangle, so one drawing serves every size. Each
 * icon style first draws a body through drawBody and then its own glyph. The body is a
 * superellipse with a stacked shadow, a vertical gradient, a clipped sheen and a rim. drawAppIcon
 * picks the style from the AppIconType and the dark variant from the suffix. Each function that
 * changes painter state saves and restores it, so the caller's pen, brush, clip and transform
 * survive.
 */
#include "app/AssetArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace ambrix::AssetArtwork {

namespace {

QColor hex(const char* text, double alpha = 1.0)
{
    QColor color(QString::fromLatin1(text));
    // The alpha is set after parsing, so it overrides any alpha the name carried.
    color.setAlphaF(float(alpha));
    return color;
}

// Maps unit coordinates (0…1 in both directions) into a square rect.
struct Unit {
    QRectF r;
    // For r = (10, 20, 100, 100), p(0.5, 0.5) is (60, 70) and s(0.1) is 10. s scales by width
    // alone, so sizes assume a square rect.
    QPointF p(double x, double y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    double s(double v) const { return v * r.width(); }
    QRectF rect(double x, double y, double w, double h) const { return {p(x, y), QSizeF(s(w), s(h))}; }
};

// The continuous-corner outline of an icon body: a superellipse of exponent 5.
QPainterPath superellipse(const QRectF& rect)
{
    // 160 straight segments approximate the curve.
    constexpr int steps = 160;
    constexpr double exponent = 5.0;
    const double a = rect.width() / 2.0;
    const double b = rect.height() / 2.0;
    const QPointF c = rect.center();
    QPainterPath path;
    for (int i = 0; i < steps; ++i) {
        const double t = 2.0 * M_PI * i / steps;
        const double ct = std::cos(t);
        const double st = std::sin(t);
        // Each coordinate raises |cos| or |sin| to 2/5 = 0.4, and copysign restores the sign that
        // pow of the absolute value loses. At t = π/4, 0.7071^0.4 ≈ 0.87, so the diagonal point
        // sits at 0.87 of the half-width against 0.71 for an ellipse, which squares the corners.
        const double x = c.x() + a * std::copysign(std::pow(std::abs(ct), 2.0 / exponent), ct);
        const double y = c.y() + b * std::copysign(std::pow(std::abs(st), 2.0 / exponent), st);
        if (i == 0) {
            path.moveTo(x, y);
        } else {
            path.lineTo(x, y);
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath roundedSquare(const QRectF& rect, double radiusFraction)
{
    QPainterPath path;
    // The radius is a fraction of the width: 0.28 on a 0.13-wide tile is about 0.036.
    const double radius = rect.width() * radiusFraction;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath strokedLine(QPointF a, QPointF b, double width)
{
    QPainterPath path(a);
    path.lineTo(b);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    // Returned as a filled outline with round caps, so it can be filled with a brush or united
    // with other paths.
    return stroker.createStroke(path);
}

struct BodyStyle {
    QColor top;
    QColor bottom;
    QColor rim;
};

// The icon body with a soft shadow below it, a vertical gradient, a top sheen and a thin rim.
// Returns the body outline for the glyph to clip to.
QPainterPath drawBody(QPainter& painter, const QRectF& rect, const BodyStyle& style)
{
    const Unit u{rect};
    // Insets the body to 0.1–0.9 across and 0.09–0.89 down, leaving room below for the shadow.
    const QRectF bodyRect = u.rect(0.1, 0.09, 0.8, 0.8);
    const QPainterPath body = superellipse(bodyRect);
    painter.save();
    painter.setPen(Qt::NoPen);
    // Four layers of alpha 16 are drawn, largest first. Layer i grows by 0.006·i and drops by
    // 0.012 + 0.004·i, so layer 4 grows 0.024 and drops 0.028. The overlapping layers darken the
    // shadow close to the body.
    for (int i = 4; i >= 1; --i) {
        const double grow = u.s(0.006 * i);
        const QRectF shadowRect = bodyRect.adjusted(-grow, -grow, grow, grow).translated(0, u.s(0.012 + 0.004 * i));
        painter.setBrush(QColor(0, 0, 0, 16));
        painter.drawPath(superellipse(shadowRect));
    }
    QLinearGradient fill(bodyRect.topLeft(), bodyRect.bottomLeft());
    fill.setColorAt(0.0, style.top);
    fill.setColorAt(1.0, style.bottom);
    painter.setBrush(fill);
    painter.drawPath(body);
    // Clipping to the body lets the sheen be drawn as the plain bounding rectangle.
    painter.setClipPath(body);
    QLinearGradient sheen(bodyRect.topLeft(), QPointF(bodyRect.left(), bodyRect.center().y()));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 56));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setBrush(sheen);
    painter.drawRect(bodyRect);
    painter.restore();
    // The clip ended with the restore above, so the rim's pen shows its full width on both sides
    // of the outline.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // The rim is at least one unit wide, even on small icons.
    painter.setPen(QPen(style.rim, std::max(1.0, u.s(0.006))));
    painter.drawPath(body);
    painter.restore();
    return body;
}

// Nine tiles of a launcher grid; the middle one is a diamond, the application's mark.
void drawGridMark(QPainter& painter, const Unit& u, const QBrush& tileBrush, const QBrush& diamondBrush, const QColor& shadow)
{
    const double side = 0.13;
    const double gap = 0.055;
    // 3·0.13 + 2·0.055 = 0.5, so origin is 0.25 and the block is centred. The rows are then lifted
    // a further 0.01.
    const double origin = 0.5 - (3 * side + 2 * gap) / 2.0;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF tile = u.rect(origin + column * (side + gap), origin - 0.01 + row * (side + gap), side, side);
            QPainterPath path;
            if (row == 1 && column == 1) {
                const QPointF c = tile.center();
                // The diamond reaches 0.72·0.13 ≈ 0.094 from its centre: past the tile's half-side
                // of 0.065, but short of the neighbouring tiles, which start 0.12 away.
                const double h = tile.width() * 0.72;
                QPolygonF diamond({c + QPointF(0, -h), c + QPointF(h, 0), c + QPointF(0, h), c + QPointF(-h, 0)});
                path.addPolygon(diamond);
                path.closeSubpath();
            } else {
                path = roundedSquare(tile, 0.28);
            }
            // The same shape, shifted down and drawn first, serves as its shadow.
            painter.setBrush(shadow);
            painter.drawPath(path.translated(0, u.s(0.008)));
            painter.setBrush(row == 1 && column == 1 ? diamondBrush : tileBrush);
            painter.drawPath(path);
        }
    }
    painter.restore();
}

void drawAmbrix(QPainter& painter, const QRectF& rect, bool dark)
{
    const Unit u{rect};
    QLinearGradient amber(u.p(0, 0.3), u.p(0, 0.7));
    amber.setColorAt(0.0, hex("#FFD47E"));
    amber.setColorAt(1.0, hex("#F39A2C"));
    // The amber gradient fills the tiles in the dark variant. In the light variant the tiles are
    // near-opaque white and the diamond takes the deep gradient.
    if (dark) {
        drawBody(painter, rect, {hex("#3A3A42"), hex("#16161A"), QColor(255, 255, 255, 30)});
        drawGridMark(painter, u, amber, QBrush(hex("#FFF1D6")), QColor(0, 0, 0, 70));
    } else {
        drawBody(painter, rect, {hex("#FFCB63"), hex("#EE7F1E"), QColor(120, 50, 0, 40)});
        QLinearGradient deep(u.p(0, 0.4), u.p(0, 0.6));
        deep.setColorAt(0.0, hex("#C4560F"));
        deep.setColorAt(1.0, hex("#9E3F06"));
        drawGridMark(painter, u, QBrush(QColor(255, 255, 255, 242)), deep, QColor(130, 50, 0, 60));
    }
}

void drawBrand(QPainter& painter, const QRectF& rect, bool dark)
{
    const Unit u{rect};
    if (dark) {
        drawBody(painter, rect, {hex("#272832"), hex("#0F1015"), QColor(255, 255, 255, 30)});
    } else {
        drawBody(painter, rect, {hex("#FFFFFF"), hex("#E3E6EE"), QColor(0, 0, 0, 30)});
    }
    // A monogram: a bold chevron with a floating bar, in a violet-to-blue gradient.
    QLinearGradient ink(u.p(0.3, 0.25), u.p(0.7, 0.75));
    ink.setColorAt(0.0, dark ? hex("#A08BFF") : hex("#6E4BFF"));
    ink.setColorAt(1.0, dark ? hex("#5CC3FF") : hex("#2F8FFF"));
    QPainterPath chevron(u.p(0.31, 0.71));
    chevron.lineTo(u.p(0.5, 0.27));
    chevron.lineTo(u.p(0.69, 0.71));
    QPainterPathStroker stroker;
    stroker.setWidth(u.s(0.105));
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath mark = stroker.createStroke(chevron);
    // The chevron and bar are united into one path, so the translucent shadow is painted once
    // where the bar meets the chevron's left stroke instead of darkening the overlap.
    mark = mark.united(strokedLine(u.p(0.43, 0.56), u.p(0.57, 0.56), u.s(0.085)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, dark ? 90 : 28));
    painter.drawPath(mark.translated(0, u.s(0.012)));
    painter.setBrush(ink);
    painter.drawPath(mark);
    painter.restore();
}

// One colour per dot, in reading order of the 3 × 3 grid.
constexpr std::array<const char*, 9> kClassicColors = {"#FF5F57", "#FEBC2E", "#2BC840", "#3FA9FF", "#7B5CFF",
                                                       "#FF6FB5", "#FF9F0A", "#30D5C8", "#5E5CE6"};

void drawDotGrid(QPainter& painter, const Unit& u, bool rings, double alpha)
{
    painter.save();
    for (int i = 0; i < 9; ++i) {
        // Centres fall at 0.315, 0.5 and 0.685. With radius 0.066, neighbouring dots keep a gap of
        // 0.185 − 0.132 = 0.053.
        const QPointF c = u.p(0.315 + (i % 3) * 0.185, 0.305 + (i / 3) * 0.185);
        const double radius = u.s(0.066);
        const QColor color = hex(kClassicColors[size_t(i)], alpha);
        // Rings draw an outlined circle with a faint fill of the same colour. Otherwise the dot is
        // a shaded ball over a drop shadow drawn 0.008 lower.
        if (rings) {
            painter.setPen(QPen(color, u.s(0.03)));
            painter.setBrush(QColor(color.red(), color.green(), color.blue(), 40));
        } else {
            // The gradient centre sits up and to the left of the dot, so the lightened colour
            // lands there.
            QRadialGradient ball(c - QPointF(radius * 0.35, radius * 0.45), radius * 1.4);
            ball.setColorAt(0.0, color.lighter(135));
            ball.setColorAt(1.0, color);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 40));
            painter.drawEllipse(c + QPointF(0, u.s(0.008)), radius, radius);
            painter.setBrush(ball);
        }
        painter.drawEllipse(c, radius, radius);
    }
    painter.restore();
}

void drawClassic(QPainter& painter, const QRectF& rect, bool dark)
{
    const Unit u{rect};
    if (dark) {
        drawBody(painter, rect, {hex("#40424A"), hex("#1C1D22"), QColor(255, 255, 255, 34)});
    } else {
        drawBody(painter, rect, {hex("#F6F7F9"), hex("#C3C7CF"), QColor(0, 0, 0, 36)});
    }
    drawDotGrid(painter, u, false, 1.0);
}

void drawClassicDark(QPainter& painter, const QRectF& rect, bool dark)
{
    const Unit u{rect};
    // The dark variant draws rings and the light one solid balls.
    if (dark) {
        drawBody(painter, rect, {hex("#141417"), hex("#050506"), QColor(255, 255, 255, 40)});
        drawDotGrid(painter, u, true, 0.95);
    } else {
        drawBody(painter, rect, {hex("#2E3036"), hex("#121317"), QColor(255, 255, 255, 36)});
        drawDotGrid(painter, u, false, 0.95);
    }
}

// A rocket pointing up in unit coordinates (before it is tilted).
QPainterPath rocketBody(const Unit& u)
{
    QPainterPath body(u.p(0.5, 0.14));
    body.cubicTo(u.p(0.62, 0.24), u.p(0.64, 0.42), u.p(0.6, 0.66));
    body.lineTo(u.p(0.4, 0.66));
    body.cubicTo(u.p(0.36, 0.42), u.p(0.38, 0.24), u.p(0.5, 0.14));
    body.closeSubpath();
    QPainterPath fins;
    fins.moveTo(u.p(0.39, 0.5));
    fins.lineTo(u.p(0.28, 0.7));
    fins.lineTo(u.p(0.41, 0.66));
    fins.closeSubpath();
    fins.moveTo(u.p(0.61, 0.5));
    fins.lineTo(u.p(0.72, 0.7));
    fins.lineTo(u.p(0.59, 0.66));
    fins.closeSubpath();
    // United into one outline, so the translucent shadow drawn from it does not stack where the
    // fins meet the body.
    return body.united(fins);
}

void drawRocket(QPainter& painter, const QRectF& rect, bool dark)
{
    const Unit u{rect};
    QPainterPath bodyOutline;
    if (dark) {
        bodyOutline = drawBody(painter, rect, {hex("#222851"), hex("#0A0C1C"), QColor(255, 255, 255, 34)});
    } else {
        bodyOutline = drawBody(painter, rect, {hex("#6F8CFF"), hex("#7B3FF2"), QColor(40, 0, 120, 50)});
    }
    painter.save();
    // Stars and the tilted rocket are clipped to the body, so nothing spills past the icon
    // outline.
    painter.setClipPath(bodyOutline);
    painter.setPen(Qt::NoPen);
    // A few stars.
    const std::array<QPointF, 6> stars = {QPointF(0.25, 0.25), QPointF(0.72, 0.2), QPointF(0.78, 0.55),
                                          QPointF(0.2, 0.6), QPointF(0.32, 0.8), QPointF(0.62, 0.82)};
    for (size_t i = 0; i < stars.size(); ++i) {
        painter.setBrush(QColor(255, 255, 255, dark ? 150 : 120));
        // Even-indexed stars get radius 0.011 and odd ones 0.007.
        const double radius = u.s(i % 2 ? 0.007 : 0.011);
        painter.drawEllipse(u.p(stars[i].x(), stars[i].y()), radius, radius);
    }
    // Tilt the rocket towards the upper right.
    painter.translate(rect.center());
    painter.rotate(40.0);
    painter.translate(-rect.center());
    // The flame starts just under the hull's base at 0.66 and is drawn first, so the rocket's
    // shadow and hull paint over it.
    QPainterPath flame(u.p(0.44, 0.67));
    flame.cubicTo(u.p(0.43, 0.76), u.p(0.48, 0.83), u.p(0.5, 0.88));
    flame.cubicTo(u.p(0.52, 0.83), u.p(0.57, 0.76), u.p(0.56, 0.67));
    flame.closeSubpath();
    QLinearGradient fire(u.p(0, 0.67), u.p(0, 0.88));
    fire.setColorAt(0.0, hex("#FFE27A"));
    fire.setColorAt(1.0, hex("#FF6A2B", 0.2));
    painter.setBrush(fire);
    painter.drawPath(flame);
    const QPainterPath rocket = rocketBody(u);
    painter.setBrush(QColor(0, 0, 0, 50));
    // The shadow is the rocket outline shifted by 0.01 and 0.012 in the rotated frame, drawn
    // before the hull.
    painter.drawPath(rocket.translated(u.s(0.01), u.s(0.012)));
    QLinearGradient hull(u.p(0.38, 0), u.p(0.62, 0));
    hull.setColorAt(0.0, QColor(255, 255, 255));
    hull.setColorAt(1.0, dark ? hex("#C9C3FF") : hex("#E3E0FF"));
    painter.setBrush(hull);
    painter.drawPath(rocket);
    painter.setBrush(dark ? hex("#5CC3FF") : hex("#6E4BFF"));
    painter.drawEllipse(u.p(0.5, 0.38), u.s(0.05), u.s(0.05));
    painter.restore();
}

} // namespace

void drawLoading(QPainter& painter, const QRectF& rect)
{
    const Unit u{rect};
    // Tiles that fill in one after another, clockwise from the top left, the middle one last.
    constexpr std::array<int, 9> order = {0, 1, 2, 7, 8, 3, 6, 5, 4};
    const double side = 0.2;
    const double gap = 0.08;
    // 3·0.2 + 2·0.08 = 0.76, so origin is 0.12 and the grid is centred.
    const double origin = 0.5 - (3 * side + 2 * gap) / 2.0;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        const int row = i / 3;
        const int column = i % 3;
        // order[i] is tile i's step. Alpha falls by 0.09 per step from 0.92, so the top-left tile
        // (step 0) gets 0.92, the right-middle tile (i = 5, step 3) gets 0.65 and the centre (step
        // 8) gets 0.20.
        const double alpha = 0.92 - 0.09 * order[size_t(i)];
        const QRectF tile = u.rect(origin + column * (side + gap), origin + row * (side + gap), side, side);
        QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
        fill.setColorAt(0.0, QColor::fromRgbF(1, 1, 1, float(alpha)));
        // The bottom of each tile keeps 85% of the top's alpha.
        fill.setColorAt(1.0, QColor::fromRgbF(0.86f, 0.88f, 0.95f, float(alpha * 0.85)));
        painter.setBrush(fill);
        painter.drawPath(roundedSquare(tile, 0.27));
    }
    painter.restore();
}

void drawSearchEmpty(QPainter& painter, const QRectF& rect)
{
    const Unit u{rect};
    const QPointF centre = u.p(0.43, 0.43);
    const double radius = u.s(0.25);
    painter.save();
    painter.setPen(Qt::NoPen);
    QRadialGradient lens(centre - QPointF(radius * 0.3, radius * 0.4), radius * 1.3);
    lens.setColorAt(0.0, QColor(255, 255, 255, 46));
    lens.setColorAt(1.0, QColor(255, 255, 255, 10));
    painter.setBrush(lens);
    painter.drawEllipse(centre, radius, radius);
    QLinearGradient metal(u.p(0, 0.15), u.p(0, 0.85));
    metal.setColorAt(0.0, QColor(255, 255, 255, 235));
    metal.setColorAt(1.0, QColor(214, 220, 235, 205));
    painter.setBrush(metal);
    QPainterPath ring;
    ring.addEllipse(centre, radius + u.s(0.035), radius + u.s(0.035));
    QPainterPath hole;
    hole.addEllipse(centre, radius - u.s(0.025), radius - u.s(0.025));
    // Ring minus hole leaves a band from radius − 0.025 to radius + 0.035 of the width.
    painter.drawPath(ring.subtracted(hole));
    // d puts the handle's start at 45° on a circle of radius + 0.03. With radius 0.25, d = 0.28 /
    // √2 ≈ 0.198, so the handle runs from (0.628, 0.628) to (0.8, 0.8).
    const double d = (radius + u.s(0.03)) / std::sqrt(2.0);
    painter.drawPath(strokedLine(centre + QPointF(d, d), u.p(0.8, 0.8), u.s(0.09)));
    // Nothing found: a short dash inside the lens.
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawPath(strokedLine(centre - QPointF(radius * 0.38, 0), centre + QPointF(radius * 0.38, 0), u.s(0.045)));
    painter.restore();
}

void drawMenuBarIcon(QPainter& painter, const QRectF& rect, const QColor& color)
{
    const Unit u{rect};
    const double side = 0.24;
    const double gap = 0.1;
    // 3·0.24 + 2·0.1 = 0.92, leaving a margin of 0.04 on each side.
    const double origin = 0.5 - (3 * side + 2 * gap) / 2.0;
    QPainterPath glyph;
    for (int i = 0; i < 9; ++i) {
        const QRectF tile = u.rect(origin + (i % 3) * (side + gap), origin + (i / 3) * (side + gap), side, side);
        glyph.addPath(roundedSquare(tile, 0.3));
    }
    // One path is filled once in the caller's colour, and antialiasing stays whatever the caller
    // set.
    painter.fillPath(glyph, color);
}

void drawAppIcon(QPainter& painter, const QRectF& rect, AppIconType type, AppIconSuffix suffix)
{
    const bool dark = suffix == AppIconSuffix::dark;
    painter.save();
    // Set inside the save, so the caller's render hints return with the restore.
    painter.setRenderHint(QPainter::Antialiasing);
    // A type outside these cases draws nothing.
    switch (type) {
    case AppIconType::ambrix: drawAmbrix(painter, rect, dark); break;
    case AppIconType::brand: drawBrand(painter, rect, dark); break;
    case AppIconType::classic: drawClassic(painter, rect, dark); break;
    case AppIconType::classicDark: drawClassicDark(painter, rect, dark); break;
    case AppIconType::rocket: drawRocket(painter, rect, dark); break;
    }
    painter.restore();
}

} // namespace ambrix::AssetArtwork

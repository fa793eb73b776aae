/*
 * Draws the icons of the preference pages with QPainter at whatever size the caller gives. Row
 * icons come from a fixed table of colours and glyphs keyed by name; tab symbols are built from
 * lines, ellipses and rounded rectangles scaled to the shorter side of the rectangle. Both
 * functions save the painter first and restore it at the end, so the caller's pen, brush, font and
 * render hints come back unchanged.
 */
#include "preferences/PreferencesArtwork.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ambrix::PreferencesArtwork {

namespace {

// The fill colour of a row icon and the white text drawn on it; an empty glyph draws a plain
// square.
struct RowStyle {
    QColor color;
    QString glyph;
};

RowStyle rowStyle(const QString& name)
{
    // Built once, on the first call. "Dock" and "HideDock" share a colour and glyph, so their
    // icons look the same.
    static const QHash<QString, RowStyle> styles{
        {QStringLiteral("Login"), {QColor(0x34, 0xC7, 0x59), QStringLiteral("⏻")}},
        {QStringLiteral("Keyboard"), {QColor(0x8E, 0x8E, 0x93), QStringLiteral("⌘")}},
        {QStringLiteral("F4"), {QColor(0x00, 0x7A, 0xFF), QStringLiteral("F4")}},
        {QStringLiteral("Trackpad"), {QColor(0xFF, 0x95, 0x00), QStringLiteral("✋")}},
        {QStringLiteral("HotCorner"), {QColor(0xAF, 0x52, 0xDE), QStringLiteral("◰")}},
        {QStringLiteral("MenuBar"), {QColor(0x5A, 0xC8, 0xFA), QStringLiteral("▔")}},
        {QStringLiteral("Dock"), {QColor(0x58, 0x56, 0xD6), QStringLiteral("▁")}},
        {QStringLiteral("AppIcon"), {QColor(0xFF, 0x2D, 0x55), QStringLiteral("◆")}},
        {QStringLiteral("Sort"), {QColor(0x00, 0x7A, 0xFF), QStringLiteral("⇅")}},
        {QStringLiteral("Order"), {QColor(0x32, 0xAD, 0xE6), QStringLiteral("↕")}},
        {QStringLiteral("Browse"), {QColor(0x34, 0xC7, 0x59), QStringLiteral("▤")}},
        {QStringLiteral("Grid"), {QColor(0xFF, 0x95, 0x00), QStringLiteral("▦")}},
        {QStringLiteral("Fill"), {QColor(0xFF, 0xCC, 0x00), QStringLiteral("⇤")}},
        {QStringLiteral("HideDock"), {QColor(0x58, 0x56, 0xD6), QStringLiteral("▁")}},
        {QStringLiteral("Background"), {QColor(0xAF, 0x52, 0xDE), QStringLiteral("◐")}},
        {QStringLiteral("Blur"), {QColor(0x5A, 0xC8, 0xFA), QStringLiteral("◌")}},
        {QStringLiteral("Glass"), {QColor(0x30, 0xB0, 0xC7), QStringLiteral("◇")}},
        {QStringLiteral("Folder"), {QColor(0x1E, 0x90, 0xFF), QStringLiteral("▭")}},
    };
    // Any name missing from the table gets a grey square with no glyph.
    return styles.value(name, RowStyle{QColor(0x8E, 0x8E, 0x93), QString()});
}

} // namespace

void drawRowIcon(QPainter& painter, const QRectF& rect, const QString& name)
{
    const RowStyle style = rowStyle(name);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.color);
    // Corners are rounded by 24% of the width; a 20 px icon gets a 4.8 px radius.
    const qreal radius = rect.width() * 0.24;
    painter.drawRoundedRect(rect, radius, radius);
    if (!style.glyph.isEmpty()) {
        QFont font = painter.font();
        // Among these glyphs only "F4" is longer than one UTF-16 unit, and it is set at 48% of the
        // height instead of 62%. At a height of 20 px that is 9 px against 12 px, since int() cuts
        // off the fractions.
        font.setPixelSize(int(rect.height() * (style.glyph.size() > 1 ? 0.48 : 0.62)));
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect, Qt::AlignCenter, style.glyph);
    }
    painter.restore();
}

void drawTabSymbol(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(rect.width(), rect.height());
    // A centred square of the shorter side, so a rectangle that is not square still gives an
    // undistorted symbol; the pen is 8.5% of that side wide.
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    QPen pen(color, s * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    if (name == QStringLiteral("General")) {
        // A gear: a ring with eight teeth.
        for (int i = 0; i < 8; ++i) {
            // Eight teeth 45 degrees apart, each reaching from the ring at 0.30 s out to 0.44 s.
            const double a = i * M_PI / 4;
            painter.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.30, c + QPointF(std::cos(a), std::sin(a)) * s * 0.44);
        }
        painter.drawEllipse(c, s * 0.30, s * 0.30);
        painter.drawEllipse(c, s * 0.11, s * 0.11);
    } else if (name == QStringLiteral("Interface")) {
        // A window with a sidebar.
        const QRectF frame = r.adjusted(s * 0.08, s * 0.16, -s * 0.08, -s * 0.16);
        painter.drawRoundedRect(frame, s * 0.08, s * 0.08);
        painter.drawLine(QPointF(frame.left() + frame.width() * 0.35, frame.top()),
                         QPointF(frame.left() + frame.width() * 0.35, frame.bottom()));
    } else if (name == QStringLiteral("Apps")) {
        // A 2 × 2 grid of rounded squares.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        const qreal cell = s * 0.34;
        const qreal gap = s * 0.10;
        // The block is 2 × 0.34 s + 0.10 s = 0.78 s wide, and it is centred by starting half of
        // that left of the centre. For s = 100 the squares start 39 px left of and above the
        // centre.
        const qreal x0 = c.x() - cell - gap / 2;
        const qreal y0 = c.y() - cell - gap / 2;
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column) {
                painter.drawRoundedRect(QRectF(x0 + column * (cell + gap), y0 + row * (cell + gap), cell, cell),
                                        cell * 0.28, cell * 0.28);
            }
        }
    } else if (name == QStringLiteral("Advanced")) {
        // Three sliders.
        for (int i = 0; i < 3; ++i) {
            // Lines at 25%, 50% and 75% of the height, with their knobs at 32%, 65% and 45% of the
            // width.
            const qreal y = r.top() + s * (0.25 + 0.25 * i);
            painter.drawLine(QPointF(r.left() + s * 0.1, y), QPointF(r.right() - s * 0.1, y));
            const qreal knobX = r.left() + s * (i == 1 ? 0.65 : (i == 0 ? 0.32 : 0.45));
            // Only the knob is filled; the restore brings back the empty brush before the next
            // slider line is drawn.
            painter.save();
            painter.setBrush(color);
            painter.drawEllipse(QPointF(knobX, y), s * 0.07, s * 0.07);
            painter.restore();
        }
    } else {
        // Info: a circle with an "i".
        painter.drawEllipse(c, s * 0.42, s * 0.42);
        painter.drawLine(c + QPointF(0, -s * 0.02), c + QPointF(0, s * 0.22));
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(c + QPointF(0, -s * 0.2), s * 0.055, s * 0.055);
    }
    painter.restore();
}

} // namespace ambrix::PreferencesArtwork

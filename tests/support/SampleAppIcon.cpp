/*
 * Draws sample application icons for tests from a style and packs them into icns containers, with
 * a shared cache. render wraps the style's palette and motif indexes into range, then paints a
 * shadow, a gradient body, a clipped motif, an outline and up to two letters. icns renders each
 * size that has a type code, encodes it as PNG and writes length-prefixed entries. SampleIconCache
 * keys results by the wrapped style and the size list, draws missing icons in parallel in prepare
 * or one at a time in icns, and holds mutex_ only around cache_, never while drawing.
 */
#include "support/SampleAppIcon.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtEndian>

#include <array>

namespace ambrix::test {

namespace {

// Colours as QRgb, read with QColor::fromRgba: top and bottom are the ends of the body's vertical
// gradient, text is the letter colour.
struct Palette {
    QRgb top;
    QRgb bottom;
    QRgb text;
};

// Light-to-dark body gradients with a letter colour that reads well on each.
constexpr std::array<Palette, 14> kPalettes = {{
    {0xFFFF9A76, 0xFFE8453C, 0xFFFFFFFF}, // coral
    {0xFFFFDA7A, 0xFFF29A0E, 0xFF5A3300}, // amber
    {0xFFB8E986, 0xFF3E9E45, 0xFFFFFFFF}, // leaf
    {0xFF6EE7D8, 0xFF0E8F80, 0xFFFFFFFF}, // teal
    {0xFF7CC8FF, 0xFF1E6FE0, 0xFFFFFFFF}, // sky
    {0xFF8C9EFF, 0xFF3346A8, 0xFFFFFFFF}, // indigo
    {0xFFD0A2FF, 0xFF7438C9, 0xFFFFFFFF}, // violet
    {0xFFFF8AD1, 0xFFC2185B, 0xFFFFFFFF}, // magenta
    {0xFF9A9AA0, 0xFF2C2C2E, 0xFFFFFFFF}, // graphite
    {0xFFFFFFFF, 0xFFE2E3E8, 0xFF3A6FD8}, // paper
    {0xFF2B3A67, 0xFF0B1026, 0xFFFFD36E}, // night
    {0xFFD4FAE4, 0xFF7ED6A5, 0xFF155D3A}, // mint
    {0xFFF7E4C0, 0xFFD2A86A, 0xFF5B3A12}, // sand
    {0xFFFF7088, 0xFFB0102E, 0xFFFFFFFF}, // cherry
}};

// Motif indexes run 0 to 4; drawMotif has cases only for 1 to 4, so motif 0 leaves the body plain.
constexpr int kMotifs = 5;

// A modulo that stays in [0, count) for negative values: -1 % 14 is -1 in C++, corrected to 13,
// while wrap(15, 14) is 1. count must be positive.
int wrap(int value, int count)
{
    const int r = value % count;
    return r < 0 ? r + count : r;
}

QColor withAlpha(QRgb rgb, int alpha)
{
    QColor c = QColor::fromRgba(rgb);
    c.setAlpha(alpha);
    return c;
}

// Coordinates are scaled by the body's width. The veil is a translucent tint of the text colour on
// a light body (bottom gray above 170) and translucent white otherwise, so the motif shows on
// both; the caller clips to the body shape first.
void drawMotif(QPainter& p, int motif, const QRectF& body, const Palette& palette)
{
    const double w = body.width();
    const bool lightBody = qGray(palette.bottom) > 170;
    const QColor veil = lightBody ? withAlpha(palette.text, 34) : QColor(255, 255, 255, 46);
    p.setPen(Qt::NoPen);
    switch (motif) {
    case 1: { // ring
        QPen pen(veil, w * 0.07);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(body.center(), w * 0.34, w * 0.34);
        break;
    }
    case 2: { // diagonal band
        QPainterPath band;
        band.moveTo(body.left(), body.top() + w * 0.72);
        band.lineTo(body.left() + w * 0.72, body.top());
        band.lineTo(body.left() + w * 1.02, body.top());
        band.lineTo(body.left(), body.top() + w * 1.02);
        band.closeSubpath();
        p.fillPath(band, veil);
        break;
    }
    case 3: { // bubbles
        p.setBrush(veil);
        p.drawEllipse(QPointF(body.left() + w * 0.22, body.top() + w * 0.24), w * 0.16, w * 0.16);
        p.drawEllipse(QPointF(body.left() + w * 0.82, body.top() + w * 0.70), w * 0.26, w * 0.26);
        p.drawEllipse(QPointF(body.left() + w * 0.70, body.top() + w * 0.16), w * 0.07, w * 0.07);
        break;
    }
    case 4: { // horizon
        p.setBrush(lightBody ? withAlpha(palette.text, 26) : QColor(0, 0, 0, 46));
        // Centred below the body's bottom edge, so only its top arc shows inside the clip.
        p.drawEllipse(QPointF(body.center().x(), body.bottom() + w * 0.55), w * 0.95, w * 0.85);
        break;
    }
    default:
        break;
    }
}

// True only if every code point is in the font; render otherwise skips the letters. Empty text
// yields true.
bool fontHasGlyphs(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    for (const char32_t ch : text.toUcs4()) {
        if (!metrics.inFontUcs4(ch)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace SampleAppIcon {

const QList<int>& defaultSizes()
{
    static const QList<int> sizes = {32, 64, 128, 256};
    return sizes;
}

int paletteCount()
{
    return static_cast<int>(kPalettes.size());
}

int motifCount()
{
    return kMotifs;
}

QImage render(const SampleIconStyle& style, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // A size of zero or less returns before any painter is opened on the image.
    if (size <= 0) {
        return image;
    }
    // Out-of-range palette indexes wrap: palette 15 picks entry 1.
    const Palette& palette = kPalettes[static_cast<size_t>(wrap(style.palette, paletteCount()))];
    const double s = size;
    // The body keeps the usual grid margin of a modern application icon.
    const QRectF body(s * 0.1, s * 0.09, s * 0.8, s * 0.8);
    const double radius = body.width() * 0.225;

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A soft shadow: a few widening translucent layers under the body.
    p.setPen(Qt::NoPen);
    // The widest layer is drawn first; each grows by 0.006·s per step and sits 0.012·s lower, so
    // at s = 256 the outermost reaches about 4.6 px past the body.
    for (int layer = 3; layer >= 1; --layer) {
        const double grow = s * 0.006 * layer;
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(body.adjusted(-grow, -grow + s * 0.012, grow, grow + s * 0.012), radius + grow, radius + grow);
    }

    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    QLinearGradient gradient(body.topLeft(), body.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgba(palette.top));
    gradient.setColorAt(1, QColor::fromRgba(palette.bottom));
    p.fillPath(shape, gradient);

    p.save();
    p.setClipPath(shape);
    drawMotif(p, wrap(style.motif, kMotifs), body, palette);
    p.restore();

    p.setBrush(Qt::NoBrush);
    // The outline is at least 1 px and widens with size: 2 px at 512.
    p.setPen(QPen(QColor(0, 0, 0, 30), qMax(1.0, s / 256.0)));
    p.drawPath(shape);

    // At most two letters, matching the cache key; the font is 0.40 of the body width for two
    // letters and 0.52 for one, so at size 128 it is 41 or 53 px.
    const QString letters = style.letters.left(2);
    if (!letters.isEmpty()) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(qMax(1, qRound(body.width() * (letters.size() > 1 ? 0.40 : 0.52))));
        if (fontHasGlyphs(font, letters)) {
            p.setFont(font);
            const QRectF textBox = body.translated(0, body.height() * 0.01);
            // A copy drawn 0.012·s lower acts as a shadow; its alpha is 0 on light bodies, by the
            // same gray threshold drawMotif uses.
            p.setPen(QColor(0, 0, 0, qGray(palette.bottom) > 170 ? 0 : 50));
            p.drawText(textBox.translated(0, s * 0.012), Qt::AlignCenter, letters);
            p.setPen(QColor::fromRgba(palette.text));
            p.drawText(textBox, Qt::AlignCenter, letters);
        }
    }
    p.end();
    return image;
}

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Light compression: these icons are mostly flat colour, and speed matters more than bytes.
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}

// Sizes without a code return an empty array, which icns skips; defaultSizes only uses sizes that
// have one.
QByteArray icnsType(int size)
{
    switch (size) {
    case 16: return QByteArrayLiteral("icp4");
    case 32: return QByteArrayLiteral("icp5");
    case 64: return QByteArrayLiteral("icp6");
    case 128: return QByteArrayLiteral("ic07");
    case 256: return QByteArrayLiteral("ic08");
    case 512: return QByteArrayLiteral("ic09");
    case 1024: return QByteArrayLiteral("ic10");
    default: return {};
    }
}

// Layout: "icns" and a big-endian total length that counts its own 8-byte header, then for each
// size a 4-byte type, a big-endian length that includes that 8-byte header, and the PNG bytes. One
// 1000-byte PNG gives an entry length of 1008 and a file length of 1016.
QByteArray icns(const SampleIconStyle& style, const QList<int>& sizes)
{
    auto appendBigEndian = [](QByteArray& out, quint32 value) {
        char bytes[4];
        qToBigEndian(value, bytes);
        out.append(bytes, 4);
    };
    QByteArray entries;
    for (const int size : sizes) {
        const QByteArray type = icnsType(size);
        if (type.isEmpty()) {
            continue;
        }
        const QByteArray png = encodePng(render(style, size));
        entries.append(type);
        appendBigEndian(entries, static_cast<quint32>(png.size() + 8));
        entries.append(png);
    }
    QByteArray file("icns");
    appendBigEndian(file, static_cast<quint32>(entries.size() + 8));
    file.append(entries);
    return file;
}

} // namespace SampleAppIcon

// Built on the heap on first use and never deleted, so it remains usable during static
// destruction.
SampleIconCache& SampleIconCache::shared()
{
    static auto* cache = new SampleIconCache;
    return *cache;
}

// Uses the wrapped indexes, so styles that wrap to the same palette and motif share an entry; size
// order counts, so {32,64} and {64,32} give different keys. For example, palette 3, motif 1, sizes
// {32,64} and letters "AB" give "3/1/32,64,/AB".
QString SampleIconCache::key(const SampleIconStyle& style, const QList<int>& sizes)
{
    QString key = QString::number(wrap(style.palette, SampleAppIcon::paletteCount())) + QLatin1Char('/')
        + QString::number(wrap(style.motif, SampleAppIcon::motifCount())) + QLatin1Char('/');
    for (const int size : sizes) {
        key += QString::number(size) + QLatin1Char(',');
    }
    return key + QLatin1Char('/') + style.letters.left(2);
}

// Both callers hold mutex_ here. When 4000 entries are reached the whole cache is dropped, not a
// single entry.
void SampleIconCache::store(const QString& key, const QByteArray& icns)
{
    // A bound on memory for long test runs; the icons are cheap to draw again.
    constexpr int kMaximumEntries = 4000;
    if (cache_.size() >= kMaximumEntries) {
        cache_.clear();
    }
    cache_.insert(key, icns);
}

// Under the lock, gathers the styles whose keys are neither cached nor already gathered in this
// call; draws them in parallel with no lock held; then stores them under the lock. Another thread
// may draw the same style meanwhile, and the later store overwrites the earlier one.
void SampleIconCache::prepare(const QList<SampleIconStyle>& styles, const QList<int>& sizes)
{
    QList<SampleIconStyle> missing;
    {
        QSet<QString> seen;
        const QMutexLocker lock(&mutex_);
        for (const SampleIconStyle& style : styles) {
            const QString k = key(style, sizes);
            if (!cache_.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                missing.append(style);
            }
        }
    }
    if (missing.isEmpty()) {
        return;
    }
    // Encoding dominates the cost of a sample set; the icons are independent of each other.
    const QList<QByteArray> drawn = QtConcurrent::blockingMapped(
        missing, [&sizes](const SampleIconStyle& style) { return SampleAppIcon::icns(style, sizes); });
    const QMutexLocker lock(&mutex_);
    for (qsizetype i = 0; i < missing.size(); ++i) {
        store(key(missing[i], sizes), drawn[i]);
    }
}

// Checks the cache under the lock, draws outside it so other callers are not held up while icons
// encode, then stores the result under the lock again.
QByteArray SampleIconCache::icns(const SampleIconStyle& style, const QList<int>& sizes)
{
    const QString k = key(style, sizes);
    {
        const QMutexLocker lock(&mutex_);
        const auto it = cache_.constFind(k);
        if (it != cache_.constEnd()) {
            return it.value();
        }
    }
    const QByteArray drawn = SampleAppIcon::icns(style, sizes);
    const QMutexLocker lock(&mutex_);
    store(k, drawn);
    return drawn;
}

} // namespace ambrix::test

#include "platform/workspace/WorkspaceIcons.h"

#include "platform/bundle/BundleReader.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QtEndian>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ambrix::platform {

namespace {
// .icns files larger than this are not read (real ones stay well below a few megabytes).
constexpr qint64 maxIcnsBytes = 64 * 1024 * 1024;

// One picture entry of an .icns file whose data is a complete image file of its own.
struct IcnsEntry {
    int pixels = 0; // the side in pixels (declared by the type, or of the decoded picture)
    qsizetype offset = 0;
    qsizetype size = 0;
};

// The side in pixels of the entry types that hold PNG or JPEG 2000 data; 0 for the others.
int embeddedImageLength(const QByteArray& type)
{
    static const QHash<QByteArray, int> lengths = {
        {"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128}, {"ic08", 256},
        {"ic09", 512}, {"ic10", 1024}, {"ic11", 32}, {"ic12", 64},  {"ic13", 256}, {"ic14", 512},
    };
    return lengths.value(type);
}

bool hasImageSignature(QByteArrayView bytes)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jp2("\x00\x00\x00\x0cjP  ", 8);
    static const QByteArray j2k("\xff\x4f\xff\x51", 4);
    return bytes.startsWith(png) || bytes.startsWith(jp2) || bytes.startsWith(j2k);
}

// The entries of an .icns file that carry a complete image file, in file order. The walk stops
// at the first entry whose length does not fit the file.
QList<IcnsEntry> icnsEntries(const QByteArray& data)
{
    QList<IcnsEntry> entries;
    if (data.size() < 8 || !data.startsWith("icns")) {
        return entries;
    }
    const qsizetype end = std::min<qsizetype>(data.size(), qFromBigEndian<quint32>(data.constData() + 4));
    qsizetype position = 8;
    while (end - position >= 8) {
        const QByteArray type = data.mid(position, 4);
        const qsizetype length = qFromBigEndian<quint32>(data.constData() + position + 4);
        if (length < 8 || length > end - position) {
            break;
        }
        const QByteArrayView body = QByteArrayView(data).sliced(position + 8, length - 8);
        const int pixels = embeddedImageLength(type);
        if (pixels > 0 && hasImageSignature(body)) {
            entries.append({pixels, position + 8, length - 8});
        }
        position += length;
    }
    return entries;
}

// Order of preference for a wanted side: entries at least that large, smallest first, then the
// smaller ones, largest first.
bool preferred(const IcnsEntry& a, const IcnsEntry& b, int wanted)
{
    const bool aFits = a.pixels >= wanted;
    const bool bFits = b.pixels >= wanted;
    if (aFits != bFits) {
        return aFits;
    }
    return aFits ? a.pixels < b.pixels : a.pixels > b.pixels;
}
} // namespace

IconProvider& IconProvider::shared()
{
    static SystemIconProvider* system = new SystemIconProvider;
    return *system;
}

WorkspaceIcon SystemIconProvider::iconForFile(const QString& path, int minimumPixelLength)
{
    const LinkResolution target = BundleReader::resolveLinks(path);
    if (target.isResolved()) {
        if (const std::optional<BundleInfo> info = BundleReader::read(target.path)) {
            const QString iconFile = info->iconFilePath();
            if (!iconFile.isEmpty()) {
                std::optional<FileStamp> opened;
                QImage image = WorkspaceIcons::readIcns(iconFile, minimumPixelLength, &opened);
                if (!image.isNull()) {
                    WorkspaceIcon icon(std::move(image), false);
                    icon.sourceFile = iconFile;
                    icon.sourceStamp = opened;
                    return icon;
                }
            }
        }
    }
    return {WorkspaceIcons::genericApplicationIcon(std::max(minimumPixelLength, 16)), true};
}

namespace WorkspaceIcons {

QImage readIcns(const QString& path, int minimumPixelLength)
{
    return readIcns(path, minimumPixelLength, nullptr);
}

QImage readIcns(const QString& path, int minimumPixelLength, std::optional<FileStamp>* opened)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Before the first byte is read: a rewrite that overlaps the read leaves a stamp older
    // than the file.
    if (opened) {
        *opened = FileStamp::ofOpenFile(file.handle());
    }
    if (file.size() > maxIcnsBytes) {
        return {};
    }
    const QByteArray data = file.readAll();
    file.close();

    // Modern entries (PNG, or JPEG 2000 where a decoder exists) are read alone, best first.
    QList<IcnsEntry> entries = icnsEntries(data);
    std::stable_sort(entries.begin(), entries.end(),
              [minimumPixelLength](const IcnsEntry& a, const IcnsEntry& b) { return preferred(a, b, minimumPixelLength); });
    for (const IcnsEntry& entry : std::as_const(entries)) {
        QImage image = QImage::fromData(QByteArrayView(data).sliced(entry.offset, entry.size));
        if (!image.isNull()) {
            return image;
        }
    }

    // Older files (run-length pictures with separate masks): the plugin decodes every entry,
    // and the best of them is kept.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "icns");
    const int count = std::max(reader.imageCount(), 1);
    QImage best;
    IcnsEntry bestEntry;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && !reader.jumpToImage(index)) {
            break;
        }
        QImage image = reader.read();
        if (image.isNull()) {
            continue;
        }
        const IcnsEntry candidate{std::max(image.width(), image.height()), 0, 0};
        if (best.isNull() || preferred(candidate, bestEntry, minimumPixelLength)) {
            best = std::move(image);
            bestEntry = candidate;
        }
    }
    return best;
}

QImage genericApplicationIcon(int pixelLength)
{
    const int length = std::max(pixelLength, 1);
    QImage image(length, length, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = length;
    // The body sits on the usual icon grid: about 80 % of the canvas, corners about a fifth
    // of the body, with room below for a soft shadow.
    const qreal inset = side * 0.1;
    const QRectF body(inset, inset * 0.9, side - 2 * inset, side - 2 * inset);
    const qreal radius = body.width() * 0.225;

    QPainterPath shadow;
    shadow.addRoundedRect(body.translated(0, side * 0.012), radius, radius);
    painter.fillPath(shadow, QColor(0, 0, 0, 46));

    QPainterPath plate;
    plate.addRoundedRect(body, radius, radius);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0.0, QColor(0xF4, 0xF5, 0xF7));
    fill.setColorAt(1.0, QColor(0xC9, 0xCC, 0xD2));
    painter.fillPath(plate, fill);
    painter.setPen(QPen(QColor(0, 0, 0, 40), std::max(1.0, side / 256.0)));
    painter.drawPath(plate);

    // The "A": two legs and a crossbar with round caps, in a darker neutral grey.
    const QPointF apex(body.center().x(), body.top() + body.height() * 0.22);
    const QPointF leftFoot(body.left() + body.width() * 0.27, body.top() + body.height() * 0.78);
    const QPointF rightFoot(body.right() - body.width() * 0.27, leftFoot.y());
    const qreal barT = 0.64;
    const QPointF barLeft = apex + (leftFoot - apex) * barT;
    const QPointF barRight = apex + (rightFoot - apex) * barT;
    QPen stroke(QColor(0x6E, 0x73, 0x7C), body.width() * 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    QPainterPath legs;
    legs.moveTo(leftFoot);
    legs.lineTo(apex);
    legs.lineTo(rightFoot);
    painter.drawPath(legs);
    stroke.setColor(QColor(0x8A, 0x8F, 0x98));
    painter.setPen(stroke);
    painter.drawLine(barLeft, barRight);
    painter.end();
    return image;
}

} // namespace WorkspaceIcons

} // namespace ambrix::platform

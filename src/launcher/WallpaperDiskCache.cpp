#include "launcher/WallpaperDiskCache.h"

#include "platform/files/StandardPaths.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace ambrix {

namespace {

// The start of every file; the last character is the layout's version.
constexpr char kMagic[8] = {'A', 'M', 'B', 'X', 'W', 'P', 'C', '1'};
// The magic and the length of the header that follows it.
constexpr qint64 kPrefixSize = sizeof kMagic + sizeof(quint32);
// A key is a path and a filter: a header past this is not one of ours.
constexpr quint32 kMaxHeaderSize = 64 * 1024;

QByteArray serializedKey(const WallpaperCacheKey& key)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << key.picture << qint32(key.pixelSize.width()) << qint32(key.pixelSize.height()) << key.devicePixelRatio
        << key.filter;
    return bytes;
}

// What a file's header says of its image.
struct StoredImage {
    WallpaperCacheKey key;
    qint32 width = 0;
    qint32 height = 0;
    qint32 format = 0;
    qint32 bytesPerLine = 0;
    double devicePixelRatio = 1.0;
};

QByteArray serializedHeader(const WallpaperCacheKey& key, const QImage& image)
{
    QByteArray bytes = serializedKey(key);
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    out << qint32(image.width()) << qint32(image.height()) << qint32(image.format())
        << qint32(image.bytesPerLine()) << image.devicePixelRatio();
    return bytes;
}

std::optional<StoredImage> parseHeader(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    StoredImage stored;
    qint32 keyWidth = 0;
    qint32 keyHeight = 0;
    in >> stored.key.picture >> keyWidth >> keyHeight >> stored.key.devicePixelRatio >> stored.key.filter;
    in >> stored.width >> stored.height >> stored.format >> stored.bytesPerLine >> stored.devicePixelRatio;
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    stored.key.pixelSize = QSize(keyWidth, keyHeight);
    return stored;
}

// Formats whose pixels are all in the rows: no colour table to store beside them.
bool storableFormat(int format)
{
    return format > QImage::Format_Indexed8 && format < QImage::NImageFormats;
}

// The rows start at a multiple of this, as images read in place need their rows aligned.
constexpr qint64 kRowAlignment = 64;

qint64 pixelOffset(qint64 headerSize)
{
    return (kPrefixSize + headerSize + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// What QImage gives a row of `width` pixels of `format`: whole 32-bit words.
qint64 bytesPerLine(int width, QImage::Format format)
{
    const qint64 bits = qint64(width) * QImage::toPixelFormat(format).bitsPerPixel();
    return (bits + 31) / 32 * 4;
}

bool storableSize(int width, int height)
{
    return width > 0 && height > 0 && width <= WallpaperDiskCache::maxSide && height <= WallpaperDiskCache::maxSide;
}

} // namespace

const QString WallpaperDiskCache::fileSuffix = QStringLiteral(".backdrop");

QString WallpaperDiskCache::standardFolder()
{
    const QString caches = platform::StandardPaths::caches();
    return caches.isEmpty() ? QString() : caches + QStringLiteral("/app.veltrano.Ambrix/Wallpapers");
}

WallpaperDiskCache::WallpaperDiskCache(QString folder, int capacity)
    : folder_(std::move(folder)),
      capacity_(std::max(1, capacity))
{
}

QString WallpaperDiskCache::filePath(const WallpaperCacheKey& key) const
{
    const QByteArray digest = QCryptographicHash::hash(serializedKey(key), QCryptographicHash::Sha256).toHex();
    return folder_ + QLatin1Char('/') + QString::fromLatin1(digest.left(40)) + fileSuffix;
}

std::optional<QImage> WallpaperDiskCache::find(const WallpaperCacheKey& key)
{
    std::lock_guard lock(mutex_);
    const QString path = filePath(key);
    // Owned by the image once it is made: the rows stay mapped as long as the image lives.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::nullopt;
    }
    const auto reject = [&]() -> std::optional<QImage> {
        file->close();
        QFile::remove(path);
        return std::nullopt;
    };

    char prefix[kPrefixSize];
    if (file->read(prefix, kPrefixSize) != kPrefixSize || !std::equal(kMagic, kMagic + sizeof kMagic, prefix)) {
        return reject();
    }
    quint32 headerSize = 0;
    QDataStream(QByteArray(prefix + sizeof kMagic, sizeof(quint32))) >> headerSize;
    if (headerSize == 0 || headerSize > kMaxHeaderSize) {
        return reject();
    }
    const QByteArray header = file->read(headerSize);
    if (header.size() != qsizetype(headerSize)) {
        return reject();
    }
    const std::optional<StoredImage> stored = parseHeader(header);
    if (!stored || !(stored->key == key) || !storableFormat(stored->format)
        || !storableSize(stored->width, stored->height) || !(stored->devicePixelRatio > 0.0)) {
        return reject();
    }
    // The row length follows from the width and the format, and the file ends with the rows.
    const QImage::Format format = QImage::Format(stored->format);
    if (stored->bytesPerLine != bytesPerLine(stored->width, format)) {
        return reject();
    }
    const qint64 rowBytes = qint64(stored->bytesPerLine) * stored->height;
    const qint64 offset = pixelOffset(headerSize);
    if (file->size() != offset + rowBytes) {
        return reject();
    }
    // Mapped, not read: the rows come straight from the system's cache of the file, without a
    // copy into fresh memory. The files are only ever replaced by a rename or removed, never
    // rewritten in place, so the mapping keeps the rows it was made with.
    const uchar* rows = file->map(offset, rowBytes, QFileDevice::MapPrivateOption);
    if (rows == nullptr) {
        return reject();
    }
    // The most recently used entries are the newest files: they outlive the others.
    file->setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    // The pages are brought in here, on the caller's thread, rather than at the first paint.
    volatile uchar sink = 0;
    for (qint64 at = 0; at < rowBytes; at += 4096) {
        sink = sink ^ rows[at];
    }
    QFile* owner = file.release();
    QImage image(rows, stored->width, stored->height, stored->bytesPerLine, format,
                 [](void* info) { delete static_cast<QFile*>(info); }, owner);
    if (image.isNull()) {
        delete owner;
        return std::nullopt;
    }
    image.setDevicePixelRatio(stored->devicePixelRatio);
    return image;
}

bool WallpaperDiskCache::insert(const WallpaperCacheKey& key, const QImage& image)
{
    if (image.isNull() || !storableFormat(image.format()) || !storableSize(image.width(), image.height())
        || image.bytesPerLine() != bytesPerLine(image.width(), image.format()) || folder_.isEmpty()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!QDir().mkpath(folder_)) {
        return false;
    }
    const QByteArray header = serializedHeader(key, image);
    QByteArray prefix(kMagic, sizeof kMagic);
    {
        QDataStream out(&prefix, QIODevice::WriteOnly | QIODevice::Append);
        out << quint32(header.size());
    }
    const QByteArray padding(pixelOffset(header.size()) - prefix.size() - header.size(), '\0');
    QSaveFile file(filePath(key));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const qint64 rowBytes = image.sizeInBytes();
    const bool written = file.write(prefix) == prefix.size() && file.write(header) == header.size()
        && file.write(padding) == padding.size()
        && file.write(reinterpret_cast<const char*>(image.constBits()), rowBytes) == rowBytes;
    if (!written || !file.commit()) {
        file.cancelWriting();
        return false;
    }
    trim();
    return true;
}

void WallpaperDiskCache::trim()
{
    const QFileInfoList files = QDir(folder_).entryInfoList({QLatin1Char('*') + fileSuffix}, QDir::Files,
                                                             QDir::Time);
    for (qsizetype index = capacity_; index < files.size(); ++index) {
        QFile::remove(files[index].absoluteFilePath());
    }
}

} // namespace ambrix

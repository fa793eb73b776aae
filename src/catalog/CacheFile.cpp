/*
 * Frames cache file bodies. The writer puts the magic in front and, for a sealed format, a SHA-1
 * of magic plus body at the end. The reader checks the size limit, the magic and the digest before
 * it returns the body alone.
 */
#include "catalog/CacheFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ambrix {

namespace {

constexpr auto kDigest = QCryptographicHash::Sha1;

} // namespace

std::optional<QByteArray> readCacheFile(const QString& path, const CacheFileFormat& format)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > format.maxSize) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // A sealed file with a 4-byte magic needs at least 24 bytes (4 for the magic plus 20 for
    // SHA-1); shorter input is rejected before any slicing.
    const qsizetype digestSize = format.sealed ? QCryptographicHash::hashLength(kDigest) : 0;
    if (bytes.size() < format.magic.size() + digestSize || !bytes.startsWith(format.magic)) {
        return std::nullopt;
    }
    const QByteArrayView framed = QByteArrayView(bytes).first(bytes.size() - digestSize);
    if (format.sealed && QCryptographicHash::hash(framed, kDigest) != QByteArrayView(bytes).last(digestSize)) {
        return std::nullopt;
    }
    return framed.sliced(format.magic.size()).toByteArray();
}

bool writeCacheFile(const QString& path, const CacheFileFormat& format, const QByteArray& body)
{
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QByteArray bytes = format.magic.toByteArray() + body;
    if (format.sealed) {
        bytes.append(QCryptographicHash::hash(bytes, kDigest));
    }
    // A failed or short write is cancelled, so whatever file already lies at `path` stays as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace ambrix

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ambrix {

// The frame of the program's own cache files: a magic that names the layout and its version,
// the body, and (when `sealed`) a SHA-1 of both at the end. A file is written whole beside
// itself and renamed over the old one, so a reader sees the old file or the new one; a file that
// is too large, has another magic or a wrong digest is not one of ours and is ignored.
struct CacheFileFormat {
    QByteArrayView magic;
    qint64 maxSize = 0;
    bool sealed = false;
};

// The body of the file at `path`, when the file is framed as `format` says; none otherwise.
std::optional<QByteArray> readCacheFile(const QString& path, const CacheFileFormat& format);
// Writes `body` framed as `format` says, making the folder first; false when it could not.
bool writeCacheFile(const QString& path, const CacheFileFormat& format, const QByteArray& body);

} // namespace ambrix

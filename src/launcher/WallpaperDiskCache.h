#pragma once

#include "launcher/WallpaperCache.h"

#include <QImage>
#include <QString>

#include <mutex>
#include <optional>

namespace ambrix {

// Processed wallpapers kept on disk between runs, so that the first show after a start reads one
// file instead of decoding and blurring the picture again.
//
// One file an entry in the folder, named by a hash of its key: a small header (a magic text, the
// key, the image's size, format, row length and pixel ratio) followed by the raw rows, stored
// uncompressed. A hit maps the rows into memory instead of decoding anything: the image found
// shares the system's cache of the file and must not be written to (a write makes a copy first).
// A file whose header does not match its key exactly, or whose length is not the header's plus
// the rows', is a miss and is removed.
// At most `capacity` entries are kept: a hit touches its file, and after a write the files least
// recently touched go first. Files are replaced atomically, so a reader never sees half of one.
// Safe from any thread; meant for the wallpaper queue.
class WallpaperDiskCache {
public:
    // A full-HD backdrop takes 8 MB, a 4K one 33 MB.
    static constexpr int defaultCapacity = 3;
    // Larger images are neither written nor read.
    static constexpr int maxSide = 16384;
    static const QString fileSuffix; // ".backdrop"

    // "$XDG_CACHE_HOME/app.veltrano.Ambrix/Wallpapers"; empty when there is no cache folder.
    static QString standardFolder();

    explicit WallpaperDiskCache(QString folder, int capacity = defaultCapacity);

    QString folder() const { return folder_; }
    // The file that holds the entry of `key` (whether or not it exists).
    QString filePath(const WallpaperCacheKey& key) const;

    // The image stored for `key`, with its pixel ratio; nothing when there is none or its file
    // is not sound (then the file is removed).
    std::optional<QImage> find(const WallpaperCacheKey& key);
    // Stores `image` for `key`, then removes the oldest entries past the capacity. False when the
    // image cannot be stored (a null image, a format with a colour table, a side past maxSide) or
    // the file cannot be written.
    bool insert(const WallpaperCacheKey& key, const QImage& image);

private:
    void trim();

    std::mutex mutex_;
    QString folder_;
    int capacity_;
};

} // namespace ambrix

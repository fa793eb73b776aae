#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <list>
#include <mutex>
#include <optional>

namespace ambrix {

// What a processed wallpaper was made from: the picture (its identity), the screen (its size in
// pixels and its device pixel ratio) and the filter.
struct WallpaperCacheKey {
    QString picture;
    QSize pixelSize;
    double devicePixelRatio = 1.0;
    QString filter;

    bool operator==(const WallpaperCacheKey&) const = default;
};

// The last few processed wallpapers, most recently used first, so that showing the launcher again
// on the same picture and screen costs no image work. Safe from any thread.
class WallpaperCache {
public:
    // A 4K wallpaper takes 33 MB; three cover blur on and off or two screens with room to spare.
    static constexpr int defaultCapacity = 3;

    explicit WallpaperCache(int capacity = defaultCapacity);

    std::optional<QImage> find(const WallpaperCacheKey& key);
    void insert(const WallpaperCacheKey& key, const QImage& image);
    int count() const;

private:
    mutable std::mutex mutex_;
    int capacity_;
    std::list<std::pair<WallpaperCacheKey, QImage>> entries_;
};

} // namespace ambrix

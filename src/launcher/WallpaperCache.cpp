/*
 * Keeps entries in one mutex-guarded list with the most recently used first. Find moves a hit to
 * the front. Insert drops any entry with the same key, puts the new one at the front and removes
 * entries from the back past the capacity.
 */
#include "launcher/WallpaperCache.h"

#include <algorithm>

namespace ambrix {

// A capacity below 1 becomes 1, so the latest insert always stays.
WallpaperCache::WallpaperCache(int capacity) : capacity_(std::max(1, capacity)) {}

std::optional<QImage> WallpaperCache::find(const WallpaperCacheKey& key)
{
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == entries_.end()) {
        return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, it);
    return entries_.front().second;
}

void WallpaperCache::insert(const WallpaperCacheKey& key, const QImage& image)
{
    std::lock_guard lock(mutex_);
    entries_.remove_if([&](const auto& entry) { return entry.first == key; });
    entries_.emplace_front(key, image);
    while (static_cast<int>(entries_.size()) > capacity_) {
        entries_.pop_back();
    }
}

int WallpaperCache::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
}

} // namespace ambrix

/*
 * Keeps images in a hash together with a list of keys in order of use, both guarded by one mutex.
 * Each entry stores its own position in the list, so a read can move its key to the back in
 * constant time and a removal can erase both at once. Eviction takes keys from the front until
 * both limits are met. The helpers ending in Locked expect the caller to hold the mutex already.
 */
#include "catalog/IconMemoryCache.h"

#include <algorithm>

namespace ambrix {

IconMemoryCache::IconMemoryCache(int countLimit, qint64 totalCostLimit)
    : countLimit_(std::max(countLimit, 0)), totalCostLimit_(std::max<qint64>(totalCostLimit, 0))
{
}

qint64 IconMemoryCache::costOf(const QImage& image)
{
    // For example, a 64×64 image with 32 bits per pixel and rows of 256 bytes costs 256 × 64 =
    // 16384.
    return image.isNull() ? 0 : qint64(image.bytesPerLine()) * image.height();
}

QImage IconMemoryCache::object(const QString& key)
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return {};
    }
    // splice moves the list node without invalidating the iterator stored in the entry.
    recency_.splice(recency_.end(), recency_, found->position);
    return found->image;
}

bool IconMemoryCache::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return entries_.contains(key);
}

void IconMemoryCache::setObject(const QString& key, const QImage& image, qint64 cost)
{
    std::lock_guard lock(mutex_);
    // The old entry is removed first, so a replacement is charged only its new cost and moves to
    // most recent; a rejected image therefore also clears the key.
    removeLocked(key);
    cost = std::max<qint64>(cost, 0);
    if (image.isNull() || (totalCostLimit_ > 0 && cost > totalCostLimit_)) {
        return;
    }
    recency_.push_back(key);
    entries_.insert(key, Entry{image, cost, std::prev(recency_.end())});
    totalCost_ += cost;
    evictLocked();
}

void IconMemoryCache::removeObject(const QString& key)
{
    std::lock_guard lock(mutex_);
    removeLocked(key);
}

void IconMemoryCache::removeAllObjects()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    recency_.clear();
    totalCost_ = 0;
}

int IconMemoryCache::count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

qint64 IconMemoryCache::totalCost() const
{
    std::lock_guard lock(mutex_);
    return totalCost_;
}

QStringList IconMemoryCache::keys() const
{
    std::lock_guard lock(mutex_);
    return QStringList(recency_.begin(), recency_.end());
}

void IconMemoryCache::removeLocked(const QString& key)
{
    const auto found = entries_.find(key);
    if (found == entries_.end()) {
        return;
    }
    totalCost_ -= found->cost;
    recency_.erase(found->position);
    entries_.erase(found);
}

void IconMemoryCache::evictLocked()
{
    const auto overLimit = [this] {
        // A limit only applies when it is above 0.
        return (countLimit_ > 0 && entries_.size() > countLimit_) || (totalCostLimit_ > 0 && totalCost_ > totalCostLimit_);
    };
    // Entries go from the least recently used end; the entry just added sits at the back, so it is
    // evicted last.
    while (overLimit() && !recency_.empty()) {
        removeLocked(recency_.front());
    }
}

} // namespace ambrix

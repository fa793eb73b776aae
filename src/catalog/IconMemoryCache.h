#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <list>
#include <mutex>

namespace ambrix {

// A memory cache of images by key with a count limit and a total cost limit, safe to use from
// any thread. When an insertion passes either limit, the entries used least recently go first
// (a read or a replacement counts as a use). A limit of 0 means no limit. An entry that alone
// costs more than the cost limit is not kept.
class IconMemoryCache {
public:
    IconMemoryCache(int countLimit, qint64 totalCostLimit);
    IconMemoryCache(const IconMemoryCache&) = delete;
    IconMemoryCache& operator=(const IconMemoryCache&) = delete;

    // The cost the icon cache charges for an image: its bytes per row times its height.
    static qint64 costOf(const QImage& image);

    // The image under `key` (marked as just used), or a null image.
    QImage object(const QString& key);
    bool contains(const QString& key) const;
    // Stores (or replaces) the image under `key`, then evicts down to the limits. A null image
    // removes the key.
    void setObject(const QString& key, const QImage& image, qint64 cost);
    void removeObject(const QString& key);
    void removeAllObjects();

    int countLimit() const { return countLimit_; }
    qint64 totalCostLimit() const { return totalCostLimit_; }
    int count() const;
    qint64 totalCost() const;
    // The keys from the least to the most recently used.
    QStringList keys() const;

private:
    struct Entry {
        QImage image;
        qint64 cost = 0;
        std::list<QString>::iterator position;
    };

    void removeLocked(const QString& key);
    void evictLocked();

    const int countLimit_;
    const qint64 totalCostLimit_;
    mutable std::mutex mutex_;
    std::list<QString> recency_; // front = least recently used
    QHash<QString, Entry> entries_;
    qint64 totalCost_ = 0;
};

} // namespace ambrix

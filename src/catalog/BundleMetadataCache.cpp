#include "catalog/BundleMetadataCache.h"

#include "platform/dispatch/Clock.h"

#include <QFile>

#include <sys/stat.h>

namespace ambrix {

BundleMetadataCache& BundleMetadataCache::shared()
{
    static BundleMetadataCache* cache = new BundleMetadataCache();
    return *cache;
}

std::optional<BundleMetadataCache::Stamp> BundleMetadataCache::stampOf(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    Stamp stamp;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedSeconds = static_cast<qint64>(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<qint64>(info.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<qint64>(info.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<qint64>(info.st_ctim.tv_nsec);
    stamp.mode = static_cast<quint32>(info.st_mode);
    return stamp;
}

std::optional<BundleMetadataCache::Info> BundleMetadataCache::lookup(const QString& path, const Stamp& stamp) const
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.constFind(path);
    if (found == entries_.constEnd() || !(found->stamp == stamp)) {
        return std::nullopt;
    }
    return found->info;
}

void BundleMetadataCache::insert(const QString& path, const Stamp& stamp, const Info& info)
{
    insert(path, stamp, info, platform::Clock::current().now());
}

void BundleMetadataCache::insert(const QString& path, const Stamp& stamp, const Info& info, double now)
{
    const double changed = static_cast<double>(stamp.changedSeconds) + stamp.changedNanoseconds / 1e9;
    const double modified = static_cast<double>(stamp.modifiedSeconds) + stamp.modifiedNanoseconds / 1e9;
    if (changed > now - settleSeconds || modified > now - settleSeconds) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (entries_.size() >= maxEntries && !entries_.contains(path)) {
        entries_.clear();
    }
    entries_.insert(path, Entry{stamp, info});
}

void BundleMetadataCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
}

qsizetype BundleMetadataCache::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace ambrix

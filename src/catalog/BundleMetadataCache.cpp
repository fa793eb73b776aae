/*
 * Keeps an in-memory map from an Info.plist path to the metadata read from it, and saves that map
 * to a cache file. Each entry carries a stat stamp, so it answers only while the file's stat
 * values are unchanged. One mutex guards the map, and a change counter compared with filed_ tells
 * writeFile whether there is anything new since the last read or write. preload starts one
 * background read of the file; finishPreload lets a caller do that read itself when no thread has
 * claimed it yet, then waits for it.
 */
#include "catalog/BundleMetadataCache.h"

#include "catalog/CacheFile.h"

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/StandardPaths.h"

#include <QDataStream>
#include <QFile>

#include <atomic>

#include <sys/stat.h>

namespace ambrix {

namespace {

// The last character of the magic is the layout's version. A file larger than the limit is not
// one of ours (the most entries kept, with long paths and names, stay far below it). Sealed: an
// entry is trusted as the truth of its Info.plist.
constexpr CacheFileFormat kFormat{"AMBXBIC1", 32 * 1024 * 1024, true};

// The field order here must stay the same as in operator>> below; a layout change that keeps the
// same magic would misread existing files.
QDataStream& operator<<(QDataStream& out, const BundleMetadataCache::Stamp& s)
{
    return out << s.device << s.inode << s.size << s.modifiedSeconds << s.modifiedNanoseconds << s.changedSeconds
               << s.changedNanoseconds << s.mode;
}

QDataStream& operator>>(QDataStream& in, BundleMetadataCache::Stamp& s)
{
    return in >> s.device >> s.inode >> s.size >> s.modifiedSeconds >> s.modifiedNanoseconds >> s.changedSeconds
           >> s.changedNanoseconds >> s.mode;
}

// Same rule as the Stamp operators: the write and read order must match.
QDataStream& operator<<(QDataStream& out, const BundleMetadataCache::Info& i)
{
    return out << i.bundleId << i.bundleName << i.displayName << i.version << i.build << i.categoryType;
}

QDataStream& operator>>(QDataStream& in, BundleMetadataCache::Info& i)
{
    return in >> i.bundleId >> i.bundleName >> i.displayName >> i.version >> i.build >> i.categoryType;
}

} // namespace

BundleMetadataCache& BundleMetadataCache::shared()
{
    static BundleMetadataCache* cache = new BundleMetadataCache();
    return *cache;
}

std::optional<BundleMetadataCache::Stamp> BundleMetadataCache::stampOf(const QString& path)
{
    struct stat info {};
    // Only a regular file gets a stamp; a missing path, a failed stat or a folder gives none.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return Stamp{platform::FileStamp::of(info), static_cast<quint32>(info.st_mode)};
}

std::optional<BundleMetadataCache::Info> BundleMetadataCache::lookup(const QString& path, const Stamp& stamp) const
{
    std::lock_guard lock(mutex_);
    const auto found = entries_.constFind(path);
    // Any difference in device, inode, size, times or mode is a miss, so a changed file is read
    // again rather than served from the cache.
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
    // With now = 1000.0 and settleSeconds = 2, a file modified at 999.5 is not stored, while one
    // modified at 997.0 is.
    if (changed > now - settleSeconds || modified > now - settleSeconds) {
        return;
    }
    std::lock_guard lock(mutex_);
    const auto found = entries_.constFind(path);
    // Storing the same stamp and info again leaves changes_ alone, so writeFile has nothing new to
    // save.
    if (found != entries_.constEnd() && found->stamp == stamp && found->info == info) {
        return;
    }
    // At the cap, a new path empties the whole map instead of evicting one entry; updating a path
    // already present never clears it.
    if (entries_.size() >= maxEntries && found == entries_.constEnd()) {
        entries_.clear();
    }
    entries_.insert(path, Entry{stamp, info});
    ++changes_;
}

void BundleMetadataCache::clear()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    ++changes_;
}

qsizetype BundleMetadataCache::size() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

QString BundleMetadataCache::standardPath()
{
    const QString caches = platform::StandardPaths::caches();
    return caches.isEmpty() ? QString() : caches + QStringLiteral("/app.veltrano.Ambrix/BundleInfo.cache");
}

bool BundleMetadataCache::readFile(const QString& path)
{
    const std::optional<QByteArray> body = readCacheFile(path, kFormat);
    if (!body) {
        return false;
    }
    QDataStream in(*body);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    // A count above the cap rejects the file before any memory is reserved for it.
    if (in.status() != QDataStream::Ok || count > quint32(maxEntries)) {
        return false;
    }
    QList<std::pair<QString, Entry>> read;
    read.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        std::pair<QString, Entry> entry;
        in >> entry.first >> entry.second.stamp >> entry.second.info;
        if (in.status() != QDataStream::Ok) {
            return false;
        }
        read.append(std::move(entry));
    }
    // Bytes left after the last entry reject the whole file, just as a short read does.
    if (!in.atEnd()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    const bool wasEmpty = entries_.isEmpty();
    // An entry already in memory wins over the file's entry for the same path.
    for (auto& [key, entry] : read) {
        if (entries_.size() >= maxEntries) {
            break;
        }
        if (!entries_.contains(key)) {
            entries_.insert(key, std::move(entry));
        }
    }
    // Only a cache that held nothing of its own now holds what the file holds.
    if (wasEmpty) {
        // Otherwise filed_ stays behind changes_, so the merged set is written on the next
        // writeFile.
        filed_ = changes_;
    }
    return true;
}

struct BundleMetadataCache::Preload {
    QString path;
    // Whoever comes first reads the file: the background thread, or a scan that cannot wait
    // for a pool whose threads may all be busy (one of them with that very scan).
    std::atomic<bool> claimed = false;
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
};

void BundleMetadataCache::preload(const QString& path)
{
    // Only the first call's path is used; later calls, with any path, do nothing.
    std::call_once(preloadStarted_, [this, &path] {
        preload_ = std::make_shared<Preload>();
        preload_->path = path;
        platform::DispatchQueue::global(platform::QualityOfService::userInitiated).async(
            [this, preload = preload_] { runPreload(*preload); });
    });
}

void BundleMetadataCache::finishPreload(const QString& path)
{
    preload(path);
    // If the background task has already claimed the read, this returns at once and the wait
    // blocks until that read ends.
    runPreload(*preload_);
    preload_->finished.wait();
}

void BundleMetadataCache::runPreload(Preload& preload)
{
    // The exchange lets exactly one caller read the file and fulfil the promise; the promise is
    // set whether or not readFile succeeds.
    if (preload.claimed.exchange(true)) {
        return;
    }
    readFile(preload.path);
    preload.done.set_value();
}

bool BundleMetadataCache::writeFile(const QString& path)
{
    QList<std::pair<QString, Entry>> entries;
    quint64 changes = 0;
    {
        std::lock_guard lock(mutex_);
        // Nothing changed since the last read or write, so no file is written and false is
        // returned.
        if (filed_ == changes_) {
            return false;
        }
        changes = changes_;
        entries.reserve(entries_.size());
        for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
            entries.append({it.key(), it.value()});
        }
    }
    // Entries of bundles that went or changed would never be used again.
    entries.removeIf([](const std::pair<QString, Entry>& entry) { return stampOf(entry.first) != entry.second.stamp; });
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32(entries.size());
        for (const auto& [key, entry] : std::as_const(entries)) {
            out << key << entry.stamp << entry.info;
        }
        if (out.status() != QDataStream::Ok) {
            return false;
        }
    }
    if (!writeCacheFile(path, kFormat, body)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Records the counter taken under the first lock, so inserts made during the write still count
    // as unsaved for the next call.
    filed_ = changes;
    return true;
}

} // namespace ambrix

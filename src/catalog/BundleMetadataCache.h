#pragma once

#include "platform/files/FileStamp.h"

#include <QHash>
#include <QString>

#include <future>
#include <memory>
#include <mutex>
#include <optional>

namespace ambrix {

// What the scan keeps of one Info.plist between scans, so that a rescan of unchanged bundles
// costs one stat per bundle instead of a read and a parse.
//
// An entry is used only while the file's identity and change stamps are exactly those seen when
// it was read (device, inode, size, modification and status-change times to the nanosecond,
// mode). A file changed within the last seconds is not kept, because a second change inside
// the same timestamp tick would leave the stamps as they were. Safe on any thread.
//
// The entries also outlive the process in one file of the cache folder, so that the first scan
// after a start reads no Info.plist that has not changed since the last one. The file is
// written whole beside itself and renamed over the old one; a file that is not wholly one of
// ours, as written (another layout, a cut-off or altered byte), is ignored.
class BundleMetadataCache {
public:
    // The values a scan takes from an Info.plist; "" for a missing or non-string key.
    struct Info {
        QString bundleId = {};
        QString bundleName = {};
        QString displayName = {};
        QString version = {};
        QString build = {};
        QString categoryType = {};

        bool operator==(const Info&) const = default;
    };

    // The file stamps an entry is valid for, with the file's mode.
    struct Stamp : platform::FileStamp {
        quint32 mode = 0;

        bool operator==(const Stamp&) const = default;
    };

    // Files changed less than this many seconds ago are not kept.
    static constexpr double settleSeconds = 2.0;
    // More entries than this empties the cache (bundles come and go; stale entries are only
    // looked up by their path and then fail their stamps).
    static constexpr qsizetype maxEntries = 20000;

    static BundleMetadataCache& shared();

    // The stamps of a regular file (links followed); none for anything else or on failure.
    static std::optional<Stamp> stampOf(const QString& path);

    std::optional<Info> lookup(const QString& path, const Stamp& stamp) const;
    // Keeps the entry unless the file changed less than `settleSeconds` before `now` (seconds
    // since 1970); by default the wall time of the program's clock.
    void insert(const QString& path, const Stamp& stamp, const Info& info);
    void insert(const QString& path, const Stamp& stamp, const Info& info, double now);
    void clear();
    qsizetype size() const;

    // "$XDG_CACHE_HOME/app.veltrano.Ambrix/BundleInfo.cache"; empty without a cache folder.
    static QString standardPath();
    // Adds the file's entries that the cache lacks. False, adding nothing, when there is no
    // file or it cannot be read as a whole.
    bool readFile(const QString& path);
    // Starts reading the file on a background thread, unless a read was started before (only the
    // first call counts); the cache must outlive the read. finishPreload() does the same and
    // then waits until the read is over.
    void preload(const QString& path);
    void finishPreload(const QString& path);
    // Writes the entries whose files still have their stamps, unless nothing was kept since the
    // file was last read into an empty cache or written. False when nothing was written.
    bool writeFile(const QString& path);

private:
    struct Entry {
        Stamp stamp;
        Info info;
    };

    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
    // Counts the changes of `entries_`; `filed_` is the count the file last matched.
    quint64 changes_ = 0;
    std::optional<quint64> filed_;
    struct Preload;
    void runPreload(Preload& preload);
    std::once_flag preloadStarted_;
    std::shared_ptr<Preload> preload_;
};

} // namespace ambrix

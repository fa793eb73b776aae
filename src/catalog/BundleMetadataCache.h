#pragma once

#include <QHash>
#include <QString>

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

    // The file stamps an entry is valid for.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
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

private:
    struct Entry {
        Stamp stamp;
        Info info;
    };

    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
};

} // namespace ambrix

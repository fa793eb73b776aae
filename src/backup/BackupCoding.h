#pragma once

#include "backup/BackupContainer.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace ambrix {

// The JSON form of a backup document: compact UTF-8 with every "/" inside strings written as
// "\/", dates as seconds since 2001-01-01 00:00:00 UTC, source ids as upper-case UUIDs,
// optional members left out when absent.
//
// The reader is strict about what the document must hold and lenient about the rest: a
// missing, null or ill-typed required member, a browsing style other than 0 or 1, an
// application URL that is not an absolute "file" URL, a source id that is no UUID or a source
// path that is no restorable folder path (isRestorableFolderPath) makes the whole document
// unreadable; members it does not know are ignored, optional members holding
// null count as absent, and the columns and rows are brought into the range the preferences
// offer. Nothing here checks the version: that is the file reader's last step.
class BackupCoding {
public:
    BackupCoding() = delete;

    // The seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
    static constexpr double referenceDateOffset = 978307200.0;
    static QByteArray encode(const BackupContainer& container);
    static std::optional<BackupContainer> decode(const QByteArray& json);

    // Whether an application folder's stored path may be restored: for the kind below the home
    // folder (type 1) empty (the home folder itself) or "/" and a normalised relative path; for
    // every other kind an absolute, normalised path ("." and ".." folded, no empty or trailing
    // component) that is neither the root nor inside the kernel's own file systems (/proc,
    // /sys, /dev), whose scan would walk the whole system. No NUL character in either.
    static bool isRestorableFolderPath(qint64 type, const QString& path);

    static double referenceSeconds(const QDateTime& date);
    static QDateTime dateFromReferenceSeconds(double seconds);
};

} // namespace ambrix

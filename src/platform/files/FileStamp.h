#pragma once

#include <QString>

#include <optional>

struct stat;

namespace ambrix::platform {

// What a file is at one moment, as far as its metadata tells: device, inode, size, and the
// modification and status-change times to the nanosecond. A rewrite in place keeps the inode
// but moves the status-change time, which nothing can set back; a replacement by rename gives
// another inode.
struct FileStamp {
    qint64 device = 0;
    qint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;

    // The file at `path`, links followed; none when it is not there.
    static std::optional<FileStamp> of(const QString& path);
    // The file open on `descriptor`; none when it cannot be asked.
    static std::optional<FileStamp> ofOpenFile(int descriptor);
    // The stamp of a status record already read.
    static FileStamp of(const struct stat& info);

    // Whether the file was last modified at least `seconds` before the wall time now. A file
    // changed twice within one tick of the file system's clock keeps one time; a stamp taken
    // inside that tick cannot tell the two apart.
    bool isSettled(double seconds) const;
};

} // namespace ambrix::platform

/*
 * Builds FileStamps from a status record, a path or an open descriptor. It also tells whether a
 * stamp's modification time lies far enough in the past. Both lookups return nothing on failure
 * and otherwise go through the record overload.
 */
#include "platform/files/FileStamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace ambrix::platform {

FileStamp FileStamp::of(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = qint64(info.st_dev);
    stamp.inode = qint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    stamp.changedSeconds = qint64(info.st_ctim.tv_sec);
    stamp.changedNanoseconds = qint64(info.st_ctim.tv_nsec);
    return stamp;
}

std::optional<FileStamp> FileStamp::of(const QString& path)
{
    struct stat info {};
    // stat follows links, so a dangling link counts as absent.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return of(info);
}

std::optional<FileStamp> FileStamp::ofOpenFile(int descriptor)
{
    struct stat info {};
    // A negative descriptor is refused without calling fstat.
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0) {
        return std::nullopt;
    }
    return of(info);
}

bool FileStamp::isSettled(double seconds) const
{
    // The wall clock the file system stamps files with, not the program's Clock.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and nanoseconds are subtracted apart. With now at 100 s + 200000000 ns and a stamp
    // of 99 s + 900000000 ns: 1 + (-0.7) = 0.3, so isSettled(0.5) is false.
    const double age = double(now.tv_sec - modifiedSeconds) + double(now.tv_nsec - modifiedNanoseconds) / 1e9;
    return age >= seconds;
}

} // namespace ambrix::platform

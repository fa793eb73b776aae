/*
 * Reads a path's modification, access and birth dates with statx, together with the kind of item
 * it names. When the file system supplies no birth time, the creation date falls back to the
 * modification time. The two helpers convert a statx timestamp to fractional seconds and map mode
 * bits to FileKind.
 */
#include "platform/files/FileDates.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace ambrix::platform {

namespace {
double seconds(const struct statx_timestamp& stamp)
{
    // 12 s and 500000000 ns give 12.5.
    return static_cast<double>(stamp.tv_sec) + static_cast<double>(stamp.tv_nsec) / 1e9;
}

FileKind kindOf(unsigned mode)
{
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::symbolicLink;
    }
    // Devices, pipes and sockets all end here.
    return FileKind::other;
}
} // namespace

std::optional<FileDates> FileDates::read(const QString& path, LinkHandling links, int* error)
{
    // An empty path is answered as not found without asking the system.
    if (path.isEmpty()) {
        if (error) {
            *error = ENOENT;
        }
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    int flags = AT_STATX_SYNC_AS_STAT;
    if (links == LinkHandling::noFollow) {
        flags |= AT_SYMLINK_NOFOLLOW;
    }
    struct statx info {};
    // STATX_BTIME is only requested; stx_mask tells afterwards whether it was filled in.
    if (::statx(AT_FDCWD, native.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        if (error) {
            *error = errno;
        }
        return std::nullopt;
    }
    FileDates dates;
    dates.modification = seconds(info.stx_mtime);
    dates.access = seconds(info.stx_atime);
    dates.creationIsBirthTime = (info.stx_mask & STATX_BTIME) != 0;
    dates.creation = dates.creationIsBirthTime ? seconds(info.stx_btime) : dates.modification;
    dates.kind = kindOf(info.stx_mode);
    return dates;
}

} // namespace ambrix::platform

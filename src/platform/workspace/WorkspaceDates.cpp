#include "platform/workspace/WorkspaceDates.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace ambrix::platform::WorkspaceDates {

namespace {

QDateTime fromTimestamp(const struct statx_timestamp& stamp)
{
    const qint64 ms = static_cast<qint64>(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1'000'000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

bool statPath(const QString& path, unsigned int mask, struct statx& out)
{
    return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, mask, &out) == 0;
}

} // namespace

ApplicationDates read(const QString& path)
{
    ApplicationDates dates;
    if (path.isEmpty()) {
        return dates;
    }
    struct statx bundle {};
    if (!statPath(path, STATX_BTIME | STATX_ATIME, bundle)) {
        return dates;
    }
    // Some file systems claim a birth time and report the epoch itself: that is no date.
    if ((bundle.stx_mask & STATX_BTIME) && (bundle.stx_btime.tv_sec != 0 || bundle.stx_btime.tv_nsec != 0)) {
        dates.creation = fromTimestamp(bundle.stx_btime);
    }

    std::optional<QDateTime> lastUsed;
    const QDir executables(path + QStringLiteral("/Contents/MacOS"));
    const QStringList names = executables.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct statx file {};
        if (statPath(executables.filePath(name), STATX_ATIME, file) && (file.stx_mask & STATX_ATIME)) {
            const QDateTime accessed = fromTimestamp(file.stx_atime);
            if (!lastUsed || accessed > *lastUsed) {
                lastUsed = accessed;
            }
        }
    }
    if (!lastUsed && (bundle.stx_mask & STATX_ATIME)) {
        lastUsed = fromTimestamp(bundle.stx_atime);
    }
    dates.lastUsed = lastUsed;
    return dates;
}

} // namespace ambrix::platform::WorkspaceDates

/*
 * Builds ApplicationDates from file-system times read through FileDates with links followed.
 * Creation comes from the bundle's birth time, and lastUsed from the newest access time among the
 * files in Contents/MacOS, or else from the bundle's own access time. The added date is never set.
 */
#include "platform/workspace/WorkspaceDates.h"

#include "platform/files/FileDates.h"

#include <QDir>

namespace ambrix::platform::WorkspaceDates {

namespace {

QDateTime fromSeconds(double seconds)
{
    // Truncated to whole milliseconds in UTC: 1.2345 seconds becomes 1234 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0), Qt::UTC);
}

} // namespace

ApplicationDates read(const QString& path)
{
    ApplicationDates dates;
    if (path.isEmpty()) {
        return dates;
    }
    const auto bundle = FileDates::read(path, LinkHandling::follow);
    if (!bundle) {
        return dates;
    }
    // Only a real birth time counts; some file systems claim one and report the epoch itself.
    if (bundle->creationIsBirthTime && bundle->creation != 0) {
        dates.creation = fromSeconds(bundle->creation);
    }

    std::optional<double> lastUsed;
    const QDir executables(path + QStringLiteral("/Contents/MacOS"));
    const QStringList names = executables.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (const auto file = FileDates::read(executables.filePath(name), LinkHandling::follow)) {
            // Seeded with the first readable file's own time, so the result is the maximum over
            // the readable files; files that cannot be read are skipped.
            lastUsed = std::max(lastUsed.value_or(file->access), file->access);
        }
    }
    // Set whenever the bundle itself could be read, even when no executable was found.
    dates.lastUsed = fromSeconds(lastUsed.value_or(bundle->access));
    return dates;
}

} // namespace ambrix::platform::WorkspaceDates

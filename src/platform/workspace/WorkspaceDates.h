#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace ambrix::platform {

// The dates the launcher sorts applications by. Linux keeps no record of when a file was added
// to a folder or when an application was last opened, so they are taken from the file system:
//   creation — the bundle's birth time, where the file system records one;
//   added    — never known here (readers fall back to the creation date);
//   lastUsed — the latest access time of the files directly inside Contents/MacOS (starting an
//              executable reads it), else the bundle folder's own access time. Mounts with
//              "relatime" move access times at most about once a day.
struct ApplicationDates {
    std::optional<QDateTime> creation;
    std::optional<QDateTime> added;
    std::optional<QDateTime> lastUsed;
};

namespace WorkspaceDates {

// The dates of the application bundle at `path` (symbolic links followed). Every date that
// cannot be read is absent; a missing bundle gives no dates at all.
ApplicationDates read(const QString& path);

} // namespace WorkspaceDates

} // namespace ambrix::platform

#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

namespace ambrix::platform {

// The outcome of moving one file or folder to the Trash.
struct TrashResult {
    // 0 when the item was moved; otherwise the errno of the step that failed (the item stays
    // where it was).
    int error = 0;
    // Where the item now lies (empty on failure).
    QString trashedPath;

    bool ok() const { return error == 0; }
};

// One ".trashinfo" file read back.
struct TrashInfo {
    QString originalPath;
    QDateTime deletionDate;
    bool valid = false;
};

// The freedesktop Trash (version 1.0 of its rules), done here rather than through QFile so that
// the caller learns the real error code. An item is only ever renamed: on the home folder's
// device into $XDG_DATA_HOME/Trash, on another mounted device into that device's
// $topdir/.Trash-$uid. Nothing is ever copied and deleted, so a failed move never leaves a
// partial copy or loses the original.
namespace Trash {

// Moves `path` (not followed when it is a symbolic link) into the Trash of its device.
// `dataHome` empty: $XDG_DATA_HOME, else ~/.local/share. Blocks: call it off the main thread.
TrashResult moveToTrash(const QString& path, const QString& dataHome = QString());

// The home Trash folder: <dataHome>/Trash.
QString homeTrash(const QString& dataHome = QString());

// The first name in a folder that `exists` reports free: `name` itself, else "Editor 1.app",
// "Editor 2.app"… for "Editor.app" (the number goes before the extension; a name without an
// extension gets " 1", " 2"…).
QString firstFreeName(const QString& name, const std::function<bool(const QString& candidate)>& exists);

// The content of a ".trashinfo" file for an item taken from `originalPath` at `deletionDate`
// (local time, as the Trash format asks), the path percent-encoded.
QByteArray makeTrashInfo(const QString& originalPath, const QDateTime& deletionDate);
TrashInfo parseTrashInfo(const QByteArray& content);

} // namespace Trash

} // namespace ambrix::platform

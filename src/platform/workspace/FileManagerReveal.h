#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace ambrix::platform {

// Shows the given files selected in the desktop's file manager. Best effort: asks the
// org.freedesktop.FileManager1 service on the session bus without waiting for an answer, and
// does nothing when there is no session bus. Call on the main thread.
void revealInFileManager(const QStringList& paths);
// The same for one file, with the answer: `answered` runs once, later on the main thread, with
// true when a file manager took the request and false when none did (no session bus, no such
// service, an error answer). Call on the main thread.
void revealInFileManager(const QString& path, std::function<void(bool shown)> answered);

// Shows one file selected in the file manager (FileManager1 ShowItems). When no file manager
// takes the request — no session bus, no such service, or an error answer — the file's parent
// folder is opened with the desktop's handler for folders (xdg-open) instead. When that fails
// too (no such program, or it ends with an error), `failed` (if given) runs with a description
// of why. Returns at once; the fallback and `failed` run later on the main thread. Call on the
// main thread.
void showItemInFileManager(const QString& path, std::function<void(const QString& error)> failed = {});

// Opens a folder with the desktop's handler for folders (xdg-open, found on the PATH). `answered`
// runs once on the main thread: true when the handler ended without an error, false when it
// could not be started or reported one. A handler that stays running answers when it ends.
void openFolderWithDesktopHandler(const QString& folder, std::function<void(bool opened)> answered = {});

// Opens the file manager's properties window of one file (FileManager1 ShowItemProperties).
// When no file manager takes the request, `failed` (if given) runs on the main thread with a
// description of why. Call on the main thread.
void showItemPropertiesInFileManager(const QString& path, std::function<void(const QString& error)> failed = {});

// The URI by which the file manager is told about a local path: a file URL with every character
// that is not allowed in a URI escaped ("%", spaces, quotes, backslashes, "#", "?"), so that the
// path arrives exactly. A trailing "/" is dropped, so that a folder is selected in its parent.
QString fileManagerUri(const QString& path);

} // namespace ambrix::platform

#pragma once

#include <QStringList>

namespace ambrix::platform {

// Shows the given files selected in the desktop's file manager. Best effort: asks the
// org.freedesktop.FileManager1 service on the session bus without waiting for an answer, and
// does nothing when there is no session bus. Call on the main thread.
void revealInFileManager(const QStringList& paths);

} // namespace ambrix::platform

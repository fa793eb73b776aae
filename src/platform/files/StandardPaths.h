#pragma once

#include <QByteArray>
#include <QString>

namespace ambrix::platform {

// The folders the launcher names in macOS terms, mapped to their XDG counterparts.
// Every function returns an absolute path without a trailing "/", or an empty string when
// the environment gives no such folder. None of them creates anything.
namespace StandardPaths {

QString home();
// "Application Support" → $XDG_DATA_HOME (~/.local/share).
QString applicationSupport();
// "Caches" → $XDG_CACHE_HOME (~/.cache).
QString caches();
// "Downloads" → the XDG download folder: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (as
// xdg-user-dir reads it), else of the environment, else ~/Downloads. The folder may not exist.
QString downloads();
// The download folder that the text of a user-dirs.dirs file names for `home` ("$HOME/…" or an
// absolute path, in double quotes); empty when the text names none or names it wrongly.
QString downloadsFromUserDirs(const QByteArray& userDirs, const QString& home);
// Where the user-defaults domains live: $XDG_CONFIG_HOME/Ambrix/Preferences.
QString preferences();
QString temporary();

} // namespace StandardPaths

} // namespace ambrix::platform

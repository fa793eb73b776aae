#pragma once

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
// "Downloads" → the XDG download folder (~/Downloads).
QString downloads();
// Where the user-defaults domains live: $XDG_CONFIG_HOME/Ambrix/Preferences.
QString preferences();
QString temporary();

} // namespace StandardPaths

} // namespace ambrix::platform

#pragma once

#include <QString>
#include <QStringList>

namespace ambrix {

// The entries of the XDG base folders ($XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME and
// $XDG_STATE_HOME) that the freedesktop specifications and the common desktops keep for the
// whole session rather than for one program: saved passwords, the desktop's settings, autostart
// entries, installed launchers, icons, fonts, MIME data, the Trash and the like. The uninstaller
// never offers one of them, whatever an application is called.
namespace SharedXdgEntries {

// Whether `name`, a direct entry of an XDG base folder, is shared by the desktop. The letter case
// is ignored: "Keyrings" is refused as surely as "keyrings".
bool contains(const QString& name);

// The table itself, lower-case: whole names, then beginnings of names ("gtk-" covers "gtk-3.0",
// "gtk-4.0" and every later version).
const QStringList& names();
const QStringList& prefixes();

} // namespace SharedXdgEntries

} // namespace ambrix

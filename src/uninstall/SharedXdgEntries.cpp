/*
 * Holds two fixed lower-case tables of XDG entry names that belong to the whole desktop session:
 * whole names and name beginnings. contains lowers the name once and checks it against both
 * tables. Each table is a function-local static, built on first use and kept for the program's
 * life, and the returned references stay valid throughout.
 */
#include "uninstall/SharedXdgEntries.h"

#include <algorithm>

namespace ambrix::SharedXdgEntries {

const QStringList& names()
{
    // Local static initialisation runs once and is thread-safe in C++, so the scan may call this
    // from a worker thread. Every entry must be lower-case, because contains compares the lowered
    // name for exact equality.
    static const QStringList table = {
        // freedesktop specifications: desktop entries, menus, MIME, icons, sounds, themes,
        // autostart, the Trash, the recently-used list, D-Bus and systemd user services.
        QStringLiteral("applications"),
        QStringLiteral("autostart"),
        QStringLiteral("desktop-directories"),
        QStringLiteral("menus"),
        QStringLiteral("mime"),
        QStringLiteral("mimeapps.list"),
        QStringLiteral("icons"),
        QStringLiteral("pixmaps"),
        QStringLiteral("sounds"),
        QStringLiteral("themes"),
        QStringLiteral("fonts"),
        QStringLiteral("fontconfig"),
        QStringLiteral("thumbnails"),
        QStringLiteral("trash"),
        QStringLiteral("user-places.xbel"),
        QStringLiteral("dbus-1"),
        QStringLiteral("systemd"),
        QStringLiteral("environment.d"),
        QStringLiteral("xdg-desktop-portal"),
        QStringLiteral("flatpak"),
        QStringLiteral("containers"),
        // Secrets and settings stores of the desktops.
        QStringLiteral("keyrings"),
        QStringLiteral("kwalletd"),
        QStringLiteral("dconf"),
        QStringLiteral("gconf"),
        QStringLiteral("glib-2.0"),
        QStringLiteral("gtkrc"),
        QStringLiteral("goa-1.0"),
        QStringLiteral("ibus"),
        QStringLiteral("monitors.xml"),
        QStringLiteral("backgrounds"),
        QStringLiteral("wallpapers"),
        QStringLiteral("color"),
        QStringLiteral("color-schemes"),
        QStringLiteral("icc"),
        QStringLiteral("gvfs-metadata"),
        QStringLiteral("tracker"),
        QStringLiteral("tracker3"),
        QStringLiteral("zeitgeist"),
        QStringLiteral("gstreamer-1.0"),
        QStringLiteral("vulkan"),
        // Sound servers.
        QStringLiteral("pulse"),
        QStringLiteral("pipewire"),
        QStringLiteral("wireplumber"),
        // GNOME.
        QStringLiteral("gnome-shell"),
        QStringLiteral("gnome-session"),
        QStringLiteral("gnome-settings-daemon"),
        QStringLiteral("gnome-control-center"),
        QStringLiteral("gnome-background-properties"),
        QStringLiteral("gnome-initial-setup-done"),
        QStringLiteral("gsettings-data-convert"),
        // KDE Plasma.
        QStringLiteral("kdeglobals"),
        QStringLiteral("kdedefaults"),
        QStringLiteral("kwinrc"),
        QStringLiteral("kwin"),
        QStringLiteral("kglobalshortcutsrc"),
        QStringLiteral("ksmserverrc"),
        QStringLiteral("kwalletrc"),
        QStringLiteral("kxkbrc"),
        QStringLiteral("kcminputrc"),
        QStringLiteral("kscreenlockerrc"),
        QStringLiteral("kscreen"),
        QStringLiteral("kactivitymanagerd"),
        QStringLiteral("kactivitymanagerdrc"),
        QStringLiteral("kconf_updaterc"),
        QStringLiteral("kxmlgui5"),
        QStringLiteral("kservices5"),
        QStringLiteral("kservicetypes5"),
        QStringLiteral("knewstuff3"),
        QStringLiteral("plasma"),
        QStringLiteral("plasmarc"),
        QStringLiteral("plasmashellrc"),
        QStringLiteral("plasmanotifyrc"),
        QStringLiteral("baloo"),
        QStringLiteral("baloofilerc"),
        QStringLiteral("qtproject"),
        QStringLiteral("qtproject.conf"),
        QStringLiteral("trolltech.conf"),
        // Other desktops and the X session.
        QStringLiteral("xfce4"),
        QStringLiteral("lxsession"),
        QStringLiteral("lxqt"),
        QStringLiteral("openbox"),
        QStringLiteral("xsettingsd"),
        QStringLiteral("xorg"),
    };
    return table;
}

const QStringList& prefixes()
{
    // A prefix matches by startsWith, so it covers any entry beginning with it, not only the
    // versions listed beside it. "recently-used" has no separator, so it also covers names such as
    // "recently-used.xbel.tmp". An empty prefix would match every name.
    static const QStringList table = {
        QStringLiteral("gtk-"),              // gtk-2.0, gtk-3.0, gtk-4.0
        QStringLiteral("gtkrc-"),            // gtkrc-2.0
        QStringLiteral("user-dirs."),        // user-dirs.dirs, user-dirs.locale, user-dirs.conf
        QStringLiteral("recently-used"),     // recently-used.xbel and its temporary copies
        QStringLiteral("plasma-"),           // plasma-org.kde.plasma.desktop-appletsrc, plasma-localerc
        QStringLiteral("ksycoca"),           // the KDE service cache
        QStringLiteral("event-sound-cache"), // the sound theme cache
        QStringLiteral("mesa_shader_cache"), // the graphics driver's shader caches
    };
    return table;
}

bool contains(const QString& name)
{
    // The name is lowered once for both tables, so "Keyrings" and "GTK-3.0" are refused like their
    // lower-case forms.
    const QString lower = name.toLower();
    // An exact match over the whole-name table comes first; a name such as "kwin" is matched here
    // rather than through a prefix.
    if (names().contains(lower)) {
        return true;
    }
    // An empty name matches nothing here: no table entry is empty, and none of the prefixes is
    // empty, so contains returns false for it.
    return std::any_of(prefixes().begin(), prefixes().end(),
                       [&](const QString& prefix) { return lower.startsWith(prefix); });
}

} // namespace ambrix::SharedXdgEntries

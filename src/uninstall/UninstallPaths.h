#pragma once

#include "uninstall/AppUninstallItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ambrix {

// The folders the uninstaller searches and the folders it may move things out of, in one
// object so that tests run the scan and the removal on temporary trees.
//
// Bundles in this format may keep their data in the user's "Library" folder and in "/Library"
// as on their home system; applications written for Linux keep it in the XDG folders. Both sets
// are searched, each folder mapped to the category a direct entry of it gets.
struct UninstallPaths {
    QString home;
    // "/Library".
    QString systemLibrary;
    // "/Applications": the only folder whose bundles the administrator fallback may move.
    QString applicationsFolder;
    // $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_STATE_HOME.
    QString configHome;
    QString dataHome;
    QString cacheHome;
    QString stateHome;
    // The folders of $PATH: a name that a program there answers to is that program's in the XDG
    // folders, however an application bundle is called.
    QStringList programFolders;

    // The user's Library folder: home + "/Library".
    QString userLibrary() const;
    // Autostart entries, the counterpart of launch agents: configHome + "/autostart".
    QString autostart() const;
    // The user's Trash: dataHome + "/Trash".
    QString trash() const;
    // Whether an XDG folder may be searched: set, and neither "/" nor the home folder itself (a
    // variable pointed at the home folder must not offer the user's own folders as related files).
    bool isSearchableXdgFolder(const QString& folder) const;

    // One folder whose direct entries are matched against an application's identity.
    struct Root {
        QString path;
        AppUninstallItem::Category category;
    };
    // The 21 Library roots in their fixed order, then the five XDG roots (configuration, data,
    // caches, state, autostart) that are searchable.
    QList<Root> searchRoots() const;

    // Whether the uninstaller may offer `path` as an item at all. Never: "/", the home folder,
    // the Library folders, the Applications folder, an XDG base folder, a search root, the Trash,
    // or a folder holding one of these (also when a link on the way leads there); nor a direct
    // entry of an XDG base folder that the whole desktop shares (see SharedXdgEntries); nor the
    // launcher's own files, anything inside them or anything holding them.
    bool mayOffer(const QString& path) const;
    // The launcher's own folders and files: its settings, its store with the icon copies, its
    // logs and crash reports, its cache and its login item.
    QStringList launcherOwnPaths() const;
    // Whether `path` is one of them, lies inside one or holds one, compared as written, as a
    // rename would reach it and with every link resolved, on both sides.
    bool touchesLauncherOwnPaths(const QString& path) const;
    // Whether `folder` is one of the XDG folders whose entries programs name by their own
    // habits: configuration, data, caches, state and autostart.
    bool isXdgRoot(const QString& folder) const;
    // The folders no item may be, or hold.
    QStringList protectedFolders() const;
    // Whether `path` lies directly in an XDG base folder under a name the desktop shares.
    bool isSharedXdgEntry(const QString& path) const;

    // The first folder the uninstaller reads that exists but cannot be listed (the home folder,
    // the Library folders, then the search roots in order); empty when every one can.
    QString firstUnlistableFolder() const;

    // The running system's folders (XDG defaults where a variable is unset or relative).
    static UninstallPaths system();
};

} // namespace ambrix

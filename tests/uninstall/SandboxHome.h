// A home folder as a desktop leaves it, with the XDG folders filled by the usual programs, the
// launcher's own files, and a few application bundles named like those programs. The scan's
// table test and the uninstall journey both use it: for each application, `offered` is exactly
// what the uninstaller may move besides the bundle.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace ambrix::test::sandbox {

// Files (a trailing "/" makes a folder) relative to the home folder.
inline QStringList desktopFiles()
{
    return {
        // The launcher's own: settings, store with its -wal and -shm and icon copies, logs,
        // cached backdrops and the login item.
        ".config/Ambrix/Preferences/app.veltrano.Ambrix.plist",
        ".local/share/Ambrix/Ambrix.sqlite",
        ".local/share/Ambrix/Ambrix.sqlite-wal",
        ".local/share/Ambrix/Ambrix.sqlite-shm",
        ".local/share/Ambrix/AppIcons/0001.png",
        ".local/share/app.veltrano.Ambrix/Logs/app-2026-01-01.log",
        ".cache/app.veltrano.Ambrix/Wallpapers/a.backdrop",
        ".config/autostart/app.veltrano.Ambrix.desktop",
        // Other programs' data, each named by that program's own habits.
        ".config/google-chrome/Default/Preferences",
        ".cache/google-chrome/Default/Cache/data",
        ".cache/vscode-cpptools/ipch/x",
        ".config/codeblocks/default.conf",
        ".config/inkscape/preferences.xml",
        ".config/go/env",
        ".cache/go-build/README",
        ".local/share/unicode/names.txt",
        ".local/share/barcode-scanner/history",
        ".local/share/nautilus/tags/x",
        ".cache/pip/http/x",
        ".local/state/nvim/shada/main.shada",
        ".config/autostart/other-tool.desktop",
        // The desktop's own.
        ".config/dconf/user",
        ".local/share/keyrings/login.keyring",
        ".local/share/recently-used.xbel",
        ".cache/fontconfig/x.cache",
        ".local/state/wireplumber/default-nodes",
        "Desktop/notes.txt",
        // The applications' own files.
        ".config/Code/User/settings.json",
        ".cache/com.microsoft.VSCode/Cache/x",
        ".cache/com.microsoft.VSCode.ShipIt/state.json",
        ".config/zeta-notes/notes.db",
        ".config/autostart/zeta-notes.desktop",
        ".local/state/Zeta_Notes.log",
        ".config/com.example.brix/settings",
        ".cache/com.example.ambrix/x",
    };
}

// Programs installed on the system (files in a folder of $PATH).
inline QStringList programs()
{
    return {"go", "nautilus", "pip", "nvim"};
}

// The launcher's own folders and files, relative to the home folder.
inline QStringList launcherOwnPaths()
{
    return {".config/Ambrix", ".local/share/Ambrix", ".local/share/app.veltrano.Ambrix", ".cache/app.veltrano.Ambrix",
            ".config/autostart/app.veltrano.Ambrix.desktop"};
}

struct App {
    QString name;
    QString bundleId;
    // Relative to the home folder, in the uninstall list's order.
    QStringList offered;
};

inline QList<App> apps()
{
    return {
        {"Ambrix", "com.example.ambrix", {".cache/com.example.ambrix"}},
        {"Brix", "com.example.brix", {".config/com.example.brix"}},
        {"Chrome", "com.example.chrome", {}},
        {"Code", "com.microsoft.VSCode",
         {".cache/com.microsoft.VSCode", ".cache/com.microsoft.VSCode.ShipIt", ".config/Code"}},
        {"Go", "org.example.go", {}},
        {"Google Chrome", "com.google.Chrome", {".cache/google-chrome", ".config/google-chrome"}},
        {"Ink", "com.example.ink", {}},
        {"Nautilus", "com.example.nautilus", {}},
        {"Nvim", "com.example.nvim", {}},
        {"Pip", "com.example.pip", {}},
        {"Zeta Notes", "com.zeta.notes",
         {".config/autostart/zeta-notes.desktop", ".config/zeta-notes", ".local/state/Zeta_Notes.log"}},
    };
}

// Writes the desktop's files under `home` (each file holds its own path, so that every file's
// bytes differ; the launcher's own only `withLauncherFiles`) and the programs into
// `programFolder`; false when something could not be written.
inline bool makeDesktop(const QString& home, const QString& programFolder, bool withLauncherFiles = true)
{
    const QStringList own = launcherOwnPaths();
    for (const QString& relative : desktopFiles()) {
        const bool isOwn = std::any_of(own.begin(), own.end(), [&](const QString& folder) {
            return relative == folder || relative.startsWith(folder + u'/');
        });
        if (isOwn && !withLauncherFiles) {
            continue;
        }
        const QString path = home + u'/' + relative;
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(relative.toUtf8()) < 0) {
            return false;
        }
    }
    if (!QDir().mkpath(programFolder)) {
        return false;
    }
    for (const QString& name : programs()) {
        QFile file(programFolder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("#!/bin/sh\nexit 0\n") < 0) {
            return false;
        }
        file.close();
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
            return false;
        }
    }
    return true;
}

} // namespace ambrix::test::sandbox

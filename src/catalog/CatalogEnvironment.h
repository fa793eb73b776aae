#pragma once

#include "catalog/AppDirectory.h"
#include "platform/files/Mounts.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <vector>

namespace ambrix {

// One entry of a folder listing, as the directory itself reports it.
struct FolderEntry {
    enum class Type { unknown, directory, symbolicLink, other };
    QString name;
    Type type = Type::unknown;
};

// The visible entries of a folder (names starting with "." left out), in no particular order.
// `absent` when nothing is there (the folder does not exist or is no folder): it holds nothing.
// `unreadable` when it is there but could not be read to the end (permissions, an I/O error, a
// network mount that is offline): what it holds is unknown, so nothing may be concluded from it.
struct FolderListing {
    enum class Status { listed, absent, unreadable };
    Status status = Status::absent;
    std::vector<FolderEntry> entries;
};

// Where the catalogue finds the system's fixed folders: the default application folders, the
// system application folders, the user's home folder and the folders under which removable
// volumes are mounted. The program uses the real ones; tests (and tools) install an
// environment whose fixed folders lie under a root folder of their own, so that a scan reads
// sample bundles instead of the machine's.
//
// Stored folders (those the user added) are real paths and are never moved under the root.
// A copy is cheap; `current()` is safe on any thread.
class CatalogEnvironment {
public:
    // Put in front of every fixed system path ("/Applications" → rootPrefix + "/Applications").
    // Empty in the program.
    QString rootPrefix;
    // The user's home folder; empty: the one the environment variables give.
    QString home;
    // The mount table; unset: the running system's (read at each use).
    std::function<platform::MountTable()> mountTable;
    // Lists one folder; unset: the real file system. Tests install one that fails on purpose.
    std::function<FolderListing(const QString& folder)> folderLister;

    static CatalogEnvironment current();
    static void setCurrent(const CatalogEnvironment& environment);

    QString homePath() const;
    // The listing of a folder through `folderLister`, else read from the file system.
    FolderListing listFolder(const QString& folder) const;
    static FolderListing listFolderOnDisk(const QString& folder);
    // A fixed system path ("/Applications") where it lies in this environment.
    QString systemPath(const QString& path) const;
    // The reverse: a real path as the fixed system path it stands for. A path outside the root
    // folder gives an empty string (it stands for no system path).
    QString logicalPath(const QString& path) const;

    // The folder a scan reads for an application folder. `isDefault`: one of the four fixed
    // default folders, whose system paths lie under the root; a stored folder's path is real.
    QString scanPath(const AppDirectoryPath& folder, bool isDefault) const;

    // Whether the application at `url` lies in (or is) one of the system's application folders.
    bool isInSystemAppDirectory(const QUrl& url) const;
    // Whether the application's path lies below the fixed system folder `folder` (a logical path
    // such as "/System/Library/CoreServices"), that folder itself excluded.
    bool isBelowSystemFolder(const QUrl& url, const QString& folder) const;

    // The folders under which removable volumes are mounted: "/Volumes", "/media",
    // "/run/media" and "/mnt", under the root.
    QStringList volumeRoots() const;
    platform::MountTable mounts() const;

    // Whether an external application folder can be scanned now: a folder exists at `path`,
    // and when it lies under a volume root, a volume of `table` is mounted there. An empty folder
    // left behind where a volume was mounted is not available, so that the rows of its
    // applications are kept until the volume comes back.
    bool isExternalFolderAvailable(const QString& path, const platform::MountTable& table) const;
};

// Installs an environment for the lifetime of a scope and restores the one before afterwards.
class ScopedCatalogEnvironment {
public:
    explicit ScopedCatalogEnvironment(const CatalogEnvironment& environment);
    ~ScopedCatalogEnvironment();
    ScopedCatalogEnvironment(const ScopedCatalogEnvironment&) = delete;
    ScopedCatalogEnvironment& operator=(const ScopedCatalogEnvironment&) = delete;

private:
    CatalogEnvironment previous_;
};

} // namespace ambrix

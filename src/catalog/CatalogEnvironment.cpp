/*
 * Keeps one process-wide CatalogEnvironment behind a mutex and translates between fixed system
 * paths and where they lie under an optional root prefix. current() hands out a copy, and
 * ScopedCatalogEnvironment installs an environment for a scope and restores the old one after. The
 * system-folder checks go through logicalPath(), so they answer as if the root were '/'. Folder
 * listings and the mount table come from the installed functions or, when those are unset, from
 * the disk and the running system.
 */
#include "catalog/CatalogEnvironment.h"

#include "platform/files/BundlePaths.h"
#include "platform/files/StandardPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <mutex>

namespace ambrix {

namespace {

using platform::BundlePaths::isSameOrInside;
using platform::BundlePaths::standardized;

// Function-local statics are built on first use, and C++ makes that thread-safe, so there is no
// ordering problem with other static initialisers.
std::mutex& environmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

CatalogEnvironment& installedEnvironment()
{
    static CatalogEnvironment environment;
    return environment;
}

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

CatalogEnvironment CatalogEnvironment::current()
{
    std::lock_guard lock(environmentMutex());
    return installedEnvironment();
}

void CatalogEnvironment::setCurrent(const CatalogEnvironment& environment)
{
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = environment;
}

QString CatalogEnvironment::homePath() const
{
    return home.isEmpty() ? platform::StandardPaths::home() : home;
}

FolderListing CatalogEnvironment::listFolder(const QString& folder) const
{
    return folderLister ? folderLister(folder) : listFolderOnDisk(folder);
}

FolderListing CatalogEnvironment::listFolderOnDisk(const QString& folder)
{
    FolderListing listing;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        // Only a missing path, or a non-folder on the way to it, counts as absent; any other
        // error, such as a denied permission, counts as unreadable.
        listing.status = errno == ENOENT || errno == ENOTDIR ? FolderListing::Status::absent
                                                             : FolderListing::Status::unreadable;
        return listing;
    }
    listing.status = FolderListing::Status::listed;
    for (;;) {
        // errno is reset before each readdir because a null return means either the end or an
        // error, and only errno tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            // The end of the folder, or a read that failed part of the way through.
            if (errno != 0) {
                listing.status = FolderListing::Status::unreadable;
                // Entries read before the error are dropped, so a failed listing never looks like
                // a shorter real one.
                listing.entries.clear();
            }
            break;
        }
        if (entry->d_name[0] == '.') {
            continue; // hidden files, "." and ".."
        }
        FolderEntry::Type type = FolderEntry::Type::unknown;
        // File systems that leave d_type unfilled give DT_UNKNOWN; regular files, devices and
        // every other type map to other.
        switch (entry->d_type) {
        case DT_DIR: type = FolderEntry::Type::directory; break;
        case DT_LNK: type = FolderEntry::Type::symbolicLink; break;
        case DT_UNKNOWN: type = FolderEntry::Type::unknown; break;
        default: type = FolderEntry::Type::other; break;
        }
        listing.entries.push_back({QFile::decodeName(entry->d_name), type});
    }
    ::closedir(dir);
    return listing;
}

QString CatalogEnvironment::systemPath(const QString& path) const
{
    if (rootPrefix.isEmpty()) {
        return path;
    }
    QString prefix = rootPrefix;
    // Trailing slashes are trimmed, so '/root/' plus '/Applications' gives '/root/Applications'; a
    // prefix of just '/' is kept, giving '//Applications'.
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    return path.startsWith(QLatin1Char('/')) ? prefix + path : prefix + QLatin1Char('/') + path;
}

QString CatalogEnvironment::logicalPath(const QString& path) const
{
    if (rootPrefix.isEmpty()) {
        return path;
    }
    const QString prefix = standardized(rootPrefix);
    const QString real = standardized(path);
    if (real == prefix) {
        return QStringLiteral("/");
    }
    if (!isSameOrInside(real, prefix)) {
        return {};
    }
    // A root of '/' is the real file system, so the path is kept whole; otherwise the prefix's
    // length is cut off, so '/tmp/r/Applications' under '/tmp/r' gives '/Applications'.
    return prefix == QLatin1String("/") ? real : real.mid(prefix.size());
}

QString CatalogEnvironment::scanPath(const AppDirectoryPath& folder, bool isDefault) const
{
    switch (folder.kind()) {
    case AppDirectoryPath::Kind::userHome: return homePath() + folder.payload();
    case AppDirectoryPath::Kind::system: return isDefault ? systemPath(folder.payload()) : folder.payload();
    case AppDirectoryPath::Kind::external: return folder.payload();
    }
    return folder.payload();
}

bool CatalogEnvironment::isInSystemAppDirectory(const QUrl& url) const
{
    if (rootPrefix.isEmpty()) {
        return ambrix::isInSystemAppDirectory(url);
    }
    const QString logical = logicalPath(localPath(url));
    // A path outside the root maps to an empty string, so it counts as lying in no system folder.
    return !logical.isEmpty() && ambrix::isInSystemAppDirectory(QUrl::fromLocalFile(logical));
}

bool CatalogEnvironment::isBelowSystemFolder(const QUrl& url, const QString& folder) const
{
    const QString logical = logicalPath(localPath(url));
    // The appended slash excludes the folder itself and siblings that share its prefix, such as
    // '/System/Library/CoreServicesX'.
    return !logical.isEmpty() && logical.startsWith(folder + QLatin1Char('/'));
}

QStringList CatalogEnvironment::volumeRoots() const
{
    return {systemPath(QStringLiteral("/Volumes")), systemPath(QStringLiteral("/media")),
            systemPath(QStringLiteral("/run/media")), systemPath(QStringLiteral("/mnt"))};
}

platform::MountTable CatalogEnvironment::mounts() const
{
    return mountTable ? mountTable() : platform::MountTable::current();
}

bool CatalogEnvironment::isExternalFolderAvailable(const QString& path, const platform::MountTable& table) const
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    const QString folder = standardized(path);
    const QStringList roots = volumeRoots();
    for (const QString& root : roots) {
        const QString volumeRoot = standardized(root);
        if (isSameOrInside(folder, volumeRoot)) {
            // The volume root itself ("/media") is never a removable volume.
            return platform::Mounts::isOnVolumeMountedBelow(folder, volumeRoot, table);
        }
    }
    // Only the first volume root that holds the folder decides; a folder under none of them, such
    // as one in the home folder, is available as soon as it exists.
    return true;
}

ScopedCatalogEnvironment::ScopedCatalogEnvironment(const CatalogEnvironment& environment)
    : previous_(CatalogEnvironment::current())
{
    CatalogEnvironment::setCurrent(environment);
}

ScopedCatalogEnvironment::~ScopedCatalogEnvironment()
{
    CatalogEnvironment::setCurrent(previous_);
}

} // namespace ambrix

#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ambrix::platform {

// The mount points the system lists for this process (/proc/self/mountinfo). A snapshot: read
// it again to see later mounts.
class MountTable {
public:
    MountTable() = default;

    // The table of a mountinfo text: the fifth field of every line, its octal escapes ("\040"
    // for a space…) decoded. Lines that do not have that field are passed over.
    static MountTable parse(const QByteArray& mountinfo);
    // The running system's table; empty when /proc/self/mountinfo cannot be read.
    static MountTable current();

    // Whether `path` (standardized lexically) is listed as a mount point.
    bool contains(const QString& path) const;
    QStringList mountPoints() const;
    bool isEmpty() const { return points_.isEmpty(); }

private:
    QSet<QString> points_;
};

namespace Mounts {

// Whether something is mounted at `path`: it is listed in `table`, or it is a folder whose
// device differs from that of its parent folder. A path that does not exist is no mount point;
// "/" always is.
bool isMountPoint(const QString& path, const MountTable& table);

// Whether `path` lies on a volume mounted somewhere strictly below `root`: one of `path` and
// the folders between it and `root` is a mount point. A path not below `root` gives false.
// An empty folder left behind where a volume was mounted is not on a mounted volume.
bool isOnVolumeMountedBelow(const QString& path, const QString& root, const MountTable& table);

// The folders under which the desktop mounts removable and external volumes: "/media",
// "/run/media", "/mnt" and "/Volumes".
const QStringList& externalVolumeRoots();
// Whether `mountPoint` is one of those folders or lies inside one.
bool isExternalVolume(const QString& mountPoint);
// Whether mounting or unmounting at `mountPoint` can change what one of `folders` holds: the
// mount point is one of them, lies above one (its volume brings or takes the folder) or inside
// one. Paths are compared standardized, by whole components.
bool touchesFolders(const QString& mountPoint, const QStringList& folders);

} // namespace Mounts

} // namespace ambrix::platform

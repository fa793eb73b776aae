/*
 * Turns /proc/self/mountinfo into a set of standardized mount points and answers path questions
 * against such a table. parse takes the fifth field of each line, undoes the octal escapes and
 * keeps absolute paths; current reads the live file. isMountPoint combines table lookup with a
 * device comparison against the parent folder. isOnVolumeMountedBelow applies it at each level
 * from a path up towards a root. The external-volume helpers and touchesFolders compare
 * standardized paths only, without touching the disk.
 */
#include "platform/files/Mounts.h"

#include "platform/files/BundlePaths.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ambrix::platform {

namespace {

// The kernel writes a handful of lines per mount; a table larger than this is not a real one.
constexpr qint64 kMaxMountInfoBytes = 4 * 1024 * 1024;

// mountinfo escapes space, tab, newline and backslash as a backslash and three octal digits.
QByteArray unescaped(const QByteArray& field)
{
    // "a\040b" gives 'a', then the three octal digits 040 become 32, a space, and i skips past
    // them, giving "a b". A backslash without three octal digits after it is copied as it stands.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = true;
            for (char d : digits) {
                ok = ok && d >= '0' && d <= '7';
            }
            if (ok) {
                out.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/mnt/usb" gives "/mnt", "/mnt" gives "/", and a path without a slash also gives "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

MountTable MountTable::parse(const QByteArray& mountinfo)
{
    MountTable table;
    const QList<QByteArray> lines = mountinfo.split('\n');
    for (const QByteArray& line : lines) {
        // simplified folds runs of whitespace so split(' ') yields the fields; escaped spaces
        // inside a path are still escapes here and do not split it.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || fields.at(4).isEmpty()) {
            continue;
        }
        const QString point = BundlePaths::standardized(QFile::decodeName(unescaped(fields.at(4))));
        // Entries that do not standardize to an absolute path are dropped.
        if (point.startsWith(QLatin1Char('/'))) {
            table.points_.insert(point);
        }
    }
    return table;
}

MountTable MountTable::current()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // A proc file reports size 0: read to its end, within the cap.
    return parse(file.read(kMaxMountInfoBytes));
}

bool MountTable::contains(const QString& path) const
{
    return points_.contains(BundlePaths::standardized(path));
}

QStringList MountTable::mountPoints() const
{
    return QStringList(points_.begin(), points_.end());
}

namespace Mounts {

bool isMountPoint(const QString& path, const MountTable& table)
{
    const QString standardized = BundlePaths::standardized(path);
    // A path that standardizes to nothing is no mount point.
    if (standardized.isEmpty()) {
        return false;
    }
    if (standardized == QLatin1String("/")) {
        return true;
    }
    struct stat own {};
    // lstat does not follow links, so a link is judged as itself. A listed point whose folder has
    // gone fails here before the table is consulted.
    if (::lstat(QFile::encodeName(standardized).constData(), &own) != 0) {
        return false;
    }
    if (table.contains(standardized)) {
        return true;
    }
    // Only folders get the device test; a listed non-folder was already accepted above.
    if (!S_ISDIR(own.st_mode)) {
        return false;
    }
    struct stat parent {};
    if (::stat(QFile::encodeName(parentOf(standardized)).constData(), &parent) != 0) {
        return false;
    }
    // A device differing from the parent's catches mounts that the snapshot does not list.
    return own.st_dev != parent.st_dev;
}

bool isOnVolumeMountedBelow(const QString& path, const QString& root, const MountTable& table)
{
    const QString standardizedRoot = BundlePaths::standardized(root);
    QString current = BundlePaths::standardized(path);
    if (standardizedRoot.isEmpty() || current == standardizedRoot
        || !BundlePaths::isSameOrInside(current, standardizedRoot)) {
        return false;
    }
    // For root /mnt and path /mnt/usb/docs, /mnt/usb/docs and then /mnt/usb are tested; the root
    // itself never is.
    while (current != standardizedRoot && current.size() > standardizedRoot.size()) {
        if (isMountPoint(current, table)) {
            return true;
        }
        current = parentOf(current);
    }
    return false;
}

const QStringList& externalVolumeRoots()
{
    // Built once on first call and shared by every caller.
    static const QStringList roots{QStringLiteral("/media"), QStringLiteral("/run/media"), QStringLiteral("/mnt"),
                                   QStringLiteral("/Volumes")};
    return roots;
}

bool isExternalVolume(const QString& mountPoint)
{
    const QString point = BundlePaths::standardized(mountPoint);
    for (const QString& root : externalVolumeRoots()) {
        // A mount point equal to one of the roots counts as external too.
        if (BundlePaths::isSameOrInside(point, root)) {
            return true;
        }
    }
    return false;
}

bool touchesFolders(const QString& mountPoint, const QStringList& folders)
{
    const QString point = BundlePaths::standardized(mountPoint);
    if (point.isEmpty()) {
        return false;
    }
    for (const QString& folder : folders) {
        const QString standardized = BundlePaths::standardized(folder);
        if (!standardized.isEmpty()
            && (BundlePaths::isSameOrInside(standardized, point) || BundlePaths::isSameOrInside(point, standardized))) {
            return true;
        }
    }
    return false;
}

} // namespace Mounts

} // namespace ambrix::platform

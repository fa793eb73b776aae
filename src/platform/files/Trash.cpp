#include "platform/files/Trash.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix::platform::Trash {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

bool lexists(const QString& path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// Makes `path` as a folder of the user's own (0700) unless it is one already; the errno else.
// A link is refused, never followed: a planted link must not carry the user's files elsewhere.
// `created` tells whether this call made the folder.
int ensurePrivateFolder(const QString& path, bool& created)
{
    created = false;
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            return ENOTDIR;
        }
        return info.st_uid == ::getuid() ? 0 : EACCES;
    }
    if (errno != ENOENT) {
        return errno;
    }
    if (::mkdir(encoded(path).constData(), 0700) != 0) {
        return errno == EEXIST ? 0 : errno;
    }
    created = true;
    return 0;
}

// The highest folder above `path` on the same device: where that device is mounted.
QString topDirectory(const QString& path, dev_t device)
{
    QString current = QFileInfo(path).absolutePath();
    while (current != QStringLiteral("/")) {
        const QString parent = QFileInfo(current).absolutePath();
        struct stat info {};
        if (::stat(encoded(parent).constData(), &info) != 0 || info.st_dev != device) {
            return current;
        }
        current = parent;
    }
    return current;
}

// A rename that never replaces what lies at the destination.
bool renameNoReplace(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without the no-replace flag: the name was reserved just before, so a plain
    // rename is the best there is.
    if (lexists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

struct TrashFolder {
    QString files;
    QString info;
    int error = 0;
    // The folders this move made, outermost first: taken away again when the move fails, so
    // that a refused item leaves no trash folder behind.
    QStringList created;

    void removeCreated() const
    {
        for (auto folder = created.crbegin(); folder != created.crend(); ++folder) {
            ::rmdir(encoded(*folder).constData());
        }
    }
};

TrashFolder prepare(const QString& trash)
{
    TrashFolder folder{trash + QStringLiteral("/files"), trash + QStringLiteral("/info"), 0, {}};
    for (const QString& path : {trash, folder.files, folder.info}) {
        bool created = false;
        folder.error = ensurePrivateFolder(path, created);
        if (created) {
            folder.created.append(path);
        }
        if (folder.error != 0) {
            folder.removeCreated();
            return folder;
        }
    }
    return folder;
}

// Whether `path` (already lstat'ed as `item`) is where a file system is mounted: "/" or a folder
// whose parent lies on another device. Such a folder cannot be renamed and is never trashed.
bool isMountPoint(const QString& path, const struct stat& item)
{
    if (path == QStringLiteral("/")) {
        return true;
    }
    if (!S_ISDIR(item.st_mode)) {
        return false;
    }
    struct stat parent {};
    return ::lstat(encoded(QFileInfo(path).absolutePath()).constData(), &parent) == 0 && parent.st_dev != item.st_dev;
}

QString resolvedDataHome(const QString& dataHome)
{
    if (!dataHome.isEmpty()) {
        return dataHome;
    }
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) {
        return xdg;
    }
    return QDir::homePath() + QStringLiteral("/.local/share");
}

} // namespace

QString homeTrash(const QString& dataHome)
{
    return QDir::cleanPath(resolvedDataHome(dataHome)) + QStringLiteral("/Trash");
}

QString firstFreeName(const QString& name, const std::function<bool(const QString&)>& exists)
{
    if (!exists(name)) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    for (int number = 1;; ++number) {
        const QString candidate = stem + u' ' + QString::number(number) + extension;
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

QByteArray makeTrashInfo(const QString& originalPath, const QDateTime& deletionDate)
{
    QByteArray content("[Trash Info]\nPath=");
    content += QUrl::toPercentEncoding(originalPath, "/");
    content += "\nDeletionDate=";
    content += deletionDate.toLocalTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1();
    content += '\n';
    return content;
}

TrashInfo parseTrashInfo(const QByteArray& content)
{
    TrashInfo result;
    const QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "[Trash Info]") {
        return result;
    }
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("Path=")) {
            result.originalPath = QUrl::fromPercentEncoding(line.mid(5));
        } else if (line.startsWith("DeletionDate=")) {
            result.deletionDate = QDateTime::fromString(QString::fromLatin1(line.mid(13)), Qt::ISODate);
        }
    }
    result.valid = !result.originalPath.isEmpty() && result.deletionDate.isValid();
    return result;
}

TrashResult moveToTrash(const QString& path, const QString& dataHome)
{
    TrashResult result;
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat item {};
    if (::lstat(encoded(source).constData(), &item) != 0) {
        result.error = errno;
        return result;
    }
    // The walk below would otherwise find the device's top above the mount point and make a
    // trash folder there for a move that cannot succeed.
    if (isMountPoint(source, item)) {
        result.error = EBUSY;
        return result;
    }

    const QString home = homeTrash(dataHome);
    QDir().mkpath(QFileInfo(home).absolutePath());
    struct stat homeInfo {};
    const bool homeReachable = ::stat(encoded(QFileInfo(home).absolutePath()).constData(), &homeInfo) == 0;

    // An item on another device goes to that device's own trash: a rename cannot cross devices,
    // and a copy would not be a move.
    QString trash = home;
    if (!homeReachable || homeInfo.st_dev != item.st_dev) {
        trash = topDirectory(source, item.st_dev);
        if (!trash.endsWith(u'/')) {
            trash += u'/';
        }
        trash += QStringLiteral(".Trash-") + QString::number(::getuid());
    }
    const TrashFolder folder = prepare(trash);
    if (folder.error != 0) {
        result.error = folder.error;
        return result;
    }

    const QString baseName = QFileInfo(source).fileName();
    const QByteArray info = makeTrashInfo(source, QDateTime::currentDateTime());
    // The info file is made first and exclusively: it reserves the name against another process
    // trashing an item of the same name at the same moment.
    for (int tries = 0; tries < 1000; ++tries) {
        const QString name = firstFreeName(baseName, [&](const QString& candidate) {
            return lexists(folder.files + u'/' + candidate)
                || lexists(folder.info + u'/' + candidate + QStringLiteral(".trashinfo"));
        });
        const QString infoPath = folder.info + u'/' + name + QStringLiteral(".trashinfo");
        const int fd = ::open(encoded(infoPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            result.error = errno;
            folder.removeCreated();
            return result;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(encoded(infoPath).constData());
            result.error = writeError != 0 ? writeError : EIO;
            folder.removeCreated();
            return result;
        }
        const QString destination = folder.files + u'/' + name;
        if (!renameNoReplace(source, destination)) {
            result.error = errno;
            ::unlink(encoded(infoPath).constData());
            folder.removeCreated();
            return result;
        }
        result.trashedPath = destination;
        return result;
    }
    result.error = EEXIST;
    folder.removeCreated();
    return result;
}

} // namespace ambrix::platform::Trash

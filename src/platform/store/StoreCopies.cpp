#include "platform/store/StoreCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ambrix::platform {

namespace {

// Something stands at the name: a file, a folder, or a link, even one that leads nowhere.
bool taken(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The copies in `folder` of the store named `name`: "<name>.rewrite" and "<name>.rewrite-<n>".
QFileInfoList copiesIn(const QString& folder, const QString& name)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name + QStringLiteral(".rewrite")) + QStringLiteral("(-[0-9]+)?")));
    QFileInfoList found;
    const QFileInfoList entries = QDir(folder).entryInfoList({name + QStringLiteral(".rewrite*")}, QDir::Files);
    for (const QFileInfo& entry : entries) {
        if (pattern.match(entry.fileName()).hasMatch() && entry.size() > 0) {
            found.append(entry);
        }
    }
    return found;
}

} // namespace

QString StoreCopies::freeName(const QString& base)
{
    QString name = base;
    for (int n = 2; taken(name) || taken(name + QStringLiteral("-wal")); ++n) {
        name = base + QLatin1Char('-') + QString::number(n);
    }
    return name;
}

StoreError StoreCopies::write(const QString& path, const char* data, qint64 size)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("the copy %1 cannot be made: %2").arg(path, reasonOf(errno)));
    }
    int failure = 0;
    qint64 done = 0;
    while (done < size && failure == 0) {
        const ssize_t written = ::write(fd, data + done, size_t(size - done));
        if (written < 0 && errno != EINTR) {
            failure = errno;
        } else if (written > 0) {
            done += written;
        }
    }
    // The copy stands in for the store once renamed into place: it must be on the disk first.
    if (failure == 0 && ::fsync(fd) != 0) {
        failure = errno;
    }
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    if (failure != 0) {
        ::unlink(name.constData());
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("the copy %1 cannot be written: %2").arg(path, reasonOf(failure)),
                                failure == ENOSPC ? SQLITE_FULL : SQLITE_IOERR);
    }
    return {};
}

QString StoreCopies::placeFor(const QString& storePath)
{
    const QFileInfo store(storePath);
    const QString folder = store.absolutePath();
    if (QFileInfo(folder).isDir() || (!taken(folder) && QDir().mkpath(folder))) {
        return freeName(storePath + QStringLiteral(".rewrite"));
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (QFileInfo(parent).isDir()) {
        return freeName(parent + QLatin1Char('/') + store.fileName() + QStringLiteral(".rewrite"));
    }
    return {};
}

QStringList StoreCopies::left(const QString& storePath)
{
    const QFileInfo store(storePath);
    const QString folder = store.absolutePath();
    QFileInfoList copies = copiesIn(folder, store.fileName());
    copies += copiesIn(QFileInfo(folder).absolutePath(), store.fileName());
    std::stable_sort(copies.begin(), copies.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList names;
    for (const QFileInfo& copy : std::as_const(copies)) {
        names.append(copy.absoluteFilePath());
    }
    return names;
}

QString StoreCopies::putLatestInPlace(const QString& storePath, StoreError* error)
{
    *error = {};
    const QFileInfo store(storePath);
    if (taken(storePath) && !(store.isFile() && store.size() == 0)) {
        return {};
    }
    const QStringList copies = left(storePath);
    if (copies.isEmpty()) {
        return {};
    }
    const QString& latest = copies.first();
    const QString folder = store.absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = StoreError::make(StoreErrorCode::cannotOpen,
                                  QStringLiteral("The store %1 is missing and the copy %2 that the program kept cannot "
                                                 "be put there: the folder %3 cannot be made")
                                      .arg(storePath, latest, folder));
        return {};
    }
    if (std::rename(QFile::encodeName(latest).constData(), QFile::encodeName(storePath).constData()) != 0) {
        *error = StoreError::make(StoreErrorCode::cannotOpen,
                                  QStringLiteral("The store %1 is missing and the copy %2 that the program kept cannot "
                                                 "be put there: %3")
                                      .arg(storePath, latest, reasonOf(errno)));
        return {};
    }
    return latest;
}

} // namespace ambrix::platform

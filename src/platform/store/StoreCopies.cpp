#include "platform/store/StoreCopies.h"

#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/StoreProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace ambrix::platform {

namespace {

// Names tried for a copy's temporary file before the write gives up.
constexpr int maxTemporaryNames = 1000;

// A name in the folder where copies go that may hold one: the program's copies are regular
// files; anything else there (a link, which could lead out of the folder, a folder, a pipe)
// is passed over.
struct Candidate {
    QString path;
    qint64 modified = 0; // nanoseconds since 1970
    bool regular = false;
    // A regular file with more names is also a file elsewhere, never put at the path.
    bool otherNames = false;
};

// What stands in `folder` under the names of copies of the store named `name`: "<name>.rewrite"
// and "<name>.rewrite-<n>", as they are, links not followed. An empty file holds nothing.
QList<Candidate> candidatesIn(const QString& folder, const QString& name)
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name + QStringLiteral(".rewrite")) + QStringLiteral("(-[0-9]+)?")));
    QList<Candidate> found;
    const QStringList entries = QDir(folder).entryList(
        {name + QStringLiteral(".rewrite*")}, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!pattern.match(entry).hasMatch()) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + entry;
        struct stat status {};
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            continue;
        }
        const bool regular = S_ISREG(status.st_mode);
        if (regular && status.st_size == 0) {
            continue;
        }
        found.append({path, qint64(status.st_mtim.tv_sec) * 1'000'000'000 + qint64(status.st_mtim.tv_nsec), regular,
                      status.st_nlink > 1});
    }
    return found;
}

// Beside the store and beside its folder, newest first.
QList<Candidate> candidatesFor(const QString& storePath)
{
    const QFileInfo store(storePath);
    const QString folder = store.absolutePath();
    QList<Candidate> found = candidatesIn(folder, store.fileName());
    found += candidatesIn(QFileInfo(folder).absolutePath(), store.fileName());
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
    return found;
}

// The regular files in `folder` whose names match `pattern` in whole.
QStringList regularFilesIn(const QString& folder, const QString& glob, const QString& pattern)
{
    const QRegularExpression whole(QRegularExpression::anchoredPattern(pattern));
    QStringList found;
    for (const QString& entry :
         QDir(folder).entryList({glob}, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = folder + QLatin1Char('/') + entry;
        struct stat status {};
        if (whole.match(entry).hasMatch() && ::lstat(QFile::encodeName(path).constData(), &status) == 0
            && S_ISREG(status.st_mode)) {
            found.append(path);
        }
    }
    return found;
}

// The suffixes of the temporary names under which a copy is written (see StoreCopies::write).
constexpr QLatin1String temporarySuffix("\\.part(-[0-9]+)?");

// Renames `from` to `to` unless something stands at `to` (even one that came meanwhile): 0, or
// the reason. Where the file system has no rename that refuses to replace, a second link that
// refuses just as well, and the first name removed.
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return errno;
    }
    if (::link(from.constData(), to.constData()) != 0) {
        return errno;
    }
    ::unlink(from.constData());
    return 0;
}

// What lies beside a store's path that SQLite would read with whatever file is put there: its
// write-ahead log with the log's index, and a rollback journal.
bool keepAside(const QString& storePath, const QString& copy, StoreError* error)
{
    const QString log = storePath + QStringLiteral("-wal");
    QStringList suffixes;
    if (StoreCopies::taken(log)) {
        suffixes << QStringLiteral("-wal");
        if (StoreCopies::taken(storePath + QStringLiteral("-shm"))) {
            suffixes << QStringLiteral("-shm");
        }
    }
    if (StoreCopies::taken(storePath + QStringLiteral("-journal"))) {
        suffixes << QStringLiteral("-journal");
    }
    if (suffixes.isEmpty()) {
        return true;
    }
    const QString aside = StoreCopies::keptNameFor(storePath);
    for (const QString& suffix : std::as_const(suffixes)) {
        const QString from = storePath + suffix;
        const QString to = aside + suffix;
        if (const int failure = moveWithoutReplacing(QFile::encodeName(from), QFile::encodeName(to))) {
            *error = StoreError::make(StoreErrorCode::cannotOpen,
                                      QStringLiteral("The store %1 is missing and the copy %2 that the program kept "
                                                     "cannot be put there: the file %3 beside it cannot be kept "
                                                     "aside as %4: %5")
                                          .arg(storePath, copy, from, to, StoreError::reasonOf(failure)));
            return false;
        }
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The file %1 left beside the missing store was kept as %2; it is not read with "
                                   "the copy %3 put in the store's place")
                        .arg(from, to, copy));
    }
    return true;
}

} // namespace

bool StoreCopies::taken(const QString& name)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(name).constData(), &status) == 0;
}

QString StoreCopies::keptNameFor(const QString& file)
{
    return freeName(file + QStringLiteral(".replaced-")
                    + Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void StoreCopies::flushFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString StoreCopies::freeName(const QString& base)
{
    QString name = base;
    for (int n = 2; taken(name) || taken(name + QStringLiteral("-wal")); ++n) {
        name = base + QLatin1Char('-') + QString::number(n);
    }
    return name;
}

StoreError StoreCopies::write(const QString& path, const char* data, qint64 size, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    const auto cannotMake = [&](int reason) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("the copy %1 cannot be made: %2")
                                    .arg(path, StoreError::reasonOf(reason)));
    };
    if (taken(path)) {
        return cannotMake(EEXIST);
    }
    // Written under another name until whole, so that a kill or a crash mid-write never leaves a
    // short file under a copy's name, which a later start would take for the store. Whatever
    // stands at a temporary name (a folder, a link, what an earlier write left, which a note of a
    // placement may name) is left as it is, and the next free name taken.
    QByteArray part;
    int fd = -1;
    for (int n = 1; n <= maxTemporaryNames; ++n) {
        part = name + ".part" + (n == 1 ? QByteArray() : "-" + QByteArray::number(n));
        fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return cannotMake(errno);
    }
    // Exactly the mode asked for: the copy stands in for a store file with the same permissions.
    int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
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
    if (failure == 0) {
        failure = moveWithoutReplacing(part, name);
    }
    if (failure != 0) {
        ::unlink(part.constData());
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("the copy %1 cannot be written: %2")
                                    .arg(path, StoreError::reasonOf(failure)),
                                failure == ENOSPC ? SQLITE_FULL : SQLITE_IOERR);
    }
    flushFolderOf(path);
    return {};
}

QStringList StoreCopies::temporariesOf(const QString& copy)
{
    const QFileInfo info(copy);
    return regularFilesIn(info.absolutePath(), info.fileName() + QStringLiteral(".part*"),
                          QRegularExpression::escape(info.fileName()) + temporarySuffix);
}

QStringList StoreCopies::unfinished(const QString& storePath)
{
    const QFileInfo store(storePath);
    const QString folder = store.absolutePath();
    const QString glob = store.fileName() + QStringLiteral(".rewrite*.part*");
    const QString pattern =
        QRegularExpression::escape(store.fileName() + QStringLiteral(".rewrite")) + QStringLiteral("(-[0-9]+)?")
        + temporarySuffix;
    return regularFilesIn(folder, glob, pattern) + regularFilesIn(QFileInfo(folder).absolutePath(), glob, pattern);
}

int StoreCopies::moveWithoutReplacing(const QString& from, const QString& to)
{
    return ::ambrix::platform::moveWithoutReplacing(QFile::encodeName(from), QFile::encodeName(to));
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
    QStringList names;
    for (const Candidate& candidate : candidatesFor(storePath)) {
        if (candidate.regular) {
            names.append(candidate.path);
        }
    }
    return names;
}

QString StoreCopies::putLatestInPlace(const QString& storePath, const std::vector<StoreMigration>& migrations,
                                      StoreError* error)
{
    *error = {};
    const QFileInfo store(storePath);
    if (taken(storePath) && !(store.isFile() && store.size() == 0)) {
        return {};
    }
    const QList<Candidate> candidates = candidatesFor(storePath);
    if (candidates.isEmpty()) {
        return {};
    }
    // The newest copy that opens as a store of this program: one cut short by a kill, damaged,
    // or not the program's own file would take the path and fail every start after.
    QString latest;
    StoreError newestRefusal;
    QStringList passedOver;
    for (const Candidate& candidate : candidates) {
        const auto notPut = [](const QString& why) { return StoreError::make(StoreErrorCode::cannotOpen, why); };
        const StoreError refused =
            !candidate.regular     ? notPut(QStringLiteral("it is not a regular file"))
            : candidate.otherNames ? notPut(QStringLiteral("it has other names (hard links), so it is also a file "
                                                           "elsewhere"))
                                   : StoreProbe::checkCopy(candidate.path, migrations);
        if (!refused) {
            latest = candidate.path;
            break;
        }
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The copy %1 that the program kept was passed over and left where it is: %2")
                        .arg(candidate.path, refused.message));
        if (passedOver.isEmpty()) {
            newestRefusal = refused;
        }
        passedOver.append(candidate.path);
    }
    if (latest.isEmpty()) {
        *error = StoreError::make(newestRefusal.code,
                                  QStringLiteral("The store %1 is missing and no copy that the program kept can be "
                                                 "opened in its place; each is left where it is (%2). The newest: %3")
                                      .arg(storePath, passedOver.join(QStringLiteral(", ")), newestRefusal.message),
                                  newestRefusal.sqliteCode);
        return {};
    }
    const QString folder = store.absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = StoreError::make(StoreErrorCode::cannotOpen,
                                  QStringLiteral("The store %1 is missing and the copy %2 that the program kept cannot "
                                                 "be put there: the folder %3 cannot be made")
                                      .arg(storePath, latest, folder));
        return {};
    }
    if (!keepAside(storePath, latest, error)) {
        return {};
    }
    if (std::rename(QFile::encodeName(latest).constData(), QFile::encodeName(storePath).constData()) != 0) {
        *error = StoreError::make(StoreErrorCode::cannotOpen,
                                  QStringLiteral("The store %1 is missing and the copy %2 that the program kept cannot "
                                                 "be put there: %3")
                                      .arg(storePath, latest, StoreError::reasonOf(errno)));
        return {};
    }
    return latest;
}

} // namespace ambrix::platform

#include "platform/store/StorePlacement.h"

#include "platform/dispatch/Clock.h"
#include "platform/store/StoreCopies.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreFileState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ambrix::platform {

namespace {

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool renamed(const QString& from, const QString& to)
{
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

// Trades the two names' files in one step; false with errno set where the file system cannot.
bool exchanged(const QString& first, const QString& second)
{
    return ::renameat2(AT_FDCWD, encoded(first).constData(), AT_FDCWD, encoded(second).constData(),
                       RENAME_EXCHANGE)
        == 0;
}

// Something stands at the name, even a link that leads nowhere.
bool taken(const QString& name)
{
    struct stat status {};
    return ::lstat(encoded(name).constData(), &status) == 0;
}

bool isFolder(const QString& name)
{
    struct stat status {};
    return ::stat(encoded(name).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool isRegularFile(const QString& name)
{
    struct stat status {};
    return ::lstat(encoded(name).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The renames of a placement are on the disk once their folder is.
void syncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString noteOf(const QString& file)
{
    return file + QStringLiteral("-placing");
}

QString keptNameFor(const QString& file)
{
    return StoreCopies::freeName(file + QStringLiteral(".replaced-")
                                 + Clock::current().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool writeNote(const QString& file, const QString& copy, const QString& keptAs, const QByteArray& digest)
{
    // Names within the file's folder, so that a folder moved or copied whole keeps its meaning.
    QJsonObject note;
    note.insert(QStringLiteral("copy"), QFileInfo(copy).fileName());
    note.insert(QStringLiteral("keptAs"), keptAs.isEmpty() ? QString() : QFileInfo(keptAs).fileName());
    note.insert(QStringLiteral("digest"), QString::fromLatin1(digest.toHex()));
    QSaveFile out(noteOf(file));
    return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(note).toJson(QJsonDocument::Compact)) >= 0
        && out.commit();
}

void step(StoreFaults* faults, const char* name)
{
    if (faults) {
        faults->step(QString::fromLatin1(name));
    }
}

} // namespace

QString StorePlacement::fileAt(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink()) {
        return info.absoluteFilePath();
    }
    // canonicalFilePath is empty for a link that leads nowhere: its target is then the file.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(info.symLinkTarget()).absoluteFilePath() : canonical;
}

StorePlacement::Result StorePlacement::place(const Request& request)
{
    Result result;
    const auto blocked = [&](const QString& reason) {
        result.error = StoreError::make(StoreErrorCode::fileReplaced, reason);
        return result;
    };
    const QString file = fileAt(request.path);
    const QString log = file + QStringLiteral("-wal");
    const QString index = file + QStringLiteral("-shm");
    const QString folder = QFileInfo(file).absolutePath();

    // What keeps the store from its path: nothing is written or moved while it stands.
    if (!QDir().mkpath(folder)) {
        return blocked(QStringLiteral("the folder %1 cannot be made").arg(folder));
    }
    QStringList mustNotBeFolders{file};
    if (!request.closing) {
        mustNotBeFolders << log << index;
    }
    for (const QString& name : std::as_const(mustNotBeFolders)) {
        if (isFolder(name)) {
            return blocked(QStringLiteral("%1 is a folder").arg(name));
        }
    }

    const StoreFileState standing = StoreFileState::of(file);
    const bool keepFile = request.keepFile && standing.exists;
    const bool keepLog = request.keepLog && isRegularFile(log);
    const QString keptAs = keepFile || keepLog ? keptNameFor(file) : QString();
    const QString logKeptAs = keptAs + QStringLiteral("-wal");
    const QString copy = StoreCopies::freeName(file + QStringLiteral(".rewrite"));
    const auto undo = [&](const QString& reason) {
        ::unlink(encoded(copy).constData());
        ::unlink(encoded(noteOf(file)).constData());
        return blocked(reason);
    };

    // 1. The note that lets a start finish the placement, written before the copy, so that a
    // copy that is whole is never left without it while another file holds the path.
    const bool noted = standing.exists;
    if (noted) {
        if (!writeNote(file, copy, keepFile ? keptAs : QString(),
                       StoreFileState::digestOf(request.data, request.size))) {
            return undo(QStringLiteral("the note %1 cannot be written").arg(noteOf(file)));
        }
        step(request.faults, "the placement is noted");
    }

    // 2. The copy, whole, with the mode of the file it takes the place of. While it cannot be
    // written (a full disk), what stands at the path stays as it is.
    const mode_t mode = standing.exists ? standing.mode : request.mode;
    if (request.faults && request.faults->consume(StoreFaults::Point::writeCopy)) {
        return undo(QStringLiteral("the copy %1 cannot be written: No space left on device").arg(copy));
    }
    if (StoreError notWritten = StoreCopies::write(copy, request.data, request.size, mode)) {
        ::unlink(encoded(noteOf(file)).constData());
        notWritten.code = StoreErrorCode::fileReplaced;
        result.error = notWritten;
        return result;
    }
    step(request.faults, "the copy is written");

    // 3. No log but the copy's own is read with it.
    if (keepLog) {
        if (!renamed(log, logKeptAs)) {
            return undo(QStringLiteral("the file %1 put in place of the store's could not be moved aside to %2 "
                                       "(%3); it is left as it is")
                            .arg(log, logKeptAs, reasonOf(errno)));
        }
        result.logKeptAs = logKeptAs;
        step(request.faults, "the other log is kept aside");
    } else if (isRegularFile(log)) {
        // The program's own log: what it holds is in the copy, or was refused.
        ::unlink(encoded(log).constData());
    }
    if (isRegularFile(index)) {
        ::unlink(encoded(index).constData());
    }

    // 4. The copy takes the path.
    if (keepFile) {
        if (exchanged(copy, file)) {
            step(request.faults, "the copy is at the path");
            if (!renamed(copy, keptAs)) {
                // The file that stood there stays under the copy's name, which the log names.
                result.keptAs = copy;
            } else {
                result.keptAs = keptAs;
            }
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // A file system that cannot trade two names: the file is moved aside first; the note
            // lets a start finish a placement cut short between the two renames.
            if (!renamed(file, keptAs)) {
                return undo(QStringLiteral("the file %1 put in place of the store's could not be moved aside to %2 "
                                           "(%3); it is left as it is")
                                .arg(file, keptAs, reasonOf(errno)));
            }
            step(request.faults, "what stood at the path is moved aside");
            if (!renamed(copy, file)) {
                const int failure = errno;
                renamed(keptAs, file);
                return undo(QStringLiteral("the copy could not be put in place: %1").arg(reasonOf(failure)));
            }
            result.keptAs = keptAs;
            step(request.faults, "the copy is at the path");
        } else {
            return undo(QStringLiteral("the copy could not be put in place: %1").arg(reasonOf(errno)));
        }
        step(request.faults, "what stood at the path is kept aside");
    } else {
        if (!renamed(copy, file)) {
            return undo(QStringLiteral("the copy could not be put in place: %1").arg(reasonOf(errno)));
        }
        step(request.faults, "the copy is at the path");
    }

    // 5. Done.
    if (noted) {
        ::unlink(encoded(noteOf(file)).constData());
    }
    syncFolder(folder);
    step(request.faults, "the placement is done");
    return result;
}

QString StorePlacement::finishInterrupted(const QString& path)
{
    const QString file = fileAt(path);
    const QString notePath = noteOf(file);
    if (!isRegularFile(notePath)) {
        return {};
    }
    QFile noteFile(notePath);
    QJsonObject note;
    if (noteFile.open(QIODevice::ReadOnly)) {
        note = QJsonDocument::fromJson(noteFile.read(64 * 1024)).object();
    }
    noteFile.close();
    const QString folder = QFileInfo(file).absolutePath();
    // Only names beside the file, of the shapes a placement gives them, are acted on.
    const auto besideFile = [&](const QString& name, const QString& prefix) {
        return !name.contains(QLatin1Char('/')) && name.startsWith(QFileInfo(file).fileName() + prefix);
    };
    const QString copyName = note.value(QStringLiteral("copy")).toString();
    const QString keptName = note.value(QStringLiteral("keptAs")).toString();
    const QString copy = copyName.isEmpty() ? QString() : folder + QLatin1Char('/') + copyName;
    const QString keptAs = keptName.isEmpty() ? QString() : folder + QLatin1Char('/') + keptName;
    const QByteArray digest = QByteArray::fromHex(note.value(QStringLiteral("digest")).toString().toLatin1());
    QString line;
    if (copy.isEmpty() || digest.isEmpty() || !besideFile(copyName, QStringLiteral(".rewrite"))
        || (!keptName.isEmpty() && !besideFile(keptName, QStringLiteral(".replaced-")))) {
        line = QStringLiteral("A note %1 of a placement that a kill cut short could not be read; nothing was changed")
                   .arg(notePath);
    } else if (isRegularFile(copy) && StoreFileState::digestOf(copy) == digest) {
        // Cut short before the copy took the path: a log beside the file is the other file's.
        const QString kept = keptAs.isEmpty() ? keptNameFor(file) : keptAs;
        const QString log = file + QStringLiteral("-wal");
        if (isRegularFile(log) && !taken(kept + QStringLiteral("-wal"))) {
            renamed(log, kept + QStringLiteral("-wal"));
        }
        bool done = false;
        QString keptNow;
        if (!keptAs.isEmpty() && taken(file)) {
            keptNow = taken(keptAs) ? keptNameFor(file) : keptAs;
            if (exchanged(copy, file)) {
                done = true;
                if (!renamed(copy, keptNow)) {
                    keptNow = copy;
                }
            } else if (renamed(file, keptNow)) {
                done = renamed(copy, file);
                if (!done) {
                    renamed(keptNow, file);
                }
            }
        } else {
            done = renamed(copy, file);
        }
        line = done ? QStringLiteral("A placement of the program's copy %1 at %2 was cut short; it was finished")
                          .arg(copy, file)
                    : QStringLiteral("A placement of the program's copy %1 at %2 was cut short and could not be "
                                     "finished (%3); the copy stays at %1")
                          .arg(copy, file, reasonOf(errno));
        if (done && !keptNow.isEmpty()) {
            line += QStringLiteral("; what stood there is kept as %1").arg(keptNow);
        }
    } else if (isRegularFile(file) && StoreFileState::digestOf(file) == digest) {
        // Cut short after the copy took the path: what stands at the copy's name is the file
        // that stood there.
        if (!keptAs.isEmpty() && isRegularFile(copy) && !taken(keptAs) && renamed(copy, keptAs)) {
            line = QStringLiteral("A placement of the program's copy at %1 was cut short after the copy took the "
                                  "path; what stood there is kept as %2")
                       .arg(file, keptAs);
        } else {
            line = QStringLiteral("A placement of the program's copy at %1 was cut short after the copy took the "
                                  "path")
                       .arg(file);
        }
    } else {
        line = QStringLiteral("A placement of the program's copy %1 at %2 was cut short before the copy was whole; "
                              "the file at the path was opened")
                   .arg(copy, file);
    }
    ::unlink(encoded(notePath).constData());
    syncFolder(folder);
    return line;
}

} // namespace ambrix::platform

#include "platform/store/StorePlacement.h"

#include "platform/log/PlatformLog.h"
#include "platform/store/StoreCopies.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreFileState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

namespace ambrix::platform {

namespace {

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// Trades the two names' files in one step; false with errno set where the file system cannot.
bool exchanged(const QString& first, const QString& second)
{
    return ::renameat2(AT_FDCWD, encoded(first).constData(), AT_FDCWD, encoded(second).constData(),
                       RENAME_EXCHANGE)
        == 0;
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

QString noteOf(const QString& file)
{
    return file + QStringLiteral("-placing");
}

// The notes of placements beside `file`: under its note name, or the next free one that a
// placement took while something else stood there (see StoreCopies::freeName), in that order.
QStringList notesOf(const QString& file)
{
    const QFileInfo note(noteOf(file));
    const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(note.fileName()) + QStringLiteral("(-([0-9]+))?")));
    QList<std::pair<qint64, QString>> found;
    for (const QString& entry : note.absoluteDir().entryList({note.fileName() + QLatin1Char('*')},
                                                             QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch match = shape.match(entry);
        const QString path = note.absolutePath() + QLatin1Char('/') + entry;
        if (match.hasMatch() && isRegularFile(path)) {
            found.append({match.captured(2).isEmpty() ? 1 : match.captured(2).left(12).toLongLong(), path});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList notes;
    for (const auto& [order, path] : found) {
        notes.append(path);
    }
    return notes;
}

void step(StoreFaults* faults, const char* name)
{
    if (faults) {
        faults->step(QString::fromLatin1(name));
    }
}

// The one file that a placement may replace: the program's own file at the path, as it was
// checked, holding what the program's last write left. Whatever else stands at the path when
// the copy goes in (even that file, written over since) is kept aside.
struct Replaceable {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    QByteArray digest;
};

bool isReplaceable(const QString& name, const Replaceable& replaces)
{
    struct stat status {};
    if (replaces.digest.isEmpty() || ::lstat(encoded(name).constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || quint64(status.st_dev) != replaces.device || quint64(status.st_ino) != replaces.inode
        || qint64(status.st_size) != replaces.size) {
        return false;
    }
    return StoreFileState::digestOf(name) == replaces.digest;
}

// What a start needs to finish a placement: the copy, its digest, where what stands at the path
// is kept, and the file that the placement may replace.
struct Note {
    QString copy;
    QString keptAs;
    QByteArray digest;
    // The copy's size; -1 in a note of an older program, which wrote none.
    qint64 size = -1;
    Replaceable replaces;
    // The program's own log beside the file (device and inode), whose saves the copy holds;
    // zero when there was none.
    quint64 ownLogDevice = 0;
    quint64 ownLogInode = 0;
};

// The device and inode of a regular file at `name` (not followed through a link); zeros when
// there is none.
std::pair<quint64, quint64> identityOf(const QString& name)
{
    struct stat status {};
    if (::lstat(encoded(name).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return {0, 0};
    }
    return {quint64(status.st_dev), quint64(status.st_ino)};
}

// A note without a size is taken for no file beyond this: a launcher's arrangement is a few
// megabytes, and hashing whatever a note names (a sparse file claims any size) would hold up
// the start.
constexpr qint64 largestCopyOfAnOldNote = qint64(256) << 20;

// Whether `name` is a regular file that holds the copy the note names, read only when its size
// is the copy's.
bool holdsCopy(const QString& name, const Note& note)
{
    struct stat status {};
    if (::lstat(encoded(name).constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || (note.size >= 0 ? qint64(status.st_size) != note.size : qint64(status.st_size) > largestCopyOfAnOldNote)) {
        return false;
    }
    return StoreFileState::digestOf(name) == note.digest;
}

// A file with more than one name: a second name of a file elsewhere, which would take the
// program's saves into that file once put at the path.
bool hasOtherNames(const QString& name)
{
    struct stat status {};
    return ::lstat(encoded(name).constData(), &status) == 0 && status.st_nlink > 1;
}

// 0 once the note is whole on the disk; otherwise the reason, and no note.
int writeNote(const QString& notePath, const Note& note)
{
    // Names within the file's folder, so that a folder moved or copied whole keeps its meaning.
    QJsonObject json;
    json.insert(QStringLiteral("copy"), QFileInfo(note.copy).fileName());
    json.insert(QStringLiteral("keptAs"), QFileInfo(note.keptAs).fileName());
    json.insert(QStringLiteral("digest"), QString::fromLatin1(note.digest.toHex()));
    json.insert(QStringLiteral("size"), note.size);
    if (!note.replaces.digest.isEmpty()) {
        // Device and inode numbers as text: a JSON number holds no more than 53 bits exactly.
        json.insert(QStringLiteral("replaces"),
                    QJsonObject{{QStringLiteral("device"), QString::number(note.replaces.device)},
                                {QStringLiteral("inode"), QString::number(note.replaces.inode)},
                                {QStringLiteral("size"), note.replaces.size},
                                {QStringLiteral("digest"), QString::fromLatin1(note.replaces.digest.toHex())}});
    }
    if (note.ownLogInode != 0) {
        json.insert(QStringLiteral("ownLog"), QJsonObject{{QStringLiteral("device"), QString::number(note.ownLogDevice)},
                                                          {QStringLiteral("inode"), QString::number(note.ownLogInode)}});
    }
    // Made new at a free name, never through whatever stands at a name (a link leads elsewhere),
    // and on the disk before the copy is begun.
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    const int fd = ::open(encoded(notePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    int failure = 0;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failure = n < 0 ? errno : EIO;
            break;
        }
        written += n;
    }
    if (failure == 0 && ::fsync(fd) != 0) {
        failure = errno;
    }
    ::close(fd);
    if (failure != 0) {
        ::unlink(encoded(notePath).constData());
    }
    return failure;
}

// The note as written; names are as the note gives them (checked by the caller). A note of an
// older program names no file to replace: whatever stands at the path is then kept.
Note readNote(const QString& notePath)
{
    QFile in(notePath);
    QJsonObject json;
    if (in.open(QIODevice::ReadOnly)) {
        json = QJsonDocument::fromJson(in.read(64 * 1024)).object();
    }
    Note note;
    note.copy = json.value(QStringLiteral("copy")).toString();
    note.keptAs = json.value(QStringLiteral("keptAs")).toString();
    note.digest = QByteArray::fromHex(json.value(QStringLiteral("digest")).toString().toLatin1());
    note.size = qint64(json.value(QStringLiteral("size")).toDouble(-1));
    const QJsonObject replaces = json.value(QStringLiteral("replaces")).toObject();
    note.replaces.device = replaces.value(QStringLiteral("device")).toString().toULongLong();
    note.replaces.inode = replaces.value(QStringLiteral("inode")).toString().toULongLong();
    note.replaces.size = qint64(replaces.value(QStringLiteral("size")).toDouble(-1));
    note.replaces.digest = QByteArray::fromHex(replaces.value(QStringLiteral("digest")).toString().toLatin1());
    const QJsonObject ownLog = json.value(QStringLiteral("ownLog")).toObject();
    note.ownLogDevice = ownLog.value(QStringLiteral("device")).toString().toULongLong();
    note.ownLogInode = ownLog.value(QStringLiteral("inode")).toString().toULongLong();
    return note;
}

// What came out of the path when the copy went in: removed when it is the file the placement
// may replace, else kept aside, under `keptAs` while nothing else took that name. Where it is
// kept; empty when it was removed.
QString settle(const QString& cameOut, const QString& file, const QString& keptAs, const Replaceable& replaces,
               StoreFaults* faults)
{
    if (isReplaceable(cameOut, replaces)) {
        ::unlink(encoded(cameOut).constData());
        return {};
    }
    QString kept = cameOut;
    if (cameOut != keptAs) {
        const QString name = StoreCopies::taken(keptAs) ? StoreCopies::keptNameFor(file) : keptAs;
        if (StoreCopies::moveWithoutReplacing(cameOut, name) == 0) {
            kept = name;
        }
    }
    step(faults, "what stood at the path is kept aside");
    return kept;
}

struct Trade {
    int failure = 0;
    // Where what stood at the path is kept; empty when nothing was.
    QString keptAs;
};

// Puts `copy` at `file`: into an empty path by a rename that replaces nothing, and into an
// occupied one only by trading places with what stands there, which is then settled (see
// settle), so that nothing that came to the path after it was checked is ever lost.
Trade putInPlace(const QString& copy, const QString& file, const QString& keptAs, const Replaceable& replaces,
                 StoreFaults* faults)
{
    Trade trade;
    if (!StoreCopies::taken(file)) {
        trade.failure = StoreCopies::moveWithoutReplacing(copy, file);
        if (trade.failure == 0) {
            step(faults, "the copy is at the path");
            return trade;
        }
        if (trade.failure != EEXIST) {
            return trade;
        }
        // Something came to the path meanwhile: traded like anything else there.
    }
    if (faults && faults->consume(StoreFaults::Point::exchange)) {
        trade.failure = EPERM;
        return trade;
    }
    if (exchanged(copy, file)) {
        trade.failure = 0;
        step(faults, "the copy is at the path");
        trade.keptAs = settle(copy, file, keptAs, replaces, faults);
        return trade;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        trade.failure = errno;
        return trade;
    }
    // A file system that cannot trade two names: what stands there is moved aside first; the note
    // lets a start finish a placement cut short between the two renames.
    const QString aside = StoreCopies::taken(keptAs) ? StoreCopies::keptNameFor(file) : keptAs;
    trade.failure = StoreCopies::moveWithoutReplacing(file, aside);
    if (trade.failure != 0) {
        return trade;
    }
    step(faults, "what stood at the path is moved aside");
    trade.failure = StoreCopies::moveWithoutReplacing(copy, file);
    if (trade.failure != 0) {
        StoreCopies::moveWithoutReplacing(aside, file);
        return trade;
    }
    step(faults, "the copy is at the path");
    trade.keptAs = settle(aside, file, aside, replaces, faults);
    return trade;
}

// What keeps the store from its path, where anything does: nothing is written or moved while
// it stands. At the program's close nothing opens the store after it, so a folder at its log's
// or index's path does not count then.
QString blockerOf(const QString& file, bool closing)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("the folder %1 cannot be made").arg(folder);
    }
    QStringList mustNotBeFolders{file};
    if (!closing) {
        mustNotBeFolders << file + QStringLiteral("-wal") << file + QStringLiteral("-shm");
    }
    for (const QString& name : std::as_const(mustNotBeFolders)) {
        if (isFolder(name)) {
            return QStringLiteral("%1 is a folder").arg(name);
        }
    }
    return {};
}

// Finishes or abandons the placement that the note beside `file` names; the line for the log.
// `handled` receives the temporary copies that it put in place or removed.
QString finishNoted(const QString& file, const QString& notePath, QStringList* handled, StoreFaults* faults)
{
    const Note note = readNote(notePath);
    const QString folder = QFileInfo(file).absolutePath();
    // Only names beside the file, of the shapes a placement gives them, are acted on.
    const auto besideFile = [&](const QString& name, const QString& prefix) {
        return !name.contains(QLatin1Char('/')) && name.startsWith(QFileInfo(file).fileName() + prefix);
    };
    if (note.copy.isEmpty() || note.digest.isEmpty() || !besideFile(note.copy, QStringLiteral(".rewrite"))
        || (!note.keptAs.isEmpty() && !besideFile(note.keptAs, QStringLiteral(".replaced-")))) {
        return QStringLiteral("A note %1 of a placement that a kill cut short could not be read; nothing was changed")
            .arg(notePath);
    }
    const QString copy = folder + QLatin1Char('/') + note.copy;
    const QString keptAs =
        note.keptAs.isEmpty() ? StoreCopies::keptNameFor(file) : folder + QLatin1Char('/') + note.keptAs;
    // The copy under its name, or under a temporary one when a kill came before it took its name.
    const QStringList temporaries = StoreCopies::temporariesOf(copy);
    QString whole;
    for (const QString& name : QStringList{copy} + temporaries) {
        if (holdsCopy(name, note)) {
            whole = name;
            break;
        }
    }
    if (!whole.isEmpty() && hasOtherNames(whole)) {
        return QStringLiteral("A placement of the program's copy %1 at %2 was cut short, but the copy has other "
                              "names (hard links) and was not put at the path; it is left where it is")
            .arg(whole, file);
    }
    if (!whole.isEmpty()) {
        // Cut short before the copy took the path: the program's own log goes (the copy holds its
        // saves, and read with another file it would mix the two); any other log beside the file
        // is that file's, and is kept with it.
        const QString log = file + QStringLiteral("-wal");
        const QString logKeptAs = keptAs + QStringLiteral("-wal");
        const auto [logDevice, logInode] = identityOf(log);
        const bool ownLog = logInode != 0 && logInode == note.ownLogInode && logDevice == note.ownLogDevice;
        if (ownLog) {
            ::unlink(encoded(log).constData());
        }
        const bool logMoved = !ownLog && logInode != 0 && StoreCopies::moveWithoutReplacing(log, logKeptAs) == 0;
        const Trade trade = putInPlace(whole, file, keptAs, note.replaces, faults);
        if (trade.failure != 0) {
            QString line = QStringLiteral("A placement of the program's copy %1 at %2 was cut short and could not "
                                          "be finished (%3); the copy stays at %1")
                               .arg(whole, file, StoreError::reasonOf(trade.failure));
            // The file stays at the path: its log goes back beside it, or is named.
            if (logMoved && StoreCopies::moveWithoutReplacing(logKeptAs, log) != 0) {
                line += QStringLiteral("; the log %1 of the file at the path stays at %2").arg(log, logKeptAs);
            }
            return line;
        }
        handled->append(whole);
        QString line = QStringLiteral("A placement of the program's copy %1 at %2 was cut short; it was finished")
                           .arg(whole, file);
        if (!trade.keptAs.isEmpty()) {
            line += QStringLiteral("; what stood there is kept as %1").arg(trade.keptAs);
        }
        return line;
    }
    if (holdsCopy(file, note)) {
        // Cut short after the copy took the path: what stands at the copy's name is what stood
        // there.
        QString line =
            QStringLiteral("A placement of the program's copy at %1 was cut short after the copy took the path")
                .arg(file);
        if (StoreCopies::taken(copy)) {
            if (const QString kept = settle(copy, file, keptAs, note.replaces, nullptr); !kept.isEmpty()) {
                line += QStringLiteral("; what stood there is kept as %1").arg(kept);
            }
        }
        return line;
    }
    // Cut short while the copy was written: what its temporary names hold is not the copy.
    QString line = QStringLiteral("A placement of the program's copy %1 at %2 was cut short before the copy was "
                                  "whole; the file at the path was opened")
                       .arg(copy, file);
    for (const QString& unfinished : temporaries) {
        if (::unlink(encoded(unfinished).constData()) == 0) {
            handled->append(unfinished);
            line += QStringLiteral("; the unfinished copy %1 was removed").arg(unfinished);
        }
    }
    return line;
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
    if (const QString blocker = blockerOf(file, request.closing); !blocker.isEmpty()) {
        return blocked(blocker);
    }

    const StoreFileState standing = StoreFileState::of(file);
    const bool keepLog = request.keepLog && isRegularFile(log);
    const QString keptAs = StoreCopies::keptNameFor(file);
    const QString logKeptAs = keptAs + QStringLiteral("-wal");
    const QString copy = StoreCopies::freeName(file + QStringLiteral(".rewrite"));
    Note note{copy, keptAs, StoreFileState::digestOf(request.data, request.size), request.size, {}};
    if (request.ownFile.exists && !request.ownDigest.isEmpty()) {
        note.replaces = {request.ownFile.device, request.ownFile.inode, request.ownFile.size, request.ownDigest};
    }
    if (!keepLog) {
        std::tie(note.ownLogDevice, note.ownLogInode) = identityOf(log);
    }
    // The note's name, passed for the next free one while anything else stands there.
    const QString notePath = StoreCopies::freeName(noteOf(file));
    const auto undo = [&](const QString& reason) {
        ::unlink(encoded(copy).constData());
        ::unlink(encoded(notePath).constData());
        return blocked(reason);
    };

    // 1. The note that lets a start finish the placement, written before the copy, so that a
    // copy that is whole is never left without it.
    if (const int reason = writeNote(notePath, note)) {
        return blocked(QStringLiteral("the note %1 cannot be written: %2").arg(notePath, StoreError::reasonOf(reason)));
    }
    step(request.faults, "the placement is noted");

    // 2. The copy, whole, with the mode of the file it takes the place of. While it cannot be
    // written (a full disk), what stands at the path stays as it is.
    const mode_t mode = standing.exists ? standing.mode : request.mode;
    if (request.faults && request.faults->consume(StoreFaults::Point::writeCopy)) {
        return undo(QStringLiteral("the copy %1 cannot be written: No space left on device").arg(copy));
    }
    if (StoreError notWritten = StoreCopies::write(copy, request.data, request.size, mode)) {
        ::unlink(encoded(notePath).constData());
        notWritten.code = StoreErrorCode::fileReplaced;
        result.error = notWritten;
        return result;
    }
    step(request.faults, "the copy is written");

    // 3. No log but the copy's own is read with it.
    if (keepLog) {
        if (const int failure = StoreCopies::moveWithoutReplacing(log, logKeptAs)) {
            return undo(QStringLiteral("the file %1 put in place of the store's could not be moved aside to %2 "
                                       "(%3); it is left as it is")
                            .arg(log, logKeptAs, StoreError::reasonOf(failure)));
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

    // 4. The copy takes the path; what stood there is kept aside unless it is the file checked.
    const Trade trade = putInPlace(copy, file, keptAs, note.replaces, request.faults);
    if (trade.failure != 0) {
        QString reason =
            QStringLiteral("the copy could not be put in place: %1").arg(StoreError::reasonOf(trade.failure));
        // The other database's log goes back beside its file, which stays at the path.
        if (!result.logKeptAs.isEmpty()) {
            if (StoreCopies::moveWithoutReplacing(logKeptAs, log) == 0) {
                result.logKeptAs.clear();
            } else {
                reason += QStringLiteral("; the log %1 of the file at the path stays at %2").arg(log, logKeptAs);
            }
        }
        return undo(reason);
    }
    result.keptAs = trade.keptAs;

    // 5. Done.
    ::unlink(encoded(notePath).constData());
    StoreCopies::flushFolderOf(file);
    step(request.faults, "the placement is done");
    return result;
}

QString StorePlacement::finishInterrupted(const QString& path, StoreFaults* faults)
{
    const QString file = fileAt(path);
    QStringList lines;
    QStringList handled;
    for (const QString& notePath : notesOf(file)) {
        lines.append(finishNoted(file, notePath, &handled, faults));
        ::unlink(encoded(notePath).constData());
        StoreCopies::flushFolderOf(file);
    }
    // A copy that a kill cut short before it took its name, and that no note names: it may be a
    // copy that a quit left (there is no note for those) and is never deleted unseen.
    for (const QString& unfinished : StoreCopies::unfinished(path)) {
        if (!handled.contains(unfinished)) {
            platformLog(PlatformLogLevel::warning,
                        QStringLiteral("The file %1 is a copy of the store whose write was cut short before it "
                                       "took its name; no placement names it, and it is left where it is")
                            .arg(unfinished));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ambrix::platform

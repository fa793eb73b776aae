#include "platform/store/StoreProbe.h"

#include "platform/log/PlatformLog.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace ambrix::platform {

namespace {

// A table with its columns, in the database's own spelling and sequence.
struct Table {
    QString name;
    QStringList columns;
};

// One read-only look at a database: its version and its tables.
struct Contents {
    qint64 version = 0;
    QList<Table> tables;

    // Names of tables and columns compare without regard to case, as SQLite compares them.
    const Table* find(const QString& name) const
    {
        for (const Table& table : tables) {
            if (table.name.compare(name, Qt::CaseInsensitive) == 0) {
                return &table;
            }
        }
        return nullptr;
    }
    QStringList tableNames() const
    {
        QStringList names;
        for (const Table& table : tables) {
            names.append(table.name);
        }
        return names;
    }
};

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { sqlite3_close_v2(db_); }

    // `name` is a file name, or a "file:" URI when `flags` has SQLITE_OPEN_URI.
    StoreError open(const QByteArray& name, int flags)
    {
        const int rc = sqlite3_open_v2(name.constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            return error(rc);
        }
        sqlite3_extended_result_codes(db_, 1);
        return {};
    }

    StoreError execute(const QString& sql)
    {
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? StoreError() : error(rc);
    }

    // The first column of every row of a constant query with at most one bound text.
    StoreError texts(const char* sql, QStringList* result, const QString* argument = nullptr)
    {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        const QByteArray bound = argument ? argument->toUtf8() : QByteArray();
        if (rc == SQLITE_OK && argument) {
            rc = sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        }
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                result->append(QString::fromUtf8(text ? text : ""));
            }
        }
        const StoreError failure = rc == SQLITE_DONE ? StoreError() : error(rc);
        sqlite3_finalize(statement);
        return failure;
    }

    // How far SQLite's own check of the file goes.
    enum class Depth {
        // Every page of every tree and the free list, but not whether each index agrees with
        // its table: damaged pages fail here.
        pages,
        // The same and every index against its table. A row whose index entry is missing or
        // wrong (a byte changed in place, a rollback journal of another database played back
        // over a small store, which can leave every tree whole and well ordered with a page of
        // that database's table where an index of the store's should be) passes the quick
        // check; lookups by that index then miss the row, and edits of it change nothing.
        indexes,
    };

    // A store whose pages or indexes do not hold together fails here; a store that would be
    // used as it is passes.
    StoreError check(Depth depth)
    {
        // The quick check visits each page about once: a small cache whose buffers are used
        // again costs a fraction of the default one, whose fresh memory is most of its time
        // (5,000 applications: 5 ms instead of 40). The full check looks up each row in each
        // index, which wants the default.
        if (depth == Depth::pages) {
            if (StoreError failure = execute(QStringLiteral("PRAGMA cache_size = 16"))) {
                return failure;
            }
        }
        QStringList problems;
        // One problem is enough to refuse the file, and stops the check early.
        const char* sql = depth == Depth::pages ? "PRAGMA quick_check(1)" : "PRAGMA integrity_check(1)";
        if (StoreError failure = texts(sql, &problems)) {
            return failure;
        }
        if (problems == QStringList{QStringLiteral("ok")}) {
            return {};
        }
        // The heading "*** in database main ***" that starts the report says nothing here.
        static const QRegularExpression heading(QStringLiteral("^\\*\\*\\* in database \\S+ \\*\\*\\*\\s*"));
        problems.replaceInStrings(heading, QString());
        return StoreError::make(StoreErrorCode::corrupt,
                                QStringLiteral("SQLite finds it damaged: %1")
                                    .arg(problems.join(QStringLiteral("; ")).simplified().left(300)),
                                SQLITE_CORRUPT);
    }

    // What the probe needs to know of the file: whether it is whole, then its version and tables.
    StoreError look(Contents* contents, Depth depth)
    {
        if (StoreError failure = check(depth)) {
            return failure;
        }
        return read(contents);
    }

    StoreError read(Contents* contents)
    {
        QStringList version;
        if (StoreError failure = texts("PRAGMA user_version", &version)) {
            return failure;
        }
        contents->version = version.value(0).toLongLong();
        QStringList names;
        if (StoreError failure = texts("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE "
                                       "'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
                                       &names)) {
            return failure;
        }
        for (const QString& name : names) {
            Table table{name, {}};
            if (StoreError failure = texts("SELECT name FROM pragma_table_info(?)", &table.columns, &name)) {
                return failure;
            }
            contents->tables.append(std::move(table));
        }
        return {};
    }

private:
    StoreError error(int rc) const
    {
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        return StoreError::fromSqlite(code, QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)),
                                      StoreErrorCode::cannotOpen);
    }

    sqlite3* db_ = nullptr;
};

QByteArray uri(const QString& path, const char* parameters)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + '?' + parameters;
}

bool hasContent(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// The file's identity, size and times, as the close of the store leaves it.
QByteArray fingerprint(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return {};
    }
    return QByteArray::number(quint64(status.st_dev)) + ' ' + QByteArray::number(quint64(status.st_ino)) + ' '
           + QByteArray::number(qint64(status.st_size)) + ' ' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(status.st_ctim.tv_sec))
           + '.' + QByteArray::number(qint64(status.st_ctim.tv_nsec));
}

QString fingerprintFile(const QString& path)
{
    return path + QStringLiteral("-closed");
}

// Whether the file is exactly as the last close of the store left it: checked in full at a
// start, or left so by one that was, and since then changed by nothing but SQLite's own writes.
bool isAsClosed(const QString& path)
{
    // Only a regular file is a note: anything else at its name (a pipe, a device) counts as
    // none, and is never waited on: opening a pipe for reading blocks until a writer comes.
    const int fd = ::open(QFile::encodeName(fingerprintFile(path)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    QByteArray recorded(256, '\0');
    ssize_t read = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        read = ::read(fd, recorded.data(), size_t(recorded.size()));
    }
    ::close(fd);
    if (read <= 0) {
        return false;
    }
    recorded.truncate(qsizetype(read));
    recorded = recorded.trimmed();
    return !recorded.isEmpty() && recorded == fingerprint(path);
}

// Whether the write-ahead log at `log` holds a frame as SQLite reads it: a header that SQLite
// takes (its magic number, a page size) and one whole frame after it. A log without one (what a
// kill between writing the header and the first frame leaves, or bytes that are no log) adds
// nothing to the file; yet read through an index that may not be written, SQLite cannot tell
// such a log from one that a writer started anew meanwhile, and retries for about ten seconds
// before failing with "locking protocol".
bool logHasFrames(const QString& log)
{
    constexpr qint64 headerSize = 32;
    constexpr qint64 frameHeaderSize = 24;
    const int fd = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    uchar header[headerSize] = {};
    const bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
                      && ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    if (!read) {
        return false;
    }
    const quint32 magic = qFromBigEndian<quint32>(header);
    const quint32 pageSize = qFromBigEndian<quint32>(header + 8);
    const bool taken = (magic & 0xFFFFFFFEu) == 0x377F0682u && pageSize >= 512 && pageSize <= 65536
                       && (pageSize & (pageSize - 1)) == 0;
    return taken && qint64(status.st_size) >= headerSize + frameHeaderSize + qint64(pageSize);
}

// Reads the file as it would be opened, without touching it or its logs.
StoreError readInPlaceOrCopy(const QString& path, Contents* contents)
{
    const QString log = path + QStringLiteral("-wal");
    const QString index = path + QStringLiteral("-shm");
    const QString journal = path + QStringLiteral("-journal");
    const bool unfinished = hasContent(journal);
    if (!hasContent(log) && !unfinished) {
        // Nothing beside the file counts: read it as a file that nobody changes, which opens
        // no log and takes no lock. Its indexes are checked against their tables unless the
        // file is as the program's own close left it: that check costs several times the
        // quick one (10,000 applications: tens of milliseconds), which a start after a clean
        // quit need not pay.
        Connection connection;
        StoreError failure = connection.open(uri(path, "mode=ro&immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        return failure ? failure
                       : connection.look(contents,
                                         isAsClosed(path) ? Connection::Depth::pages : Connection::Depth::indexes);
    }
    if (!unfinished && QFileInfo(index).isFile() && logHasFrames(log)) {
        // The log's frames through its index, which is only read (SQLite rebuilds a stale one
        // in its own memory).
        Connection connection;
        StoreError failure =
            connection.open(uri(path, "mode=ro&readonly_shm=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (!failure) {
            failure = connection.look(contents, Connection::Depth::indexes);
        }
        if (!failure) {
            return {};
        }
        platformLog(PlatformLogLevel::info,
                    QStringLiteral("The store %1 could not be read in place with its log (%2); a private copy of it "
                                   "is read instead")
                        .arg(path, failure.message));
        *contents = {};
    }
    // A log without its index (reading would make one) or without frames, or a journal to roll
    // back: the same on a private copy, where SQLite may do all of it.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return StoreError::make(StoreErrorCode::cannotOpen,
                                QStringLiteral("No temporary folder to read a copy of the store in"));
    }
    const QString copy = folder.filePath(QStringLiteral("store.sqlite"));
    const QList<std::pair<QString, QString>> files = {
        {path, copy},
        {log, copy + QStringLiteral("-wal")},
        {journal, copy + QStringLiteral("-journal")},
    };
    for (const auto& [from, to] : files) {
        if ((from == path || QFileInfo::exists(from)) && !QFile::copy(from, to)) {
            return StoreError::make(StoreErrorCode::cannotOpen,
                                    QStringLiteral("The file %1 cannot be read").arg(from));
        }
    }
    Connection connection;
    StoreError failure = connection.open(QFile::encodeName(copy), SQLITE_OPEN_READWRITE);
    if (!failure) {
        // Nothing ties a rollback journal or a log to its database: one of another database is
        // played back as readily as the store's own, so what it leaves is checked in full.
        failure = connection.look(contents, Connection::Depth::indexes);
    }
    return failure;
}

// Where to look when the file is refused as read with what lies beside it: a log or a journal
// of another database damages a sound file, or makes it look like that database, once read
// with it.
QString besideNote(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    if (hasContent(journal)) {
        return QStringLiteral(" (as the file would be once its rollback journal %1 is played back)")
            .arg(QFileInfo(journal).fileName());
    }
    const QString log = path + QStringLiteral("-wal");
    if (hasContent(log)) {
        return QStringLiteral(" (as the file would be read with its write-ahead log %1)").arg(QFileInfo(log).fileName());
    }
    return {};
}

// The tables and columns that the migrations up to `version` make, from running them on an
// empty database in memory; none when they do not run there.
std::optional<QList<Table>> expectedTables(const std::vector<StoreMigration>& migrations, qint64 version)
{
    Connection connection;
    if (connection.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY)) {
        return std::nullopt;
    }
    for (const StoreMigration& migration : migrations) {
        if (migration.version > version) {
            break;
        }
        for (const QString& script : migration.scripts) {
            if (connection.execute(script)) {
                return std::nullopt;
            }
        }
    }
    Contents contents;
    if (connection.read(&contents)) {
        return std::nullopt;
    }
    return contents.tables;
}

// What a store read as `contents` is to a program with these `migrations`: usable, or why not.
StoreError judge(const QString& path, const Contents& contents, const std::vector<StoreMigration>& migrations)
{
    const qint64 newest = migrations.empty() ? 0 : migrations.back().version;
    if (contents.version < 0) {
        return StoreError::make(StoreErrorCode::incompatible,
                                QStringLiteral("The store %1 has the schema version %2, which no program of this "
                                               "kind writes")
                                    .arg(path, QString::number(contents.version)));
    }
    if (contents.version > newest) {
        return StoreError::make(StoreErrorCode::newerSchema,
                                QStringLiteral("The store %1 has schema version %2, newer than version %3 that "
                                               "this program knows")
                                    .arg(path, QString::number(contents.version), QString::number(newest)));
    }
    if (contents.version == 0) {
        if (contents.tables.isEmpty()) {
            return {};
        }
        return StoreError::make(StoreErrorCode::incompatible,
                                QStringLiteral("The file %1 is a database of another program, not a store of this "
                                               "one: it has no schema version and holds the tables %2")
                                    .arg(path, contents.tableNames().mid(0, 8).join(QStringLiteral(", "))));
    }

    const std::optional<QList<Table>> expected = expectedTables(migrations, contents.version);
    if (!expected) {
        // The program's own steps do not run on an empty database; the migration reports that.
        return {};
    }
    QStringList missing;
    for (const Table& table : *expected) {
        const Table* found = contents.find(table.name);
        if (!found) {
            missing.append(QStringLiteral("the table %1").arg(table.name));
            continue;
        }
        for (const QString& column : table.columns) {
            if (!found->columns.contains(column, Qt::CaseInsensitive)) {
                missing.append(QStringLiteral("the column %1.%2").arg(table.name, column));
            }
        }
    }
    if (!missing.isEmpty()) {
        return StoreError::make(StoreErrorCode::incompatible,
                                QStringLiteral("The store %1 of schema version %2 is not usable: it lacks %3")
                                    .arg(path, QString::number(contents.version),
                                         missing.mid(0, 8).join(QStringLiteral(", "))));
    }
    return {};
}

} // namespace

void StoreProbe::noteClosed(const QString& path)
{
    const QByteArray print = fingerprint(path);
    const QString note = fingerprintFile(path);
    // Written beside and renamed over the name, so that whatever stands there (a pipe, which
    // an open for writing would wait on) is replaced rather than written into.
    QSaveFile file(note);
    file.setDirectWriteFallback(false);
    if (print.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(print + '\n') < 0 || !file.commit()) {
        // Without it the next start checks the indexes in full.
        file.cancelWriting();
        if (!QFileInfo(note).isDir()) {
            QFile::remove(note);
        }
    }
}

StoreError StoreProbe::check(const QString& path, const std::vector<StoreMigration>& migrations)
{
    if (path.isEmpty() || !hasContent(path)) {
        // Nothing to keep: an absent or empty file becomes a new store (and a folder or an
        // unreadable path is reported by the open itself).
        return {};
    }
    StoreError refused = checkContents(path, migrations);
    if (refused.code == StoreErrorCode::corrupt || refused.code == StoreErrorCode::incompatible) {
        refused.message += besideNote(path);
    }
    return refused;
}

StoreError StoreProbe::checkContents(const QString& path, const std::vector<StoreMigration>& migrations)
{
    Contents contents;
    if (StoreError failure = readInPlaceOrCopy(path, &contents)) {
        failure.message = QStringLiteral("The store %1 cannot be read: %2").arg(path, failure.message);
        return failure;
    }
    return judge(path, contents, migrations);
}

StoreError StoreProbe::checkCopy(const QString& path, const std::vector<StoreMigration>& migrations)
{
    // Nothing of the copy changes while it is read, and a link is not followed out of its folder.
    // An empty file would read as a new store, but holds none of the arrangement.
    Contents contents;
    Connection connection;
    StoreError failure = hasContent(path) ? StoreError()
                                          : StoreError::make(StoreErrorCode::cannotOpen, QStringLiteral("it is empty"));
    if (!failure) {
        failure = connection.open(uri(path, "mode=ro&immutable=1"),
                                  SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
    }
    if (!failure) {
        failure = connection.look(&contents, Connection::Depth::indexes);
    }
    if (failure) {
        failure.message = QStringLiteral("The copy %1 cannot be read: %2").arg(path, failure.message);
        return failure;
    }
    return judge(path, contents, migrations);
}

} // namespace ambrix::platform

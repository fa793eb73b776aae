#include "backup/NativeLaunchpadDatabase.h"

#include "app/LogManager.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;

// The files SQLite keeps beside a database: the write-ahead log, its index, and the rollback
// journal of an interrupted transaction.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return Statement(statement, &sqlite3_finalize);
}

// A text column as UTF-8; none for NULL.
std::optional<QString> text(sqlite3_stmt* statement, int column)
{
    const unsigned char* value = sqlite3_column_text(statement, column);
    if (!value) {
        return std::nullopt;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(value), sqlite3_column_bytes(statement, column));
}

// Steps through the rows of `statement`, handing each to `row`. False when a step fails (a
// damaged page, a value too big) or the table holds more rows than any real layout: a half-read
// layout must not pass for the whole one.
template <typename Row>
bool readRows(sqlite3_stmt* statement, Row&& row)
{
    for (int count = 0;; ++count) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) {
            return true;
        }
        if (step != SQLITE_ROW || count >= NativeLaunchpadDatabase::maxRowsPerTable) {
            return false;
        }
        row(statement);
    }
}

enum class Copy { copied, absent, failed };

// Copies the regular file at `source` to a new file `target` readable by the user alone.
Copy copyRegularFile(const QString& source, const QString& target)
{
    // Non-blocking, so that a pipe in the file's place cannot hold the open; it is refused below.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (in < 0) {
        return errno == ENOENT ? Copy::absent : Copy::failed;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return Copy::failed;
    }
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return Copy::failed;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put > 0) {
                done += put;
            } else if (put == 0 || errno != EINTR) {
                ok = false;
            }
        }
        if (!ok) {
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) {
        ok = false;
    }
    return ok ? Copy::copied : Copy::failed;
}

// Opens a connection for reading a database that another program wrote: the schema's functions
// and views are not trusted, the defensive mode refuses what could damage the file, and no
// statement may write.
bool readDefensively(sqlite3* db)
{
    return sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr) == SQLITE_OK
        && sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "PRAGMA query_only=ON", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

std::variant<NativeLaunchpadTree, NativeLaunchpadError> NativeLaunchpadDatabase::read(const QString& path)
{
    const NativeLaunchpadError cantOpen{NativeLaunchpadError::Kind::cantOpenDatabase};
    // The file belongs to another program, which may be writing it: its latest changes can lie in
    // the write-ahead log beside it. The database is read from a copy, with its companion files,
    // in a folder of our own, so that SQLite replays the log there while the user's files stay
    // as they are and nothing appears beside them.
    QTemporaryDir copyFolder(QDir::tempPath() + QStringLiteral("/ambrix-launchpad-XXXXXX"));
    if (!copyFolder.isValid()) {
        return cantOpen;
    }
    const QString copy = copyFolder.filePath(QStringLiteral("db"));
    if (copyRegularFile(path, copy) != Copy::copied) {
        return cantOpen;
    }
    for (const char* suffix : kCompanionSuffixes) {
        if (copyRegularFile(path + QLatin1String(suffix), copy + QLatin1String(suffix)) == Copy::failed) {
            return cantOpen;
        }
    }

    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection db(raw, &sqlite3_close);
    if (opened != SQLITE_OK || !readDefensively(db.get())) {
        return cantOpen;
    }
    if (!checkNativeTables(db.get())) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QHash<QString, NativeLaunchpadApp>> apps = readNativeApps(db.get());
    if (!apps) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QHash<QString, NativeLaunchpadGroup>> groups = readNativeGroups(db.get());
    if (!groups) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QList<NativeLaunchpadItem>> items = readNativeItems(db.get());
    if (!items) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    return NativeLaunchpadTree{std::move(*items), std::move(*groups), std::move(*apps)};
}

bool NativeLaunchpadDatabase::checkNativeTables(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT name FROM sqlite_master WHERE type='table';");
    if (!statement) {
        return false;
    }
    QSet<QString> names;
    const bool read = readRows(statement.get(), [&](sqlite3_stmt* row) {
        if (std::optional<QString> name = text(row, 0)) {
            names.insert(*name);
        }
    });
    if (!read) {
        return false;
    }
    QStringList missing;
    for (const char* table : {"apps", "groups", "items"}) {
        if (!names.contains(QLatin1String(table))) {
            missing.append(QLatin1String(table));
        }
    }
    if (missing.isEmpty()) {
        return true;
    }
    LogManager::shared().log(QStringLiteral("Native data missing tables: ") + missing.join(QStringLiteral(", ")),
                             LogLevel::error);
    return false;
}

std::optional<QHash<QString, NativeLaunchpadApp>> NativeLaunchpadDatabase::readNativeApps(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT item_id, title, bundleid, storeid FROM apps");
    if (!statement) {
        return std::nullopt;
    }
    QHash<QString, NativeLaunchpadApp> apps;
    const bool read = readRows(statement.get(), [&](sqlite3_stmt* row) {
        NativeLaunchpadApp app;
        app.itemId = QString::number(sqlite3_column_int(row, 0));
        app.title = text(row, 1).value_or(QStringLiteral("Unknown App"));
        app.bundleId = text(row, 2).value_or(QString());
        apps.insert(app.itemId, app);
    });
    return read ? std::optional(std::move(apps)) : std::nullopt;
}

std::optional<QHash<QString, NativeLaunchpadGroup>> NativeLaunchpadDatabase::readNativeGroups(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT item_id, title FROM groups");
    if (!statement) {
        return std::nullopt;
    }
    QHash<QString, NativeLaunchpadGroup> groups;
    const bool read = readRows(statement.get(), [&](sqlite3_stmt* row) {
        NativeLaunchpadGroup group;
        group.itemId = QString::number(sqlite3_column_int(row, 0));
        group.title = text(row, 1).value_or(QString()).trimmed();
        if (group.title.isEmpty()) {
            group.title = QStringLiteral("Untitled");
        }
        groups.insert(group.itemId, group);
    });
    return read ? std::optional(std::move(groups)) : std::nullopt;
}

std::optional<QList<NativeLaunchpadItem>> NativeLaunchpadDatabase::readNativeItems(sqlite3* db)
{
    const Statement statement = prepare(db, "    SELECT rowid, uuid, flags, type, parent_id, ordering\n"
                                            "    FROM items\n"
                                            "    ORDER BY parent_id, ordering");
    if (!statement) {
        return std::nullopt;
    }
    QList<NativeLaunchpadItem> items;
    const bool read = readRows(statement.get(), [&](sqlite3_stmt* row) {
        NativeLaunchpadItem item;
        item.rowId = QString::number(sqlite3_column_int(row, 0));
        item.type = nativeLaunchpadItemType(sqlite3_column_int(row, 3));
        item.parentId = sqlite3_column_int(row, 4);
        item.ordering = sqlite3_column_int(row, 5);
        items.append(item);
    });
    return read ? std::optional(std::move(items)) : std::nullopt;
}

} // namespace ambrix

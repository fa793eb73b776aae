#pragma once

// Writes a system Launchpad database for the import tests: the three tables with the columns
// the import reads, and a small builder for the items tree (root 1, pages type 3, folders
// type 2, a folder's pages type 3, applications type 4).
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <vector>

namespace ambrix::test {

class LaunchpadDatabaseBuilder {
public:
    explicit LaunchpadDatabaseBuilder(const QString& path, bool wal = false)
    {
        EXPECT_EQ(sqlite3_open(path.toUtf8().constData(), &db_), SQLITE_OK);
        if (wal) {
            exec("PRAGMA journal_mode=WAL");
        }
    }
    ~LaunchpadDatabaseBuilder() { sqlite3_close(db_); }

    LaunchpadDatabaseBuilder& schema(bool apps = true, bool groups = true, bool items = true)
    {
        if (apps) {
            exec("CREATE TABLE apps (item_id INTEGER PRIMARY KEY, title VARCHAR, bundleid VARCHAR, storeid VARCHAR)");
        }
        if (groups) {
            exec("CREATE TABLE groups (item_id INTEGER PRIMARY KEY, category_id INTEGER, title VARCHAR)");
        }
        if (items) {
            exec("CREATE TABLE items (rowid INTEGER PRIMARY KEY ASC, uuid VARCHAR, flags INTEGER, type INTEGER, "
                 "parent_id INTEGER NOT NULL, ordering INTEGER)");
            exec("INSERT INTO items (rowid, uuid, flags, type, parent_id, ordering) VALUES (1, 'ROOT', 0, 1, 0, 0)");
        }
        return *this;
    }

    // A node of the tree; returns its rowid.
    qint64 item(int type, qint64 parent, qint64 ordering)
    {
        run("INSERT INTO items (uuid, flags, type, parent_id, ordering) VALUES ('U', 0, ?, ?, ?)",
            {type, parent, ordering});
        return sqlite3_last_insert_rowid(db_);
    }
    qint64 page(qint64 ordering) { return item(3, 1, ordering); }
    // An application tile; a null title or bundle id is stored as NULL.
    qint64 app(qint64 parent, qint64 ordering, const QVariant& title, const QVariant& bundleId)
    {
        const qint64 row = item(4, parent, ordering);
        run("INSERT INTO apps (item_id, title, bundleid, storeid) VALUES (?, ?, ?, NULL)", {row, title, bundleId});
        return row;
    }
    // A folder with one groups row (unless `title` is invalid: no row at all) and its first page.
    std::pair<qint64, qint64> folder(qint64 parent, qint64 ordering, const QVariant& title, bool withRow = true)
    {
        const qint64 row = item(2, parent, ordering);
        if (withRow) {
            run("INSERT INTO groups (item_id, category_id, title) VALUES (?, NULL, ?)", {row, title});
        }
        return {row, item(3, row, 0)};
    }

    void exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    void run(const char* sql, const std::vector<QVariant>& values)
    {
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        for (size_t i = 0; i < values.size(); ++i) {
            const QVariant& value = values[i];
            const int index = static_cast<int>(i) + 1;
            if (value.isNull()) {
                sqlite3_bind_null(statement, index);
            } else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(statement, index, value.toLongLong());
            }
        }
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sql;
        sqlite3_finalize(statement);
    }

    sqlite3* db_ = nullptr;
};

} // namespace ambrix::test

#pragma once

// What the store's tests share: a schema shaped like the launcher's, a store opened on it in a
// fresh folder, and small readers of what it holds.

#include "platform/store/Store.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace store_test {

using namespace ambrix::platform;
using ambrix::test::drainMainQueue;
using ambrix::test::makeTempDir;


inline std::string describe(const StoreError& error)
{
    return error.description().toStdString();
}

// A schema shaped like the launcher's: groups, applications in groups (by the group's rowid,
// checked at save), and a table with a unique column for conflict cases.
inline const std::vector<StoreMigration> schema = {
    {1,
     {QStringLiteral("CREATE TABLE GroupEntity (pk INTEGER PRIMARY KEY, id TEXT NOT NULL, name TEXT NOT NULL "
                     "DEFAULT '', isFolder INTEGER NOT NULL DEFAULT 0, \"order\" INTEGER NOT NULL DEFAULT 0, "
                     "page INTEGER NOT NULL DEFAULT 0);"
                     "CREATE TABLE AppEntity (pk INTEGER PRIMARY KEY, id TEXT NOT NULL, name TEXT NOT NULL "
                     "DEFAULT '', \"order\" INTEGER NOT NULL DEFAULT 0, hidden INTEGER, \"group\" INTEGER "
                     "REFERENCES GroupEntity(pk) ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED);")}},
    {2,
     {QStringLiteral("ALTER TABLE AppEntity ADD COLUMN alias TEXT"),
      QStringLiteral("CREATE INDEX AppEntityByGroup ON AppEntity(\"group\", \"order\")"),
      QStringLiteral("CREATE TABLE Tag (name TEXT UNIQUE); CREATE TABLE Value (v); "
                     "CREATE TABLE Counter (value INTEGER NOT NULL); INSERT INTO Counter VALUES (0)")}},
};

inline QStringList textColumn(StoreTransaction& unit, const QString& sql, const std::vector<StoreValue>& values = {})
{
    QStringList result;
    StoreStatement rows = unit.query(sql, values);
    while (rows.step()) {
        result << rows.text(0);
    }
    EXPECT_FALSE(rows.failed()) << describe(rows.error());
    return result;
}

inline qint64 integer(StoreTransaction& unit, const QString& sql, const std::vector<StoreValue>& values = {})
{
    StoreStatement rows = unit.query(sql, values);
    const qint64 value = rows.step() ? rows.int64(0) : -1;
    EXPECT_FALSE(rows.failed()) << describe(rows.error());
    return value;
}

inline QStringList textColumn(const StoreContext& context, const QString& sql, const std::vector<StoreValue>& values = {})
{
    QStringList result;
    const StoreError notRun = context.performAndWait([&](StoreTransaction& unit) { result = textColumn(unit, sql, values); });
    EXPECT_FALSE(notRun) << describe(notRun);
    return result;
}

inline qint64 integer(const StoreContext& context, const QString& sql, const std::vector<StoreValue>& values = {})
{
    qint64 result = -1;
    const StoreError notRun = context.performAndWait([&](StoreTransaction& unit) { result = integer(unit, sql, values); });
    EXPECT_FALSE(notRun) << describe(notRun);
    return result;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir(QStringLiteral("store"));
        path = folder + QStringLiteral("/Ambrix.sqlite");
        store = openStore();
        ASSERT_TRUE(store);
    }

    std::shared_ptr<Store> openStore(std::vector<StoreMigration> migrations = schema)
    {
        StoreError error;
        auto opened = Store::open({.path = path, .migrations = std::move(migrations)}, &error);
        EXPECT_FALSE(error) << describe(error);
        return opened;
    }

    // A new store in a folder of its own in place of the fixture's, for a table of cases that
    // each need a fresh one; `faults` lets a case fail or watch the store's steps.
    bool startAfresh(const QString& name, std::shared_ptr<StoreFaults> faults = nullptr)
    {
        store.reset();
        folder = makeTempDir(name);
        path = folder + QStringLiteral("/Ambrix.sqlite");
        StoreError error;
        store = Store::open({.path = path, .migrations = schema, .faults = std::move(faults)}, &error);
        EXPECT_TRUE(store) << describe(error);
        return bool(store);
    }

    // Three groups "one", "two", "three" (rowids 1-3) with one application each.
    void addThreeGroups()
    {
        const StoreError notRun = store->mainContext().performAndWait([](StoreTransaction& unit) {
            int order = 0;
            for (const char* name : {"one", "two", "three"}) {
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name, \"order\") VALUES (?, ?, ?)"),
                                          {QStringLiteral("g-") + QString::fromUtf8(name), name, order}));
                const qint64 group = unit.lastInsertRowId();
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO AppEntity (id, name, \"group\") VALUES (?, ?, ?)"),
                                          {QStringLiteral("a-") + QString::fromUtf8(name), name, group}));
                ++order;
            }
            ASSERT_FALSE(unit.save());
        });
        ASSERT_FALSE(notRun);
        drainMainQueue();
    }

    QString folder;
    QString path;
    std::shared_ptr<Store> store;
};


// Another connection to the file that takes its write lock, as another program would.
struct OtherWriter {
    explicit OtherWriter(const QString& path)
    {
        sqlite3_open_v2(path.toLocal8Bit().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherWriter()
    {
        release();
        sqlite3_close(db);
    }
    void release()
    {
        if (locked.exchange(false)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    sqlite3* db = nullptr;
    std::atomic<bool> locked{false};
};

// Inserts one group and saves; the unit's failure, if any.
inline StoreError insertGroup(const std::shared_ptr<Store>& store, const QString& id)
{
    StoreError failure;
    const StoreError notRun = store->newBackgroundContext(QStringLiteral("syncView")).performAndWait([&](StoreTransaction& unit) {
        if (!unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, '')"), {id})) {
            unit.save();
        }
        failure = unit.lastFailure();
    });
    EXPECT_FALSE(notRun) << describe(notRun);
    return failure;
}


} // namespace store_test

/*
 * Tests the Store against real SQLite files: opening and migrating them, refusing unusable files,
 * running units of work through StoreContext's perform and performAndWait, binding values,
 * serialising units across threads, injected faults, closing, and locks held by another
 * connection. The StoreOpen tests build their own files in temporary folders. The StoreTest tests
 * share the fixture's store, path and schema. Work queued with perform reports to a completion
 * callback, so each test waits on a counter or flag before checking what was saved. Faults are
 * armed on a StoreFaults object, and the statement-fault test shows that each armed point fails
 * only the next matching operation.
 */
#include "platform/dispatch/Clock.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

using namespace ambrix::platform;
using ambrix::test::drainMainQueue;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::waitUntil;
using ambrix::test::writeFile;

using namespace store_test;

namespace {

// --- Opening and schema versions ---

TEST(StoreOpen, MigrationsRunOnceInOrderAndAReopenedStoreKeepsItsVersion)
{
    // The folders after the temp dir do not exist yet, so a successful open shows that the store
    // creates missing parent folders itself.
    const QString path = makeTempDir(QStringLiteral("store-migrate")) + QStringLiteral("/not/yet/made/Ambrix.sqlite");
    // Version 2 needs the Log table that version 1 makes, and each version appends one row to Log,
    // so the rows read back show which steps ran and in what order.
    std::vector<StoreMigration> migrations = {
        {1, {QStringLiteral("CREATE TABLE Log (step TEXT NOT NULL); INSERT INTO Log VALUES ('v1')")}},
        {2, {QStringLiteral("ALTER TABLE Log ADD COLUMN note TEXT"), QStringLiteral("INSERT INTO Log (step) VALUES ('v2')")}},
    };
    // Joins each step to its note, empty when null, so version 3's row reads as v3+, and a step
    // run twice would show up as a duplicate.
    const QString steps = QStringLiteral("SELECT step || coalesce(note, '') FROM Log ORDER BY rowid");
    {
        StoreError error;
        auto store = Store::open({.path = path, .migrations = migrations}, &error);
        ASSERT_TRUE(store) << describe(error);
        EXPECT_EQ(store->schemaVersion(), 2);
        // The test expects open to switch the file to write-ahead logging.
        EXPECT_EQ(store->journalMode(), QStringLiteral("wal"));
        EXPECT_EQ(textColumn(store->mainContext(), steps), (QStringList{"v1", "v2"}));
    }
    {
        // Reopening with the same list must run nothing again: the log still holds exactly v1 and
        // v2.
        auto store = Store::open({.path = path, .migrations = migrations});
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schemaVersion(), 2);
        EXPECT_EQ(textColumn(store->mainContext(), steps), (QStringList{"v1", "v2"}));
        // Reads SQLite's user_version header field directly, which must hold the same version that
        // schemaVersion reports.
        EXPECT_EQ(integer(store->mainContext(), QStringLiteral("PRAGMA user_version")), 2);
    }
    // A later program adds a step that needs the column of step 2.
    migrations.push_back({3, {QStringLiteral("INSERT INTO Log (step, note) VALUES ('v3', '+')")}});
    {
        // Only the new step 3 runs on this open; v1 and v2 are not repeated.
        auto store = Store::open({.path = path, .migrations = migrations});
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schemaVersion(), 3);
        EXPECT_EQ(textColumn(store->mainContext(), steps), (QStringList{"v1", "v2", "v3+"}));
    }
    // The older program refuses the newer store and leaves it as it is.
    migrations.pop_back();
    StoreError error;
    // The list now ends at version 2 while the file is at 3, and open refuses with newerSchema
    // instead of opening.
    EXPECT_FALSE(Store::open({.path = path, .migrations = migrations}, &error));
    EXPECT_EQ(error.code, StoreErrorCode::newerSchema) << describe(error);
    migrations.push_back({3, {QStringLiteral("INSERT INTO Log (step, note) VALUES ('v3', '+')")}});
    // With step 3 back in the list the file opens again, and its rows show that the refused open
    // changed nothing.
    auto store = Store::open({.path = path, .migrations = migrations});
    ASSERT_TRUE(store);
    EXPECT_EQ(textColumn(store->mainContext(), steps), (QStringList{"v1", "v2", "v3+"}));
}

TEST(StoreOpen, AFailedMigrationReportsAndLeavesTheStoreAtTheLastCompleteVersion)
{
    const QString path = makeTempDir(QStringLiteral("store-migrate-fail")) + QStringLiteral("/Ambrix.sqlite");
    // The second migration's first statement succeeds, and its second inserts into a table that
    // does not exist, so it fails partway through.
    const StoreMigration first{1, {QStringLiteral("CREATE TABLE Kept (x)"), QStringLiteral("INSERT INTO Kept VALUES (1)")}};
    const StoreMigration broken{2, {QStringLiteral("CREATE TABLE Half (x)"), QStringLiteral("INSERT INTO Nowhere VALUES (1)")}};

    StoreError error;
    // The error must name both the failing version and the missing table from SQLite's message.
    EXPECT_FALSE(Store::open({.path = path, .migrations = {first, broken}}, &error));
    EXPECT_EQ(error.code, StoreErrorCode::migration);
    EXPECT_TRUE(error.message.contains(QStringLiteral("version 2"))) << describe(error);
    EXPECT_TRUE(error.message.contains(QStringLiteral("Nowhere"))) << describe(error);

    // Opening with only the first migration gives version 1, so version 1 was kept when version 2
    // failed.
    auto store = Store::open({.path = path, .migrations = {first}}, &error);
    ASSERT_TRUE(store) << describe(error);
    EXPECT_EQ(store->schemaVersion(), 1);
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM Kept")), 1);
    // Half was created by version 2's first statement, so its absence shows that all of version
    // 2's statements were undone together.
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = ?"),
                      {QStringLiteral("Half")}),
              0);
    store.reset();

    // Listing version 2 before version 1 is reported as misuse, not as a migration failure.
    EXPECT_FALSE(Store::open({.path = path, .migrations = {broken, first}}, &error));
    EXPECT_EQ(error.code, StoreErrorCode::misuse) << describe(error);
}

TEST(StoreOpen, AnUnusableFileIsReportedAndLeftUntouched)
{
    const QString root = makeTempDir(QStringLiteral("store-faults"));
    const QString valid = root + QStringLiteral("/valid.sqlite");
    {
        auto store = Store::open({.path = valid, .migrations = schema});
        ASSERT_TRUE(store);
    }
    // Keeps a good store's bytes as the base for the damaged copies below.
    const QByteArray validBytes = readFile(valid);
    ASSERT_GT(validBytes.size(), 1024);

    // Fills 8192 bytes with a fixed, repeatable pattern instead of real randomness, so a failure
    // reproduces.
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        noise[i] = char((i * 131 + 7) % 251);
    }
    QByteArray damaged = validBytes;
    // Overwrites bytes 100 to 4095, the rest of the first page after SQLite's 100-byte file
    // header.
    for (int i = 100; i < 4096; ++i) {
        damaged[i] = char(0xA5);
    }
    // 200 bytes of noise over the first page of AppEntity's tree, which nothing reads to open
    // the store.
    qint64 appPage = 0;
    {
        // Reads AppEntity's root page number straight from sqlite_schema over a separate read-only
        // connection, bypassing Store.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(valid).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'AppEntity'", -1,
                                     &statement, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        appPage = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // Page 1 holds the schema itself, so a root page above 1 keeps the damage away from what
    // opening reads.
    ASSERT_GT(appPage, 1);
    QByteArray damagedTable = validBytes;
    for (int i = 0; i < 200; ++i) {
        // Pages are numbered from 1 and taken as 4096 bytes, so root page 3 starts at byte 8192,
        // and the first 200 bytes there are overwritten.
        damagedTable[int((appPage - 1) * 4096) + i] = char((i * 37 + 11) % 256);
    }

    // Each case holds a label, the path to open, a setup run just before the open, the error code
    // open must report, and whether to arm the read-only fault instead of spoiling a file.
    struct Case {
        const char* name;
        QString path;
        std::function<void()> prepare;
        StoreErrorCode expected;
        bool readOnlyFault = false;
    };
    const std::vector<Case> cases = {
        {"a folder in place of the file", root + QStringLiteral("/folder.sqlite"),
         [&] { QDir().mkpath(root + QStringLiteral("/folder.sqlite")); }, StoreErrorCode::cannotOpen},
        {"a file in place of the folder", root + QStringLiteral("/blocker/Ambrix.sqlite"),
         [&] { writeFile(root + QStringLiteral("/blocker"), "x"); }, StoreErrorCode::cannotOpen},
        {"no path", QString(), [] {}, StoreErrorCode::cannotOpen},
        {"random bytes", root + QStringLiteral("/noise.sqlite"),
         [&] { writeFile(root + QStringLiteral("/noise.sqlite"), noise); }, StoreErrorCode::corrupt},
        {"a damaged first page", root + QStringLiteral("/damaged.sqlite"),
         [&] { writeFile(root + QStringLiteral("/damaged.sqlite"), damaged); }, StoreErrorCode::corrupt},
        {"a damaged page of a table", root + QStringLiteral("/damaged-table.sqlite"),
         [&] { writeFile(root + QStringLiteral("/damaged-table.sqlite"), damagedTable); }, StoreErrorCode::corrupt},
        // Every page whole, so that the quick check passes; but a lookup of row 500 by its
        // group finds nothing.
        {"a row that disagrees with its index", root + QStringLiteral("/index.sqlite"),
         [&] {
             const QString file = root + QStringLiteral("/index.sqlite");
             writeFile(file, validBytes);
             sqlite3* db = nullptr;
             // Adds 600 rows in group 77 through plain SQLite, so both the table and its index on
             // group hold matching entries before one record is altered.
             ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db, "INSERT INTO AppEntity (id, name, \"order\", \"group\") SELECT "
                                        "printf('ID-%04d', i), printf('N-%04d', i), 0, 77 FROM (WITH RECURSIVE "
                                        "n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) SELECT i "
                                        "FROM n)",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             // The row's record holds its id, its name and then its group (77, one byte); the
             // index's entry holds the group, the order and the row number.
             QByteArray bytes = readFile(file);
             // The id and name are 7 and 6 characters long, so the group byte sits 13 bytes after
             // the match; changing it alters the row but not its index entry.
             const qsizetype at = bytes.indexOf(QByteArrayLiteral("ID-0500N-0500\x4d"));
             ASSERT_GT(at, 0);
             bytes[at + 13] = 0x4e;
             writeFile(file, bytes);
         },
         StoreErrorCode::corrupt},
        {"a file that opens read-only", valid, [] {}, StoreErrorCode::readOnly, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        // Snapshots the file before the open, so the check below can prove that a failed open
        // wrote nothing.
        const QByteArray before = c.path.isEmpty() ? QByteArray() : readFile(c.path);
        StoreConfiguration configuration{.path = c.path, .migrations = schema};
        if (c.readOnlyFault) {
            // A fresh StoreFaults object serves this one open, so the armed fault cannot reach the
            // other cases.
            configuration.faults = std::make_shared<StoreFaults>();
            configuration.faults->fail(StoreFaults::Point::openReadOnly);
        }
        StoreError error;
        EXPECT_FALSE(Store::open(configuration, &error));
        EXPECT_EQ(error.code, c.expected) << describe(error);
        // Every failure must carry a message, not just a code.
        EXPECT_FALSE(error.message.isEmpty());
        if (!c.path.isEmpty()) {
            EXPECT_EQ(readFile(c.path), before);
        }
    }

    // The same through the file system, where permissions bind (they do not for root).
    if (geteuid() != 0) {
        // Owner-read only makes the file really read-only; the write bit is restored afterwards so
        // the final open can succeed.
        QFile::setPermissions(valid, QFileDevice::ReadOwner);
        StoreError error;
        EXPECT_FALSE(Store::open({.path = valid, .migrations = schema}, &error));
        EXPECT_EQ(error.code, StoreErrorCode::readOnly) << describe(error);
        QFile::setPermissions(valid, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The valid store still opens with its rows' schema.
    auto store = Store::open({.path = valid, .migrations = schema});
    ASSERT_TRUE(store);
    // None of the cases changed the valid file: it still opens, and the test expects its Counter
    // value to be 0.
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT value FROM Counter")), 0);
}

// --- Units of work ---

TEST_F(StoreTest, PendingChangesAreSeenInsideTheUnitAndReachOthersOnlyBySaving)
{
    // The expected lists below need the groups one, two and three with ids g-one, g-two and
    // g-three, the same rows each case restores at its end.
    addThreeGroups();
    // save commits; discard drops the pending writes inside the work; returnUnsaved leaves the
    // work with neither. Both of the last two must leave other contexts seeing the old rows.
    enum class End { save, discard, returnUnsaved };
    struct Case {
        const char* name;
        End end;
        QStringList mainSees;
    };
    const std::vector<Case> cases = {
        {"save", End::save, {"uno", "three", "four"}},
        {"discard", End::discard, {"one", "two", "three"}},
        {"work returns without saving", End::returnUnsaved, {"one", "two", "three"}},
    };
    const QString names = QStringLiteral("SELECT name FROM GroupEntity ORDER BY pk");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by the main context's work and read inside the background unit, to prove that the
        // main work did not run while the unit was open.
        std::atomic<bool> mainRead{false};
        std::atomic<bool> mainReadDuringUnit{false};
        QStringList inside;
        QStringList insideAfterEnd;
        QStringList mainSaw;
        // Counts both completion callbacks; the case is over once it reaches 2.
        int completions = 0;

        StoreContext background = store->newBackgroundContext(QStringLiteral("syncContext"));
        background.perform(
            [&](StoreTransaction& unit) {
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"),
                                          {QStringLiteral("g-four"), QStringLiteral("four")}));
                ASSERT_FALSE(unit.execute(QStringLiteral("UPDATE GroupEntity SET name = ? WHERE id = ?"),
                                          {QStringLiteral("uno"), QStringLiteral("g-one")}));
                ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE name = ?"), {QStringLiteral("two")}));
                // The unit already sees its own pending writes: two deleted, one renamed to uno,
                // four added.
                inside = textColumn(unit, names);
                EXPECT_TRUE(unit.hasChanges());
                mainReadDuringUnit = mainRead.load();
                if (c.end == End::save) {
                    EXPECT_FALSE(unit.save());
                    EXPECT_FALSE(unit.hasChanges());
                } else if (c.end == End::discard) {
                    // After discard, the same unit reads the saved rows again.
                    unit.discard();
                    EXPECT_FALSE(unit.hasChanges());
                    insideAfterEnd = textColumn(unit, names);
                }
            },
            [&](const StoreError& notRun) {
                EXPECT_FALSE(notRun);
                ++completions;
            });
        // Queued while the unit is pending: it runs after the unit and sees only what was saved.
        store->mainContext().perform(
            [&](StoreTransaction& unit) {
                mainRead = true;
                mainSaw = textColumn(unit, names);
            },
            [&](const StoreError&) { ++completions; });
        // Waits for both completions before checking what each unit saw.
        ASSERT_TRUE(waitUntil([&] { return completions == 2; }));

        EXPECT_EQ(inside, (QStringList{"uno", "three", "four"}));
        EXPECT_FALSE(mainReadDuringUnit);
        EXPECT_EQ(mainSaw, c.mainSees);
        if (c.end == End::discard) {
            EXPECT_EQ(insideAfterEnd, (QStringList{"one", "two", "three"}));
        }
        // A fresh read after both units end must match what the queued main work saw.
        EXPECT_EQ(textColumn(store->mainContext(), names), c.mainSees);

        // Put the three groups back for the next case.
        ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
            ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity")));
            for (const char* name : {"one", "two", "three"}) {
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"),
                                          {QStringLiteral("g-") + QString::fromUtf8(name), name}));
            }
            ASSERT_FALSE(unit.save());
        }));
        drainMainQueue();
    }
}

TEST_F(StoreTest, AUnitKeepsWhatItSavedAndLosesWhatItWroteAfterwards)
{
    // One unit both saves and keeps writing: the save commits only what came before it, and the
    // later write is lost when the work returns without saving.
    ASSERT_FALSE(store->newBackgroundContext(QStringLiteral("syncContext")).performAndWait([](StoreTransaction& unit) {
        EXPECT_FALSE(unit.save()); // nothing written: nothing to save
        ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Tag (name) VALUES (?)"), {QStringLiteral("saved")}));
        ASSERT_FALSE(unit.save());
        ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Tag (name) VALUES (?)"), {QStringLiteral("unsaved")}));
    }));
    EXPECT_EQ(textColumn(store->mainContext(), QStringLiteral("SELECT name FROM Tag")), (QStringList{"saved"}));
}

TEST_F(StoreTest, ABackgroundSaveIsToldOnTheMainThreadWithItsRows)
{
    // The results below need the three groups and three apps, which puts the next group pk at 4.
    addThreeGroups();
    auto owner = std::make_unique<QObject>();
    std::vector<StoreChanges> told;
    bool toldOnMain = true;
    // Records each notification and whether every one of them arrived on the application's main
    // thread.
    store->addChangeObserver(owner.get(), [&](const StoreChanges& changes) {
        told.push_back(changes);
        toldOnMain = toldOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    std::vector<StoreChanges> toldWithoutOwner;
    // An observer with no owner, kept only through its token so it can be removed explicitly.
    const Store::ObserverToken removed =
        store->addChangeObserver(nullptr, [&](const StoreChanges& changes) { toldWithoutOwner.push_back(changes); });

    std::promise<void> workDone;
    // 99 is a sentinel: the completion overwrites it with the number of notifications received so
    // far, which must be 1, so the observer is told before the completion runs.
    std::size_t toldBeforeCompletion = 99;
    bool completed = false;
    store->newBackgroundContext(QStringLiteral("syncView"))
        .perform(
            [&](StoreTransaction& unit) {
                // Two rows with the same id both go in and take pks 4 and 5.
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id) VALUES (?), (?)"),
                                          {QStringLiteral("g-new"), QStringLiteral("g-new")})); // ids may repeat
                ASSERT_FALSE(unit.execute(QStringLiteral("UPDATE GroupEntity SET page = ? WHERE pk = ?"), {2, 1}));
                ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE pk = ?"), {2}));
                // A batch delete without WHERE lists every row it removed.
                qint64 removedApps = 0;
                ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM AppEntity"), {}, &removedApps));
                EXPECT_EQ(removedApps, 3);
                // Inserted and deleted again within the save: no net change.
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Tag (name) VALUES ('brief')")));
                ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM Tag")));
                EXPECT_FALSE(unit.save());
                // Tells the blocked main thread that the unit has saved and finished.
                workDone.set_value();
            },
            [&](const StoreError&) {
                toldBeforeCompletion = told.size();
                completed = true;
            });
    // The unit runs to its end while the main thread is blocked here: store work never waits for it.
    ASSERT_EQ(workDone.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The save is done, but the main thread has not handled any notification yet, so no observer
    // has been told.
    EXPECT_TRUE(told.empty());
    // Removing this observer while its notification for the save is still pending must keep it
    // from ever being called.
    store->removeChangeObserver(removed);
    ASSERT_TRUE(waitUntil([&] { return completed; }));

    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(toldOnMain);
    EXPECT_EQ(toldBeforeCompletion, 1u);
    EXPECT_TRUE(toldWithoutOwner.empty());
    const StoreChanges& changes = told.front();
    EXPECT_EQ(changes.contextName, QStringLiteral("syncView"));
    EXPECT_FALSE(changes.fromMainContext);
    // Tag is absent: its row was inserted and deleted within the same save, leaving no net change.
    EXPECT_EQ(changes.tableNames(), (QStringList{"AppEntity", "GroupEntity"}));
    // The two inserts took pks 4 and 5 after the three fixture groups; pk 1 was updated and pk 2
    // deleted.
    EXPECT_EQ(changes.tables["GroupEntity"].inserted, (QList<qint64>{4, 5}));
    EXPECT_EQ(changes.tables["GroupEntity"].updated, (QList<qint64>{1}));
    EXPECT_EQ(changes.tables["GroupEntity"].deleted, (QList<qint64>{2}));
    // The delete without WHERE still lists each of the three app rows it removed.
    EXPECT_EQ(changes.tables["AppEntity"].deleted, (QList<qint64>{1, 2, 3}));
    EXPECT_TRUE(changes.tables["AppEntity"].inserted.isEmpty());

    // A discarded unit tells nothing, and an observer whose owner is gone hears nothing more.
    told.clear();
    completed = false;
    store->newBackgroundContext(QStringLiteral("mergeGroup"))
        .perform(
            [](StoreTransaction& unit) {
                ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity")));
                unit.discard();
            },
            [&](const StoreError&) { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    EXPECT_TRUE(told.empty());
    // Destroying the owner detaches its observer, so the following main-context save reaches no
    // one.
    owner.reset();
    ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
        ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity")));
        ASSERT_FALSE(unit.save());
    }));
    drainMainQueue();
    EXPECT_TRUE(told.empty());
}

// --- Statements ---

TEST_F(StoreTest, ValuesRoundTripAsDataNeverAsSql)
{
    // Each string is bound as a value; any of them spliced into the SQL text would drop a table,
    // delete rows or break the insert.
    const QStringList hostile = {
        QStringLiteral("Robert'); DROP TABLE AppEntity;--"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("\"quoted\"; DELETE FROM GroupEntity"),
        QStringLiteral("?1 :name @x $y"),
        QStringLiteral("/* comment */ -- line"),
        QStringLiteral("Übersicht 名前 \U0001F680"),
        QStringLiteral("line\nbreak\ttab"),
        QString::fromUtf8("nul\0inside", 10),
        QString(),
    };
    ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) {
        for (const QString& text : hostile) {
            ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"), {text, text}));
        }
        ASSERT_FALSE(unit.save());
    }));
    drainMainQueue();

    StoreContext context = store->mainContext();
    // Every string reads back unchanged and in insert order, including the null QString and the
    // one with an embedded NUL that fromUtf8 keeps through its explicit length of 10.
    EXPECT_EQ(textColumn(context, QStringLiteral("SELECT name FROM GroupEntity ORDER BY pk")), hostile);
    EXPECT_EQ(integer(context, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'AppEntity'")), 1);
    // An id lookup matches only the exact stored text: the always-true fragment finds its own row,
    // and a slightly different one finds none.
    EXPECT_EQ(integer(context, QStringLiteral("SELECT count(*) FROM GroupEntity WHERE id = ?"), {QStringLiteral("' OR '1'='1")}), 1);
    EXPECT_EQ(integer(context, QStringLiteral("SELECT count(*) FROM GroupEntity WHERE id = ?"), {QStringLiteral("x' OR '1'='1")}), 0);
    // A null QString is stored as text, not as null.
    EXPECT_EQ(integer(context, QStringLiteral("SELECT count(*) FROM GroupEntity WHERE name IS NULL")), 0);

    // Every storage class, read back with its type.
    const std::vector<StoreValue> values = {
        StoreValue(),
        true,
        false,
        std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min(),
        std::int64_t(-1),
        3.25,
        "text",
        QString(),
        QByteArray("\0\1\2\xff", 4),
        QByteArray(),
        std::optional<QString>(),
        std::optional<int>(7),
    };
    // Lines up with values by position: bools store as integers, a null QString and an empty
    // QByteArray keep the text and blob classes instead of becoming null, and an empty optional
    // stores null.
    const std::vector<StoreValue::Type> types = {
        StoreValue::Type::null,    StoreValue::Type::integer, StoreValue::Type::integer, StoreValue::Type::integer,
        StoreValue::Type::integer, StoreValue::Type::integer, StoreValue::Type::real,    StoreValue::Type::text,
        StoreValue::Type::text,    StoreValue::Type::blob,    StoreValue::Type::blob,    StoreValue::Type::null,
        StoreValue::Type::integer,
    };
    ASSERT_FALSE(context.performAndWait([&](StoreTransaction& unit) {
        for (const StoreValue& value : values) {
            ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Value (v) VALUES (?)"), {value}));
        }
        // typeof gives SQLite's own name for each stored class, used only to label failures.
        StoreStatement rows = unit.query(QStringLiteral("SELECT v, typeof(v) FROM Value ORDER BY rowid"));
        std::size_t i = 0;
        for (; rows.step(); ++i) {
            ASSERT_LT(i, values.size());
            SCOPED_TRACE(rows.text(1).toStdString() + " #" + std::to_string(i));
            EXPECT_EQ(rows.value(0).type(), types[i]);
            // Reading by column name must return a value equal to the one written, not just one of
            // the same type.
            EXPECT_TRUE(rows.value("v") == values[i]);
            EXPECT_EQ(rows.isNull(0), types[i] == StoreValue::Type::null);
        }
        // The loop ran once per written value, with no row lost or added.
        EXPECT_EQ(i, values.size());
        EXPECT_FALSE(rows.failed()) << describe(rows.error());
    }));
}

TEST_F(StoreTest, MisusedStatementsFailWithoutRunning)
{
    ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
        const QString insert = QStringLiteral("INSERT INTO Tag (name) VALUES (?)");

        // Two placeholders but only the first one bound: running must fail as misuse instead of
        // storing a null for the second.
        StoreStatement unbound = unit.prepare(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"));
        unbound.bind(1, QStringLiteral("only the first"));
        EXPECT_EQ(unbound.run().code, StoreErrorCode::misuse);

        // One placeholder given two values is misuse, and so is binding index 2 when the text has
        // only one placeholder.
        EXPECT_EQ(unit.execute(insert, {1, 2}).code, StoreErrorCode::misuse);
        EXPECT_EQ(unit.prepare(insert).bind(2, 1).error().code, StoreErrorCode::misuse);

        struct Refused {
            const char* sql;
            StoreErrorCode code;
        };
        // Several statements in one text, transaction control however it is spelled or hidden
        // behind whitespace or comments, and text with no statement are misuse; text that SQLite
        // itself rejects is an sql error.
        for (const Refused& refused : std::vector<Refused>{
                 {"INSERT INTO Tag (name) VALUES ('a'); DROP TABLE AppEntity", StoreErrorCode::misuse},
                 {"COMMIT", StoreErrorCode::misuse},
                 {"  begin immediate", StoreErrorCode::misuse},
                 {"/* sneaky */ ROLLBACK", StoreErrorCode::misuse},
                 {"SAVEPOINT inner", StoreErrorCode::misuse},
                 {"-- nothing but a comment", StoreErrorCode::misuse},
                 {"INSERT INTO Nowhere VALUES (1)", StoreErrorCode::sql},
                 {"SELEC 1", StoreErrorCode::sql},
             }) {
            SCOPED_TRACE(refused.sql);
            const StoreError error = unit.execute(QString::fromUtf8(refused.sql));
            EXPECT_EQ(error.code, refused.code) << describe(error);
            // The message must quote the refused text without its leading spaces.
            EXPECT_TRUE(error.message.contains(QString::fromUtf8(refused.sql).trimmed())) << describe(error);
        }
        // None of the refused statements wrote anything, and the DROP in the first one did not
        // run.
        EXPECT_FALSE(unit.hasChanges());
        EXPECT_EQ(integer(unit, QStringLiteral("SELECT count(*) FROM Tag")), 0);
        EXPECT_EQ(integer(unit, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE name = 'AppEntity'")), 1);

        StoreStatement rows = unit.query(QStringLiteral("SELECT name FROM Tag"));
        EXPECT_FALSE(rows.step());
        // Stepping past the last row ends the statement without marking it failed; only the read
        // with no current row records misuse.
        EXPECT_FALSE(rows.failed());
        rows.text(0); // no row to read
        EXPECT_EQ(rows.error().code, StoreErrorCode::misuse);
        StoreStatement named = unit.query(QStringLiteral("SELECT 1 AS one"));
        ASSERT_TRUE(named.step());
        // Column names match regardless of case; an unknown name reads 0 and marks the statement
        // failed.
        EXPECT_EQ(named.int64("ONE"), 1);
        EXPECT_EQ(named.int64("two"), 0);
        EXPECT_TRUE(named.failed());

        // The same text used twice at once: the cache hands out a second statement.
        ASSERT_FALSE(unit.execute(insert, {QStringLiteral("a")}));
        ASSERT_FALSE(unit.execute(insert, {QStringLiteral("b")}));
        const QString all = QStringLiteral("SELECT name FROM Tag ORDER BY name");
        QStringList pairs;
        StoreStatement outer = unit.query(all);
        while (outer.step()) {
            StoreStatement inner = unit.query(all);
            while (inner.step()) {
                pairs << outer.text(0) + inner.text(0);
            }
        }
        // Each outer row pairs with both inner rows, so the inner statement ran on its own
        // alongside the outer one that shares its text.
        EXPECT_EQ(pairs, (QStringList{"aa", "ab", "ba", "bb"}));
    }));
}

// --- Serialisation ---

TEST_F(StoreTest, UnitsFromManyThreadsRunOneAtATimeWithoutLosingWrites)
{
    // Four threads each running 40 units, plus 20 on the main context, give 180 increments; half
    // of each thread's units are queued with perform.
    constexpr int threads = 4;
    constexpr int rounds = 40;
    constexpr int mainRounds = 20;
    std::atomic<int> active{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> saveFailures{0};
    // Reads and then rewrites one counter: if two units overlapped, both could read the same value
    // and one increment would be lost.
    auto increment = [&](StoreTransaction& unit) {
        // fetch_add returns the previous count, so a non-zero result means another unit was inside
        // at the same moment.
        if (active.fetch_add(1) != 0) {
            overlapped = true;
        }
        const qint64 value = integer(unit, QStringLiteral("SELECT value FROM Counter"));
        // The || chain stops at the first call that returns an error, and any failure, including
        // the save, counts once.
        if (unit.execute(QStringLiteral("UPDATE Counter SET value = ?"), {value + 1})
            || unit.execute(QStringLiteral("INSERT INTO Value (v) VALUES (?)"), {unit.contextName()}) || unit.save()) {
            ++saveFailures;
        }
        active.fetch_sub(1);
    };

    int completions = 0;
    bool completionsOnMain = true;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each worker owns its own context and alternates: even rounds queue with perform, odd
        // rounds use performAndWait.
        workers.emplace_back([&, t] {
            StoreContext context = store->newBackgroundContext(QStringLiteral("worker-%1").arg(t));
            for (int round = 0; round < rounds; ++round) {
                if (round % 2 == 0) {
                    context.perform(increment, [&](const StoreError& notRun) {
                        EXPECT_FALSE(notRun);
                        // completions is a plain int, shared only on the assumption that every
                        // completion runs on the main thread, which completionsOnMain checks.
                        completionsOnMain = completionsOnMain
                            && QThread::currentThread() == QCoreApplication::instance()->thread();
                        ++completions;
                    });
                } else {
                    EXPECT_FALSE(context.performAndWait(increment));
                }
            }
        });
    }
    for (int round = 0; round < mainRounds; ++round) {
        EXPECT_FALSE(store->mainContext().performAndWait(increment));
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Only the 80 queued units report through completions; the waited ones have already returned.
    ASSERT_TRUE(waitUntil([&] { return completions == threads * rounds / 2; }));

    EXPECT_FALSE(overlapped);
    EXPECT_EQ(saveFailures, 0);
    EXPECT_TRUE(completionsOnMain);
    const int total = threads * rounds + mainRounds;
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT value FROM Counter")), total);
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM Value")), total);
    // A full integrity check confirms that the concurrent saves left the file consistent.
    EXPECT_EQ(textColumn(store->mainContext(), QStringLiteral("PRAGMA integrity_check")), (QStringList{"ok"}));
}

TEST_F(StoreTest, AUnitCannotWaitForAnotherInsideItButCanQueueOne)
{
    StoreError nested;
    QStringList seenByQueued;
    bool queuedDone = false;
    // A second background context, separate from the one that runs the outer unit.
    StoreContext merge = store->newBackgroundContext(QStringLiteral("mergeFolder"));
    ASSERT_FALSE(store->newBackgroundContext(QStringLiteral("mergeGroup")).performAndWait([&](StoreTransaction& unit) {
        ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Tag (name) VALUES ('outer')")));
        // Waiting for other work from inside a unit must return misuse at once without running it,
        // since units run one at a time.
        nested = merge.performAndWait([](StoreTransaction& inner) {
            ADD_FAILURE() << "nested work ran";
            inner.discard();
        });
        // Queuing is allowed instead: the queued unit runs after the outer one saves, and it sees
        // the outer unit's row.
        merge.perform([&](StoreTransaction& queued) { seenByQueued = textColumn(queued, QStringLiteral("SELECT name FROM Tag")); },
                      [&](const StoreError&) { queuedDone = true; });
        ASSERT_FALSE(unit.save());
    }));
    EXPECT_EQ(nested.code, StoreErrorCode::misuse) << describe(nested);
    ASSERT_TRUE(waitUntil([&] { return queuedDone; }));
    EXPECT_EQ(seenByQueued, (QStringList{"outer"}));
}

// --- Failures while working ---

TEST_F(StoreTest, AFailedSaveKeepsNothingAndRefusesLaterWritesUntilDiscarded)
{
    std::vector<StoreChanges> told;
    // An ownerless observer that is never removed; it counts the saves that notify in each case.
    store->addChangeObserver(nullptr, [&](const StoreChanges& changes) { told.push_back(changes); });
    const QString insert = QStringLiteral("INSERT INTO Tag (name) VALUES (?)");

    struct Case {
        const char* name;
        std::function<void(StoreTransaction&)> failWrite;
    };
    // Three ways for a save to fail: an injected commit fault, an app that refers to a group that
    // does not exist, and a conflict that makes SQLite roll back the whole transaction in the
    // middle of the unit.
    const std::vector<Case> cases = {
        {"the commit fails",
         [&](StoreTransaction& unit) {
             ASSERT_FALSE(unit.execute(insert, {QStringLiteral("lost")}));
             store->faults().fail(StoreFaults::Point::commit);
         }},
        {"a deferred reference is broken at commit",
         [&](StoreTransaction& unit) {
             ASSERT_FALSE(unit.execute(insert, {QStringLiteral("lost")}));
             // No group 999 exists; the insert itself is accepted, and the broken reference only
             // fails the save.
             ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO AppEntity (id, \"group\") VALUES (?, ?)"),
                                       {QStringLiteral("orphan"), 999}));
         }},
        {"a conflict rolls the transaction back",
         [&](StoreTransaction& unit) {
             ASSERT_FALSE(unit.execute(insert, {QStringLiteral("lost")}));
             // Inserting lost a second time conflicts, and OR ROLLBACK ends SQLite's transaction,
             // so the test expects this execute to report an error.
             EXPECT_TRUE(unit.execute(QStringLiteral("INSERT OR ROLLBACK INTO Tag (name) VALUES (?)"),
                                      {QStringLiteral("lost")}));
             // Written after SQLite dropped the transaction: this must not be saved on its own.
             EXPECT_TRUE(unit.execute(insert, {QStringLiteral("half")}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        ASSERT_FALSE(store->newBackgroundContext(QStringLiteral("syncContext")).performAndWait([&](StoreTransaction& unit) {
            c.failWrite(unit);
            // Whichever case ran, the save fails and the unit is left with nothing pending.
            const StoreError failed = unit.save();
            EXPECT_TRUE(failed);
            EXPECT_FALSE(unit.hasChanges());
            // The unit now sees the store as it was saved last.
            EXPECT_EQ(integer(unit, QStringLiteral("SELECT count(*) FROM Tag")), 0);
            // Until the unit is discarded, later writes and saves keep failing, even though the
            // unit has no changes.
            EXPECT_TRUE(unit.execute(insert, {QStringLiteral("after")}));
            EXPECT_TRUE(unit.save());
            // Discard clears the failed state, and from here the unit writes and saves normally.
            unit.discard();
            ASSERT_FALSE(unit.execute(insert, {QStringLiteral("kept")}));
            ASSERT_FALSE(unit.save());
        }));
        // Only kept reached the store; lost, half, after and the orphan app are all gone.
        EXPECT_EQ(textColumn(store->mainContext(), QStringLiteral("SELECT name FROM Tag")), (QStringList{"kept"}));
        EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM AppEntity")), 0);
        drainMainQueue();
        // Only the save of kept notified; the failed save told observers nothing.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().tables["Tag"].inserted.size(), 1);
        // Empties Tag again so the next case starts with no rows.
        ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
            ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM Tag")));
            ASSERT_FALSE(unit.save());
        }));
        drainMainQueue();
    }
}

TEST_F(StoreTest, InjectedStatementFaultsAreReportedToTheFetch)
{
    ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) {
        // With prepare armed, the query still returns a statement, but it steps to nothing and
        // carries an sql error.
        store->faults().fail(StoreFaults::Point::prepare);
        StoreStatement notPrepared = unit.query(QStringLiteral("SELECT value FROM Counter"));
        EXPECT_FALSE(notPrepared.step());
        EXPECT_EQ(notPrepared.error().code, StoreErrorCode::sql);

        // The step fault lets preparing succeed and fails at the first step instead.
        store->faults().fail(StoreFaults::Point::step);
        StoreStatement notRun = unit.query(QStringLiteral("SELECT value FROM Counter"));
        EXPECT_FALSE(notRun.step());
        EXPECT_EQ(notRun.error().code, StoreErrorCode::sql);

        // Each armed fault fired only once: the same query now prepares and steps normally.
        StoreStatement fine = unit.query(QStringLiteral("SELECT value FROM Counter"));
        ASSERT_TRUE(fine.step());
        EXPECT_EQ(fine.int64(0), 0);
    }));
}

TEST_F(StoreTest, ClosingRunsQueuedWorkFirstAndLaterCallsReportAClosedStore)
{
    StoreContext context = store->newBackgroundContext(QStringLiteral("featData"));
    int completions = 0;
    // Queues ten units without waiting, so they are still pending when the store closes.
    for (int i = 0; i < 10; ++i) {
        context.perform(
            [i](StoreTransaction& unit) {
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO Tag (name) VALUES (?)"), {QString::number(i)}));
                ASSERT_FALSE(unit.save());
            },
            [&](const StoreError& notRun) {
                EXPECT_FALSE(notRun);
                ++completions;
            });
    }
    // Destroys the store while work is queued; the test expects all ten units to have run and
    // saved first.
    store.reset();
    // The context handle outlives its store but reports itself invalid.
    EXPECT_FALSE(context.isValid());
    EXPECT_EQ(context.performAndWait([](StoreTransaction&) { ADD_FAILURE() << "ran on a closed store"; }).code,
              StoreErrorCode::closed);
    StoreError late;
    // Work queued on a closed store never runs; its completion is checked after the main queue is
    // drained and must carry the closed error.
    context.perform([](StoreTransaction&) { ADD_FAILURE() << "ran on a closed store"; },
                    [&](const StoreError& notRun) { late = notRun; });
    drainMainQueue();
    EXPECT_EQ(completions, 10);
    EXPECT_EQ(late.code, StoreErrorCode::closed);

    // Reopening the same file shows that all ten queued saves reached disk before the close.
    store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM Tag")), 10);
}

} // namespace

// --- Another program holding the file ---

// A write lock that another program holds for a moment is waited for: the write goes in once the
// lock is let go, instead of failing at once.
TEST_F(StoreTest, AWriteWaitsForALockThatAnotherProgramHoldsForAMoment)
{
    // OtherWriter holds the file's write lock through a second connection; a side thread releases
    // it after 300 ms.
    OtherWriter other(path);
    ASSERT_TRUE(other.locked);
    std::thread letGo([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.release();
    });
    // Blocks until the lock is released, which relies on the store's default busy wait lasting
    // longer than 300 ms.
    const StoreError failure = insertGroup(store, QStringLiteral("g-waited"));
    letGo.join();
    EXPECT_FALSE(failure) << describe(failure);
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM GroupEntity WHERE id = 'g-waited'")), 1);
}

// A lock held past the wait fails the write with SQLite's reason, which the unit keeps for its
// caller even after it discarded; the unit's next successful save clears it.
TEST_F(StoreTest, ALockHeldPastTheWaitFailsTheWriteAndTheUnitKeepsTheReason)
{
    store.reset();
    StoreError error;
    // Reopens with a 50 ms busy wait, far shorter than the lock is held below, so the write must
    // give up.
    store = Store::open({.path = path, .migrations = schema, .busyTimeoutMs = 50}, &error);
    ASSERT_TRUE(store) << describe(error);
    {
        OtherWriter other(path);
        ASSERT_TRUE(other.locked);
        const StoreError failure = insertGroup(store, QStringLiteral("g-refused"));
        // Masking with 0xff turns an extended SQLite result code into its primary code, so any
        // busy variant passes.
        EXPECT_EQ(failure.sqliteCode & 0xff, SQLITE_BUSY) << describe(failure);
        EXPECT_TRUE(failure.message.contains(QStringLiteral("locked"))) << describe(failure);
    }
    // Once OtherWriter is gone, the same store writes again; the count of 1 shows that g-refused
    // was never stored.
    EXPECT_FALSE(insertGroup(store, QStringLiteral("g-later")));
    EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM GroupEntity")), 1);
}

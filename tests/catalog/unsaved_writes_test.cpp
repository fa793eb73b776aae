// Writes the store cannot take: nothing the user did is lost while the program runs. Before, the
// display model dropped the outcome of every store write: a drop made while the disk was full or
// another program held the store showed on screen, was never written and was gone at the next
// start, and nobody was told.
#include "CatalogStoreFixture.h"
#include "DataManagerFixture.h"

#include "catalog/ApplicationCatalogStore.h"
#include "catalog/StoreWriteFailure.h"
#include "app/LogManager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// --- Against a real store that another connection holds locked ----------------------------

class LockedStoreWrites : public CatalogStoreTest {
protected:
    void SetUp() override
    {
        CatalogStoreTest::SetUp();
        AppState::shared().setColumnsPerPage(7);
        AppState::shared().setRowsPerPage(5);
        AppState::shared().setSortBy(SortByType::custom);
        // The same store with a short wait for a lock, so that a held lock fails a write soon.
        manager.reset();
        store.reset();
        platform::StoreError error;
        store = platform::Store::open(
            {.path = path(), .migrations = CatalogSchema::migrations(), .busyTimeoutMs = 100, .faults = faults}, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
        manager = std::make_unique<ApplicationManager>(store);
        catalog = std::make_unique<ApplicationCatalogStore>(*manager);
        data = std::make_unique<LaunchpadDataManager>(*catalog, AppState::shared());
        data->setDidFailToSave([this](const platform::StoreError& failure) {
            messages.append(arrangementNotSavedMessage(failure));
        });
        data->setDidSaveAfterFailure([this] { messages.append(arrangementSavedAgainMessage()); });
        data->setDidWriteAgain([this](const platform::StoreError& failure) {
            messages.append(arrangementWrittenAgainMessage(failure));
        });
    }

    void TearDown() override
    {
        unlock();
        settle();
        data.reset();
        catalog.reset();
        CatalogStoreTest::TearDown();
    }

    QString path() const { return folder + QStringLiteral("/Ambrix.sqlite"); }

    // Another program takes the store's write lock and keeps it.
    void lock()
    {
        ASSERT_EQ(sqlite3_open_v2(path().toLocal8Bit().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void unlock()
    {
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
            other = nullptr;
        }
    }

    // Waits until every write asked for so far has ended and its completion has run.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            store->mainContext().performAndWait({});
            drainMainQueue();
        }
    }

    // Two single cells A and B, and a merge of A onto B made while the store takes no commit:
    // the merge stays unsaved. Returns the cells as stored.
    QList<Cell> mergeThatTheStoreCannotTake()
    {
        const QList<Cell> seeded = {{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
                                    {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}}};
        seed(seeded);
        data->reloadFromStore();
        drainMainQueue();
        EXPECT_EQ(data->allGroups().size(), 2);
        faults->fail(platform::StoreFaults::Point::commit);
        data->mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
        settle();
        return seeded;
    }

    std::unique_ptr<ApplicationCatalogStore> catalog;
    std::unique_ptr<LaunchpadDataManager> data;
    QStringList messages;
    sqlite3* other = nullptr;
};

// A drop (a merge) and a rename made while another program holds the store are kept as unsaved,
// told once, and written whole once the lock is gone: by the next edit, or by what a hide of the
// launcher and a quit do.
TEST_F(LockedStoreWrites, EditsMadeWhileTheStoreIsLockedAreWrittenOnceTheLockGoes)
{
    struct Case {
        const char* what;
        std::function<void(LaunchpadDataManager&)> writeAgain;
        QList<Cell> stored;
    };
    const QList<Cell> seeded = {{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
                                {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}},
                                {QStringLiteral("C"), 0, 2, false, {}, {QStringLiteral("c")}}};
    const Cell work{QStringLiteral("B"), 0, 1, true, QStringLiteral("Work"), {QStringLiteral("b"), QStringLiteral("a")}};
    const Case cases[] = {
        {"the next edit", [](LaunchpadDataManager& m) { m.renameGroup(QStringLiteral("B"), QStringLiteral("Work")); },
         {work, seeded[2]}},
        {"a hide of the launcher or a quit", [](LaunchpadDataManager& m) { m.writeUnsavedChanges(); }, {work, seeded[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM AppEntity"));
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        seed(seeded);
        messages.clear();
        data->reloadFromStore();
        drainMainQueue();
        ASSERT_EQ(data->allGroups().size(), 3);

        lock();
        data->mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
        data->renameGroup(QStringLiteral("B"), QStringLiteral("Work"));
        settle();
        EXPECT_EQ(cells(), seeded) << "nothing reached the store while it was locked";
        EXPECT_TRUE(data->hasUnsavedChanges());
        ASSERT_EQ(messages.size(), 1) << "told once, not at each failed write";
        EXPECT_EQ(messages[0], QStringLiteral("The arrangement could not be saved: another program is using the store"));

        unlock();
        c.writeAgain(*data);
        settle();
        EXPECT_FALSE(data->hasUnsavedChanges());
        EXPECT_EQ(cells(), c.stored);
        EXPECT_EQ(messages, (QStringList{messages[0], QStringLiteral("The arrangement is saved again")}));
    }
}

// Before, what was unsaved waited for the user's next action: a drop made while the disk was
// full stayed off the store after the space came back, and a crash or a kill a minute later
// lost it. Now it is written on its own a few seconds after the failure, with no action.
TEST_F(LockedStoreWrites, WhatIsUnsavedIsWrittenOnItsOwnOnceTheStoreTakesWritesAgain)
{
    const QList<Cell> seeded = mergeThatTheStoreCannotTake();
    ASSERT_EQ(messages, QStringList{"The arrangement could not be saved: the disk could not be written"});
    EXPECT_EQ(cells(), seeded);

    advance(LaunchpadDataManager::firstRetryDelay - 0.5);
    settle();
    EXPECT_EQ(cells(), seeded) << "not before its time";
    advance(0.5);
    settle();
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("B"), 0, 1, true, QStringLiteral("Untitled"),
                                     {QStringLiteral("b"), QStringLiteral("a")}}}));
    EXPECT_FALSE(data->hasUnsavedChanges());
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.last(), QStringLiteral("The arrangement is saved again"));
}

// Before, a store file written over while the program ran made a drop say "The arrangement
// could not be saved: the store file was replaced; …", though the program wrote its arrangement
// at the path at once, and a few seconds later "The arrangement is saved again" took its place
// before it could be read. Now one notice says what happened, and the drop is written at once.
TEST_F(LockedStoreWrites, AStoreFileWrittenOverIsToldOnceAndTheEditWrittenAtOnce)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}}});
    data->reloadFromStore();
    drainMainQueue();
    settle();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    // Another program writes other content into the file itself.
    QByteArray other = bytes;
    other[other.size() - 1] = char(other[other.size() - 1] ^ 0x5a);
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(other), other.size());
    file.close();

    data->mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    settle();
    settle();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The store file was replaced while Ambrix ran; what was put there "
                                                      "is kept as Ambrix.sqlite.replaced-")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(", and the arrangement was written again"))) << messages[0].toStdString();
    EXPECT_FALSE(data->hasUnsavedChanges()) << "written at once, without waiting for a retry";
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("B"), 0, 1, true, QStringLiteral("Untitled"),
                                     {QStringLiteral("b"), QStringLiteral("a")}}}));
}

// A retry made while a restore was under way (which then failed, leaving the store as it was)
// was refused, and before, the refusal never answered: every later retry took the write-back as
// still under way and wrote nothing, until the next edit. Now the refusal answers as a failure,
// and the next retry writes what is unsaved.
TEST_F(LockedStoreWrites, ARetryRefusedWhileARestoreIsPendingIsFollowedByOneThatWrites)
{
    const QList<Cell> seeded = mergeThatTheStoreCannotTake();
    ASSERT_TRUE(data->hasUnsavedChanges());

    manager->setRestorePending(true);
    advance(LaunchpadDataManager::firstRetryDelay);
    settle();
    EXPECT_EQ(cells(), seeded) << "refused";
    EXPECT_TRUE(data->hasUnsavedChanges());

    manager->setRestorePending(false);
    advance(2 * LaunchpadDataManager::firstRetryDelay);
    settle();
    EXPECT_FALSE(data->hasUnsavedChanges());
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("B"), 0, 1, true, QStringLiteral("Untitled"),
                                     {QStringLiteral("b"), QStringLiteral("a")}}}));
    EXPECT_EQ(messages.size(), 2) << "one failure told, then saved again";
}

// Seven edits that the store does not take leave seven error lines in the log, one for each
// write; before, each edit after the first wrote twice (its own change and the whole
// arrangement) and logged both.
TEST_F(LockedStoreWrites, EachFailedEditLogsOneErrorLine)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}},
          {QStringLiteral("C"), 0, 2, false, {}, {QStringLiteral("c")}},
          {QStringLiteral("D"), 0, 3, false, {}, {QStringLiteral("d")}}});
    data->reloadFromStore();
    drainMainQueue();
    // The log keeps its files by their real dates: the clock must agree with them.
    manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    const auto errorLines = [] {
        LogManager::shared().waitUntilIdle();
        const QString logs = LogManager::shared().logDirectory();
        qsizetype count = 0;
        for (const QString& name : QDir(logs).entryList(QDir::Files)) {
            count += readFile(logs + QLatin1Char('/') + name).count("[ERROR] The arrangement could not be saved");
        }
        return count;
    };
    const qsizetype before = errorLines();

    faults->fail(platform::StoreFaults::Point::commit, 100);
    const std::function<void()> edits[] = {
        [&] { data->mergeGroups(QStringLiteral("A"), QStringLiteral("B")); },
        [&] { data->renameGroup(QStringLiteral("B"), QStringLiteral("Work")); },
        [&] { data->setAppAlias(QStringLiteral("c"), QStringLiteral("Sea")); },
        [&] { data->mergeGroups(QStringLiteral("C"), QStringLiteral("B")); },
        [&] { data->moveAppToFolder(QStringLiteral("d"), QStringLiteral("B")); },
        [&] { data->reorderFolderApps(QStringLiteral("B"), {QStringLiteral("d"), QStringLiteral("c")}); },
        [&] { data->renameGroup(QStringLiteral("B"), QStringLiteral("Play")); },
    };
    for (const auto& edit : edits) {
        edit();
        settle();
    }
    EXPECT_EQ(errorLines() - before, 7);
    EXPECT_EQ(messages.size(), 1);

    faults->clear();
    data->writeUnsavedChanges();
    settle();
    EXPECT_FALSE(data->hasUnsavedChanges());
    ASSERT_EQ(cells().size(), 1);
    EXPECT_EQ(cells()[0].name, QStringLiteral("Play"));
    EXPECT_EQ(cells()[0].apps, (QStringList{"d", "c", "b", "a"}));
}

// Each store write tells its caller SQLite's reason, whatever part of it failed.
TEST_F(LockedStoreWrites, EveryEditOfTheStoreReportsALockHeldPastTheWait)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("F"), 0, 1, true, QStringLiteral("F"), {QStringLiteral("f"), QStringLiteral("g")}}});
    const QList<Cell> before = cells();
    lock();
    QStringList failed;
    const auto note = [&failed](const char* what) {
        return [&failed, what](const platform::StoreError& failure) {
            if ((failure.sqliteCode & 0xff) == SQLITE_BUSY) {
                failed.append(QString::fromLatin1(what));
            }
        };
    };
    manager->syncViewDataToDatabase({LaunchpadGroup::make({QStringLiteral("A"), {}, {}, 1, 0, false})},
                                    {QStringLiteral("A")}, note("write-back"));
    manager->setHidden(QStringLiteral("a"), true, note("hide"));
    manager->mergeGroups({QStringLiteral("F"), QStringLiteral("A"), true, QStringLiteral("Untitled"),
                          {QStringLiteral("a"), QStringLiteral("f"), QStringLiteral("g")}},
                         note("merge"));
    manager->moveApp(QStringLiteral("f"), QStringLiteral("A"), note("move"));
    if ((manager->renameGroup(QStringLiteral("F"), QStringLiteral("G")).sqliteCode & 0xff) == SQLITE_BUSY) {
        failed.append(QStringLiteral("rename"));
    }
    if ((manager->setAlias(QStringLiteral("a"), QStringLiteral("x")).sqliteCode & 0xff) == SQLITE_BUSY) {
        failed.append(QStringLiteral("alias"));
    }
    settle();
    EXPECT_EQ(failed, (QStringList{"rename", "alias", "write-back", "hide", "merge", "move"}));
    EXPECT_EQ(cells(), before);
}

// --- Edits that find no row to change -----------------------------------------------------

class RowsTheStoreDoesNotFind : public LockedStoreWrites {
protected:
    // Changes the id of the `table` row that has the id `id` to `changed` behind the back of the
    // table's index of ids, as a damaged byte in the file does: the index still leads to the row
    // under its old id, and a look-up by the new one finds nothing. The index's entry in the
    // schema is taken out while another connection writes the row, then put back as it was.
    void changeIdPastIndex(const char* table, const QString& id, const QString& changed)
    {
        const QByteArray index = QByteArray(table) + "ById";
        QByteArray definition;
        qint64 rootPage = 0;
        {
            sqlite3* db = openRaw();
            sqlite3_stmt* row = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage, sql FROM sqlite_schema WHERE name = ?", -1, &row, nullptr),
                      SQLITE_OK);
            sqlite3_bind_text(row, 1, index.constData(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
            rootPage = sqlite3_column_int64(row, 0);
            definition = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
            sqlite3_finalize(row);
            exec(db, "PRAGMA writable_schema = ON");
            exec(db, "DELETE FROM sqlite_schema WHERE name = '" + index + "'");
            sqlite3_close(db);
        }
        // A new connection reads the schema without the index, so the write leaves it alone.
        sqlite3* db = openRaw();
        exec(db, "UPDATE " + QByteArray(table) + " SET id = '" + changed.toUtf8() + "' WHERE id = '" + id.toUtf8() + "'");
        exec(db, "PRAGMA writable_schema = ON");
        exec(db, "INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, sql) VALUES ('index', '" + index + "', '"
                     + QByteArray(table) + "', " + QByteArray::number(rootPage) + ", '" + definition + "')");
        sqlite3_close(db);
        // What SQLite's full check says of such a store.
        ASSERT_TRUE(integrityCheck().contains("missing from index " + index)) << integrityCheck().toStdString();
    }

    QByteArray integrityCheck()
    {
        sqlite3* db = openRaw();
        sqlite3_stmt* row = nullptr;
        QByteArray result;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &row, nullptr) == SQLITE_OK) {
            while (sqlite3_step(row) == SQLITE_ROW) {
                result += reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
                result += '\n';
            }
        }
        sqlite3_finalize(row);
        sqlite3_close(db);
        return result;
    }

    sqlite3* openRaw()
    {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(path().toLocal8Bit().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        return db;
    }

    static void exec(sqlite3* db, const QByteArray& sql)
    {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message), SQLITE_OK)
            << sql.constData() << ": " << (message ? message : "");
        sqlite3_free(message);
    }

    void reload()
    {
        data->reloadFromStore();
        drainMainQueue();
    }

    qsizetype errorLines() const
    {
        LogManager::shared().waitUntilIdle();
        const QString logs = LogManager::shared().logDirectory();
        qsizetype count = 0;
        for (const QString& name : QDir(logs).entryList(QDir::Files)) {
            count += readFile(logs + QLatin1Char('/') + name).count("[ERROR] The arrangement could not be saved");
        }
        return count;
    }
};

// Before, an edit whose row the store did not find (a row deleted under the program, or one its
// index of ids no longer leads to) changed nothing and was reported saved: no line in the log,
// no word to the user, and the edit was gone at the next start. Now the store's "nothing
// changed" is a failure like a full disk: one ERROR line, the toast, and the retry, which
// writes the whole arrangement by its rows and so saves the edit.
TEST_F(RowsTheStoreDoesNotFind, AnEditThatFindsNoRowIsAFailureToldLoggedAndRetried)
{
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::function<void(LaunchpadDataManager&)> edit;
        std::function<void()> saved;
    };
    const Case cases[] = {
        {"a rename of a folder deleted under the program",
         [this] { execute(QStringLiteral("DELETE FROM GroupEntity WHERE id = 'B'")); },
         [](LaunchpadDataManager& m) { m.renameGroup(QStringLiteral("B"), QStringLiteral("Tools")); },
         [this] {
             ASSERT_TRUE(cell(QStringLiteral("B")));
             EXPECT_EQ(cell(QStringLiteral("B"))->name, QStringLiteral("Tools"));
             EXPECT_EQ(cell(QStringLiteral("B"))->apps, (QStringList{"b", "c"}));
         }},
        {"a merge onto a cell deleted under the program",
         [this] { execute(QStringLiteral("DELETE FROM GroupEntity WHERE id = 'C'")); },
         [](LaunchpadDataManager& m) { m.mergeGroups(QStringLiteral("A"), QStringLiteral("C")); },
         [this] {
             ASSERT_TRUE(cell(QStringLiteral("C")));
             EXPECT_TRUE(cell(QStringLiteral("C"))->isFolder);
             EXPECT_EQ(cell(QStringLiteral("C"))->apps, (QStringList{"d", "a"}));
         }},
        {"a move into a folder deleted under the program",
         [this] { execute(QStringLiteral("DELETE FROM GroupEntity WHERE id = 'B'")); },
         [](LaunchpadDataManager& m) { m.moveAppToFolder(QStringLiteral("d"), QStringLiteral("B")); },
         [this] {
             ASSERT_TRUE(cell(QStringLiteral("B")));
             EXPECT_EQ(cell(QStringLiteral("B"))->apps, (QStringList{"b", "c", "d"}));
         }},
        {"an alias of an application its index misses (last: SQLite refuses to delete such a row)",
         [this] {
             changeIdPastIndex("AppEntity", QStringLiteral("a"), QStringLiteral("x"));
             reload(); // the store as a start finds it
         },
         [](LaunchpadDataManager& m) { m.setAppAlias(QStringLiteral("x"), QStringLiteral("Ex")); },
         [this] {
             ASSERT_TRUE(appRow(QStringLiteral("x")));
             EXPECT_EQ(appRow(QStringLiteral("x"))->alias, QStringLiteral("Ex"));
         }},
    };
    // The log keeps its files by their real dates: the clock must agree with them.
    manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM AppEntity"));
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
              {QStringLiteral("B"), 0, 1, true, QStringLiteral("Box"), {QStringLiteral("b"), QStringLiteral("c")}},
              {QStringLiteral("C"), 0, 2, false, {}, {QStringLiteral("d")}}});
        reload();
        c.damage();
        messages.clear();
        const QList<AppRow> rowsBefore = appRows();
        const QList<Cell> cellsBefore = cells();
        const qsizetype linesBefore = errorLines();

        c.edit(*data);
        settle();
        EXPECT_EQ(messages, QStringList{"The arrangement could not be saved: the store could not find what was changed"});
        EXPECT_TRUE(data->hasUnsavedChanges());
        EXPECT_EQ(errorLines() - linesBefore, 1);
        EXPECT_EQ(appRows(), rowsBefore);
        EXPECT_EQ(cells(), cellsBefore);

        advance(LaunchpadDataManager::firstRetryDelay);
        settle();
        EXPECT_FALSE(data->hasUnsavedChanges());
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), QStringLiteral("The arrangement is saved again"));
        c.saved();
    }
}

// The tile of an application whose row another program deleted while the launcher ran. Before,
// a rename of the tile was told as failed and, at the retry 2 s later, as saved again, while the
// store held neither the row nor the name; a drop of another tile onto it answered as saved and
// left a folder of one in the store under the folder of two on the screen, without a word or a
// line in the log. Now either is told and logged once, and the retry puts the row back from what
// the screen shows: "saved again" comes once the store holds it.
TEST_F(RowsTheStoreDoesNotFind, AnEditOfATileWhoseApplicationRowIsGoneIsSavedAgainOnlyWithTheRowBack)
{
    struct Case {
        const char* what;
        std::function<void(LaunchpadDataManager&)> edit;
        Cell stored;
        QString alias;
    };
    const Case cases[] = {
        {"a rename of the tile",
         [](LaunchpadDataManager& m) { m.setAppAlias(QStringLiteral("b"), QStringLiteral("Bee")); },
         {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}}, QStringLiteral("Bee")},
        {"a drop of another tile onto it",
         [](LaunchpadDataManager& m) { m.mergeGroups(QStringLiteral("A"), QStringLiteral("B")); },
         {QStringLiteral("B"), 0, 1, true, QStringLiteral("Untitled"), {QStringLiteral("b"), QStringLiteral("a")}}, {}},
    };
    // The row is put back only for an application that is still there.
    const QString bundle = folder + QStringLiteral("/Apps/b.app/");
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("Contents/Info.plist"), QByteArray()));
    const auto shown = [this] {
        QList<Cell> result;
        for (const LaunchpadGroupPtr& group : data->allGroups()) {
            result.append(
                {group->id(), group->page(), group->order(), group->isFolder(), group->name(), appIds(group)});
        }
        return result;
    };
    // The log keeps its files by their real dates: the clock must agree with them.
    manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        execute(QStringLiteral("DELETE FROM AppEntity"));
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
              {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}},
              {QStringLiteral("C"), 0, 2, false, {}, {QStringLiteral("c")}}});
        execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = 'b'"),
                {AppEntity::encodeUrl(QUrl::fromLocalFile(bundle))});
        reload();
        // Another program deletes the row while the launcher shows the tile.
        sqlite3* db = openRaw();
        exec(db, "DELETE FROM AppEntity WHERE id = 'b'");
        sqlite3_close(db);
        messages.clear();
        const QList<Cell> cellsBefore = cells();
        const qsizetype linesBefore = errorLines();

        c.edit(*data);
        settle();
        EXPECT_EQ(messages,
                  QStringList{"The arrangement could not be saved: the store could not find what was changed"});
        EXPECT_EQ(errorLines() - linesBefore, 1);
        EXPECT_TRUE(data->hasUnsavedChanges());
        EXPECT_EQ(cells(), cellsBefore) << "nothing of the edit is stored";
        EXPECT_FALSE(appRow(QStringLiteral("b")));

        advance(LaunchpadDataManager::firstRetryDelay);
        settle();
        EXPECT_EQ(cell(QStringLiteral("B")), c.stored);
        const std::optional<AppRow> row = appRow(QStringLiteral("b"));
        EXPECT_TRUE(row) << "the retry puts the row back";
        EXPECT_EQ(row.value_or(AppRow{}).alias.value_or(QString()), c.alias);
        EXPECT_EQ(cells(), shown()) << "the store holds what the screen shows";
        EXPECT_FALSE(data->hasUnsavedChanges());
        EXPECT_EQ(messages, (QStringList{messages.value(0), QStringLiteral("The arrangement is saved again")}));
        EXPECT_EQ(errorLines() - linesBefore, 1);
    }
}

// A write of a row by its key counts the rows SQLite changed: none means the row is gone, and the
// write fails; a row written with the values it holds still counts as changed, and a delete of
// a row already gone leaves what it is for.
TEST_F(RowsTheStoreDoesNotFind, AWriteOfARowThatIsGoneFailsAndOneThatChangesNoValueDoesNot)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}}});
    inUnit([](platform::StoreTransaction& unit) {
        const std::optional<GroupEntity> group = GroupEntity::fetchEntity(unit, QStringLiteral("A"));
        ASSERT_TRUE(group && group->hasApps());
        const AppEntity app = group->apps->first();
        GroupEntity goneGroup = *group;
        goneGroup.rowid = group->rowid + 1000;
        AppEntity goneApp = app;
        goneApp.rowid = app.rowid + 1000;
        GroupEntity sameGroup = *group;

        EXPECT_FALSE(group->update(unit)) << "the values it holds";
        EXPECT_FALSE(app.update(unit)) << "the values it holds";
        EXPECT_FALSE(sameGroup.setApps(unit, {app}));
        EXPECT_TRUE(isMissingRow(goneGroup.update(unit)));
        EXPECT_TRUE(isMissingRow(goneApp.update(unit)));
        EXPECT_TRUE(isMissingRow(sameGroup.setApps(unit, {goneApp})));
        EXPECT_FALSE(goneGroup.remove(unit));
        unit.discard();
    });
}

// --- The display model's bookkeeping, over the fake store ---------------------------------

class UnsavedEdits : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        manager.setDidFailToSave([this](const platform::StoreError& failure) { told.append(failure.message); });
    }

    static platform::StoreError full()
    {
        return platform::StoreError::make(platform::StoreErrorCode::sql, QStringLiteral("database or disk is full"),
                                          SQLITE_FULL);
    }

    QStringList told;
};

// One message for a spell of failures, however many writes fail; a write-back that succeeds ends
// the spell, and the next failure is told again.
TEST_F(UnsavedEdits, TheUserIsToldOncePerSpellOfFailures)
{
    loadGroups({single("A"), single("B", 0, 1), single("C", 0, 2)});
    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    manager.renameGroup(QStringLiteral("B"), QStringLiteral("Work"));
    manager.relayoutAllGroups();
    drainMainQueue();
    EXPECT_EQ(told, QStringList{"database or disk is full"});
    EXPECT_GE(store.failedWrites, 3);
    EXPECT_TRUE(manager.hasUnsavedChanges());

    store.failWith = {};
    manager.writeUnsavedChanges();
    drainMainQueue();
    EXPECT_FALSE(manager.hasUnsavedChanges());
    EXPECT_EQ(describe(manager.allGroups()), store.writeBacks.back()) << "the write holds what the screen shows";

    store.failWith = full();
    manager.setAppAlias(QStringLiteral("app-C"), QStringLiteral("Clock"));
    drainMainQueue();
    EXPECT_EQ(told.size(), 2);
}

// While the arrangement is unsaved, an edit is written by a write-back of the whole arrangement,
// which holds it, in place of a write of its own: one write for each edit. A rescan writes
// before its sync.
TEST_F(UnsavedEdits, EveryEditAndRescanWritesTheUnsavedArrangementAgain)
{
    loadGroups({single("A"), single("B", 0, 1), single("C", 0, 2)});
    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    drainMainQueue();
    EXPECT_TRUE(store.writeBacks.empty()) << "nothing is pending before the failure comes back";

    manager.renameGroup(QStringLiteral("B"), QStringLiteral("Work"));
    EXPECT_EQ(store.calls, QStringList{"merge A>B"}) << "the rename goes with the arrangement";
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(store.writeBacks[0], (QStringList{"B@0.1[app-B,app-A]", "C@0.2"}));
    // An edit made before that write-back has answered is not in it: it is written by one more.
    manager.setAppAlias(QStringLiteral("app-C"), QStringLiteral("Clock"));
    EXPECT_EQ(store.writeBacks.size(), 2u);
    EXPECT_EQ(store.calls, QStringList{"merge A>B"});
    drainMainQueue();
    EXPECT_EQ(store.failedWrites, 3) << "one write for each edit";

    store.calls.clear();
    manager.rescanAndReload(false);
    EXPECT_EQ(store.writeBacks.size(), 3u);
    EXPECT_EQ(store.calls, QStringList{"scan normal"});
}

// The writes of what is unsaved come on their own, ever further apart while they fail: 2 s after
// the failure, then 4, 8, 16, 32 s and then every 60 s; never in a loop. Once one succeeds they
// stop, and the next failure starts again at 2 s.
TEST_F(UnsavedEdits, UnsavedWritesAreRetriedOnTheirOwnBackingOff)
{
    loadGroups({single("A"), single("B", 0, 1), single("C", 0, 2)});
    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    drainMainQueue();
    QList<int> retries;
    for (int second = 1; second <= 200; ++second) {
        const std::size_t before = store.writeBacks.size();
        advance(1.0);
        if (store.writeBacks.size() != before) {
            EXPECT_EQ(store.writeBacks.size(), before + 1);
            retries.append(second);
        }
    }
    EXPECT_EQ(retries, (QList<int>{2, 6, 14, 30, 62, 122, 182}));
    EXPECT_EQ(told.size(), 1);

    store.failWith = {};
    advance(60.0);
    EXPECT_EQ(store.writeBacks.size(), 8u);
    EXPECT_FALSE(manager.hasUnsavedChanges());
    advance(600.0);
    EXPECT_EQ(store.writeBacks.size(), 8u) << "nothing more once saved";

    store.failWith = full();
    manager.renameGroup(QStringLiteral("B"), QStringLiteral("Work"));
    drainMainQueue();
    advance(LaunchpadDataManager::firstRetryDelay);
    EXPECT_EQ(store.writeBacks.size(), 9u) << "the next spell starts again at the first wait";
}

// A reload while the arrangement is unsaved keeps what the screen shows (the store would bring
// back the arrangement from before the edits); it runs once everything is saved.
TEST_F(UnsavedEdits, AReloadWaitsUntilTheArrangementIsSaved)
{
    loadGroups({single("A"), single("B", 0, 1)});
    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    drainMainQueue();
    store.load = {{single("A"), single("B", 0, 1)}, true};
    const int loads = store.loadCount;
    manager.reloadFromStore();
    drainMainQueue();
    EXPECT_EQ(describe(manager.allGroups()), QStringList{"B@0.1[app-B,app-A]"});

    store.failWith = {};
    store.load = {{folder("B", "Untitled", {makeApp("app-B"), makeApp("app-A")}, 0, 0)}, true};
    manager.writeUnsavedChanges();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, loads + 2) << "the held reload ran after the save";
    EXPECT_EQ(describe(manager.allGroups()), QStringList{"B@0.0[app-B,app-A]"});
}

// A hide or an unhide the store did not take is made again before the next write-back (which
// would otherwise delete the cell of an application that is not hidden in the store), and the
// unhidden application comes in with the reload that follows the save.
TEST_F(UnsavedEdits, AFailedHideOrUnhideIsMadeAgainBeforeTheWriteBack)
{
    loadGroups({single("A"), single("B", 0, 1)});
    manager.hideApp(manager.allGroups()[0]->apps()[0]);
    manager.unhideApp(makeApp(QStringLiteral("h")));
    store.finishHides(full());
    drainMainQueue();
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(manager.hasUnsavedChanges());
    EXPECT_EQ(ids(manager.allGroups()), QStringList{"B"}) << "the held reload keeps the screen";

    manager.relayoutAllGroups();
    ASSERT_EQ(store.hideCalls.size(), 2u);
    EXPECT_EQ(store.hideCalls[0].appId, QStringLiteral("app-A"));
    EXPECT_TRUE(store.hideCalls[0].hidden);
    EXPECT_EQ(store.hideCalls[1].appId, QStringLiteral("h"));
    EXPECT_FALSE(store.hideCalls[1].hidden);
    EXPECT_EQ(store.writeBacks.size(), 1u);
    // Asked for again before the first retries answered: not made twice.
    manager.writeUnsavedChanges();
    EXPECT_EQ(store.hideCalls.size(), 2u);

    store.load = {{single("B"), single("H", 0, 1, makeApp(QStringLiteral("h")))}, true};
    drainMainQueue();
    store.finishHides();
    drainMainQueue();
    EXPECT_FALSE(manager.hasUnsavedChanges());
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"B", "H"}));
}

// A write that failed after a restore had begun answered when what was unsaved had already been
// given up for the restore: before, it made the arrangement unsaved again, the reload of the
// restored store was held back for it, and the retries of a write-back that a pending restore
// refuses ran for ever while the grid stayed empty.
TEST_F(UnsavedEdits, AWriteThatFailsAfterARestoreBeganLeavesNothingUnsaved)
{
    loadGroups({single("A"), single("B", 0, 1)});
    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    manager.applyRestoredLayout();
    drainMainQueue();
    EXPECT_FALSE(manager.hasUnsavedChanges());
    EXPECT_TRUE(told.isEmpty());

    store.failWith = {};
    store.load = {{single("R"), single("S", 0, 1)}, true};
    advance(LaunchpadDataManager::restoreDelay);
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"R", "S"}));
}

// Giving up what was unsaved (an import, a restore) ends a spell that was told, without a word
// of a save; a spell that was not told ends silently.
TEST_F(UnsavedEdits, GivingUpWhatWasUnsavedEndsTheToldSpell)
{
    int givenUp = 0;
    int saved = 0;
    manager.setDidGiveUpUnsavedChanges([&givenUp] { ++givenUp; });
    manager.setDidSaveAfterFailure([&saved] { ++saved; });
    loadGroups({single("A"), single("B", 0, 1)});
    manager.forgetUnsavedChanges();
    EXPECT_EQ(givenUp, 0);

    store.failWith = full();
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("B"));
    drainMainQueue();
    ASSERT_EQ(told.size(), 1);
    manager.forgetUnsavedChanges();
    EXPECT_EQ(givenUp, 1);
    EXPECT_FALSE(manager.hasUnsavedChanges());
    const std::size_t writes = store.writeBacks.size();
    advance(LaunchpadDataManager::maximumRetryDelay * 2);
    EXPECT_EQ(store.writeBacks.size(), writes) << "no retry of what was given up";
    EXPECT_EQ(saved, 0);

    store.failWith = full();
    manager.renameGroup(QStringLiteral("B"), QStringLiteral("Work"));
    drainMainQueue();
    EXPECT_EQ(told.size(), 2) << "the next failure is a new spell, told again";
}

// The reason as the user reads it.
TEST(StoreWriteFailureReason, SaysWhatThePersonCanActOnAndElseSQLitesOwnWords)
{
    using platform::StoreError;
    using platform::StoreErrorCode;
    struct Case {
        int code;
        QString message;
        QString reason;
    };
    const Case cases[] = {
        {SQLITE_FULL, QStringLiteral("database or disk is full"), QStringLiteral("the disk is full")},
        {SQLITE_BUSY, QStringLiteral("database is locked"), QStringLiteral("another program is using the store")},
        {SQLITE_READONLY_DBMOVED, QStringLiteral("attempt to write a readonly database"),
         QStringLiteral("the store can only be read")},
        {SQLITE_IOERR_WRITE, QStringLiteral("disk I/O error"), QStringLiteral("the disk could not be written")},
        {SQLITE_CONSTRAINT_UNIQUE, QStringLiteral("UNIQUE constraint failed: X.id in: INSERT INTO X"),
         QStringLiteral("UNIQUE constraint failed: X.id")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storeWriteFailureReason(StoreError::make(StoreErrorCode::sql, c.message, c.code)), c.reason)
            << c.code;
    }
    EXPECT_EQ(storeWriteFailureReason(missingRow(QStringLiteral("the group \"G\""))),
              QStringLiteral("the store could not find what was changed"));
    EXPECT_EQ(arrangementNotSavedMessage(StoreError::make(StoreErrorCode::sql, QString(), SQLITE_FULL)),
              QStringLiteral("The arrangement could not be saved: the disk is full"));
}

} // namespace

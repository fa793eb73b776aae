// The catalogue store: schema, entity rows and their defaults, the controller that opens the
// store and its fatal alert, and the helpers every writer shares.
#include "CatalogStoreFixture.h"

#include "catalog/PersistenceController.h"
#include "catalog/SourceEntity.h"
#include "catalog/StoreWriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

#include <sqlite3.h>

#include <functional>
#include <optional>

using namespace ambrix;
using namespace ambrix::test;
using platform::StoreTransaction;

namespace {

// --- Schema and rows ---

TEST_F(CatalogStoreTest, SchemaIsAtItsNewestVersionAndAllowsRepeatedIdentifiers)
{
    // The fixture's store opens at the catalogue's newest schema, and that version is pinned at 1,
    // so a new migration must also raise this expected value.
    EXPECT_EQ(store->schemaVersion(), CatalogSchema::currentVersion());
    EXPECT_EQ(CatalogSchema::currentVersion(), 1);
    // A restore may bring repeated ids: nothing in the store refuses them.
    seed({{QStringLiteral("G"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("G"), 0, 1, false, {}, {QStringLiteral("a")}}});
    // Both rows use the id "G" and both are kept, so the store has no unique constraint on the
    // cell id.
    EXPECT_EQ(cells().size(), 2);
    // Each of the two cells carries an application with the id "a", and both application rows are
    // kept.
    EXPECT_EQ(appRows().size(), 2);
}

TEST_F(CatalogStoreTest, EveryColumnRoundTripsAndUrlsKeepTheirSpelling)
{
    // Every field gets a value that differs from the default, so a column that is dropped or
    // misread shows up as a mismatch below.
    AppEntity written = appNamed(QStringLiteral("x"));
    written.bundleName = QStringLiteral("Name");
    written.version = QStringLiteral("1.2");
    written.build = QStringLiteral("42");
    written.order = 7;
    // The path has a non-ASCII letter, an ampersand, spaces and a percent sign; it must come back
    // spelled the same, with no double encoding and no loss of the percent.
    written.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Émile & Co 100%.app/"));
    written.alias = QStringLiteral("Alias");
    written.hidden = true;
    // insert and save return an error value that is empty on success, which is why they are
    // checked with ASSERT_FALSE.
    inUnit([&](StoreTransaction& unit) {
        ASSERT_FALSE(written.insert(unit));
        ASSERT_FALSE(unit.save());
    });
    std::optional<AppEntity> read;
    // A second unit reads the row back, so the values come from the database and not from anything
    // the first unit holds.
    inUnit([&](StoreTransaction& unit) { read = AppEntity::fetchEntity(unit, QStringLiteral("x")); });
    ASSERT_TRUE(read);
    // Both the record view and the entity field are compared, so the URL has to survive in each
    // form.
    EXPECT_EQ(read->record().url, written.url);
    EXPECT_EQ(read->url.toLocalFile(), QStringLiteral("/Applications/Émile & Co 100%.app/"));
    EXPECT_EQ(read->bundleName, QStringLiteral("Name"));
    EXPECT_EQ(read->version, QStringLiteral("1.2"));
    EXPECT_EQ(read->build, QStringLiteral("42"));
    EXPECT_EQ(read->order, 7);
    EXPECT_EQ(read->alias, QStringLiteral("Alias"));
    EXPECT_EQ(read->hidden, true);
    // No group was assigned, so the group reference reads back empty and not as a zero row id.
    EXPECT_FALSE(read->group);
}

TEST_F(CatalogStoreTest, AbsentHiddenAndAliasReadAsVisibleWithoutAlias)
{
    seed({{QStringLiteral("G"), 0, 0, false, {}, {QStringLiteral("plain"), QStringLiteral("flagged")}}});
    // A row as an older writer leaves it: no hidden value, no alias.
    execute(QStringLiteral("UPDATE AppEntity SET hidden = NULL, alias = NULL"));
    // The id is bound as a parameter, so only the "flagged" row gets hidden = 1, while "plain"
    // keeps NULL in both columns.
    execute(QStringLiteral("UPDATE AppEntity SET hidden = 1 WHERE id = ?"), {QStringLiteral("flagged")});

    std::optional<AppEntity> row;
    inUnit([&](StoreTransaction& unit) { row = AppEntity::fetchEntity(unit, QStringLiteral("plain")); });
    ASSERT_TRUE(row);
    // A NULL column reads as an empty optional and not as false or an empty string, so the entity
    // can tell an absent value from a set one.
    EXPECT_FALSE(row->hidden.has_value());
    EXPECT_FALSE(row->alias.has_value());
    // isHidden() treats an absent value as visible.
    EXPECT_FALSE(row->isHidden());

    // The same NULLs are read again through the manager's layout load, which turns entity rows
    // into display objects.
    const LoadedLayout load = manager->loadDisplayGroups();
    ASSERT_TRUE(load.ok);
    ASSERT_EQ(load.groups.size(), 1);
    const LaunchpadAppPtr& plain = load.groups[0]->apps()[0];
    EXPECT_EQ(plain->id(), QStringLiteral("plain"));
    EXPECT_FALSE(plain->hidden());
    // A NULL alias becomes an empty QString on the display object.
    EXPECT_EQ(plain->alias(), QString());
    // With no alias, the shown name here is "plain", the same as the application's id.
    EXPECT_EQ(plain->shownName(), QStringLiteral("plain"));

    // The hidden list holds only the row whose value is set.
    const QList<LaunchpadAppPtr> hidden = manager->hiddenApps();
    // Only a hidden value of 1 puts an application on this list; a NULL does not.
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0]->id(), QStringLiteral("flagged"));
    EXPECT_TRUE(hidden[0]->hidden());
}

TEST_F(CatalogStoreTest, AppEntitiesSortByOrderAndEqualOrdersKeepTheRelationshipSequence)
{
    // G is the group that gets the applications, and E stays empty for the checks at the end.
    seed({{QStringLiteral("G"), 0, 0, true, QStringLiteral("F"), {}}, {QStringLiteral("E"), 0, 1, true, {}, {}}});
    // Inserted in the sequence d, c, b, a; the relationship says a, b, c, d; orders 1, 0, 1, 0.
    inUnit([&](StoreTransaction& unit) {
        const auto group = GroupEntity::fetchEntity(unit, QStringLiteral("G"));
        ASSERT_TRUE(group);
        // Each tuple is id, order, relationship index; the relationship index gives the sequence
        // a, b, c, d, while the order values give a different one.
        const QList<std::tuple<const char*, qint64, qint64>> rows = {{"d", 0, 3}, {"c", 1, 2}, {"b", 0, 1}, {"a", 1, 0}};
        for (const auto& [id, order, index] : rows) {
            AppEntity app = appNamed(QString::fromLatin1(id));
            app.order = order;
            // Setting both the group row id and the index places each application at a chosen spot
            // in the group's relationship.
            app.group = group->rowid;
            app.groupIndex = index;
            ASSERT_FALSE(app.insert(unit));
        }
        ASSERT_FALSE(unit.save());
    });
    inUnit([&](StoreTransaction& unit) {
        const auto group = GroupEntity::fetchEntity(unit, QStringLiteral("G"));
        ASSERT_TRUE(group && group->apps);
        QStringList sequence, sorted;
        // The raw relationship is walked in its stored sequence, which is by groupIndex: a(0),
        // b(1), c(2), d(3).
        for (const AppEntity& app : *group->apps) {
            sequence.append(app.id);
        }
        // appEntities() sorts by order and keeps ties in relationship sequence: order 0 gives b
        // and then d, order 1 gives a and then c.
        for (const AppEntity& app : group->appEntities()) {
            sorted.append(app.id);
        }
        EXPECT_EQ(sequence, (QStringList{"a", "b", "c", "d"}));
        // The result b, d, a, c is only possible with a stable sort on order, so a sort that is
        // not stable would break this expectation.
        EXPECT_EQ(sorted, (QStringList{"b", "d", "a", "c"}));

        // An empty relationship, and one never read, both give no applications.
        const auto empty = GroupEntity::fetchEntity(unit, QStringLiteral("E"));
        ASSERT_TRUE(empty);
        // A fetched group with no applications has its relationship loaded but empty, not absent.
        EXPECT_TRUE(empty->apps && empty->apps->isEmpty());
        EXPECT_TRUE(empty->appEntities().isEmpty());
        GroupEntity unread = *empty;
        // Resetting the optional copies a group whose relationship was never read; appEntities()
        // still gives an empty list for it.
        unread.apps.reset();
        EXPECT_TRUE(unread.appEntities().isEmpty());
    });
}

TEST_F(CatalogStoreTest, DeletingAGroupLeavesItsApplicationsWithoutOne)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {QStringLiteral("a"), QStringLiteral("b")}}});
    // The delete bypasses the entities and goes to the table itself, so what happens next is the
    // schema's own rule for a deleted parent.
    execute(QStringLiteral("DELETE FROM GroupEntity"));
    const QList<AppRow> rows = appRows();
    ASSERT_EQ(rows.size(), 2);
    // The application rows survive and their group reference becomes NULL, so deleting a group
    // leaves its applications without a group instead of deleting them.
    EXPECT_FALSE(rows[0].groupId);
    EXPECT_FALSE(rows[1].groupId);
}

// --- Application folders and the helpers shared by the writers ---

TEST_F(CatalogStoreTest, UnknownSourceTypesAreIgnoredAndOnlyMissingEnabledExternalFoldersAreUnavailable)
{
    // A real folder that exists, in contrast to the missing /Volumes paths below.
    const QString present = makeTempDir(QStringLiteral("volume-present"));
    const QString file = folder + QStringLiteral("/not-a-folder");
    // A regular file at a source path: it exists, but it is not a folder, and it must count as
    // unavailable.
    ASSERT_TRUE(writeFile(file, "x"));
    const QList<SourceRecord> sources = {
        {QUuid::createUuid(), QStringLiteral("/Volumes/Gone"), 2, true},    // unavailable
        {QUuid::createUuid(), present, 2, true},                            // there
        {QUuid::createUuid(), file, 2, true},                               // a file: unavailable
        {QUuid::createUuid(), QStringLiteral("/Volumes/Off"), 2, false},    // disabled
        {QUuid::createUuid(), QStringLiteral("/Volumes/Three"), 3, true},   // unknown type
        {QUuid::createUuid(), QStringLiteral("/Apps"), 7, true},            // unknown type
        {QUuid::createUuid(), QStringLiteral("/Opt/Apps"), 0, true},        // system: never unavailable
    };
    inUnit([&](StoreTransaction& unit) {
        for (const SourceRecord& source : sources) {
            // Each record becomes a row, so the unknown types 3 and 7 reach the table and must be
            // skipped when the rows are read.
            SourceEntity row = SourceEntity::fromRecord(source);
            ASSERT_FALSE(row.insert(unit));
        }
        ASSERT_FALSE(unit.save());
    });

    QStringList unavailable;
    // Only enabled rows of type 2 whose path is not an existing directory are reported, in
    // insertion order; disabled, system and unknown-type rows never are.
    inUnit([&](StoreTransaction& unit) { unavailable = ApplicationManager::unavailableSourcePaths(unit); });
    EXPECT_EQ(unavailable, (QStringList{QStringLiteral("/Volumes/Gone"), file}));

    QStringList listed;
    for (const AppDirectory& directory : manager->customAppDirectories()) {
        listed.append(directory.path.payload());
    }
    // The listing begins with the default /Applications and then keeps every known-type source,
    // whether or not it is available or enabled, and leaves out types 3 and 7.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("/Applications"), QStringLiteral("/Volumes/Gone"), present, file,
                                   QStringLiteral("/Volumes/Off"), QStringLiteral("/Opt/Apps")}));
}

TEST(ApplicationManagerPaths, UnderAnUnavailableSourceMeansTheFolderOrBelowIt)
{
    // One path ends with a slash and one does not, so the check must work both ways.
    const QStringList paths = {QStringLiteral("/Volumes/Apps/"), QStringLiteral("/Volumes/Other")};
    // Each pair is a location and whether it lies in or under one of the two folders.
    const QList<std::pair<const char*, bool>> cases = {
        {"/Volumes/Apps/X.app", true},
        {"/Volumes/Apps/Tools/Y.app/", true},
        {"/Volumes/Apps", true},
        {"/Volumes/Other/../Apps/Z.app", true},
        {"/Volumes/Apps2/X.app", false},
        {"/Volumes/App", false},
        {"/Applications/X.app", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ApplicationManager::isUnderUnavailableSource(QUrl::fromLocalFile(QString::fromUtf8(path)), paths),
                  expected)
            << path;
    }
    // A URL that is not a local file is never under a source, even if its path matches.
    EXPECT_FALSE(ApplicationManager::isUnderUnavailableSource(QUrl(QStringLiteral("https://example.org/Volumes/Apps")), paths));
    // With no unavailable sources, nothing is under one.
    EXPECT_FALSE(ApplicationManager::isUnderUnavailableSource(QUrl::fromLocalFile(QStringLiteral("/Volumes/Apps/X.app")), {}));
}

TEST_F(CatalogStoreTest, PlacementOfANewCellFollowsTheBrowsingStyle)
{
    struct Case {
        const char* name;
        // Each pair is a page and the number of cells on it; the cells there get orders 0 to n-1.
        QList<std::pair<qint64, int>> pages; // page, number of cells (orders 0…n-1)
        bool fromBackup;
        bool scroll;
        int capacity;
        GroupPlacement expected;
    };
    // Expected values are {page, order}. For example, in "a gap before the last page", page 0 is
    // full at capacity 4 and page 1 holds 2 cells, so the new cell goes to page 1 at order 2.
    const QList<Case> cases = {
        {"paged, empty store", {}, false, false, 4, {1, 1}},
        {"scroll, empty store", {}, false, true, 4, {1, 1}},
        {"paged, first page with room", {{0, 4}, {1, 4}, {2, 3}}, false, false, 4, {2, 3}},
        {"paged, a gap before the last page", {{0, 4}, {1, 2}, {2, 4}}, false, false, 4, {1, 2}},
        {"paged, every page full", {{0, 4}, {1, 4}}, false, false, 4, {2, 1}},
        {"scroll, last page full", {{0, 4}, {1, 4}}, false, true, 4, {2, 1}},
        {"scroll, last page with room, earlier gap ignored", {{0, 2}, {3, 1}}, false, true, 4, {3, 1}},
        {"after a restore", {{0, 4}}, true, false, 4, {100, 1}},
        {"after a restore, page 100 in use", {{100, 2}}, true, true, 4, {100, 2}},
        {"capacity below one counts as one", {{0, 1}}, false, false, 0, {1, 1}},
        {"hidden cells do not count", {{-1, 5}}, false, false, 4, {1, 1}},
    };
    for (const Case& each : cases) {
        // Every case starts from an empty group table, so cells from one case never reach the
        // next.
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        QList<Cell> layout;
        for (const auto& [page, count] : each.pages) {
            for (int i = 0; i < count; ++i) {
                // Ids join page and position, such as "g2-0", so they stay distinct across pages.
                layout.append({QStringLiteral("g%1-%2").arg(page).arg(i), page, i, false, {}, {}});
            }
        }
        seed(layout);
        std::optional<GroupPlacement> placement;
        inUnit([&](StoreTransaction& unit) {
            // The arguments are whether the store came from a backup, the page capacity, and
            // whether browsing scrolls.
            placement = ApplicationManager::placementForNewGroup(unit, each.fromBackup, each.capacity, each.scroll);
        });
        ASSERT_TRUE(placement) << each.name;
        EXPECT_EQ(placement->page, each.expected.page) << each.name;
        EXPECT_EQ(placement->order, each.expected.order) << each.name;
    }

    // Makes the next single statement preparation fail, so the fetch inside placementForNewGroup
    // fails.
    faults->fail(platform::StoreFaults::Point::prepare, 1);
    // It starts as a value, so the check below proves the call put an empty optional there, not
    // that it was never set.
    std::optional<GroupPlacement> placement{GroupPlacement{}};
    inUnit([&](StoreTransaction& unit) { placement = ApplicationManager::placementForNewGroup(unit, false, 4, false); });
    EXPECT_FALSE(placement) << "a failed fetch gives no placement";
}

// --- A manager without a store ---

TEST(ApplicationManagerWithoutStore, ReadsGiveNothingWritesDoNothingAndCompletionsStillRun)
{
    // A null store stands for a store that could not be opened; every member must cope with that.
    ApplicationManager manager(nullptr);
    const LoadedLayout load = manager.loadDisplayGroups();
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(load.groups.isEmpty());
    // Without a store, the directory list still holds the one default folder.
    EXPECT_EQ(manager.customAppDirectories().size(), 1);
    EXPECT_TRUE(manager.hiddenApps().isEmpty());
    // renameGroup and setAlias return true even though nothing can be written.
    EXPECT_TRUE(manager.renameGroup(QStringLiteral("g"), QStringLiteral("n")));
    EXPECT_TRUE(manager.setAlias(QStringLiteral("a"), QStringLiteral("n")));
    // Nothing is saved without a store, and the completions say so.
    int failures = 0;
    // The counter adds one for each completion given a set error and nothing for success.
    const auto count = [&](const platform::StoreError& failure) { failures += failure ? 1 : 0; };
    manager.setHidden(QStringLiteral("a"), true, count);
    manager.mergeGroups({QStringLiteral("b"), QStringLiteral("a"), true, QStringLiteral("Untitled"), {}}, count);
    manager.moveApp(QStringLiteral("a"), QStringLiteral("b"), count);
    // Completions are posted to the main queue, so they run only once it is drained.
    drainMainQueue();
    // All three writes report a failure instead of silently succeeding or never calling back.
    EXPECT_EQ(failures, 3);
}

// --- The controller ---

struct AlertRecorder {
    // Every alert given to presentAlert, in order.
    QList<FatalAlert> alerts;
    // The number of times the environment was asked to end the application.
    int terminations = 0;
    // Whether the alert had returned when the application was ended.
    bool terminatedAfterAlert = false;
    // Messages passed to tell, which are informational and not fatal.
    QStringList notices;

    // Builds a controller environment that records into this object, so tests can read what the
    // controller showed and whether it quit; the recorder must outlive the controller.
    PersistenceController::Environment environment(const QString& path)
    {
        PersistenceController::Environment environment;
        environment.storePath = path;
        environment.presentAlert = [this](const FatalAlert& alert) { alerts.append(alert); };
        environment.terminate = [this] {
            ++terminations;
            // terminate looks at the alert list when it is called, so this is true only when an
            // alert was recorded first.
            terminatedAfterAlert = !alerts.isEmpty();
        };
        environment.tell = [this](const QString& notice) { notices.append(notice); };
        return environment;
    }
};

TEST(PersistenceControllerTest, OpensTheStoreOnceWithTheCatalogueSchema)
{
    // The parent folder "Ambrix" does not exist yet, so opening must create it along with the
    // file.
    const QString path = makeTempDir(QStringLiteral("controller-ok")) + QStringLiteral("/Ambrix/Ambrix.sqlite");
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));
    const std::shared_ptr<platform::Store> store = controller.container();
    ASSERT_TRUE(store);
    // A second call returns the same shared pointer, so the store is opened only once and then
    // cached.
    EXPECT_EQ(controller.container(), store);
    EXPECT_EQ(store->schemaVersion(), CatalogSchema::currentVersion());
    EXPECT_TRUE(QFile::exists(path));
    // Draining the queue lets any deferred alert run, so an empty list here really means none was
    // raised.
    drainMainQueue();
    EXPECT_TRUE(recorder.alerts.isEmpty());
    EXPECT_EQ(recorder.terminations, 0);

    // The default path is built from XDG_DATA_HOME, so the test depends on that variable being set
    // in its environment.
    EXPECT_EQ(PersistenceController::defaultStorePath(),
              QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Ambrix/Ambrix.sqlite"));
}

TEST(PersistenceControllerTest, AStoreThatCannotBeOpenedShowsOneQueuedAlertAndThenQuits)
{
    // A folder where the file should be.
    const QString path = makeTempDir(QStringLiteral("controller-bad")) + QStringLiteral("/Ambrix.sqlite");
    // A directory at the file's path makes the SQLite open fail.
    ASSERT_TRUE(QDir().mkpath(path));
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));

    EXPECT_FALSE(controller.container());
    // The alert is posted and not shown inside the constructor, so no alert exists until the queue
    // is drained.
    EXPECT_TRUE(recorder.alerts.isEmpty()) << "the alert waits for the next turn of the main queue";
    // A failed open is remembered, so a later call stays null and does not try again or queue a
    // second alert.
    EXPECT_FALSE(controller.container()) << "a failed store is not opened again";
    drainMainQueue();

    ASSERT_EQ(recorder.alerts.size(), 1);
    const FatalAlert& alert = recorder.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Database Initialization Failed"));
    EXPECT_EQ(alert.buttonTitle, QStringLiteral("Quit"));
    // The details hold five labelled lines: path, domain, code, description and user info.
    const QStringList lines = alert.informativeText.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Store Path: ") + path);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Domain: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Code: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Description: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("UserInfo: ")));
    EXPECT_EQ(recorder.terminations, 1);
    // The alert is presented before termination, which the recorder shows by its flag.
    EXPECT_TRUE(recorder.terminatedAfterAlert);

    // The catalogue over the missing store reads nothing and writes nothing.
    ApplicationManager manager(controller.container());
    EXPECT_FALSE(manager.loadDisplayGroups().ok);
    bool saved = true;
    // The sync with one group must still call its completion, with an error.
    manager.syncViewDataToDatabase({LaunchpadGroup::make({QStringLiteral("g"), {}, {}, 0, 0, false})}, {},
                                   [&](const platform::StoreError& failure) { saved = !failure; });
    drainMainQueue();
    EXPECT_FALSE(saved);
    // The failed save gives no second fatal alert, so the count stays at the single one from the
    // open.
    EXPECT_EQ(recorder.alerts.size(), 1);
}

// An empty path is not opened, and the alert's first line reads "nil" instead of a blank.
TEST(PersistenceControllerTest, WithoutAStorePathTheDetailsSayNil)
{
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(QString()));
    EXPECT_FALSE(controller.container());
    drainMainQueue();
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_TRUE(recorder.alerts.first().informativeText.startsWith(QStringLiteral("Store Path: nil\n")));
    EXPECT_EQ(recorder.terminations, 1);
}

// --- Stores the program cannot use ---

// Runs `script` on the database at `path` (made when missing) and closes it.
void runSql(const QString& path, const char* script)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when it is absent; an ASSERT in a void function returns from
    // it early when it fails.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script, nullptr, nullptr, &message);
    // SQLite's own error text and the script are printed when a statement fails.
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in: " << script;
    // sqlite3_free accepts a null pointer, so this is fine when no error message was set.
    sqlite3_free(message);
    sqlite3_close(db);
}

// Runs `script` on the database at `path` in WAL mode and copies the file and its -wal (and its
// -shm when `withIndex`) to `copy` while the connection is open: what a crash leaves, with the
// script's writes in the log only.
void copyWithItsLog(const QString& path, const char* script, const QString& copy, bool withIndex)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // A zero auto-checkpoint keeps the committed pages in the -wal instead of moving them into the
    // main file.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, script, nullptr, nullptr, nullptr), SQLITE_OK) << script;
    QStringList suffixes = {QString(), QStringLiteral("-wal")};
    if (withIndex) {
        suffixes.append(QStringLiteral("-shm"));
    }
    // The copy is made while the connection is open, because closing the last connection
    // checkpoints the log into the file and removes it.
    for (const QString& suffix : suffixes) {
        // QFile::copy does not overwrite, so any earlier copy is removed first.
        QFile::remove(copy + suffix);
        ASSERT_TRUE(QFile::copy(path + suffix, copy + suffix)) << (path + suffix).toStdString();
    }
    // A non-empty copied log shows the writes really are in it.
    ASSERT_GT(QFileInfo(copy + QStringLiteral("-wal")).size(), 0);
    sqlite3_close(db);
}

// A transaction that adds 200 cells with long names.
const char* const twoHundredCells = "INSERT INTO GroupEntity (id, name) SELECT hex(randomblob(16)), "
                                    "hex(randomblob(1500)) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < 200) SELECT i FROM n)";

// Copies the rollback-journal database at `path` and its journal to `copy` in the middle of
// `transaction`, which has already written to the file by then: what a crash leaves for the
// next open to roll back.
void copyMidTransaction(const QString& path, const QString& copy, const char* transaction = twoHundredCells)
{
    // The journal mode is left at SQLite's default, so the transaction below keeps a -journal
    // file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // A cache of one page spills the transaction's pages into the file before it ends.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    // 200 rows with names of 3000 hex characters need many pages, far beyond the one-page cache.
    ASSERT_EQ(sqlite3_exec(db, transaction, nullptr, nullptr, nullptr), SQLITE_OK) << transaction;
    for (const QString& suffix : {QString(), QStringLiteral("-journal")}) {
        QFile::remove(copy + suffix);
        // The journal copied while it is still live is a hot journal, so the next open of the copy
        // must roll it back.
        ASSERT_TRUE(QFile::copy(path + suffix, copy + suffix)) << (path + suffix).toStdString();
    }
    // A non-empty journal copy shows the transaction was in progress.
    ASSERT_GT(QFileInfo(copy + QStringLiteral("-journal")).size(), 0);
    // Rolling back and closing leaves the source as it was; only the copy keeps the half-written
    // state.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// A store of this program with one cell, closed (its log folded into the file).
void makeCatalogueStore(const QString& path)
{
    // Opening with the catalogue migrations builds the current schema on an empty path.
    auto store = platform::Store::open({.path = path, .migrations = CatalogSchema::migrations()});
    ASSERT_TRUE(store);
    // performAndWait returns an error value, empty on success, like insert and save.
    ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
        GroupEntity group;
        group.id = QStringLiteral("kept");
        // The group "kept" is the one cell that later checks can find.
        ASSERT_FALSE(group.insert(unit));
        ASSERT_FALSE(unit.save());
    }));
}

// The first column of the first row of `sql` on the database at `path`, read as the file lies
// (no journal rolled back, no log read); the error message when SQLite fails.
QString firstValue(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // immutable=1 tells SQLite the file cannot change, so it reads the bytes as they lie and never
    // looks at a journal or a log.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro&immutable=1";
    QString value;
    // When the open fails, value stays an empty string.
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // Only the first row is stepped; a failed prepare or no row gives SQLite's error text
        // instead.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        } else {
            value = QString::fromUtf8(sqlite3_errmsg(db));
        }
        // sqlite3_finalize and sqlite3_close accept null, so both cleanups are fine whether or not
        // the earlier steps succeeded.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Writes 200 bytes of noise over the start of the first page of the table `table`'s tree:
// what a bad sector or a stray write leaves.
void overwriteTablePage(const QString& path, const QString& table)
{
    // The table's root page number from the schema table; on failure the error text converts to 0,
    // and the assertion below then fails.
    const qint64 page = firstValue(path, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '%1'")
                                             .arg(table)
                                             .toUtf8()
                                             .constData())
                            .toLongLong();
    const qint64 pageSize = firstValue(path, "PRAGMA page_size").toLongLong();
    // Page 1 holds the file header and schema, so a table's root must come after it.
    ASSERT_GT(page, 1);
    ASSERT_GT(pageSize, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page 3 of a 4096-byte database starts at offset 8192.
    ASSERT_TRUE(file.seek((page - 1) * pageSize));
    QByteArray noise(200, '\0');
    for (int i = 0; i < noise.size(); ++i) {
        // A fixed, repeatable pattern, for example 11 and then 48, that cannot pass for a valid
        // page header.
        noise[i] = char((i * 37 + 11) % 256);
    }
    ASSERT_EQ(file.write(noise), noise.size());
}

// The file and every file beside it that SQLite reads or writes: absent ones as null.
QMap<QString, std::optional<QByteArray>> filesOfStore(const QString& path)
{
    // Keyed by suffix, with "" for the main file.
    QMap<QString, std::optional<QByteArray>> files;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(suffix);
        // An absent file is stored as an empty optional and not as empty bytes, so a file that
        // appears or disappears counts as a change in the comparison.
        files.insert(QLatin1String(suffix), QFileInfo::exists(file) ? std::optional(readFile(file)) : std::nullopt);
    }
    return files;
}

TEST(PersistenceControllerTest, EveryStoreItCannotUseGetsTheAlertAndIsLeftByteForByte)
{
    // Each case below gets its own numbered folder under this root; "other" is scratch space that
    // the loop clears between cases.
    const QString root = makeTempDir(QStringLiteral("controller-refused"));
    const QString other = root + QStringLiteral("/other.sqlite");
    const char* contacts = "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts VALUES ('Ann', '1')";
    // Another program's database, larger than the store, and a transaction of that program that
    // rewrites its rows in place (values of the same length): its journal holds every page but
    // the first, so that played back over the store it leaves the store's schema and version.
    const char* manyContacts = "CREATE TABLE contacts (name TEXT, phone TEXT); INSERT INTO contacts SELECT "
                               "hex(randomblob(50)), hex(randomblob(10)) FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                               "UNION ALL SELECT i + 1 FROM n WHERE i < 2000) SELECT i FROM n)";
    // Replacing each phone with ten new random bytes keeps the hex length, so rows change in place
    // and the journal holds the rewritten pages.
    const char* newPhones = "UPDATE contacts SET phone = hex(randomblob(10))";
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        // What the alert's description names, where it points at one file or index.
        const char* named = nullptr;
    };
    const QList<Case> cases = {
        {"bytes that are not a database", [](const QString& path) { writeFile(path, QByteArray(4096, 'x')); }},
        {"only a contacts table at the current version",
         [](const QString& path) {
             // A version the program accepts does not make the file its store; the tables must
             // match too.
             runSql(path, "CREATE TABLE contacts (name TEXT); PRAGMA user_version = 1");
         }},
        {"the store without AppEntity.hidden",
         [](const QString& path) {
             makeCatalogueStore(path);
             // A missing column must be refused, not added or ignored.
             runSql(path, "ALTER TABLE AppEntity DROP COLUMN hidden");
         }},
        {"the store without SourceEntity",
         [](const QString& path) {
             makeCatalogueStore(path);
             runSql(path, "DROP TABLE SourceEntity");
         }},
        {"another program's database of version 0",
         [&](const QString& path) { runSql(path, contacts); }},
        {"another program's database of version 0, its writes in its log",
         [&](const QString& path) { copyWithItsLog(other, contacts, path, true); }},
        {"a newer store with a rollback journal",
         [](const QString& path) {
             makeCatalogueStore(path);
             // Version 2 is newer than the program's version 1, so the store must not be touched.
             runSql(path, "PRAGMA journal_mode = DELETE; PRAGMA user_version = 2");
         }},
        {"a newer store with a rollback journal to roll back",
         [&](const QString& path) {
             makeCatalogueStore(other);
             runSql(other, "PRAGMA journal_mode = DELETE; PRAGMA user_version = 2");
             // The newer store is copied in the middle of a transaction, so its journal is hot as
             // well.
             copyMidTransaction(other, path);
         }},
        {"a store of a negative version",
         [](const QString& path) {
             makeCatalogueStore(path);
             // A negative user_version is refused like a newer one.
             runSql(path, "PRAGMA user_version = -1");
         }},
        {"a newer store, its writes in its log without the log's index",
         [&](const QString& path) {
             makeCatalogueStore(other);
             // The raised version lives only in the log, so the controller must read the log to
             // see that the store is newer.
             copyWithItsLog(other, "PRAGMA user_version = 2; UPDATE GroupEntity SET page = 3", path, false);
         }},
        {"the store with the log of another database beside it",
         [&](const QString& path) {
             makeCatalogueStore(path);
             // Only the log of the other database is kept, and it is put beside a valid store.
             copyWithItsLog(other, contacts, other + QStringLiteral(".copy"), false);
             QFile::copy(other + QStringLiteral(".copy-wal"), path + QStringLiteral("-wal"));
         },
         "Ambrix.sqlite-wal"},
        {"the store with the log of another database and that log's index beside it",
         [&](const QString& path) {
             makeCatalogueStore(path);
             copyWithItsLog(other, contacts, other + QStringLiteral(".copy"), true);
             QFile::copy(other + QStringLiteral(".copy-wal"), path + QStringLiteral("-wal"));
             QFile::copy(other + QStringLiteral(".copy-shm"), path + QStringLiteral("-shm"));
         },
         "Ambrix.sqlite-wal"},
        // Played back, the journal writes the other database's pages over the store's.
        {"the store with the rollback journal of another database, cut short, beside it",
         [&](const QString& path) {
             makeCatalogueStore(path);
             runSql(other, manyContacts);
             copyMidTransaction(other, other + QStringLiteral(".copy"), newPhones);
             // The journal belongs to the contacts database but now sits beside the store, so
             // playing it back would write contacts pages into the store.
             QFile::rename(other + QStringLiteral(".copy-journal"), path + QStringLiteral("-journal"));
             // The store file itself passes, so only the journal beside it is wrong.
             EXPECT_EQ(firstValue(path, "PRAGMA quick_check"), QStringLiteral("ok")) << "the file alone is whole";
         },
         "Ambrix.sqlite-journal"},
        // Every page whole and in order, but a lookup of that application by its id finds no
        // row, and an edit of it changes nothing.
        {"the store with one byte of an application's id changed in its table but not in its index",
         [](const QString& path) {
             makeCatalogueStore(path);
             // 600 rows spread the table and its index over many pages, so the one changed byte
             // stays inside a single record.
             runSql(path, "INSERT INTO AppEntity (id, bundleId, name) SELECT printf('ID-%04d', i), "
                          "printf('bundle-%04d', i), 'App ' || i FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                          "SELECT i + 1 FROM n WHERE i < 600) SELECT i FROM n)");
             QByteArray bytes = readFile(path);
             // The row's record holds the id and the bundle identifier side by side; the index's
             // entry holds the id and the row number.
             const qsizetype at = bytes.indexOf("ID-0500bundle-0500");
             ASSERT_GT(at, 0);
             // A unique match makes sure exactly one record is altered.
             ASSERT_EQ(bytes.indexOf("ID-0500bundle-0500", at + 1), -1);
             // The fourth byte is the id's first digit, so the table row becomes "ID-X500" while
             // the index still says "ID-0500".
             bytes[at + 3] = 'X';
             writeFile(path, bytes);
             // quick_check does not compare an index with its table, so only integrity_check below
             // sees the mismatch.
             EXPECT_EQ(firstValue(path, "PRAGMA quick_check"), QStringLiteral("ok")) << "every page is whole";
             EXPECT_NE(firstValue(path, "PRAGMA integrity_check"), QStringLiteral("ok"));
         },
         "AppEntityById"},
        {"the store with 200 bytes of a page of AppEntity overwritten",
         [](const QString& path) {
             makeCatalogueStore(path);
             // 300 rows give AppEntity a root page above the first one.
             runSql(path, "INSERT INTO AppEntity (id, name, url) SELECT 'app-' || i, 'App ' || i, "
                          "'file:///Applications/App%20' || i || '.app/' FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                          "UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT i FROM n)");
             overwriteTablePage(path, QStringLiteral("AppEntity"));
         }},
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Separate folders keep each case's store and its side files apart.
        const QString folder = root + QStringLiteral("/%1").arg(index++);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Ambrix.sqlite");
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            // Leftovers from the previous case are removed, because the copy helpers do not
            // overwrite the log and index copies.
            QFile::remove(other + QLatin1String(suffix));
            QFile::remove(other + QStringLiteral(".copy") + QLatin1String(suffix));
        }
        each.make(path);
        const auto before = filesOfStore(path);
        // Each case must leave a main file before the controller runs.
        ASSERT_TRUE(before.value(QString()));

        AlertRecorder recorder;
        {
            PersistenceController controller(recorder.environment(path));
            EXPECT_FALSE(controller.container());
            drainMainQueue();
        }
        EXPECT_EQ(recorder.alerts.size(), 1);
        EXPECT_EQ(recorder.terminations, 1);
        const FatalAlert alert = recorder.alerts.value(0);
        EXPECT_EQ(alert.messageText, QStringLiteral("Database Initialization Failed"));
        // Byte-for-byte equality with the files of the store present before, including whether
        // each side file exists, shows the refused store was neither repaired, rolled back nor
        // replaced.
        EXPECT_TRUE(filesOfStore(path) == before) << alert.informativeText.toStdString();
        if (each.named) {
            // Section 3 is the "Description: " line of the details.
            EXPECT_TRUE(alert.informativeText.section(QLatin1Char('\n'), 3, 3).contains(QLatin1String(each.named)))
                << alert.informativeText.toStdString();
        }
    }
}

TEST(PersistenceControllerTest, TheStoresOwnJournalLeftByACrashIsRolledBackAndTheStoreOpens)
{
    const QString root = makeTempDir(QStringLiteral("controller-own-journal"));
    const QString original = root + QStringLiteral("/original.sqlite");
    const QString path = root + QStringLiteral("/Ambrix.sqlite");
    makeCatalogueStore(original);
    // 400 cells with 600-character names fill many pages in a rollback-journal store.
    runSql(original, "PRAGMA journal_mode = DELETE; INSERT INTO GroupEntity (id, name) SELECT 'g' || i, "
                     "hex(randomblob(300)) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < 400) SELECT i FROM n)");
    // This is the content the rollback must bring back.
    const QString names = firstValue(original, "SELECT group_concat(name) FROM GroupEntity");
    // Cut short while every other cell's name grows: the file alone is damaged, and whole again
    // once the journal is played back.
    copyMidTransaction(original, path, "UPDATE GroupEntity SET name = hex(randomblob(500)) WHERE pk % 2 = 0");
    ASSERT_NE(firstValue(path, "PRAGMA quick_check"), QStringLiteral("ok"));

    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));
    const std::shared_ptr<platform::Store> store = controller.container();
    ASSERT_TRUE(store);
    drainMainQueue();
    EXPECT_TRUE(recorder.alerts.isEmpty());
    // The journal was played back and removed, unlike the foreign journals, which are refused.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    QString read;
    ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) {
        auto rows = unit.query(QStringLiteral("SELECT group_concat(name) FROM GroupEntity"));
        read = rows.step() ? rows.text(0) : QString();
    }));
    // The names joined together match those from before the cut transaction exactly.
    EXPECT_EQ(read, names) << "the cells are as before the cut-short transaction";
}

TEST(PersistenceControllerTest, AnEmptyOrAbsentFileOrAnEmptyDatabaseBecomesANewStoreAndALogOfItsOwnIsKept)
{
    const QString root = makeTempDir(QStringLiteral("controller-new"));
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        // Cells the opened store holds.
        qint64 cells;
    };
    const QList<Case> cases = {
        {"an absent file", [](const QString&) {}, 0},
        {"an empty file", [](const QString& path) { writeFile(path, QByteArray()); }, 0},
        {"a database without tables or version", [](const QString& path) { runSql(path, "PRAGMA user_version = 0; VACUUM"); }, 0},
        {"the store, its last writes in its log without the log's index",
         [&](const QString& path) {
             const QString original = root + QStringLiteral("/original.sqlite");
             makeCatalogueStore(original);
             copyWithItsLog(original, "INSERT INTO GroupEntity (id) VALUES ('logged')", path, false);
         },
         2},
        {"the store, its last writes in its log with the log's index",
         [&](const QString& path) {
             const QString original = root + QStringLiteral("/original2.sqlite");
             makeCatalogueStore(original);
             copyWithItsLog(original, "INSERT INTO GroupEntity (id) VALUES ('logged')", path, true);
         },
         2},
    };
    int index = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString folder = root + QStringLiteral("/%1").arg(index++);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Ambrix.sqlite");
        each.make(path);
        AlertRecorder recorder;
        PersistenceController controller(recorder.environment(path));
        const std::shared_ptr<platform::Store> store = controller.container();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->schemaVersion(), CatalogSchema::currentVersion());
        // A new or replayed store is opened in WAL mode.
        EXPECT_EQ(store->journalMode(), QStringLiteral("wal"));
        qint64 cells = -1;
        ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) {
            auto rows = unit.query(QStringLiteral("SELECT count(*) FROM GroupEntity"));
            cells = rows.step() ? rows.int64(0) : -1;
        }));
        // Zero for the new stores and two for the logged ones shows nothing was lost or invented.
        EXPECT_EQ(cells, each.cells);
        drainMainQueue();
        EXPECT_TRUE(recorder.alerts.isEmpty());
    }
}

// Before, a start that found no store at the path began with the default arrangement, though a
// quit that could not write the path had left the user's arrangement beside it. Now the newest
// copy is opened as the store, and the user is told.
TEST(PersistenceControllerTest, AStartWithoutAStoreOpensTheCopyAQuitLeftBesideThePathAndSaysSo)
{
    const QString root = makeTempDir(QStringLiteral("controller-copy"));
    const QString path = root + QStringLiteral("/Ambrix.sqlite");
    makeCatalogueStore(root + QStringLiteral("/kept.sqlite"));
    // The copy is placed at the store path with ".rewrite-2" added, and no file is at the path
    // itself.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("/kept.sqlite"), path + QStringLiteral(".rewrite-2")));
    // The first round has no file at the path; the second round has an empty one.
    for (const QString& nothing : {QStringLiteral("absent"), QStringLiteral("empty")}) {
        SCOPED_TRACE(nothing.toStdString());
        if (nothing == QStringLiteral("empty")) {
            // QFile::rename fails when the target exists, so this succeeding shows the first round
            // moved the copy to the path and left no copy behind; it is moved back here.
            ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".rewrite-2")));
            ASSERT_TRUE(writeFile(path, QByteArray()));
        }
        AlertRecorder recorder;
        PersistenceController controller(recorder.environment(path));
        const std::shared_ptr<platform::Store> store = controller.container();
        ASSERT_TRUE(store);
        QString cells;
        ASSERT_FALSE(store->mainContext().performAndWait([&](StoreTransaction& unit) {
            auto rows = unit.query(QStringLiteral("SELECT group_concat(id) FROM GroupEntity"));
            cells = rows.step() ? rows.text(0) : QString();
        }));
        // The copy's "kept" cell is present, not an empty new store.
        EXPECT_FALSE(cells.isEmpty()) << "the kept arrangement, not a new store";
        // The user is told once, by name, which copy was opened; it is a notice and not a fatal
        // alert.
        EXPECT_EQ(recorder.notices,
                  QStringList{"The store file was missing; the arrangement was opened from the copy "
                              "Ambrix.sqlite.rewrite-2 that Ambrix kept"});
        EXPECT_TRUE(recorder.alerts.isEmpty());
        // The store is closed so the next round can rename its file.
        controller.closeStore();
    }
}

// The notice of a write refused because the store file was deleted or replaced says what
// happened and where a file put in its place went; it does not promise the store is written
// again, which the next write tells ("saved again") only once it is.
TEST(StoreWriteFailureReason, AFileReplacedSaysWhereWhatWasPutThereIsKept)
{
    using platform::StoreError;
    using platform::StoreErrorCode;
    // The description text is given so the message can tell a replaced file from a deleted one.
    StoreError replaced = StoreError::make(StoreErrorCode::fileReplaced, QStringLiteral("The store file … was replaced"));
    // keptAs is a full path, and only its file name appears in the message.
    replaced.keptAs = QStringLiteral("/home/a/.local/share/Ambrix/Ambrix.sqlite.replaced-20261215-070102");
    EXPECT_EQ(arrangementNotSavedMessage(replaced),
              QStringLiteral("The arrangement could not be saved: the store file was replaced; what was put there is "
                             "kept as Ambrix.sqlite.replaced-20261215-070102"));
    // Without keptAs, the message says only deleted or replaced and names no kept file.
    const StoreError deleted = StoreError::make(StoreErrorCode::fileReplaced, QStringLiteral("The store file … was deleted"));
    EXPECT_EQ(arrangementNotSavedMessage(deleted),
              QStringLiteral("The arrangement could not be saved: the store file was deleted or replaced"));
}

} // namespace

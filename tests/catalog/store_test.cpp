// The catalogue store: schema, entity rows and their defaults, the controller that opens the
// store and its fatal alert, and the helpers every writer shares.
#include "CatalogStoreFixture.h"

#include "catalog/PersistenceController.h"
#include "catalog/SourceEntity.h"

#include <QDir>
#include <QFile>

using namespace ambrix;
using namespace ambrix::test;
using platform::StoreTransaction;

namespace {

// --- Schema and rows ---

TEST_F(CatalogStoreTest, SchemaIsAtItsNewestVersionAndAllowsRepeatedIdentifiers)
{
    EXPECT_EQ(store->schemaVersion(), CatalogSchema::currentVersion());
    EXPECT_EQ(CatalogSchema::currentVersion(), 1);
    // A restore may bring repeated ids: nothing in the store refuses them.
    seed({{QStringLiteral("G"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("G"), 0, 1, false, {}, {QStringLiteral("a")}}});
    EXPECT_EQ(cells().size(), 2);
    EXPECT_EQ(appRows().size(), 2);
}

TEST_F(CatalogStoreTest, EveryColumnRoundTripsAndUrlsKeepTheirSpelling)
{
    AppEntity written = appNamed(QStringLiteral("x"));
    written.bundleName = QStringLiteral("Name");
    written.version = QStringLiteral("1.2");
    written.build = QStringLiteral("42");
    written.order = 7;
    written.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Émile & Co 100%.app/"));
    written.alias = QStringLiteral("Alias");
    written.hidden = true;
    inUnit([&](StoreTransaction& unit) {
        ASSERT_FALSE(written.insert(unit));
        ASSERT_FALSE(unit.save());
    });
    std::optional<AppEntity> read;
    inUnit([&](StoreTransaction& unit) { read = AppEntity::fetchEntity(unit, QStringLiteral("x")); });
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record().url, written.url);
    EXPECT_EQ(read->url.toLocalFile(), QStringLiteral("/Applications/Émile & Co 100%.app/"));
    EXPECT_EQ(read->bundleName, QStringLiteral("Name"));
    EXPECT_EQ(read->version, QStringLiteral("1.2"));
    EXPECT_EQ(read->build, QStringLiteral("42"));
    EXPECT_EQ(read->order, 7);
    EXPECT_EQ(read->alias, QStringLiteral("Alias"));
    EXPECT_EQ(read->hidden, true);
    EXPECT_FALSE(read->group);
}

TEST_F(CatalogStoreTest, AbsentHiddenAndAliasReadAsVisibleWithoutAlias)
{
    seed({{QStringLiteral("G"), 0, 0, false, {}, {QStringLiteral("plain"), QStringLiteral("flagged")}}});
    // A row as an older writer leaves it: no hidden value, no alias.
    execute(QStringLiteral("UPDATE AppEntity SET hidden = NULL, alias = NULL"));
    execute(QStringLiteral("UPDATE AppEntity SET hidden = 1 WHERE id = ?"), {QStringLiteral("flagged")});

    std::optional<AppEntity> row;
    inUnit([&](StoreTransaction& unit) { row = AppEntity::fetchEntity(unit, QStringLiteral("plain")); });
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->hidden.has_value());
    EXPECT_FALSE(row->alias.has_value());
    EXPECT_FALSE(row->isHidden());

    const LoadedLayout load = manager->loadDisplayGroups();
    ASSERT_TRUE(load.ok);
    ASSERT_EQ(load.groups.size(), 1);
    const LaunchpadAppPtr& plain = load.groups[0]->apps()[0];
    EXPECT_EQ(plain->id(), QStringLiteral("plain"));
    EXPECT_FALSE(plain->hidden());
    EXPECT_EQ(plain->alias(), QString());
    EXPECT_EQ(plain->shownName(), QStringLiteral("plain"));

    // The hidden list holds only the row whose value is set.
    const QList<LaunchpadAppPtr> hidden = manager->hiddenApps();
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0]->id(), QStringLiteral("flagged"));
    EXPECT_TRUE(hidden[0]->hidden());
}

TEST_F(CatalogStoreTest, AppEntitiesSortByOrderAndEqualOrdersKeepTheRelationshipSequence)
{
    seed({{QStringLiteral("G"), 0, 0, true, QStringLiteral("F"), {}}, {QStringLiteral("E"), 0, 1, true, {}, {}}});
    // Inserted in the sequence d, c, b, a; the relationship says a, b, c, d; orders 1, 0, 1, 0.
    inUnit([&](StoreTransaction& unit) {
        const auto group = GroupEntity::fetchEntity(unit, QStringLiteral("G"));
        ASSERT_TRUE(group);
        const QList<std::tuple<const char*, qint64, qint64>> rows = {{"d", 0, 3}, {"c", 1, 2}, {"b", 0, 1}, {"a", 1, 0}};
        for (const auto& [id, order, index] : rows) {
            AppEntity app = appNamed(QString::fromLatin1(id));
            app.order = order;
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
        for (const AppEntity& app : *group->apps) {
            sequence.append(app.id);
        }
        for (const AppEntity& app : group->appEntities()) {
            sorted.append(app.id);
        }
        EXPECT_EQ(sequence, (QStringList{"a", "b", "c", "d"}));
        EXPECT_EQ(sorted, (QStringList{"b", "d", "a", "c"}));

        // An empty relationship, and one never read, both give no applications.
        const auto empty = GroupEntity::fetchEntity(unit, QStringLiteral("E"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->apps && empty->apps->isEmpty());
        EXPECT_TRUE(empty->appEntities().isEmpty());
        GroupEntity unread = *empty;
        unread.apps.reset();
        EXPECT_TRUE(unread.appEntities().isEmpty());
    });
}

TEST_F(CatalogStoreTest, DeletingAGroupLeavesItsApplicationsWithoutOne)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {QStringLiteral("a"), QStringLiteral("b")}}});
    execute(QStringLiteral("DELETE FROM GroupEntity"));
    const QList<AppRow> rows = appRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_FALSE(rows[0].groupId);
    EXPECT_FALSE(rows[1].groupId);
}

// --- Application folders and the helpers shared by the writers ---

TEST_F(CatalogStoreTest, UnknownSourceTypesAreIgnoredAndOnlyMissingEnabledExternalFoldersAreUnavailable)
{
    const QString present = makeTempDir(QStringLiteral("volume-present"));
    const QString file = folder + QStringLiteral("/not-a-folder");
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
            SourceEntity row = SourceEntity::fromRecord(source);
            ASSERT_FALSE(row.insert(unit));
        }
        ASSERT_FALSE(unit.save());
    });

    QStringList unavailable;
    inUnit([&](StoreTransaction& unit) { unavailable = ApplicationManager::unavailableSourcePaths(unit); });
    EXPECT_EQ(unavailable, (QStringList{QStringLiteral("/Volumes/Gone"), file}));

    QStringList listed;
    for (const AppDirectory& directory : manager->customAppDirectories()) {
        listed.append(directory.path.payload());
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("/Applications"), QStringLiteral("/Volumes/Gone"), present, file,
                                   QStringLiteral("/Volumes/Off"), QStringLiteral("/Opt/Apps")}));
}

TEST(ApplicationManagerPaths, UnderAnUnavailableSourceMeansTheFolderOrBelowIt)
{
    const QStringList paths = {QStringLiteral("/Volumes/Apps/"), QStringLiteral("/Volumes/Other")};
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
    EXPECT_FALSE(ApplicationManager::isUnderUnavailableSource(QUrl(QStringLiteral("https://example.org/Volumes/Apps")), paths));
    EXPECT_FALSE(ApplicationManager::isUnderUnavailableSource(QUrl::fromLocalFile(QStringLiteral("/Volumes/Apps/X.app")), {}));
}

TEST_F(CatalogStoreTest, PlacementOfANewCellFollowsTheBrowsingStyle)
{
    struct Case {
        const char* name;
        QList<std::pair<qint64, int>> pages; // page, number of cells (orders 0…n-1)
        bool fromBackup;
        bool scroll;
        int capacity;
        GroupPlacement expected;
    };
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
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        QList<Cell> layout;
        for (const auto& [page, count] : each.pages) {
            for (int i = 0; i < count; ++i) {
                layout.append({QStringLiteral("g%1-%2").arg(page).arg(i), page, i, false, {}, {}});
            }
        }
        seed(layout);
        std::optional<GroupPlacement> placement;
        inUnit([&](StoreTransaction& unit) {
            placement = ApplicationManager::placementForNewGroup(unit, each.fromBackup, each.capacity, each.scroll);
        });
        ASSERT_TRUE(placement) << each.name;
        EXPECT_EQ(placement->page, each.expected.page) << each.name;
        EXPECT_EQ(placement->order, each.expected.order) << each.name;
    }

    faults->fail(platform::StoreFaults::Point::prepare, 1);
    std::optional<GroupPlacement> placement{GroupPlacement{}};
    inUnit([&](StoreTransaction& unit) { placement = ApplicationManager::placementForNewGroup(unit, false, 4, false); });
    EXPECT_FALSE(placement) << "a failed fetch gives no placement";
}

// --- A manager without a store ---

TEST(ApplicationManagerWithoutStore, ReadsGiveNothingWritesDoNothingAndCompletionsStillRun)
{
    ApplicationManager manager(nullptr);
    const LoadedLayout load = manager.loadDisplayGroups();
    EXPECT_FALSE(load.ok);
    EXPECT_TRUE(load.groups.isEmpty());
    EXPECT_EQ(manager.customAppDirectories().size(), 1);
    EXPECT_TRUE(manager.hiddenApps().isEmpty());
    EXPECT_TRUE(manager.renameGroup(QStringLiteral("g"), QStringLiteral("n")));
    EXPECT_TRUE(manager.setAlias(QStringLiteral("a"), QStringLiteral("n")));
    // Nothing is saved without a store, and the completions say so.
    int failures = 0;
    const auto count = [&](const platform::StoreError& failure) { failures += failure ? 1 : 0; };
    manager.setHidden(QStringLiteral("a"), true, count);
    manager.mergeGroups({QStringLiteral("b"), QStringLiteral("a"), true, QStringLiteral("Untitled"), {}}, count);
    manager.moveApp(QStringLiteral("a"), QStringLiteral("b"), count);
    drainMainQueue();
    EXPECT_EQ(failures, 3);
}

// --- The controller ---

struct AlertRecorder {
    QList<FatalAlert> alerts;
    int terminations = 0;
    // Whether the alert had returned when the application was ended.
    bool terminatedAfterAlert = false;

    PersistenceController::Environment environment(const QString& path)
    {
        PersistenceController::Environment environment;
        environment.storePath = path;
        environment.presentAlert = [this](const FatalAlert& alert) { alerts.append(alert); };
        environment.terminate = [this] {
            ++terminations;
            terminatedAfterAlert = !alerts.isEmpty();
        };
        return environment;
    }
};

TEST(PersistenceControllerTest, OpensTheStoreOnceWithTheCatalogueSchema)
{
    const QString path = makeTempDir(QStringLiteral("controller-ok")) + QStringLiteral("/Ambrix/Ambrix.sqlite");
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));
    const std::shared_ptr<platform::Store> store = controller.container();
    ASSERT_TRUE(store);
    EXPECT_EQ(controller.container(), store);
    EXPECT_EQ(store->schemaVersion(), CatalogSchema::currentVersion());
    EXPECT_TRUE(QFile::exists(path));
    drainMainQueue();
    EXPECT_TRUE(recorder.alerts.isEmpty());
    EXPECT_EQ(recorder.terminations, 0);

    EXPECT_EQ(PersistenceController::defaultStorePath(),
              QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Ambrix/Ambrix.sqlite"));
}

TEST(PersistenceControllerTest, AStoreThatCannotBeOpenedShowsOneQueuedAlertAndThenQuits)
{
    // A folder where the file should be.
    const QString path = makeTempDir(QStringLiteral("controller-bad")) + QStringLiteral("/Ambrix.sqlite");
    ASSERT_TRUE(QDir().mkpath(path));
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));

    EXPECT_FALSE(controller.container());
    EXPECT_TRUE(recorder.alerts.isEmpty()) << "the alert waits for the next turn of the main queue";
    EXPECT_FALSE(controller.container()) << "a failed store is not opened again";
    drainMainQueue();

    ASSERT_EQ(recorder.alerts.size(), 1);
    const FatalAlert& alert = recorder.alerts.first();
    EXPECT_EQ(alert.messageText, QStringLiteral("Database Initialization Failed"));
    EXPECT_EQ(alert.buttonTitle, QStringLiteral("Quit"));
    const QStringList lines = alert.informativeText.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Store Path: ") + path);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Domain: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Code: ")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Description: ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("UserInfo: ")));
    EXPECT_EQ(recorder.terminations, 1);
    EXPECT_TRUE(recorder.terminatedAfterAlert);

    // The catalogue over the missing store reads nothing and writes nothing.
    ApplicationManager manager(controller.container());
    EXPECT_FALSE(manager.loadDisplayGroups().ok);
    bool saved = true;
    manager.syncViewDataToDatabase({LaunchpadGroup::make({QStringLiteral("g"), {}, {}, 0, 0, false})}, {},
                                   [&](const platform::StoreError& failure) { saved = !failure; });
    drainMainQueue();
    EXPECT_FALSE(saved);
    EXPECT_EQ(recorder.alerts.size(), 1);
}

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

TEST(PersistenceControllerTest, AFileThatIsNotADatabaseIsLeftAsItWas)
{
    const QString path = makeTempDir(QStringLiteral("controller-corrupt")) + QStringLiteral("/Ambrix.sqlite");
    const QByteArray junk(4096, 'x');
    ASSERT_TRUE(writeFile(path, junk));
    AlertRecorder recorder;
    PersistenceController controller(recorder.environment(path));
    EXPECT_FALSE(controller.container());
    drainMainQueue();
    ASSERT_EQ(recorder.alerts.size(), 1);
    EXPECT_EQ(readFile(path), junk);
}

} // namespace

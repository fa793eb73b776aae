// The layout load (with its repairs) and the layout write-back, against a real store.
#include "CatalogStoreFixture.h"

#include "catalog/SourceEntity.h"

using namespace ambrix;
using namespace ambrix::test;
using platform::StoreTransaction;

namespace {

const QString kRenewed = QStringLiteral("<renewed>");

LaunchpadAppPtr memoryApp(const QString& id, const QString& alias = {})
{
    LaunchpadApp::Fields fields;
    fields.id = id;
    fields.name = id;
    fields.alias = alias;
    fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(id));
    return LaunchpadApp::make(std::move(fields));
}

LaunchpadGroupPtr memoryGroup(const QString& id, int page, int order, QList<LaunchpadAppPtr> apps,
                              bool isFolder = false, const QString& name = {})
{
    return LaunchpadGroup::make({id, name, std::move(apps), order, page, isFolder});
}

class LayoutTest : public CatalogStoreTest {
protected:
    // The ids of every visible cell stored now: the layout of a write-back made from it.
    QSet<QString> storedLayout()
    {
        QSet<QString> ids;
        for (const Cell& each : cells()) {
            if (each.page != GroupEntity::hiddenPage) {
                ids.insert(each.id);
            }
        }
        return ids;
    }

    // Writes back and waits for the save; returns whether it saved. The list counts as made
    // from `layout`, by default from what is stored now.
    bool writeBack(const QList<LaunchpadGroupPtr>& groups, std::optional<QSet<QString>> layout = std::nullopt)
    {
        std::optional<bool> saved;
        const QSet<QString> from = layout ? *layout : storedLayout();
        EXPECT_TRUE(manager->syncViewDataToDatabase(
            groups, from, [&](const platform::StoreError& failure) { saved = !failure; }));
        EXPECT_TRUE(waitUntil([&] { return saved.has_value(); }));
        drainMainQueue();
        return saved.value_or(false);
    }

    LoadedLayout load()
    {
        LoadedLayout result = manager->loadDisplayGroups();
        drainMainQueue();
        return result;
    }
};

// --- Loading and its repairs ---

struct RepairCase {
    const char* name;
    QList<Cell> stored;
    // What the load returns: each group's id and its applications' ids (kRenewed for a new id).
    QList<std::pair<QString, QStringList>> loaded;
    // Whether the load saved repairs.
    bool saves;
    // The ids of the stored cells afterwards (every page, by page and order).
    QStringList storedAfter;
};

TEST_F(LayoutTest, LoadRepairsTheStoreAndReturnsTheVisibleGroupsInPageAndOrderSequence)
{
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), h = QStringLiteral("h"), x = QStringLiteral("x");
    const QList<RepairCase> cases = {
        {"empty store", {}, {}, false, {}},
        {"only hidden cells", {{QStringLiteral("H"), -1, 0, false, {}, {h}}}, {}, false, {QStringLiteral("H")}},
        {"cells without applications are deleted, hidden page included",
         {{QStringLiteral("E"), 0, 0, true, QStringLiteral("Empty"), {}},
          {QStringLiteral("EH"), -1, 0, false, {}, {}},
          {QStringLiteral("A"), 0, 1, false, {}, {a}}},
         {{QStringLiteral("A"), {a}}},
         true,
         {QStringLiteral("A")}},
        {"a repeated group id: the lower order keeps it",
         {{QStringLiteral("G"), 0, 5, false, {}, {a}}, {QStringLiteral("G"), 0, 2, false, {}, {b}}},
         {{QStringLiteral("G"), {b}}, {kRenewed, {a}}},
         true,
         {QStringLiteral("G"), kRenewed}},
        {"a hidden cell sharing a visible cell's id keeps it",
         {{QStringLiteral("G"), -1, 0, false, {}, {h}}, {QStringLiteral("G"), 0, 0, false, {}, {a}}},
         {{QStringLiteral("G"), {a}}},
         false,
         {QStringLiteral("G"), QStringLiteral("G")}},
        {"an application id in two visible cells: the later one is renewed",
         {{QStringLiteral("B"), 0, 1, true, QStringLiteral("F"), {b, x}}, {QStringLiteral("A"), 0, 0, false, {}, {x}}},
         {{QStringLiteral("A"), {x}}, {QStringLiteral("B"), {b, kRenewed}}},
         true,
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"sorted by page then order",
         {{QStringLiteral("P3"), 3, 1, false, {}, {QStringLiteral("p3")}},
          {QStringLiteral("P05"), 0, 5, false, {}, {QStringLiteral("p05")}},
          {QStringLiteral("P02"), 0, 2, false, {}, {QStringLiteral("p02")}}},
         {{QStringLiteral("P02"), {QStringLiteral("p02")}},
          {QStringLiteral("P05"), {QStringLiteral("p05")}},
          {QStringLiteral("P3"), {QStringLiteral("p3")}}},
         false,
         {QStringLiteral("P02"), QStringLiteral("P05"), QStringLiteral("P3")}},
        {"equal page and order keep the store's sequence",
         {{QStringLiteral("Y"), 0, 1, false, {}, {QStringLiteral("y")}},
          {QStringLiteral("X"), 0, 1, false, {}, {QStringLiteral("x1")}}},
         {{QStringLiteral("Y"), {QStringLiteral("y")}}, {QStringLiteral("X"), {QStringLiteral("x1")}}},
         false,
         {QStringLiteral("Y"), QStringLiteral("X")}},
    };

    for (const RepairCase& each : cases) {
        SCOPED_TRACE(each.name);
        execute(QStringLiteral("DELETE FROM AppEntity"));
        execute(QStringLiteral("DELETE FROM GroupEntity"));
        seed(each.stored);

        const LoadedLayout first = load();
        ASSERT_TRUE(first.ok);
        EXPECT_TRUE(manager->lastLoadSucceeded());
        ASSERT_EQ(first.groups.size(), each.loaded.size());
        for (qsizetype i = 0; i < each.loaded.size(); ++i) {
            const auto& [groupId, apps] = each.loaded[i];
            const LaunchpadGroupPtr& group = first.groups[i];
            if (groupId == kRenewed) {
                EXPECT_TRUE(isUuidString(group->id())) << group->id().toStdString();
            } else {
                EXPECT_EQ(group->id(), groupId);
            }
            const QStringList ids = appIds(group);
            ASSERT_EQ(ids.size(), apps.size());
            for (qsizetype j = 0; j < apps.size(); ++j) {
                if (apps[j] == kRenewed) {
                    EXPECT_TRUE(isUuidString(ids[j])) << ids[j].toStdString();
                } else {
                    EXPECT_EQ(ids[j], apps[j]);
                }
            }
        }
        EXPECT_EQ(savedContexts, each.saves ? QStringList{ApplicationManager::loadContextName} : QStringList());

        QStringList storedIds;
        for (const Cell& stored : cells()) {
            storedIds.append(each.storedAfter.contains(kRenewed) && isUuidString(stored.id) ? kRenewed : stored.id);
        }
        EXPECT_EQ(storedIds, each.storedAfter);

        // The repairs were saved: a second load changes nothing and gives the same identifiers.
        savedContexts.clear();
        const LoadedLayout second = load();
        ASSERT_TRUE(second.ok);
        EXPECT_TRUE(savedContexts.isEmpty());
        ASSERT_EQ(second.groups.size(), first.groups.size());
        for (qsizetype i = 0; i < first.groups.size(); ++i) {
            EXPECT_EQ(second.groups[i]->id(), first.groups[i]->id());
            EXPECT_EQ(appIds(second.groups[i]), appIds(first.groups[i]));
        }
    }
}

// An application can be left in no cell (its cell was deleted under it, or a store written
// elsewhere says so). The load gives each one whose item is there a cell of its own, in the place
// of a new application, and keeps a hidden one hidden; a row whose item is gone is the sync's to
// remove and stays as it is.
TEST_F(LayoutTest, ApplicationsLeftInNoCellGetOneWhenTheirItemIsThere)
{
    const QString lost = QStringLiteral("lost"), hidden = QStringLiteral("hidden"), gone = QStringLiteral("gone");
    seed({{QStringLiteral("A"), 0, 3, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("L"), 0, 7, false, {}, {lost}},
          {QStringLiteral("H"), -1, 0, false, {}, {hidden}},
          {QStringLiteral("G"), 0, 8, false, {}, {gone}}});
    for (const QString& id : {lost, hidden}) {
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/%1.app/Contents/Info.plist").arg(id), QByteArray()));
        execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
                {AppEntity::encodeUrl(QUrl::fromLocalFile(folder + QStringLiteral("/%1.app/").arg(id))), id});
    }
    execute(QStringLiteral("DELETE FROM GroupEntity WHERE id != 'A'"));
    for (const QString& id : {lost, hidden, gone}) {
        ASSERT_FALSE(appRow(id)->groupId) << id.toStdString();
    }

    const LoadedLayout first = load();
    ASSERT_TRUE(first.ok);
    ASSERT_EQ(first.groups.size(), 2);
    EXPECT_EQ(first.groups[0]->id(), QStringLiteral("A"));
    const LaunchpadGroupPtr adopted = first.groups[1];
    EXPECT_TRUE(isUuidString(adopted->id()));
    EXPECT_EQ(appIds(adopted), QStringList{lost});
    EXPECT_EQ(std::pair(adopted->page(), adopted->order()), std::pair(0, 4));
    EXPECT_FALSE(adopted->isFolder());
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::loadContextName});

    const std::optional<AppRow> hiddenRow = appRow(hidden);
    ASSERT_TRUE(hiddenRow && hiddenRow->groupId);
    EXPECT_EQ(cell(*hiddenRow->groupId), (Cell{*hiddenRow->groupId, -1, 0, false, {}, {hidden}}));
    EXPECT_FALSE(appRow(gone)->groupId);

    // Saved: the next load finds nothing to repair.
    savedContexts.clear();
    const LoadedLayout second = load();
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(groupIds(second.groups), groupIds(first.groups));
    EXPECT_TRUE(savedContexts.isEmpty());
}

TEST_F(LayoutTest, LoadedGroupsCarryTheStoredFieldsAndApplicationsInOrder)
{
    seed({{QStringLiteral("F"), 2, 4, true, QStringLiteral("Work"), {QStringLiteral("a"), QStringLiteral("b")}}});
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 9, alias = ? WHERE id = ?"),
            {QStringLiteral("Ay"), QStringLiteral("a")});
    const LoadedLayout result = load();
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.groups.size(), 1);
    const LaunchpadGroupPtr& group = result.groups[0];
    EXPECT_EQ(group->name(), QStringLiteral("Work"));
    EXPECT_TRUE(group->isFolder());
    EXPECT_EQ(group->page(), 2);
    EXPECT_EQ(group->order(), 4);
    EXPECT_EQ(appIds(group), (QStringList{"b", "a"}));
    EXPECT_EQ(group->apps()[1]->order(), 9);
    EXPECT_EQ(group->apps()[1]->alias(), QStringLiteral("Ay"));
    EXPECT_EQ(group->apps()[1]->url(), QUrl::fromLocalFile(QStringLiteral("/Applications/a.app")));
}

// A folder flag that another tool stored as text: read as a number it was 0, and the folder
// showed as one tile with its other applications on no page.
TEST_F(LayoutTest, AFolderFlagHeldAsTextIsSettledSoThatEveryApplicationStaysOnTheGrid)
{
    const QList<std::tuple<const char*, const char*, QStringList, bool>> cases = {
        // cell, stored text, its applications, a folder after the load
        {"F", "true", {"f1", "f2", "f3"}, true},
        {"N", "no", {"n1", "n2"}, true},
        {"Y", "YES", {"y1"}, true},
        {"S", "no", {"s1"}, false},
    };
    QList<Cell> stored;
    for (const auto& [id, text, apps, folder] : cases) {
        stored.append({QString::fromLatin1(id), 0, stored.size(), false, QStringLiteral("Name ") + id, apps});
    }
    seed(stored);
    for (const auto& [id, text, apps, folder] : cases) {
        execute(QStringLiteral("UPDATE GroupEntity SET isFolder = ? WHERE id = ?"),
                {QString::fromLatin1(text), QString::fromLatin1(id)});
    }

    const LoadedLayout result = load();
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.groups.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const auto& [id, text, apps, folder] = cases[i];
        SCOPED_TRACE(id);
        EXPECT_EQ(result.groups[i]->id(), QString::fromLatin1(id));
        EXPECT_EQ(result.groups[i]->isFolder(), folder);
        EXPECT_EQ(appIds(result.groups[i]), apps);
    }
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::loadContextName});
    // Stored as numbers now: the next load has nothing to settle.
    inUnit([](StoreTransaction& unit) {
        auto rows = unit.query(QStringLiteral("SELECT count(*) FROM GroupEntity WHERE typeof(isFolder) != 'integer'"));
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.int64(0), 0);
    });
    savedContexts.clear();
    ASSERT_TRUE(load().ok);
    EXPECT_TRUE(savedContexts.isEmpty());
    EXPECT_EQ(cell(QStringLiteral("N"))->isFolder, true);
}

TEST_F(LayoutTest, ApplicationsOnAMissingExternalFolderAreMarkedUnavailable)
{
    const QString mounted = makeTempDir(QStringLiteral("mounted"));
    seed({{QStringLiteral("G"), 0, 0, true, QStringLiteral("F"),
           {QStringLiteral("gone"), QStringLiteral("near"), QStringLiteral("here"), QStringLiteral("local")}}});
    execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
            {AppEntity::encodeUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/Ext/Tools/gone.app"))), QStringLiteral("gone")});
    execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
            {AppEntity::encodeUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/Ext2/near.app"))), QStringLiteral("near")});
    execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
            {AppEntity::encodeUrl(QUrl::fromLocalFile(mounted + QStringLiteral("/here.app"))), QStringLiteral("here")});
    inUnit([&](StoreTransaction& unit) {
        SourceEntity gone = SourceEntity::fromRecord({QUuid::createUuid(), QStringLiteral("/Volumes/Ext"), 2, true});
        SourceEntity there = SourceEntity::fromRecord({QUuid::createUuid(), mounted, 2, true});
        ASSERT_FALSE(gone.insert(unit));
        ASSERT_FALSE(there.insert(unit));
        ASSERT_FALSE(unit.save());
    });

    const LoadedLayout result = load();
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.groups.size(), 1);
    QStringList unavailable;
    for (const LaunchpadAppPtr& app : result.groups[0]->apps()) {
        if (app->isSourceUnavailable()) {
            unavailable.append(app->id());
        }
    }
    EXPECT_EQ(unavailable, QStringList{QStringLiteral("gone")});
}

// --- Writing back ---

TEST_F(LayoutTest, WriteBackStoresTheWholeArrangementAndDeletesCellsItNoLongerHolds)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}},
          {QStringLiteral("F"), 0, 2, true, QStringLiteral("Work"), {QStringLiteral("c"), QStringLiteral("d")}},
          {QStringLiteral("H"), -1, 0, false, {}, {QStringLiteral("h")}}});
    const LoadedLayout loaded = load();
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(groupIds(loaded.groups), (QStringList{"A", "B", "F"}));
    const LaunchpadGroupPtr& a = loaded.groups[0];
    const LaunchpadGroupPtr& b = loaded.groups[1];
    const LaunchpadGroupPtr& folder = loaded.groups[2];

    // b is dropped into the folder, the folder is renamed and moves to page 1, c gets an alias,
    // and a new empty cell appears.
    folder->setName(QStringLiteral("Tools"));
    folder->setPage(1);
    folder->setOrder(0);
    folder->setApps({folder->apps()[1], folder->apps()[0], b->apps()[0]});
    folder->apps()[1]->setAlias(QStringLiteral("Cee"));
    const LaunchpadGroupPtr fresh = memoryGroup(QStringLiteral("N"), 0, 1, {});
    ASSERT_TRUE(writeBack({a, fresh, folder}));
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::writeBackContextName});

    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("H"), -1, 0, false, {}, {QStringLiteral("h")}},
                                    {QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
                                    {QStringLiteral("N"), 0, 1, false, {}, {}},
                                    {QStringLiteral("F"), 1, 0, true, QStringLiteral("Tools"),
                                     {QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("b")}}}));
    EXPECT_EQ(appRow(QStringLiteral("c"))->alias, QStringLiteral("Cee"));
    EXPECT_EQ(appRow(QStringLiteral("d"))->order, 0);
    EXPECT_EQ(appRow(QStringLiteral("b"))->order, 2);
    EXPECT_EQ(appRow(QStringLiteral("b"))->groupId, QStringLiteral("F"));

    // The empty cell is deleted by the next load.
    const LoadedLayout reloaded = load();
    ASSERT_TRUE(reloaded.ok);
    EXPECT_EQ(groupIds(reloaded.groups), (QStringList{"A", "F"}));
    EXPECT_FALSE(cell(QStringLiteral("N")));
}

// A drag ends while a scan's sync or an unhide has just stored a new cell: the write-back was
// made from the layout before it and must not take the new cell for one the user removed.
TEST_F(LayoutTest, AStaleWriteBackDeletesOnlyCellsOfTheLayoutItWasMadeFrom)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}},
          {QStringLiteral("H"), -1, 0, false, {}, {QStringLiteral("h")}}});
    const LoadedLayout loaded = load();
    ASSERT_TRUE(loaded.ok);
    const QSet<QString> layout = loaded.groupIds();

    // After the load: h is unhidden, and a sync stores a new application in a cell of its own.
    runAndWait([&](std::function<void()> done) {
        manager->setHidden(QStringLiteral("h"), false, [done](const platform::StoreError&) { done(); });
    });
    seed({{QStringLiteral("N"), 0, 2, false, {}, {QStringLiteral("n")}}});

    // The user's drag, made from the loaded layout, removed B (merged into A).
    loaded.groups[0]->setApps({loaded.groups[0]->apps()[0], loaded.groups[1]->apps()[0]});
    loaded.groups[0]->setIsFolder(true);
    ASSERT_TRUE(writeBack({loaded.groups[0]}, layout));

    EXPECT_FALSE(cell(QStringLiteral("B")));
    EXPECT_EQ(cell(QStringLiteral("A"))->apps, (QStringList{"a", "b"}));
    ASSERT_TRUE(cell(QStringLiteral("H")));
    EXPECT_NE(cell(QStringLiteral("H"))->page, GroupEntity::hiddenPage);
    EXPECT_EQ(cell(QStringLiteral("H"))->apps, QStringList{"h"});
    EXPECT_EQ(cell(QStringLiteral("N"))->apps, QStringList{"n"});
    EXPECT_EQ(appRows().size(), 4);
}

TEST_F(LayoutTest, WriteBackSkipsHiddenAndUnknownApplicationsButCountsTheirPositions)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("F"), {QStringLiteral("a"), QStringLiteral("b")}},
          {QStringLiteral("H"), -1, 0, false, {}, {QStringLiteral("h")}}});
    execute(QStringLiteral("UPDATE AppEntity SET alias = ?, \"order\" = 5 WHERE id = ?"),
            {QStringLiteral("Secret"), QStringLiteral("h")});
    // h is hidden in the store; y is not stored at all.
    ASSERT_TRUE(writeBack({memoryGroup(QStringLiteral("F"), 0, 0,
                                       {memoryApp(QStringLiteral("a")), memoryApp(QStringLiteral("h"), QStringLiteral("New")),
                                        memoryApp(QStringLiteral("y")), memoryApp(QStringLiteral("b"))},
                                       true, QStringLiteral("F"))}));
    EXPECT_EQ(appRow(QStringLiteral("a"))->order, 0);
    EXPECT_EQ(appRow(QStringLiteral("b"))->order, 3);
    const AppRow hidden = *appRow(QStringLiteral("h"));
    EXPECT_EQ(hidden.alias, QStringLiteral("Secret"));
    EXPECT_EQ(hidden.order, 5);
    EXPECT_EQ(hidden.groupId, QStringLiteral("H"));
    EXPECT_EQ(cell(QStringLiteral("H")), (Cell{QStringLiteral("H"), -1, 0, false, {}, {QStringLiteral("h")}}));
    EXPECT_FALSE(appRow(QStringLiteral("y")));
}

// Before, an application whose row was deleted under the program (another program writing the
// store) was left out of the write-back, which answered as saved: the cell's application and its
// name were stored nowhere, and the retry of an edit that had failed for it said that the
// arrangement was saved again. Now its row is put back from what the screen holds. One whose
// item is gone stays out (WriteBackSkipsHiddenAndUnknownApplicationsButCountsTheirPositions).
TEST_F(LayoutTest, WriteBackPutsBackTheRowOfAnApplicationDeletedUnderTheProgram)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("F"), 0, 1, true, QStringLiteral("Work"), {QStringLiteral("b"), QStringLiteral("c")}}});
    const QUrl bundle = QUrl::fromLocalFile(folder + QStringLiteral("/b.app/"));
    ASSERT_TRUE(writeFile(bundle.toLocalFile() + QStringLiteral("Contents/Info.plist"), QByteArray()));
    execute(QStringLiteral("UPDATE AppEntity SET url = ?, bundleName = 'Bee', version = '2.1', build = '77' "
                           "WHERE id = 'b'"),
            {AppEntity::encodeUrl(bundle)});
    const LoadedLayout loaded = load();
    ASSERT_TRUE(loaded.ok);
    execute(QStringLiteral("DELETE FROM AppEntity WHERE id = 'b'"));

    const LaunchpadGroupPtr& work = loaded.groups[1];
    work->apps()[0]->setAlias(QStringLiteral("Buzz"));
    ASSERT_TRUE(writeBack(loaded.groups));

    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
                                    {QStringLiteral("F"), 0, 1, true, QStringLiteral("Work"),
                                     {QStringLiteral("b"), QStringLiteral("c")}}}));
    EXPECT_EQ(appRow(QStringLiteral("b")),
              (AppRow{QStringLiteral("b"), 0, QStringLiteral("Buzz"), std::nullopt, QStringLiteral("F")}));
    const LoadedLayout reloaded = load();
    ASSERT_TRUE(reloaded.ok);
    ASSERT_EQ(groupIds(reloaded.groups), (QStringList{"A", "F"}));
    const LaunchpadAppPtr back = reloaded.groups[1]->apps()[0];
    EXPECT_EQ(back->id(), QStringLiteral("b"));
    EXPECT_EQ(back->name(), QStringLiteral("b"));
    EXPECT_EQ(back->shownName(), QStringLiteral("Buzz"));
    EXPECT_EQ(back->bundleId(), QStringLiteral("org.example.b"));
    EXPECT_EQ(back->url(), bundle);
    EXPECT_EQ(std::tuple(back->bundleName(), back->version(), back->build()),
              std::tuple(QStringLiteral("Bee"), QStringLiteral("2.1"), QStringLiteral("77")));
}

TEST_F(LayoutTest, AFailedWriteBackSaveChangesNothing)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("B"), 0, 1, false, {}, {QStringLiteral("b")}}});
    const QList<Cell> before = cells();
    faults->fail(platform::StoreFaults::Point::commit, 1);
    EXPECT_FALSE(writeBack({memoryGroup(QStringLiteral("A"), 3, 0, {memoryApp(QStringLiteral("a"))})}));
    EXPECT_EQ(cells(), before);
    EXPECT_TRUE(savedContexts.isEmpty());
}

// --- Loss of the arrangement after a failed load or during a restore ---

TEST_F(LayoutTest, AFailedLoadIsToldApartFromAnEmptyOneAndItsEmptyLayoutIsNeverWrittenBack)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("F"), 0, 1, true, QStringLiteral("Work"), {QStringLiteral("b"), QStringLiteral("c")}}});
    const LoadedLayout good = load();
    ASSERT_TRUE(good.ok);
    const QList<Cell> before = cells();

    faults->fail(platform::StoreFaults::Point::prepare, 100);
    const LoadedLayout failed = load();
    faults->clear();
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.groups.isEmpty());
    EXPECT_FALSE(manager->lastLoadSucceeded());

    // What a display model holding the failed result would write: refused.
    EXPECT_FALSE(manager->syncViewDataToDatabase({}, storedLayout()));
    drainMainQueue();
    EXPECT_EQ(cells(), before);
    EXPECT_EQ(appRows().size(), 3);

    // The groups it kept from the last good load are still written.
    good.groups[0]->setOrder(7);
    EXPECT_TRUE(writeBack(good.groups));
    EXPECT_EQ(cell(QStringLiteral("A"))->order, 7);
    EXPECT_EQ(cell(QStringLiteral("F"))->apps, (QStringList{"b", "c"}));
}

TEST_F(LayoutTest, AFailedSaveOfTheRepairsIsAFailedLoadAndTheNextLoadRepairsAgain)
{
    seed({{QStringLiteral("G"), 0, 0, false, {}, {QStringLiteral("a")}},
          {QStringLiteral("G"), 0, 1, false, {}, {QStringLiteral("b")}}});
    faults->fail(platform::StoreFaults::Point::commit, 1);
    const LoadedLayout failed = load();
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.groups.isEmpty());
    EXPECT_EQ(cells()[1].id, QStringLiteral("G")) << "the repair was rolled back";

    const LoadedLayout repaired = load();
    ASSERT_TRUE(repaired.ok);
    ASSERT_EQ(repaired.groups.size(), 2);
    EXPECT_EQ(repaired.groups[0]->id(), QStringLiteral("G"));
    EXPECT_TRUE(isUuidString(repaired.groups[1]->id()));
}

// A refused write-back still completes, later, as one that ran: before, its completion never
// came, and the caller's retries of what was unsaved went on doing nothing.
TEST_F(LayoutTest, NoWriteBackWhileARestoreIsPendingAndNeverOfAnEmptyArrangement)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {QStringLiteral("a")}}});
    const LoadedLayout loaded = load();
    ASSERT_TRUE(loaded.ok);
    std::vector<platform::StoreError> outcomes;
    const auto note = [&outcomes](const platform::StoreError& failure) { outcomes.push_back(failure); };

    manager->setRestorePending(true);
    EXPECT_TRUE(manager->isRestorePending());
    loaded.groups[0]->setPage(4);
    EXPECT_FALSE(manager->syncViewDataToDatabase(loaded.groups, storedLayout(), note));
    EXPECT_TRUE(outcomes.empty()) << "never inside the call";
    EXPECT_FALSE(manager->syncViewDataToDatabase({}, storedLayout(), note));
    drainMainQueue();
    EXPECT_EQ(cell(QStringLiteral("A"))->page, 0);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[0]) << "not written while the store is replaced: still unsaved";
    EXPECT_TRUE(outcomes[1]);

    manager->setRestorePending(false);
    outcomes.clear();
    // Even after a good load, an empty arrangement would only delete every visible cell; a
    // screen without cells has nothing to write.
    EXPECT_FALSE(manager->syncViewDataToDatabase({}, storedLayout(), note));
    drainMainQueue();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_TRUE(writeBack(loaded.groups));
    EXPECT_EQ(cell(QStringLiteral("A"))->page, 4);
}

} // namespace

// The single store edits: application folders, hiding and unhiding, merging, moving, renaming
// and aliases, against a real store.
#include "CatalogStoreFixture.h"

#include "app/AppState.h"
#include "catalog/MissingRow.h"
#include "catalog/SourceEntity.h"

using namespace ambrix;
using namespace ambrix::test;
using platform::StoreTransaction;

namespace {

// Application ids shared by the tests; cell ids are written in upper case, so an expected Cell's
// id and its list of applications read apart.
const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");

// Each helper below drives one asynchronous manager edit through runAndWait and hands back the
// StoreError its completion received; an empty error counts as false, as the checks on hide show.
class EditsTest : public CatalogStoreTest {
protected:
    // Each edit returns what its completion was told.
    platform::StoreError hide(const QString& id, bool hidden)
    {
        // The completion captures this by reference, and it is read only after runAndWait returns,
        // so the completion must have run by then.
        platform::StoreError outcome;
        runAndWait([&](std::function<void()> done) {
            // done is captured by copy, so the completion still holds it if the manager calls it
            // after the enclosing lambda has returned.
            manager->setHidden(id, hidden, [done, &outcome](const platform::StoreError& failure) {
                outcome = failure;
                done();
            });
        });
        return outcome;
    }
    // The merge as the display model works it out from its cells, here the stored ones; a cell
    // it does not hold is named by its id alone.
    platform::StoreError merge(const QString& source, const QString& target)
    {
        // A stored cell becomes a full side; an unknown id becomes a side that is not a folder,
        // with no name and no applications, so a missing cell still reaches GroupMerge.
        const auto sideOf = [this](const QString& id) {
            const std::optional<Cell> stored = cell(id);
            return stored ? GroupMerge::Side<QString>{stored->id, stored->isFolder, stored->name, stored->apps}
                          : GroupMerge::Side<QString>{id, false, {}, {}};
        };
        // Used when GroupMerge::merge gives no result, as for a cell merged into itself. The store
        // is then still asked, with no applications named, and its answer is what the tests check.
        GroupMerge::Result<QString> merged{target, source, false, {}, {}};
        // "Untitled" is the name a merge of two single cells gives the new folder, as the first
        // merge test expects.
        if (const auto worked = GroupMerge::merge(sideOf(source), sideOf(target), QStringLiteral("Untitled"))) {
            merged = *worked;
        }
        return store(merged);
    }
    // Hands a result straight to the store without GroupMerge, so a test can name an order or
    // applications that the display model would not produce.
    platform::StoreError store(const GroupMerge::Result<QString>& merged)
    {
        platform::StoreError outcome;
        runAndWait([&](std::function<void()> done) {
            manager->mergeGroups(merged, [done, &outcome](const platform::StoreError& failure) {
                outcome = failure;
                done();
            });
        });
        return outcome;
    }
    platform::StoreError move(const QString& app, const QString& target)
    {
        platform::StoreError outcome;
        runAndWait([&](std::function<void()> done) {
            manager->moveApp(app, target, [done, &outcome](const platform::StoreError& failure) {
                outcome = failure;
                done();
            });
        });
        return outcome;
    }
    // A missing cell gives an empty list through value_or. Each application's stored order is read
    // in the cell's listed order, so the list shows whether the store renumbered it.
    QList<qint64> appOrders(const QString& groupId)
    {
        QList<qint64> orders;
        for (const QString& id : cell(groupId).value_or(Cell{}).apps) {
            orders.append(appRow(id)->order);
        }
        return orders;
    }
};

// --- Application folders ---

TEST_F(EditsTest, TheFolderListStartsWithTheDefaultFolderAndFollowsTheStoredRows)
{
    const QList<AppDirectory> first = manager->customAppDirectories();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].path, AppDirectoryPath::system(QStringLiteral("/Applications")));
    EXPECT_TRUE(first[0].enabled);
    EXPECT_FALSE(first[0].isCustom);
    // The default entry has a fresh id on every call, so its id never matches a stored row; the
    // last part of this test relies on that.
    EXPECT_NE(manager->customAppDirectories()[0].id, first[0].id) << "a fresh id on every call";

    const AppDirectory home{QUuid::createUuid(), AppDirectoryPath::userHome(QStringLiteral("/Apps")), true, true};
    const AppDirectory volume{QUuid::createUuid(), AppDirectoryPath::external(QStringLiteral("/media/usb/Apps")), false, true};
    manager->addCustomAppDirectory(home);
    manager->addCustomAppDirectory(volume);
    drainMainQueue();
    // Each add saves once on the main context.
    EXPECT_EQ(savedContexts, (QStringList{platform::Store::mainContextName(), platform::Store::mainContextName()}));
    QList<AppDirectory> listed = manager->customAppDirectories();
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed[1], home);
    EXPECT_EQ(listed[2], volume);

    // No drain follows: the list read next already shows the enable and the removal.
    manager->setCustomAppDirectoryEnabled(volume.id, true);
    manager->removeCustomAppDirectory(home.id);
    listed = manager->customAppDirectories();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1].id, volume.id);
    EXPECT_TRUE(listed[1].enabled);

    // Identifiers that are not stored (the default row's among them) change and save nothing.
    drainMainQueue();
    savedContexts.clear();
    manager->setCustomAppDirectoryEnabled(listed[0].id, false);
    manager->removeCustomAppDirectory(QUuid::createUuid());
    drainMainQueue();
    EXPECT_TRUE(savedContexts.isEmpty());
    EXPECT_EQ(manager->customAppDirectories().size(), 2);
}

TEST_F(EditsTest, AFailedFolderSaveIsRolledBack)
{
    // Only the next commit fails; the count of 1 leaves later commits alone.
    faults->fail(platform::StoreFaults::Point::commit, 1);
    manager->addCustomAppDirectory({QUuid::createUuid(), AppDirectoryPath::system(QStringLiteral("/opt/apps")), true, true});
    // The failed add is gone, and only the default folder is listed.
    EXPECT_EQ(manager->customAppDirectories().size(), 1);
    // The main context is usable again afterwards.
    manager->addCustomAppDirectory({QUuid::createUuid(), AppDirectoryPath::system(QStringLiteral("/opt/apps")), true, true});
    EXPECT_EQ(manager->customAppDirectories().size(), 2);
}

// --- Hiding and unhiding ---

TEST_F(EditsTest, HidingASingleCellMovesItToTheHiddenPageWithItsIdentity)
{
    seed({{QStringLiteral("A"), 0, 3, false, {}, {a}}, {QStringLiteral("B"), 0, 4, false, {}, {b}}});
    // The application's own order is set apart from its cell's order of 3, so the check below can
    // tell that hiding moves the cell and leaves the application's order alone.
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 2 WHERE id = ?"), {a});
    hide(a, true);
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::syncContextName});
    // The hidden cell keeps its id A but goes to page -1, order 0.
    EXPECT_EQ(cell(QStringLiteral("A")), (Cell{QStringLiteral("A"), -1, 0, false, {}, {a}}));
    EXPECT_EQ(appRow(a)->hidden, true);
    EXPECT_EQ(appRow(a)->order, 2) << "the application's own order stays";
    ASSERT_EQ(manager->hiddenApps().size(), 1);
    EXPECT_EQ(manager->hiddenApps()[0]->id(), a);
    // Hidden cells are left out of the display groups, so only B is shown.
    EXPECT_EQ(groupIds(manager->loadDisplayGroups().groups), QStringList{QStringLiteral("B")});
}

TEST_F(EditsTest, HidingAnApplicationOfAFolderGivesItACellOfItsOwn)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a, b, c}}});
    hide(b, true);
    EXPECT_EQ(cell(QStringLiteral("F")), (Cell{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a, c}}));
    // Seeded as a, b, c with orders 0, 1, 2; hiding b leaves a and c at 0 and 2 without
    // renumbering, unlike a move out of a folder.
    EXPECT_EQ(appOrders(QStringLiteral("F")), (QList<qint64>{0, 2})) << "the others keep their orders";
    const AppRow hidden = *appRow(b);
    ASSERT_TRUE(hidden.groupId);
    // The hidden application's new cell gets a freshly made UUID string as its id.
    EXPECT_TRUE(isUuidString(*hidden.groupId));
    EXPECT_EQ(cell(*hidden.groupId), (Cell{*hidden.groupId, -1, 0, false, {}, {b}}));
    EXPECT_EQ(hidden.hidden, true);
}

TEST_F(EditsTest, HidingTheLastApplicationOfAFolderDeletesTheFolder)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a}}});
    hide(a, true);
    EXPECT_FALSE(cell(QStringLiteral("F")));
    const QList<Cell> stored = cells();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].page, -1);
    // The only cell left is the hidden one holding a.
    EXPECT_EQ(stored[0].apps, QStringList{a});
}

TEST_F(EditsTest, UnhidingASingleCellPlacesItLikeANewApplication)
{
    // A 4×4 grid gives 16 places on a page, and the 16 seeded cells fill page 0.
    AppState::shared().setColumnsPerPage(4);
    AppState::shared().setRowsPerPage(4);
    QList<Cell> seeded;
    for (int i = 0; i < 16; ++i) {
        seeded.append({QStringLiteral("P0-%1").arg(i), 0, i, false, {}, {QStringLiteral("p0-%1").arg(i)}});
    }
    // Page 1's highest order is 6, so the unhidden cell is expected at order 7 there.
    seeded.append({QStringLiteral("P1"), 1, 6, false, {}, {QStringLiteral("p1")}});
    seeded.append({QStringLiteral("H"), -1, 0, false, {}, {a}});
    seed(seeded);
    hide(a, false);
    // The grid is widened to 7×5 only after the unhide, so the check reads the placement as stored
    // under the 4×4 grid.
    AppState::shared().setColumnsPerPage(7);
    AppState::shared().setRowsPerPage(5);
    // Page 0 is full (capacity 16); page 1 has room: after its highest order.
    EXPECT_EQ(cell(QStringLiteral("H")), (Cell{QStringLiteral("H"), 1, 7, false, {}, {a}}));
    EXPECT_EQ(appRow(a)->hidden, false);
    EXPECT_TRUE(manager->hiddenApps().isEmpty());
}

TEST_F(EditsTest, UnhidingAnApplicationInAFolderOnlyClearsItsFlag)
{
    seed({{QStringLiteral("F"), 2, 3, true, QStringLiteral("Work"), {a, b}}});
    // Only b's flag is set directly; it stays inside folder F.
    execute(QStringLiteral("UPDATE AppEntity SET hidden = 1 WHERE id = ?"), {b});
    hide(b, false);
    // The folder's page, order, name and members are unchanged.
    EXPECT_EQ(cell(QStringLiteral("F")), (Cell{QStringLiteral("F"), 2, 3, true, QStringLiteral("Work"), {a, b}}));
    EXPECT_EQ(appRow(b)->hidden, false);
}

TEST_F(EditsTest, HidingAnUnknownApplicationSavesNothingAndStillCompletes)
{
    seed({{QStringLiteral("A"), 0, 0, false, {}, {a}}});
    // The call still returns, which shows the completion ran even though nothing was saved.
    hide(QStringLiteral("missing"), true);
    EXPECT_TRUE(savedContexts.isEmpty());
}

TEST_F(EditsTest, TheHiddenListMarksApplicationsOnAMissingExternalFolder)
{
    // H1 and its application a come first, so a is expected first in the hidden list.
    seed({{QStringLiteral("H1"), -1, 0, false, {}, {a}}, {QStringLiteral("H2"), -1, 0, false, {}, {b}}});
    execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
            {AppEntity::encodeUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/Ext/a.app"))), a});
    execute(QStringLiteral("UPDATE AppEntity SET url = ? WHERE id = ?"),
            {AppEntity::encodeUrl(QUrl::fromLocalFile(QStringLiteral("/Volumes/External/b.app"))), b});
    inUnit([&](StoreTransaction& unit) {
        // The source record is stored for /Volumes/Ext only; insert and save return an error value
        // that is empty on success.
        SourceEntity gone = SourceEntity::fromRecord({QUuid::createUuid(), QStringLiteral("/Volumes/Ext"), 2, true});
        ASSERT_FALSE(gone.insert(unit));
        ASSERT_FALSE(unit.save());
    });
    const QList<LaunchpadAppPtr> hidden = manager->hiddenApps();
    ASSERT_EQ(hidden.size(), 2);
    EXPECT_TRUE(hidden[0]->isSourceUnavailable());
    // b is not marked, so the folder match compares whole path parts and not a bare prefix of the
    // text.
    EXPECT_FALSE(hidden[1]->isSourceUnavailable()) << "a folder whose name only begins the same";
}

// --- Merging ---

TEST_F(EditsTest, MergingTwoSingleCellsMakesTheTargetAnUntitledFolder)
{
    seed({{QStringLiteral("S"), 0, 0, false, {}, {a}}, {QStringLiteral("T"), 1, 4, false, {}, {b}}});
    // Every application order is set to 3, so the renumbering checked below comes from the merge
    // alone.
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 3"));
    merge(QStringLiteral("S"), QStringLiteral("T"));
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::mergeGroupContextName});
    // Target T keeps page 1 and order 4 and becomes a folder. Its own application b comes first,
    // then a from S; S is deleted.
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("T"), 1, 4, true, QStringLiteral("Untitled"), {b, a}}}));
    EXPECT_EQ(appOrders(QStringLiteral("T")), (QList<qint64>{0, 1}));
}

TEST_F(EditsTest, MergingIntoANamedFolderAppendsAndKeepsTheName)
{
    // Both are named folders; the merge keeps the target's name "Work" and drops "Other".
    seed({{QStringLiteral("T"), 0, 0, true, QStringLiteral("Work"), {a, b}},
          {QStringLiteral("S"), 0, 1, true, QStringLiteral("Other"), {c, d}}});
    merge(QStringLiteral("S"), QStringLiteral("T"));
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("T"), 0, 0, true, QStringLiteral("Work"), {a, b, c, d}}}));
    EXPECT_EQ(appOrders(QStringLiteral("T")), (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(EditsTest, MergingWithAMissingCellOrACellIntoItselfChangesNothing)
{
    const QList<Cell> layout = {{QStringLiteral("S"), 0, 0, false, {}, {a}},
                                {QStringLiteral("T"), 0, 1, true, QStringLiteral("Work"), {b, c}}};
    seed(layout);
    // The first two merges name a missing cell; the last two merge a cell into itself.
    merge(QStringLiteral("S"), QStringLiteral("missing"));
    merge(QStringLiteral("missing"), QStringLiteral("T"));
    merge(QStringLiteral("T"), QStringLiteral("T"));
    merge(QStringLiteral("S"), QStringLiteral("S"));
    EXPECT_TRUE(savedContexts.isEmpty());
    EXPECT_EQ(cells(), layout);
    // Each application still belongs to a cell after these merges.
    for (const AppRow& row : appRows()) {
        EXPECT_TRUE(row.groupId) << row.id.toStdString() << " was stranded";
    }
}

// The store carries out the display model's result as it stands: its order, and no application
// of the two cells lost where the result does not name one (the display model did not show it).
TEST_F(EditsTest, AMergeStoresTheResultsOrderAndKeepsAnApplicationTheResultDoesNotName)
{
    seed({{QStringLiteral("T"), 0, 0, true, QStringLiteral("Work"), {a, b}}, {QStringLiteral("S"), 0, 1, false, {}, {c}}});
    // The result names only c and a. The store writes them in that order and then appends b, which
    // the result left out, giving orders 0, 1, 2.
    store({QStringLiteral("T"), QStringLiteral("S"), false, QStringLiteral("Work"), {c, a}});
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("T"), 0, 0, true, QStringLiteral("Work"), {c, a, b}}}));
    EXPECT_EQ(appOrders(QStringLiteral("T")), (QList<qint64>{0, 1, 2}));
}

// --- Moving ---

TEST_F(EditsTest, MovingTheApplicationOfASingleCellIntoAFolderDeletesTheCell)
{
    seed({{QStringLiteral("S"), 0, 0, false, {}, {a}}, {QStringLiteral("F"), 0, 1, true, QStringLiteral("Work"), {b, c}}});
    // S held only a, so moving a empties S and deletes it, and a is appended to F.
    move(a, QStringLiteral("F"));
    EXPECT_EQ(savedContexts, QStringList{ApplicationManager::mergeFolderContextName});
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("F"), 0, 1, true, QStringLiteral("Work"), {b, c, a}}}));
    EXPECT_EQ(appOrders(QStringLiteral("F")), (QList<qint64>{0, 1, 2}));
}

TEST_F(EditsTest, MovingAnApplicationWithinItsFolderMakesItLast)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a, b, c}}});
    // Seeded as a, b, c; a goes to the end, and all three are renumbered 0, 1, 2.
    move(a, QStringLiteral("F"));
    EXPECT_EQ(cell(QStringLiteral("F"))->apps, (QStringList{b, c, a}));
    EXPECT_EQ(appOrders(QStringLiteral("F")), (QList<qint64>{0, 1, 2}));
}

TEST_F(EditsTest, MovingOutOfAFolderRenumbersWhatRemainsOrDeletesAnEmptiedFolder)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a, b, c}},
          {QStringLiteral("G"), 0, 1, true, QStringLiteral("One"), {d}},
          {QStringLiteral("T"), 0, 2, false, {}, {QStringLiteral("t")}}});
    // F {a, b, c} becomes {a, c} with orders 0, 1. T {t} becomes {t, b} and stays a cell that is
    // not a folder and has no name.
    move(b, QStringLiteral("T"));
    EXPECT_EQ(cell(QStringLiteral("F"))->apps, (QStringList{a, c}));
    EXPECT_EQ(appOrders(QStringLiteral("F")), (QList<qint64>{0, 1}));
    EXPECT_EQ(cell(QStringLiteral("T")), (Cell{QStringLiteral("T"), 0, 2, false, {}, {QStringLiteral("t"), b}}))
        << "the target's folder flag and name stay";

    // F is {a, c}, so moving c to the end changes nothing, and a stays first.
    move(c, QStringLiteral("F")); // within: a stays first
    move(a, QStringLiteral("G"));
    EXPECT_EQ(cell(QStringLiteral("F"))->apps, QStringList{c}) << "a folder left with one application stays a folder";
    EXPECT_TRUE(cell(QStringLiteral("F"))->isFolder);
    // c was F's last application, so F is deleted and G becomes {d, a, c}.
    move(c, QStringLiteral("G"));
    EXPECT_FALSE(cell(QStringLiteral("F")));
    EXPECT_EQ(cell(QStringLiteral("G"))->apps, (QStringList{d, a, c}));
}

TEST_F(EditsTest, MovingAMissingApplicationOrIntoAMissingCellChangesNothing)
{
    const QList<Cell> layout = {{QStringLiteral("S"), 0, 0, false, {}, {a}}};
    seed(layout);
    // Neither move finds what it names, so nothing is saved and the layout stays as seeded.
    move(QStringLiteral("missing"), QStringLiteral("S"));
    move(a, QStringLiteral("missing"));
    EXPECT_TRUE(savedContexts.isEmpty());
    EXPECT_EQ(cells(), layout);
}

TEST_F(EditsTest, MovingKeepsAnotherApplicationThatSharesTheIdInTheTarget)
{
    // Two rows share the id a; the row in S is seeded first.
    seed({{QStringLiteral("S"), 0, 0, false, {}, {a}}, {QStringLiteral("F"), 0, 1, true, QStringLiteral("F"), {a, b}}});
    move(a, QStringLiteral("F")); // the first row with id "a" is the one in S
    EXPECT_FALSE(cell(QStringLiteral("S")));
    // S's row is appended after F's own a and b, and F's a stays where it was.
    EXPECT_EQ(cell(QStringLiteral("F"))->apps, (QStringList{a, b, a}));
    for (const AppRow& row : appRows()) {
        EXPECT_EQ(row.groupId, QStringLiteral("F"));
    }
}

// --- Renaming and aliases ---

TEST_F(EditsTest, RenameAndAliasWriteOnTheMainContextAndAnEmptyAliasClears)
{
    seed({{QStringLiteral("F"), 0, 0, true, QStringLiteral("Work"), {a}}});
    manager->renameGroup(QStringLiteral("F"), QStringLiteral("Play"));
    manager->setAlias(a, QStringLiteral("Ay"));
    drainMainQueue();
    // The rename and the alias each save once on the main context.
    EXPECT_EQ(savedContexts, (QStringList{platform::Store::mainContextName(), platform::Store::mainContextName()}));
    EXPECT_EQ(cell(QStringLiteral("F"))->name, QStringLiteral("Play"));
    EXPECT_EQ(appRow(a)->alias, QStringLiteral("Ay"));
    // The shown name is the alias in place of the application's name.
    EXPECT_EQ(manager->loadDisplayGroups().groups[0]->apps()[0]->shownName(), QStringLiteral("Ay"));

    manager->setAlias(a, QString());
    // With a fallback that is not empty, this passes only if the stored alias is present and
    // empty; if it were unset, the fallback would be read.
    EXPECT_EQ(appRow(a)->alias.value_or(QStringLiteral("unset")), QString());
    // With the alias empty, the shown name falls back to a.
    EXPECT_EQ(manager->loadDisplayGroups().groups[0]->apps()[0]->shownName(), a);

    savedContexts.clear();
    manager->renameGroup(QStringLiteral("missing"), QStringLiteral("X"));
    manager->setAlias(QStringLiteral("missing"), QStringLiteral("X"));
    drainMainQueue();
    EXPECT_TRUE(savedContexts.isEmpty());
}

// An edit of a record the store does not hold changes nothing and says so: before, it answered
// as saved, and the display model took what it showed for stored. A hide or an unhide of an
// application that is not stored at all is no failure: it is shown nowhere, and a retry could
// never find it.
TEST_F(EditsTest, AnEditOfARecordTheStoreDoesNotHoldAnswersThatItWasNotSaved)
{
    const QList<Cell> layout = {{QStringLiteral("S"), 0, 0, false, {}, {a}},
                                {QStringLiteral("T"), 0, 1, true, QStringLiteral("Work"), {b, c}}};
    seed(layout);
    struct Case {
        const char* what;
        std::function<platform::StoreError()> edit;
    };
    // Every case here must answer with a missing-row error, as judged by isMissingRow.
    const Case cases[] = {
        {"merge of a missing cell", [&] { return merge(QStringLiteral("missing"), QStringLiteral("T")); }},
        {"merge onto a missing cell", [&] { return merge(QStringLiteral("S"), QStringLiteral("missing")); }},
        // Before, the folder was stored without it, and the merge answered as saved.
        {"merge of an application neither cell holds",
         [&] {
             // a is in S, but d is held by neither cell, so the store refuses the whole result.
             return store({QStringLiteral("T"), QStringLiteral("S"), false, QStringLiteral("Work"), {b, c, a, d}});
         }},
        {"move of a missing application", [&] { return move(QStringLiteral("missing"), QStringLiteral("T")); }},
        {"move into a missing cell", [&] { return move(a, QStringLiteral("missing")); }},
        {"rename of a missing cell", [&] { return manager->renameGroup(QStringLiteral("missing"), QStringLiteral("X")); }},
        {"alias of a missing application", [&] { return manager->setAlias(QStringLiteral("missing"), QStringLiteral("X")); }},
    };
    for (const Case& each : cases) {
        const platform::StoreError outcome = each.edit();
        EXPECT_TRUE(isMissingRow(outcome)) << each.what << ": " << outcome.description().toStdString();
    }
    // Hiding or unhiding an application that is not stored answers with no error.
    EXPECT_FALSE(hide(QStringLiteral("missing"), true));
    EXPECT_FALSE(hide(QStringLiteral("missing"), false));
    // Drained so any queued save would show up before the check that nothing was saved.
    drainMainQueue();
    EXPECT_TRUE(savedContexts.isEmpty());
    EXPECT_EQ(cells(), layout);
}

} // namespace

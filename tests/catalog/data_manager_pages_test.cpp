// The display model's paging, publishing and reloading, including what happens when the store
// cannot be read.
#include "DataManagerFixture.h"

#include "app/NotificationChannel.h"
#include "catalog/ApplicationManager.h"
#include "platform/defaults/UserDefaults.h"
#include "catalog/DisplayDataStructureSnapshot.h"
#include "platform/system/NotificationCenter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <memory>
#include <vector>

using namespace ambrix;
using namespace ambrix::test;

namespace {

struct Placed {
    const char* id;
    int page;
    int order;
};

QList<LaunchpadGroupPtr> groupsAt(const std::vector<Placed>& places)
{
    QList<LaunchpadGroupPtr> groups;
    for (const Placed& place : places) {
        groups.append(single(QString::fromLatin1(place.id), place.page, place.order));
    }
    return groups;
}

QList<LaunchpadGroupPtr> manyOnPage(int count, int page, const QString& prefix = QStringLiteral("g"))
{
    QList<LaunchpadGroupPtr> groups;
    for (int i = 0; i < count; ++i) {
        groups.append(single(prefix + QString::number(i), page, i));
    }
    return groups;
}

} // namespace

// --- Paging ---------------------------------------------------------------------------------

struct PagingCase {
    const char* name;
    int capacity;
    std::vector<Placed> given;
    QStringList expected;
};

class PaginateGroups : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PaginateGroups, PlacesInTheGivenSequenceAndClosesEmptyPages)
{
    const PagingCase& c = GetParam();
    const QList<LaunchpadGroupPtr> given = groupsAt(c.given);
    const QList<LaunchpadGroupPtr> paged = paginateGroups(c.capacity, given);
    EXPECT_EQ(describe(paged), c.expected);
    // The same objects come back, edited in place.
    for (const LaunchpadGroupPtr& group : paged) {
        EXPECT_TRUE(given.contains(group));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PaginateGroups,
    ::testing::Values(
        PagingCase{"fullPagesPushOnward", 2, {{"A", 0, 0}, {"B", 0, 1}, {"C", 0, 2}, {"D", 1, 0}, {"E", 1, 1}},
                   {"A@0.0", "B@0.1", "C@1.0", "D@1.1", "E@2.0"}},
        // The old order plays no part: the position in the given sequence decides.
        PagingCase{"orderFollowsSequence", 35, {{"X", 0, 5}, {"Y", 0, 0}}, {"X@0.0", "Y@0.1"}},
        PagingCase{"gapsAreClosed", 35, {{"A", 0, 0}, {"B", 3, 0}}, {"A@0.0", "B@1.0"}},
        PagingCase{"leadingGapIsClosed", 35, {{"A", 1, 0}, {"B", 2, 0}}, {"A@0.0", "B@1.0"}},
        // Applications parked on page 100 by a restore end up behind the last real page.
        PagingCase{"parkedPageMovesUp", 35, {{"A", 0, 0}, {"B", 1, 0}, {"P", 100, 0}}, {"A@0.0", "B@1.0", "P@2.0"}},
        // Groups come back page by page, whatever the given sequence.
        PagingCase{"outputIsPageByPage", 35, {{"L", 1, 0}, {"F", 0, 0}}, {"F@0.0", "L@1.0"}},
        // A nonsensical capacity must not hang the paging: it counts as one cell per page.
        PagingCase{"capacityBelowOne", 0, {{"A", 0, 0}, {"B", 0, 1}}, {"A@0.0", "B@1.0"}},
        // Page numbers from a hand-edited store or a restored backup: no walk over the numbers,
        // and a full last page number pushes onward without wrapping around.
        PagingCase{"farPageNumbers",
                   1,
                   {{"A", std::numeric_limits<int>::max(), 0}, {"B", std::numeric_limits<int>::max(), 1}, {"C", 100'000'000, 0},
                    {"N", -7, 0}},
                   {"N@0.0", "C@1.0", "A@2.0", "B@3.0"}}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

TEST(PaginateGroupsOverflow, TheThirtySixthGroupOfAPageMovesToTheNextPage)
{
    const QList<LaunchpadGroupPtr> paged = paginateGroups(35, manyOnPage(36, 0));
    ASSERT_EQ(paged.size(), 36);
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(paged[i]->page(), 0);
        EXPECT_EQ(paged[i]->order(), i);
    }
    EXPECT_EQ(paged[35]->page(), 1);
    EXPECT_EQ(paged[35]->order(), 0);
    EXPECT_EQ(LaunchpadDataManager::countPages(paged), 2);
}

TEST(CompactEmptyPages, RenumbersUsedPagesAndReportsTheMissingOnes)
{
    EXPECT_TRUE(compactEmptyPages({}).groups.isEmpty());
    EXPECT_TRUE(compactEmptyPages({}).removedPages.isEmpty());

    CompactedPages compacted = compactEmptyPages(groupsAt({{"A", 3, 0}, {"B", 0, 0}, {"C", 3, 1}}));
    EXPECT_EQ(describe(compacted.groups), (QStringList{"A@1.0", "B@0.0", "C@1.1"})); // given order kept
    EXPECT_EQ(compacted.removedPages, (QList<int>{1, 2}));

    compacted = compactEmptyPages(groupsAt({{"A", 1, 0}, {"B", 2, 0}}));
    EXPECT_EQ(describe(compacted.groups), (QStringList{"A@0.0", "B@1.0"}));
    EXPECT_EQ(compacted.removedPages, (QList<int>{0}));

    // Nothing counts as missing below page 0.
    compacted = compactEmptyPages(groupsAt({{"H", -1, 0}}));
    EXPECT_EQ(describe(compacted.groups), (QStringList{"H@0.0"}));
    EXPECT_TRUE(compacted.removedPages.isEmpty());
}

TEST(CompactEmptyPages, FarPageNumbersCostOnlyThePagesInUse)
{
    const CompactedPages compacted =
        compactEmptyPages(groupsAt({{"A", std::numeric_limits<int>::max(), 0}, {"B", 100'000'000, 0}, {"C", 2, 0}}));
    EXPECT_EQ(describe(compacted.groups), (QStringList{"A@2.0", "B@1.0", "C@0.0"}));
    // The list of the numbers left out is bounded.
    ASSERT_EQ(compacted.removedPages.size(), 10'000);
    EXPECT_EQ(compacted.removedPages.first(), 0);
    EXPECT_EQ(compacted.removedPages[2], 3);
}

TEST(PaginateGroupsNotice, MissingPagesIsPostedLaterWithTheNumbersClosedUp)
{
    drainMainQueue();
    QObject observer;
    std::vector<QList<int>> posted;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        NotificationChannel::missingPages, &observer,
        [&](const platform::Notification& notification) { posted.push_back(notification.object.value<QList<int>>()); });

    paginateGroups(35, groupsAt({{"A", 0, 0}, {"B", 3, 0}}));
    EXPECT_TRUE(posted.empty()) << "posted from the main queue, later";
    drainMainQueue();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], (QList<int>{1, 2}));

    paginateGroups(35, groupsAt({{"A", 1, 0}, {"B", 2, 0}}));
    paginateGroups(35, groupsAt({{"A", 0, 0}, {"B", 1, 0}})); // nothing closed up: no notice
    drainMainQueue();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1], QList<int>{0});
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST(CountPages, CountsDistinctPagesOnly)
{
    EXPECT_EQ(LaunchpadDataManager::countPages({}), 0);
    EXPECT_EQ(LaunchpadDataManager::countPages(groupsAt({{"A", 0, 0}, {"B", 0, 1}, {"C", 4, 0}})), 2);
}

// --- Snapshots ------------------------------------------------------------------------------

TEST(DisplayDataStructureSnapshot, DiffersByPageCountIdSequenceOrPlace)
{
    const QList<LaunchpadGroupPtr> groups = groupsAt({{"A", 0, 0}, {"B", 0, 1}});
    const DisplayDataStructureSnapshot base = makeSnapshot(groups, 1);
    EXPECT_EQ(base.groupIDsInOrder, (QStringList{"A", "B"}));
    EXPECT_EQ(base.pageAndOrderByGroupID.value("B"), (DisplayDataStructureSnapshot::PageOrder{0, 1}));

    EXPECT_EQ(makeSnapshot(groupsAt({{"A", 0, 0}, {"B", 0, 1}}), 1), base); // other objects, same layout
    EXPECT_NE(makeSnapshot(groups, 2), base);
    EXPECT_NE(makeSnapshot({groups[1], groups[0]}, 1), base);
    EXPECT_NE(makeSnapshot(groupsAt({{"A", 0, 0}, {"B", 1, 0}}), 1), base);
    EXPECT_NE(makeSnapshot(groupsAt({{"A", 0, 0}, {"C", 0, 1}}), 1), base);
}

// --- Publishing -----------------------------------------------------------------------------

// A hand-edited or restored settings file may hold any 64-bit number: the sync's placement and
// the display model's paging read one capacity, within the range the preferences offer (4 to
// 15 columns and rows).
TEST_F(DataManagerTest, ColumnsAndRowsAreReadThroughOneClampAndBothSidesAgreeOnTheCapacity)
{
    struct Case {
        qint64 columns;
        qint64 rows;
        int capacity;
    };
    const Case cases[] = {
        {(qint64(1) << 32) + 5, 1'000'000'000'000, 15 * 15},
        {0, -4, 4 * 4},
        {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 4 * 15},
        {3, 16, 4 * 15},
        {9, 6, 54},
    };
    platform::UserDefaults& defaults = AppState::shared().defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        defaults.setInteger(AppState::Keys::columnsPerPage, c.columns);
        defaults.setInteger(AppState::Keys::rowsPerPage, c.rows);
        EXPECT_EQ(manager.capacity(), c.capacity);
        EXPECT_EQ(ApplicationManager::currentCapacity(), c.capacity);
    }
}

TEST_F(DataManagerTest, ModesWithoutAPreviousUpdate)
{
    manager.publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    EXPECT_EQ(lastUpdate().changeKind, LaunchpadDisplayChangeKind::contentOnly);

    LaunchpadDataManager fresh(store, AppState::shared());
    std::vector<LaunchpadDisplayUpdate> seen;
    fresh.setDidDataChange([&seen](const LaunchpadDisplayUpdate& update) { seen.push_back(update); });
    fresh.publishDisplayUpdate(DisplayUpdateMode::automatic);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].changeKind, LaunchpadDisplayChangeKind::structure);
}

TEST_F(DataManagerTest, AutomaticModeComparesTheLayoutNotTheObjects)
{
    loadGroups(groupsAt({{"B", 0, 0}, {"A", 0, 1}}));
    auto automaticKind = [this] {
        manager.publishDisplayUpdate(DisplayUpdateMode::automatic);
        return lastUpdate().changeKind;
    };
    using Kind = LaunchpadDisplayChangeKind;

    EXPECT_EQ(automaticKind(), Kind::contentOnly) << "nothing changed";

    // Changes made in place to a group that both lists hold are not seen.
    manager.allGroups()[1]->setOrder(7);
    manager.allGroups()[1]->setName(QStringLiteral("renamed"));
    EXPECT_EQ(automaticKind(), Kind::contentOnly);
    manager.allGroups()[1]->setOrder(1);

    // The date order makes new group objects on every publish; equal ids and places count as
    // the same layout.
    AppState::shared().setSortBy(SortByType::added);
    EXPECT_EQ(automaticKind(), Kind::structure) << "other groups than the custom order showed";
    EXPECT_EQ(automaticKind(), Kind::contentOnly);

    // Same groups in another sequence.
    AppState::shared().setSortBy(SortByType::custom);
    automaticKind();
    AppState::shared().setSortBy(SortByType::name);
    EXPECT_EQ(automaticKind(), Kind::structure);
    AppState::shared().setSortBy(SortByType::custom);
    automaticKind();

    // A group gone from the arrangement before a publish (a hide waiting for the store).
    manager.hideApp(manager.allGroups()[0]->apps()[0]);
    EXPECT_EQ(automaticKind(), Kind::structure);
    EXPECT_EQ(automaticKind(), Kind::contentOnly);

    // Only the page count differs.
    loadGroups(groupsAt({{"A", 0, 0}, {"C", 1, 0}}));
    automaticKind();
    manager.allGroups()[1]->setPage(0); // in place: both lists now show two groups on page 0
    EXPECT_EQ(automaticKind(), Kind::structure) << "2 pages before, 1 now";
}

TEST_F(DataManagerTest, PublishingWithoutACallbackStillRecordsTheUpdate)
{
    LaunchpadDataManager silent(store, AppState::shared());
    store.load = {groupsAt({{"A", 0, 0}, {"B", 2, 0}}), true};
    silent.reloadFromStore();
    drainMainQueue();
    EXPECT_EQ(ids(silent.filteredGroups()), (QStringList{"A", "B"}));
    EXPECT_EQ(silent.totalPages(), 2);
    ASSERT_TRUE(silent.lastDisplayUpdate());
    EXPECT_EQ(silent.lastDisplayUpdate()->totalPages, 2);
    EXPECT_EQ(silent.lastDisplayUpdate()->changeKind, LaunchpadDisplayChangeKind::structure);
}

TEST_F(DataManagerTest, TheCallbackMayPublishAgainFromInside)
{
    loadGroups(groupsAt({{"A", 0, 0}}));
    int depth = 0;
    manager.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        updates.push_back(update);
        if (depth++ == 0) {
            manager.setDidDataChange({});
            manager.publishDisplayUpdate(DisplayUpdateMode::contentOnly);
        }
    });
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].changeKind, LaunchpadDisplayChangeKind::structure);
    EXPECT_EQ(manager.lastDisplayUpdate()->changeKind, LaunchpadDisplayChangeKind::contentOnly);
}

// --- Reloading ------------------------------------------------------------------------------

TEST_F(DataManagerTest, ReloadPagesPublishesThenCallsTheCompletion)
{
    store.load = {manyOnPage(36, 0), true};
    std::vector<std::string> events;
    manager.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        events.push_back(update.changeKind == LaunchpadDisplayChangeKind::structure ? "structure" : "content");
    });
    manager.startReloadFromStore([&] { events.push_back("completion"); });
    EXPECT_EQ(store.loadCount, 0) << "the reload starts in a later turn";
    drainMainQueue();

    EXPECT_EQ(store.loadCount, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"structure", "completion"}));
    EXPECT_EQ(manager.totalPages(), 2);
    EXPECT_EQ(manager.allGroups()[35]->page(), 1);
    // The custom order publishes the arrangement itself.
    EXPECT_EQ(manager.filteredGroups(), manager.allGroups());
    EXPECT_TRUE(store.writeBacks.empty()) << "a reload never writes back";
}

TEST_F(DataManagerTest, APublishBetweenLoadAndApplicationSeesThePreviousArrangement)
{
    loadGroups(groupsAt({{"Old", 0, 0}}));
    store.load = {groupsAt({{"New", 0, 0}}), true};
    manager.reloadFromStore();
    EXPECT_EQ(store.loadCount, 2) << "the load itself runs at once";
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), QStringList{"Old"});
    drainMainQueue();
    EXPECT_EQ(ids(lastUpdate().groups), QStringList{"New"});
}

TEST_F(DataManagerTest, AnEmptyStoreShowsNothingOnNoPagesAndASearchOnOnePage)
{
    store.load = {{}, true};
    manager.reloadFromStore();
    drainMainQueue();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_TRUE(lastUpdate().groups.isEmpty());
    EXPECT_EQ(lastUpdate().totalPages, 0);

    manager.setCurrentSearchQuery(QStringLiteral("mail"));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_TRUE(lastUpdate().groups.isEmpty());
    EXPECT_EQ(lastUpdate().totalPages, 1);
}

TEST_F(DataManagerTest, AReloadQueuedForADestroyedManagerDoesNothing)
{
    auto doomed = std::make_unique<LaunchpadDataManager>(store, AppState::shared());
    bool completed = false;
    doomed->startReloadFromStore([&completed] { completed = true; });
    doomed.reset();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 0);
    EXPECT_FALSE(completed);
}

// --- A store that cannot be read ------------------------------------------------------------

TEST_F(DataManagerTest, AFailedLoadKeepsTheLastArrangementAndItsView)
{
    loadGroups(groupsAt({{"A", 0, 0}, {"B", 0, 1}}));
    const QList<LaunchpadGroupPtr> before = manager.allGroups();

    store.load = {{}, false};
    bool completed = false;
    manager.reloadFromStore([&completed] { completed = true; });
    drainMainQueue();

    EXPECT_TRUE(completed) << "callers waiting for the reload still hear of its end";
    EXPECT_TRUE(updates.empty()) << "no empty layout is published";
    EXPECT_EQ(manager.allGroups(), before);
    EXPECT_EQ(ids(manager.lastDisplayUpdate()->groups), (QStringList{"A", "B"}));

    // The kept arrangement is still the user's: edits go on writing it back.
    manager.relayoutAllGroups();
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(store.writeBacks[0], (QStringList{"A@0.0", "B@0.1"}));
}

TEST_F(DataManagerTest, NothingIsWrittenBackBeforeTheFirstGoodLoad)
{
    store.load = {{}, false};
    manager.reloadFromStore();
    drainMainQueue();
    EXPECT_TRUE(updates.empty());

    manager.relayoutAllGroups();
    manager.repaginateGroups();
    EXPECT_TRUE(store.writeBacks.empty()) << "an empty write-back would delete every stored group";

    // A genuinely empty store is a layout like any other.
    store.load = {{}, true};
    manager.reloadFromStore();
    drainMainQueue();
    manager.relayoutAllGroups();
    EXPECT_EQ(store.writeBacks.size(), 1u);
}

// Before, a store that opened but could not be read (damage that the check at the start does not
// see) left the launcher on "Initializing" for ever, with one line in the log. Now the first
// load's failure is told, as a store that cannot be opened is; a failed reload after the
// arrangement was shown keeps what is shown, as before.
TEST_F(DataManagerTest, AFirstLoadThatFailsIsToldAndALaterOneKeepsWhatIsShown)
{
    std::vector<platform::StoreError> told;
    manager.setDidFailFirstLoad([&](const platform::StoreError& failure) { told.push_back(failure); });
    const platform::StoreError damaged = platform::StoreError::make(
        platform::StoreErrorCode::sql, QStringLiteral("database disk image is malformed"), SQLITE_CORRUPT);
    store.load = {{}, false, damaged};
    manager.reloadFromStore();
    drainMainQueue();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].sqliteCode, SQLITE_CORRUPT);
    EXPECT_TRUE(updates.empty()) << "nothing was shown";

    store.load = {groupsAt({{"Shown", 0, 0}}), true};
    manager.reloadFromStore();
    drainMainQueue();
    store.load = {{}, false, damaged};
    manager.reloadFromStore();
    drainMainQueue();
    EXPECT_EQ(told.size(), 1u) << "a later failed load is not a start that cannot show anything";
    EXPECT_EQ(ids(manager.allGroups()), QStringList{"Shown"});
}

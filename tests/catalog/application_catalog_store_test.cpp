// The display model's store over the real ApplicationManager: what a load, a write-back and a
// hide report to the display model.
#include "CatalogStoreFixture.h"
#include "ScanSupport.h"

#include "app/AppState.h"
#include "catalog/CatalogEnvironment.h"

#include "catalog/ApplicationCatalogStore.h"
#include "catalog/LaunchpadGroup.h"

using namespace ambrix;
using namespace ambrix::test;

namespace {

class ApplicationCatalogStoreTest : public CatalogStoreTest {
protected:
    void SetUp() override
    {
        CatalogStoreTest::SetUp();
        adapter = std::make_unique<ApplicationCatalogStore>(*manager);
        seed({{QStringLiteral("G1"), 0, 0, false, {}, {QStringLiteral("a")}},
              {QStringLiteral("G2"), 0, 1, false, {}, {QStringLiteral("b")}}});
    }

    std::unique_ptr<ApplicationCatalogStore> adapter;
};

TEST_F(ApplicationCatalogStoreTest, ALoadPassesItsGroupsAndItsSuccessOn)
{
    const LoadedLayout loaded = adapter->loadDisplayGroups();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(groupIds(loaded.groups), (QStringList{QStringLiteral("G1"), QStringLiteral("G2")}));
}

TEST_F(ApplicationCatalogStoreTest, AFailedLoadIsReportedAsFailedWithNoGroups)
{
    faults->fail(platform::StoreFaults::Point::prepare, 100);
    const LoadedLayout loaded = adapter->loadDisplayGroups();
    faults->clear();
    EXPECT_FALSE(loaded.ok);
    EXPECT_TRUE(loaded.groups.isEmpty());
}

TEST_F(ApplicationCatalogStoreTest, AWriteBackReadsTheGroupsAtOnceAndTheManagersRefusalsStand)
{
    // Refused while a restore is pending: the stored layout stays.
    QList<LaunchpadGroupPtr> groups = adapter->loadDisplayGroups().groups;
    ASSERT_EQ(groups.size(), 2);
    manager->setRestorePending(true);
    groups[0]->setOrder(1);
    groups[1]->setOrder(0);
    adapter->syncViewDataToDatabase(groups, {QStringLiteral("G1"), QStringLiteral("G2")}, {});
    // The store runs one job at a time: reading the cells waits for anything queued before.
    EXPECT_EQ(cell(QStringLiteral("G1"))->order, 0);

    // An empty arrangement is never written: it would delete every cell.
    manager->setRestorePending(false);
    adapter->syncViewDataToDatabase({}, {QStringLiteral("G1"), QStringLiteral("G2")}, {});
    drainMainQueue();
    EXPECT_EQ(cells().size(), 2);

    // Accepted: what counts is the layout at the call, not what later edits make of it.
    groups = adapter->loadDisplayGroups().groups;
    groups[0]->setOrder(1);
    groups[1]->setOrder(0);
    adapter->syncViewDataToDatabase(groups, {QStringLiteral("G1"), QStringLiteral("G2")}, {});
    groups[0]->setOrder(7);
    ASSERT_TRUE(waitUntil([&] { return cell(QStringLiteral("G1"))->order == 1; }));
    EXPECT_EQ(cell(QStringLiteral("G2"))->order, 0);
}

TEST_F(ApplicationCatalogStoreTest, AHidesCompletionRunsLaterOnceTheStoreHasRecordedIt)
{
    bool done = false;
    std::optional<bool> hiddenAtCompletion;
    adapter->setHidden(QStringLiteral("a"), true, [&](const platform::StoreError& failure) {
        EXPECT_FALSE(failure);
        done = true;
        hiddenAtCompletion = adapter->hiddenApps().size() == 1;
    });
    EXPECT_FALSE(done) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(hiddenAtCompletion, true);
}

// The scan's flag reaches the manager: after a restore, a newly found application is parked
// behind the restored pages.
class ApplicationCatalogStoreScanTest : public ApplicationCatalogStoreTest, public ::testing::WithParamInterface<bool> {
};

TEST_P(ApplicationCatalogStoreScanTest, AScanSyncsTheFoldersIntoTheStoreBeforeItsCompletion)
{
    const bool fromBackup = GetParam();
    const QString root = makeTempDir(QStringLiteral("adapter-scan"));
    CatalogEnvironment environment;
    environment.rootPrefix = root;
    environment.home = root + QStringLiteral("/home");
    ScopedCatalogEnvironment scope(environment);
    AppState::shared().setDisabledDefaultAppDirectoryPathsValue(QStringLiteral("[]"));
    writeBundle(root + QStringLiteral("/Applications/Newcomer.app"),
                {.identifier = QStringLiteral("org.example.newcomer"), .name = QStringLiteral("Newcomer")});

    bool done = false;
    adapter->scanAndSync(fromBackup, [&] { done = true; });
    EXPECT_FALSE(done) << "never inside the call";
    ASSERT_TRUE(waitUntil([&] { return done; }));

    std::optional<int> page;
    for (const LaunchpadGroupPtr& group : adapter->loadDisplayGroups().groups) {
        for (const LaunchpadAppPtr& app : group->apps()) {
            if (app->name() == QStringLiteral("Newcomer")) {
                page = group->page();
            }
        }
    }
    ASSERT_TRUE(page);
    EXPECT_EQ(*page == 100, fromBackup) << *page;
}

INSTANTIATE_TEST_SUITE_P(BackupFlag, ApplicationCatalogStoreScanTest, ::testing::Bool());

} // namespace

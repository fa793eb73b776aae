/*
 * Tests LaunchpadViewController against a fake catalog store, a real data manager and notification
 * center, a fake appearance, and an update manager holding a fake updater. Every grid the
 * controller creates is a RecordingGrid that writes each call into the shared log, so tests check
 * the exact calls and their order. The store keeps its own lists of scans, loads and write-backs.
 * Time and the main queue move only when a test calls advance or drainMainQueue, so debounces,
 * delays and later turns run exactly when a test says so.
 */
#include "app/FakeUpdater.h"

#include "app/AppState.h"
#include "app/NotificationChannel.h"
#include "app/ToastManager.h"
#include "app/UpdateManager.h"
#include "catalog/DataManagerFixture.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/LaunchpadViewController.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/system/Appearance.h"
#include "support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ambrix;
using test::advance;
using test::drainMainQueue;
using test::FakeCatalogStore;

namespace {

// The grid as the controller sees it: every call it receives, in order.
class RecordingGrid final : public LaunchpadContentView {
public:
    // The log belongs to the fixture, which outlives every grid the controller makes.
    RecordingGrid(QStringList& log, QWidget* parent) : LaunchpadContentView(parent), log_(log) {}

    void applyDisplayUpdate(const LaunchpadDisplayUpdate& update) override
    {
        // Only structure changes are told apart; any other kind logs as content. An entry reads,
        // for example, "apply structure 2 [a,b]": the kind, the total pages and the group ids in
        // order.
        const char* kind = update.changeKind == LaunchpadDisplayChangeKind::structure ? "structure" : "content";
        log_.append(QStringLiteral("apply %1 %2 [%3]")
                        .arg(QLatin1String(kind))
                        .arg(update.totalPages)
                        .arg(test::ids(update.groups).join(QLatin1Char(','))));
    }
    void updateGridLayout() override { log_.append(QStringLiteral("layout")); }
    void resetToHomePage() override { log_.append(QStringLiteral("home")); }
    void reloadIcons(const QList<QUrl>& urls) override
    {
        QStringList names;
        for (const QUrl& url : urls) {
            names.append(url.fileName());
        }
        log_.append(QStringLiteral("icons [%1]").arg(names.join(QLatin1Char(','))));
    }
    void setUpdateBadgeVisible(bool visible) override
    {
        log_.append(visible ? QStringLiteral("badge on") : QStringLiteral("badge off"));
    }
    void showLoadingStatus() override { log_.append(QStringLiteral("loading")); }
    void finishLoadingStatus() override { log_.append(QStringLiteral("loaded")); }
    void clearKeyboardSelection() override { log_.append(QStringLiteral("unselect")); }
    void clearSearch() override { log_.append(QStringLiteral("clear search")); }
    void cancelInteractions() override { log_.append(QStringLiteral("cancel")); }
    void setUninstallMode(bool on) override { log_.append(on ? QStringLiteral("uninstall on") : QStringLiteral("uninstall off")); }

private:
    QStringList& log_;
};

class ViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs anything an earlier test left queued before this test's state is set.
        drainMainQueue();
        // A 7x5 page, custom order and no return-to-home are the baseline every expected log below
        // assumes. Tests override them where needed.
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setSortBy(SortByType::custom);
        state.setReturnToHome(ReturnToHome::never);

        // The fake updater writes into updaterLog by reference, which is what checkedForUpdates
        // reads.
        auto fakeUpdater = std::make_unique<test::FakeUpdater>(updaterLog);
        UpdateManager::Environment e;
        e.updater = std::move(fakeUpdater);
        e.defaults = defaults.get();
        // The window controller is built only when the update manager first asks for it, then
        // reused.
        e.launcher = [this]() -> LaunchpadWindowController& {
            if (!launcherController) {
                launcherController = std::make_unique<LaunchpadWindowController>();
            }
            return *launcherController;
        };
        e.closePreferences = [] {};
        e.setWindowLevel = [](QWidget*, int) {};
        updates = std::make_unique<UpdateManager>(std::move(e));
        // Drops whatever building the update manager logged, so checkedForUpdates sees only calls
        // made during the test itself.
        updaterLog.clear();
    }

    void TearDown() override
    {
        // The controller goes first, then the queue is drained, so work it queued runs while the
        // store and center it used still exist.
        controller.reset();
        drainMainQueue();
    }

    // Constructing the controller already shows the loading status and starts one normal scan. Any
    // earlier controller is replaced and destroyed.
    LaunchpadViewController& make(QWidget* parent = nullptr)
    {
        LaunchpadViewController::Environment e;
        e.dataManager = &data;
        e.state = &state;
        e.center = &center;
        e.appearance = &appearance;
        // The update manager is reached through a function, so it is looked up at each call rather
        // than fixed at construction.
        e.updates = [this]() -> UpdateManager& { return *updates; };
        // Counts each eviction and hands back whatever the test put in evicted; the controller
        // reloads those icons.
        e.evictUnsupportedIcons = [this] {
            ++evictions;
            return evicted;
        };
        e.clearIconMemoryCache = [this] { log.append(QStringLiteral("clear icon cache")); };
        e.makeContentView = [this](QWidget* root) { return new RecordingGrid(log, root); };
        e.tileServices = tileServices;
        controller = std::make_unique<LaunchpadViewController>(parent, std::move(e));
        return *controller;
    }

    // A controller whose first scan and reload have shown two cells on two pages; the log and
    // the store's records start empty.
    LaunchpadViewController& makeLoaded(QWidget* parent = nullptr)
    {
        // Two single cells, "a" on page 0 and "b" on page 1, and a load that succeeds.
        store.load = {{test::single(QStringLiteral("a"), 0, 0), test::single(QStringLiteral("b"), 1, 0)}, true};
        make(parent);
        // Finishing the scan queues the reload, and draining runs it and shows the layout. The
        // records are then cleared, so the test sees only what follows.
        store.finishScans();
        drainMainQueue();
        log.clear();
        store.calls.clear();
        store.writeBacks.clear();
        store.loadCount = 0;
        return *controller;
    }

    // Counts normal scans only. A backup restore records "scan backup" and is not counted.
    int scans() const { return static_cast<int>(store.calls.count(QStringLiteral("scan normal"))); }
    bool checkedForUpdates() const
    {
        return std::count(updaterLog.begin(), updaterLog.end(), "updater.checkInformation") > 0;
    }
    // Posts a preferences change that carries only the module, with no user info.
    void post(PreferenceModule module) { center.post(NotificationChannel::preferencesChanged, QVariant::fromValue(module)); }

    // A fresh, uniquely named defaults domain per fixture, so no test reads settings another
    // wrote.
    std::unique_ptr<platform::UserDefaults> defaults = std::make_unique<platform::UserDefaults>(
        QStringLiteral("test.viewcontroller.%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    // Declaration order matters: state reads defaults, and data takes store and state, so each is
    // built after what it uses.
    AppState state{*defaults};
    FakeCatalogStore store;
    LaunchpadDataManager data{store, state};
    platform::NotificationCenter center;
    platform::FakeAppearance appearance;
    std::vector<std::string> updaterLog;
    std::unique_ptr<LaunchpadWindowController> launcherController;
    std::unique_ptr<UpdateManager> updates;
    QList<QUrl> evicted;
    int evictions = 0;
    QStringList log;
    // What the controller is handed for the grid's tiles.
    AppTileServices tileServices;
    // Declared last, so it is destroyed first, before the store, data manager and center it refers
    // to.
    std::unique_ptr<LaunchpadViewController> controller;
};

// --- The first scan and the display updates ---------------------------------------------------------

TEST_F(ViewControllerTest, CreatingTheViewShowsTheLoadingStatusAndScansBeforeAnythingIsShown)
{
    store.load = {{test::single(QStringLiteral("a"))}, true};
    make();

    EXPECT_EQ(log, QStringList{QStringLiteral("loading")});
    EXPECT_EQ(store.calls, QStringList{QStringLiteral("scan normal")});
    drainMainQueue();
    // The scan is still running here, so even a drained queue must not read the store.
    EXPECT_EQ(store.loadCount, 0) << "nothing is read from the store before the scan has finished";

    // Finishing the scan queues the load. The layout and "loaded" appear only once the queue is
    // drained.
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("loading"), QStringLiteral("apply structure 1 [a]"),
                                QStringLiteral("loaded")}));
}

TEST_F(ViewControllerTest, AFailedFirstLoadKeepsTheLoadingPlacardUntilTheNextScanBringsTheLayout)
{
    // A failed load with no groups.
    store.load = {{}, false};
    LaunchpadViewController& vc = make();
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);
    // Not finished: an empty grid would read as "no applications".
    EXPECT_EQ(log, QStringList{QStringLiteral("loading")});
    EXPECT_FALSE(vc.hasShownLayout());

    // The scan after the next hide loads again; its layout ends the loading status.
    store.load = {{test::single(QStringLiteral("a"))}, true};
    // The hide schedules a rescan that starts only after the debounce interval.
    vc.viewDidDisappear();
    log.clear();
    advance(LaunchpadViewController::debounceInterval);
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 2);
    EXPECT_EQ(log, (QStringList{QStringLiteral("apply structure 1 [a]"), QStringLiteral("loaded")}));
    EXPECT_TRUE(vc.hasShownLayout());
}

TEST_F(ViewControllerTest, AFailedFirstLoadEndsWithTheFirstReloadThatSucceedsWhateverStartedIt)
{
    store.load = {{}, false};
    make();
    store.finishScans();
    drainMainQueue();
    log.clear();

    // A reload started elsewhere (a restore, a change of the system data).
    store.load = {{test::single(QStringLiteral("a")), test::single(QStringLiteral("b"), 1, 0)}, true};
    // This reload was not started by the controller's own scan, yet the first successful one still
    // ends the placard.
    data.startReloadFromStore();
    drainMainQueue();
    EXPECT_EQ(log, (QStringList{QStringLiteral("apply structure 2 [a,b]"), QStringLiteral("loaded")}));
}

TEST_F(ViewControllerTest, EveryPublishReachesTheGridUnchangedAndNothingOnceTheControllerIsGone)
{
    makeLoaded();
    // Both the direct publish and the rename deliver the same content update with two pages.
    data.publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    data.renameGroup(QStringLiteral("a"), QStringLiteral("Renamed"));
    EXPECT_EQ(log, (QStringList{QStringLiteral("apply content 2 [a,b]"), QStringLiteral("apply content 2 [a,b]")}));

    // The grid goes with the controller; a later publish must not reach it.
    controller.reset();
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(log.size(), 2);
}

TEST_F(ViewControllerTest, TheGridReachesTheDisplayModelAndTheStoreThroughItsDelegateWhileTheControllerLives)
{
    // In the panel the root view and the grid outlive the controller by a moment.
    QWidget panel;
    LaunchpadViewController& vc = makeLoaded(&panel);
    // QPointer shows whether the grid widget itself survives the controller, since it belongs to
    // the panel.
    QPointer<LaunchpadContentView> grid = vc.contentView();
    ASSERT_EQ(grid->delegate(), &vc);
    EXPECT_EQ(&grid->delegate()->dataManager(), &data);

    // The grid's rescan request goes through its delegate: one normal scan, then one load once it
    // finishes.
    grid->requestApplicationRescan();
    EXPECT_EQ(scans(), 1);
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);

    controller.reset();
    ASSERT_TRUE(grid);
    // With the controller gone, the delegate is cleared, so the grid's request starts no scan.
    EXPECT_EQ(grid->delegate(), nullptr);
    grid->requestApplicationRescan();
    EXPECT_EQ(scans(), 1);
}

// The cells find the tile services through the grid around them: the ones handed to the controller,
// completed by the standard ones, and the standard ones alone once the controller is gone.
TEST_F(ViewControllerTest, TheGridHandsItsCellsTheTileServicesTheControllerWasGiven)
{
    QList<QUrl> added;
    // Only two services are supplied; the rest must be filled in from the standard ones.
    tileServices.isAppInDock = [](const QUrl&) { return true; };
    tileServices.addAppToDock = [&](const QUrl& url) { added.append(url); };
    QWidget panel;
    LaunchpadViewController& vc = makeLoaded(&panel);
    QPointer<LaunchpadContentView> grid = vc.contentView();
    // A child widget of the grid stands in for a cell; its services are found through the grid
    // around it.
    auto* cellSpot = new QWidget(grid);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/Applications/Notes.app"));

    const AppTileServices& services = LaunchpadCellHost::tileServicesFor(cellSpot);
    EXPECT_TRUE(services.isAppInDock(url));
    services.addAppToDock(url);
    EXPECT_EQ(added, QList<QUrl>{url});
    EXPECT_TRUE(services.showUninstaller && services.showPermissions && services.revealInFileManager)
        << "what the controller was not given is the standard";

    controller.reset();
    ASSERT_TRUE(grid);
    // Without the controller's services, the standard check answers false for this path.
    EXPECT_FALSE(LaunchpadCellHost::tileServicesFor(cellSpot).isAppInDock(url));
}

// --- Preferences ------------------------------------------------------------------------------------

struct DispatchCase {
    PreferenceModule module;
    // The exact grid calls expected, in order.
    QStringList gridCalls;
    // The store is written back (the arrangement changed).
    bool writesBack;
};

class PreferenceDispatchTest : public ViewControllerTest, public ::testing::WithParamInterface<DispatchCase> {};

// Two cells, "a" alone on page 0 and "b" alone on page 1: paging again for the grid size keeps
// the two pages, laying everything out again packs them onto one.
TEST_P(PreferenceDispatchTest, EachModuleTakesItsOwnSteps)
{
    const DispatchCase& c = GetParam();
    makeLoaded();

    post(c.module);
    drainMainQueue();

    EXPECT_EQ(log, c.gridCalls);
    // Only modules that change the arrangement write the store back.
    EXPECT_EQ(!store.writeBacks.empty(), c.writesBack);
    EXPECT_EQ(scans(), 0) << "no preference change rescans";
}

// Read against the two-page setup. sortBy and browsingStyle go home first and then reshow. layout
// reshows the same two pages, lays out the grid and saves. rearrange packs both cells onto one
// page and saves. dockStyle only lays out. systemData reloads and reports loaded. background does
// nothing, and so do backupData and hiddenAppsSearch without their extra information.
INSTANTIATE_TEST_SUITE_P(
    EveryModule, PreferenceDispatchTest,
    ::testing::Values(
        DispatchCase{PreferenceModule::sortBy, {QStringLiteral("home"), QStringLiteral("apply structure 2 [a,b]")}, false},
        DispatchCase{PreferenceModule::sortOrder, {QStringLiteral("apply structure 2 [a,b]")}, false},
        DispatchCase{PreferenceModule::layout, {QStringLiteral("apply structure 2 [a,b]"), QStringLiteral("layout")}, true},
        DispatchCase{PreferenceModule::rearrange, {QStringLiteral("apply structure 1 [a,b]")}, true},
        DispatchCase{PreferenceModule::browsingStyle, {QStringLiteral("home"), QStringLiteral("apply structure 2 [a,b]")}, false},
        DispatchCase{PreferenceModule::background, {}, false},
        DispatchCase{PreferenceModule::dockStyle, {QStringLiteral("layout")}, false},
        DispatchCase{PreferenceModule::systemData, {QStringLiteral("apply structure 2 [a,b]"), QStringLiteral("loaded")}, false},
        DispatchCase{PreferenceModule::backupData, {}, false},   // without a "setting"
        DispatchCase{PreferenceModule::hiddenAppsSearch, {}, false})); // without a query

TEST_F(ViewControllerTest, TheSystemDataReloadReadsTheStoreWithoutScanningOrAPlacard)
{
    makeLoaded();
    post(PreferenceModule::systemData);
    // The load is queued, so the store is read only when the queue is drained.
    EXPECT_EQ(store.loadCount, 0) << "the reload runs in a later turn";
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);
    EXPECT_FALSE(log.contains(QStringLiteral("loading")));
}

TEST_F(ViewControllerTest, ABrowsingStyleChangeShowsTheLastUpdateAgainWithoutPublishing)
{
    makeLoaded();
    // A publish now would show the (empty) search result for this query.
    data.setCurrentSearchQuery(QStringLiteral("zzz"));
    post(PreferenceModule::browsingStyle);
    // The grid gets the same two pages it had before the query, which shows the last update was
    // reshown rather than republished.
    EXPECT_EQ(log, (QStringList{QStringLiteral("home"), QStringLiteral("apply structure 2 [a,b]")}));
}

TEST_F(ViewControllerTest, TheHiddenApplicationsSettingRepublishesOnlyDuringASearch)
{
    makeLoaded();
    // With a query set, the change republishes. The groups shown depend on the search, so only the
    // kind of update is checked.
    data.setCurrentSearchQuery(QStringLiteral("a"));
    post(PreferenceModule::hiddenAppsSearch);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("apply structure"))) << log.first().toStdString();
}

TEST_F(ViewControllerTest, ARestoredBackupKeepsThePlacardUntilItsLayoutIsShownThenLaysOutTheGrid)
{
    makeLoaded();
    // The restored setting (6 columns, 4 rows, paged) travels in the user info. With it, the
    // backup module puts up the placard at once.
    center.post(NotificationChannel::preferencesChanged, QVariant::fromValue(PreferenceModule::backupData),
                QVariantMap{{NotificationChannel::settingKey, QVariant::fromValue(SettingDTO{6, 4, BrowsingStyleType::paged})}});
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("loading"));

    // The backup scan starts only after the restore delay, and the placard stays while it runs.
    advance(LaunchpadDataManager::restoreDelay);
    ASSERT_EQ(store.calls, QStringList{QStringLiteral("scan backup")});
    EXPECT_FALSE(log.contains(QStringLiteral("loaded")));
    store.finishScans();
    drainMainQueue();

    ASSERT_GE(log.size(), 3);
    // Laying out the grid comes last, after the placard has gone.
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{QStringLiteral("apply structure 2 [a,b]"), QStringLiteral("loaded"), QStringLiteral("layout")}));
    // The backup code wrote the restored settings before posting; the launcher writes none.
    EXPECT_EQ(state.columnsPerPage(), 7);
    EXPECT_EQ(state.rowsPerPage(), 5);
}

// Before, an import or a restore gave up what could not be saved, yet the toast saying it could
// not be saved stayed on screen for good (it goes only with a save, which never came).
TEST_F(ViewControllerTest, TheSaveFailureToastGoesWhenWhatWasUnsavedIsGivenUp)
{
    QWidget window;
    ToastManager& toasts = ToastManager::shared();
    // Toasts need a window to attach to. The shared manager keeps them across tests, which is why
    // they are removed at the end.
    toasts.attach(&window, &window);
    const auto shown = [&toasts] {
        QStringList messages;
        for (const ToastItem& item : toasts.toasts()) {
            messages.append(item.message);
        }
        return messages;
    };
    struct Case {
        const char* what;
        std::function<void()> giveUp;
    };
    // Two ways unsaved work gets given up: a system-data reload and a backup restore with the
    // current 7x5 setting.
    const Case cases[] = {
        {"an import",
         [this] {
             post(PreferenceModule::systemData);
             drainMainQueue();
         }},
        {"a restore",
         [this] {
             center.post(NotificationChannel::preferencesChanged, QVariant::fromValue(PreferenceModule::backupData),
                         QVariantMap{{NotificationChannel::settingKey,
                                      QVariant::fromValue(SettingDTO{7, 5, BrowsingStyleType::paged})}});
             advance(LaunchpadDataManager::restoreDelay);
             store.finishScans();
             drainMainQueue();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh controller and records, replacing the previous case's.
        makeLoaded();
        // A read-only store makes the relayout's save fail, which shows exactly one toast with the
        // store's reason.
        store.failWith = platform::StoreError::make(platform::StoreErrorCode::readOnly, QStringLiteral("read only"));
        data.relayoutAllGroups();
        drainMainQueue();
        ASSERT_EQ(shown(), QStringList{"The arrangement could not be saved: the store can only be read"});

        // Saves work again, yet giving the work up must remove the toast without reporting any
        // save.
        store.failWith = {};
        c.giveUp();
        EXPECT_EQ(shown(), QStringList()) << "gone, and no word of a save";
        EXPECT_FALSE(data.hasUnsavedChanges());
    }
    // Works on a copy of the list while removing every toast left, so later tests start with none.
    const QList<ToastItem> left = toasts.toasts();
    for (const ToastItem& item : left) {
        toasts.removeToast(item.id);
    }
}

TEST_F(ViewControllerTest, NotificationsWithoutAModuleOrOfOtherNamesDoNothing)
{
    makeLoaded();
    // A module of the wrong type, no module at all, another channel, and an unknown name carrying
    // a valid module.
    center.post(NotificationChannel::preferencesChanged, QVariant(3));
    center.post(NotificationChannel::preferencesChanged);
    center.post(NotificationChannel::refreshPreferencesData);
    center.post(QStringLiteral("SomethingElse"), QVariant::fromValue(PreferenceModule::sortBy));
    advance(10);
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(store.calls.isEmpty());
}

// --- "ScanApp" and "RefreshPendingIcon" --------------------------------------------------------------

TEST_F(ViewControllerTest, AScanRequestRescansAndRepublishesWhileHiddenWithoutAPlacard)
{
    makeLoaded();
    // Unlike a hide, a scan request starts scanning at once, without the debounce.
    center.post(NotificationChannel::scanApp);
    EXPECT_EQ(scans(), 1);
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);
    EXPECT_EQ(log, (QStringList{QStringLiteral("apply structure 2 [a,b]"), QStringLiteral("loaded")}));
}

struct IconRefreshCase {
    const char* name;
    // The user info posted with the refresh request.
    QVariantMap userInfo;
    // None: nothing is ever reloaded.
    std::optional<double> delay;
    // The single log entry the reload is expected to produce.
    QString reload;
};

class IconRefreshTest : public ViewControllerTest, public ::testing::WithParamInterface<IconRefreshCase> {};

// Wraps the list as a QList<QUrl>. The cases also try a QVariantList of QUrl values, which is
// accepted too.
QVariant urls(std::initializer_list<const char*> list)
{
    QList<QUrl> result;
    for (const char* each : list) {
        result.append(QUrl(QString::fromUtf8(each)));
    }
    return QVariant::fromValue(result);
}

TEST_P(IconRefreshTest, ReloadsTheNamedIconsAfterTheDelay)
{
    const IconRefreshCase& c = GetParam();
    makeLoaded();
    center.post(NotificationChannel::refreshPendingIcon, {}, c.userInfo);

    if (!c.delay) {
        // Sixty seconds is well past the longest delay in the cases, which is five.
        advance(60);
        EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral("; ")).toStdString();
        return;
    }
    // Nothing may appear 10 ms early. For example, with 0.5 s there is nothing at 0.49 s and the
    // reload comes at 0.5 s.
    if (*c.delay > 0) {
        advance(*c.delay - 0.01);
        EXPECT_TRUE(log.isEmpty()) << "too early: " << log.join(QStringLiteral("; ")).toStdString();
    }
    // For a zero delay, advancing by nothing still runs what is already due.
    advance(*c.delay > 0 ? 0.01 : 0.0);
    EXPECT_EQ(log, QStringList{c.reload});
}

const QString kUrls = QStringLiteral("urls");
const QString kDelay = QStringLiteral("delay");

// A numeric delay is used as given, whole seconds included. A missing or non-numeric delay means
// five seconds, and a negative or NaN one means zero. Only file URLs are kept. Nothing is reloaded
// when none remain, when the key is missing, or when the value is not entirely URLs.
INSTANTIATE_TEST_SUITE_P(
    Requests, IconRefreshTest,
    ::testing::Values(
        IconRefreshCase{"afterItsDelay", {{kUrls, urls({"file:///Applications/A.app"})}, {kDelay, 0.5}}, 0.5,
                        QStringLiteral("icons [A.app]")},
        IconRefreshCase{"wholeSecondsCount", {{kUrls, urls({"file:///Applications/A.app"})}, {kDelay, 2}}, 2.0,
                        QStringLiteral("icons [A.app]")},
        IconRefreshCase{"withoutDelayAfterFive", {{kUrls, urls({"file:///A.app", "file:///B.app"})}}, 5.0,
                        QStringLiteral("icons [A.app,B.app]")},
        IconRefreshCase{"delayOfAnotherTypeIsFive", {{kUrls, urls({"file:///A.app"})}, {kDelay, QStringLiteral("1")}},
                        5.0, QStringLiteral("icons [A.app]")},
        IconRefreshCase{"negativeDelayIsZero", {{kUrls, urls({"file:///A.app"})}, {kDelay, -3.0}}, 0.0,
                        QStringLiteral("icons [A.app]")},
        IconRefreshCase{"notANumberIsZero",
                        {{kUrls, urls({"file:///A.app"})}, {kDelay, std::numeric_limits<double>::quiet_NaN()}}, 0.0,
                        QStringLiteral("icons [A.app]")},
        IconRefreshCase{"onlyLocalFilesAreKept",
                        {{kUrls, urls({"https://example.org/X.app", "file:///B.app"})}, {kDelay, 0.0}}, 0.0,
                        QStringLiteral("icons [B.app]")},
        IconRefreshCase{"aListOfUrlValues",
                        {{kUrls, QVariantList{QUrl(QStringLiteral("file:///A.app"))}}, {kDelay, 0.0}}, 0.0,
                        QStringLiteral("icons [A.app]")},
        IconRefreshCase{"emptyListIsNotEverything", {{kUrls, urls({})}, {kDelay, 0.0}}, std::nullopt, {}},
        IconRefreshCase{"noLocalFileAtAll", {{kUrls, urls({"https://example.org/X.app"})}}, std::nullopt, {}},
        IconRefreshCase{"noUrls", {{kDelay, 0.0}}, std::nullopt, {}},
        IconRefreshCase{"urlsOfAnotherType", {{kUrls, QStringLiteral("file:///A.app")}}, std::nullopt, {}},
        IconRefreshCase{"listWithANonUrl",
                        {{kUrls, QVariantList{QUrl(QStringLiteral("file:///A.app")), QStringLiteral("file:///B.app")}}},
                        std::nullopt, {}}),
    [](const ::testing::TestParamInfo<IconRefreshCase>& info) { return std::string(info.param.name); });

// --- Return to home ---------------------------------------------------------------------------------

struct HomeCase {
    const char* name;
    ReturnToHome choice;
    // Seconds hidden before the next show; none: never hidden.
    std::optional<double> hiddenFor;
    bool returns;
};

class ReturnToHomeTest : public ViewControllerTest, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(ReturnToHomeTest, TheNextShowOpensOnTheFirstPageOnlyOnceTheTimeHasPassed)
{
    const HomeCase& c = GetParam();
    LaunchpadViewController& vc = makeLoaded();
    state.setReturnToHome(c.choice);
    state.setLastHiddenTime(0);
    if (c.hiddenFor) {
        // A show and then a hide record the hide time on the manual clock, which then moves on by
        // the case's seconds.
        vc.viewWillAppear();
        vc.viewDidDisappear();
        EXPECT_EQ(state.lastHiddenTime(), test::manualClock().now());
        test::manualClock().advance(*c.hiddenFor);
    }
    log.clear();

    // Only this show decides. With after5Sec, 5.0 s hidden goes home and 4.9 s does not.
    vc.viewWillAppear();
    EXPECT_EQ(log.contains(QStringLiteral("home")), c.returns) << log.join(QStringLiteral("; ")).toStdString();
}

// The threshold is inclusive: exactly five seconds or one minute returns home. always returns even
// without a hide, and never does not return even after an hour.
INSTANTIATE_TEST_SUITE_P(
    Choices, ReturnToHomeTest,
    ::testing::Values(HomeCase{"fiveSecondsReached", ReturnToHome::after5Sec, 5.0, true},
                      HomeCase{"justShortOfFive", ReturnToHome::after5Sec, 4.9, false},
                      HomeCase{"neverHidden", ReturnToHome::after5Sec, std::nullopt, false},
                      HomeCase{"aMinuteReached", ReturnToHome::after1Min, 60.0, true},
                      HomeCase{"fiveMinutesNotYet", ReturnToHome::after5Min, 299.0, false},
                      HomeCase{"alwaysEvenAtOnce", ReturnToHome::always, 0.0, true},
                      HomeCase{"alwaysNeverHidden", ReturnToHome::always, std::nullopt, true},
                      HomeCase{"neverAfterAnHour", ReturnToHome::never, 3600.0, false}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return std::string(info.param.name); });

// --- Show and hide ------------------------------------------------------------------------------------

TEST_F(ViewControllerTest, ShowAndHideDoTheirStepsInOrder)
{
    LaunchpadViewController& vc = makeLoaded();
    vc.viewWillAppear();
    EXPECT_EQ(log, QStringList{QStringLiteral("layout")});
    log.clear();

    vc.viewDidDisappear();
    // A hide clears selection, search, interactions and uninstall mode, in that order.
    EXPECT_EQ(log, (QStringList{QStringLiteral("unselect"), QStringLiteral("clear search"), QStringLiteral("cancel"),
                                QStringLiteral("uninstall off")}));
}

TEST_F(ViewControllerTest, AHideWithinTwoSecondsOfAShowLeavesOnlyTheRescan)
{
    LaunchpadViewController& vc = makeLoaded();
    evicted = {QUrl::fromLocalFile(QStringLiteral("/Applications/A.app"))};
    vc.viewWillAppear();
    advance(1.0);
    vc.viewDidDisappear();
    // The rescan fires two seconds after the hide: none at 1.99 s, one at exactly 2.0 s.
    advance(1.99);
    EXPECT_EQ(scans(), 0);

    advance(0.01);
    EXPECT_EQ(scans(), 1);
    // The hide within two seconds dropped the show's delayed work: no update check and no
    // eviction.
    EXPECT_FALSE(checkedForUpdates());
    EXPECT_EQ(evictions, 0);
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, 1);

    advance(10);
    // Further time brings no second scan.
    EXPECT_EQ(scans(), 1) << "one rescan per hide";
}

TEST_F(ViewControllerTest, AShowWithinTwoSecondsOfAHideLeavesOnlyTheUpdateCheckAndTheIconRefresh)
{
    LaunchpadViewController& vc = makeLoaded();
    evicted = {QUrl::fromLocalFile(QStringLiteral("/Applications/A.app"))};
    vc.viewWillAppear();
    vc.viewDidDisappear();
    advance(1.0);
    // Showing again within two seconds cancels the hide's rescan. The update check and icon
    // refresh fire two seconds after this second show, not the first.
    vc.viewWillAppear();
    log.clear();
    advance(1.99);
    EXPECT_FALSE(checkedForUpdates());

    advance(0.01);
    EXPECT_TRUE(checkedForUpdates());
    EXPECT_EQ(evictions, 1);
    // The evicted icon is reloaded and appears under its file name.
    EXPECT_EQ(log, QStringList{QStringLiteral("icons [A.app]")});
    advance(10);
    EXPECT_EQ(scans(), 0);
}

TEST_F(ViewControllerTest, AnIconRefreshWithNothingEvictedReloadsNothing)
{
    LaunchpadViewController& vc = makeLoaded();
    vc.viewWillAppear();
    log.clear();
    advance(LaunchpadViewController::debounceInterval);
    EXPECT_EQ(evictions, 1);
    // An empty list would mean every icon, as in the appearance change below, so nothing evicted
    // must send no reload at all.
    EXPECT_FALSE(log.contains(QStringLiteral("icons []")));
}

TEST_F(ViewControllerTest, TheUpdateDotShowsTheCurrentFindingOnTheFirstShowAndFollowsIt)
{
    // The finding exists before the controller does; the first show still displays it.
    updates->setNewVersion({true, QStringLiteral("2.0")});
    LaunchpadViewController& vc = makeLoaded();
    vc.viewWillAppear();
    drainMainQueue();
    EXPECT_EQ(log.count(QStringLiteral("badge on")), 1);

    vc.viewDidDisappear();
    vc.viewWillAppear();
    drainMainQueue();
    // A second show adds no second subscription, so the dot is not turned on twice.
    EXPECT_EQ(log.count(QStringLiteral("badge on")), 1) << "one subscription";

    // Clearing the finding reaches the grid through the same subscription.
    updates->setNewVersion(NewVersion::none());
    drainMainQueue();
    EXPECT_EQ(log.count(QStringLiteral("badge off")), 1);
}

TEST_F(ViewControllerTest, AnAppearanceChangeReloadsEveryIconFromAnEmptyCache)
{
    makeLoaded();
    appearance.setDark(true);
    drainMainQueue();
    // The in-memory cache is cleared first, then an empty list reloads every icon.
    EXPECT_EQ(log, (QStringList{QStringLiteral("clear icon cache"), QStringLiteral("icons []")}));
}

TEST_F(ViewControllerTest, NothingRunsForAControllerThatIsGone)
{
    LaunchpadViewController& vc = makeLoaded();
    vc.viewWillAppear();
    vc.viewDidDisappear();
    // A pending one-second icon refresh and the hide's rescan are both scheduled before the
    // controller goes.
    center.post(NotificationChannel::refreshPendingIcon, {},
                {{NotificationChannel::urlsKey, urls({"file:///A.app"})}, {NotificationChannel::delayKey, 1.0}});
    log.clear();
    controller.reset();

    center.post(NotificationChannel::scanApp);
    appearance.setDark(!appearance.isDark());
    // Nothing scheduled before the reset runs, and the later scan request and appearance change
    // find no controller.
    advance(10);
    EXPECT_EQ(scans(), 0);
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral("; ")).toStdString();
}

} // namespace

TEST_F(ViewControllerTest, LayoutsHeldUntilTheFirstPresentReachTheGridAtItsReleaseAsOneStructureChange)
{
    store.load = {{test::single(QStringLiteral("a"))}, true};
    LaunchpadViewController& vc = make();
    // Held before the scan finishes, so the reload's layout is kept back too.
    vc.holdDisplayUpdates();
    store.finishScans();
    drainMainQueue();
    // Both held publishes, the load's structure update and this content one, come out together as
    // a single structure change.
    data.publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    EXPECT_EQ(log, QStringList{QStringLiteral("loading")}) << "nothing reaches the grid while held";
    EXPECT_FALSE(vc.hasShownLayout());

    // In the present's own turn, before its first frame, and once.
    vc.releaseDisplayUpdates();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[1], QStringLiteral("apply structure 1 [a]"));
    EXPECT_TRUE(vc.hasShownLayout());
    // "loaded" follows in a later turn, after the layout.
    drainMainQueue();
    EXPECT_EQ(log, (QStringList{QStringLiteral("loading"), QStringLiteral("apply structure 1 [a]"), QStringLiteral("loaded")}));

    // The hold is over: the next publish reaches the grid at once.
    data.publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    EXPECT_EQ(log.last(), QStringLiteral("apply content 1 [a]"));
}

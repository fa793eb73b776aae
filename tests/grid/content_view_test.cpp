// The stand-in grid: what it shows of a display update, its loading status and its search
// hand-over.
#include "support/ViewGrab.h"

#include "app/AppState.h"
#include "app/StatusView.h"
#include "catalog/DataManagerFixture.h"
#include "grid/LaunchpadContentDelegate.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/LaunchpadTextField.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class ContentViewTest : public ::testing::Test, public LaunchpadContentDelegate {
protected:
    void SetUp() override
    {
        drainMainQueue();
        AppState& state = AppState::shared();
        state.setColumnsPerPage(4);
        state.setRowsPerPage(2);
        state.setSortBy(SortByType::custom);
        data.setDidDataChange([this](const LaunchpadDisplayUpdate& update) { view.applyDisplayUpdate(update); });
        view.setDelegate(this);
        view.resize(1000, 700);
    }

    void TearDown() override { drainMainQueue(); }

    LaunchpadDataManager& dataManager() override { return data; }
    CatalogStore& catalogStore() override { return store; }

    // Cells named after the applications: page 0 holds `first`, page 1 the rest.
    void load(const QStringList& first, const QStringList& second = {})
    {
        QList<LaunchpadGroupPtr> groups;
        for (qsizetype i = 0; i < first.size(); ++i) {
            groups.append(single(first[i], 0, static_cast<int>(i)));
        }
        for (qsizetype i = 0; i < second.size(); ++i) {
            groups.append(single(second[i], 1, static_cast<int>(i)));
        }
        store.load = {groups, true};
        data.reloadFromStore();
        drainMainQueue();
    }

    FakeCatalogStore store;
    LaunchpadDataManager data{store, AppState::shared()};
    LaunchpadContentView view;
};

TEST_F(ContentViewTest, ShowsTheCurrentPagesCellsAndPagesWithTheDots)
{
    load({QStringLiteral("Alpha"), QStringLiteral("Beta")}, {QStringLiteral("Gamma")});
    EXPECT_EQ(view.totalPages(), 2);
    EXPECT_EQ(view.currentPageTitles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(view.pageIndicator()->totalPages(), 2);

    view.pageIndicator()->onSelectPage(1);
    EXPECT_EQ(view.currentPageTitles(), QStringList{QStringLiteral("Gamma")});
    // A new update keeps the page while it exists; the home page is page 0.
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(view.currentPage(), 1);
    view.resetToHomePage();
    EXPECT_EQ(view.currentPage(), 0);
}

TEST_F(ContentViewTest, TheLoadingPlacardWaitsHalfASecondAndTheEmptyResultReplacesIt)
{
    view.showLoadingStatus();
    advance(LaunchpadContentView::loadingPlacardDelay - 0.01);
    EXPECT_TRUE(view.statusView()->isHidden());
    advance(0.01);
    EXPECT_FALSE(view.statusView()->isHidden());
    EXPECT_EQ(view.statusView()->type(), StatusViewType::loading());

    view.finishLoadingStatus();
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(view.statusView()->type(), StatusViewType::searchNoResult()) << "nothing to show";

    // A load that ends before the half second shows no loading placard at all.
    view.showLoadingStatus();
    load({QStringLiteral("Alpha")});
    view.finishLoadingStatus();
    advance(1);
    EXPECT_TRUE(view.statusView()->isHidden());
    EXPECT_EQ(view.currentPageTitles(), QStringList{QStringLiteral("Alpha")});
}

TEST_F(ContentViewTest, TypingSearchesThroughTheDisplayModelAndClearingEndsTheSearch)
{
    load({QStringLiteral("Alpha"), QStringLiteral("Beta")}, {QStringLiteral("Gamma")});
    LaunchpadTextField* field = view.searchView()->inputField();
    field->setStringValue(QStringLiteral("gam"));
    ASSERT_TRUE(field->onTextChanged);
    field->onTextChanged();
    advance(LaunchpadSearchView::debounceInterval);
    EXPECT_EQ(data.currentSearchQuery(), QStringLiteral("gam"));
    EXPECT_EQ(view.currentPageTitles(), QStringList{QStringLiteral("Gamma")});

    view.clearSearch();
    EXPECT_EQ(data.currentSearchQuery(), QString());
    EXPECT_EQ(view.currentPageTitles(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
}

TEST_F(ContentViewTest, ARescanScansThenReloadsAndRunsOncePerRequest)
{
    load({QStringLiteral("Alpha")});
    const int loads = store.loadCount;
    view.requestApplicationRescan();
    view.runDeferredApplicationRescan();
    EXPECT_EQ(store.calls, QStringList{QStringLiteral("scan normal")});
    store.finishScans();
    drainMainQueue();
    EXPECT_EQ(store.loadCount, loads + 1);
}

TEST_F(ContentViewTest, PicturesOfAPageWithIcons)
{
    SampleAppOptions options;
    options.count = 6;
    options.seed = 3;
    const SampleAppSet samples = makeSampleApps(makeTempDir(QStringLiteral("grid-samples")), options);
    ASSERT_TRUE(samples.ok()) << samples.error.toStdString();
    QList<LaunchpadGroupPtr> groups;
    for (qsizetype i = 0; i < samples.apps.size(); ++i) {
        LaunchpadApp::Fields fields;
        fields.id = QStringLiteral("app-%1").arg(i);
        fields.name = samples.apps[i].name;
        fields.url = QUrl::fromLocalFile(samples.apps[i].path);
        groups.append(LaunchpadGroup::make(
            {QStringLiteral("g%1").arg(i), {}, {LaunchpadApp::make(std::move(fields))}, static_cast<int>(i % 8),
             static_cast<int>(i / 8), false}));
    }
    // The panel's dark fill, which the grid leaves to what lies behind it.
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(22, 25, 34));
    view.setPalette(dark);
    view.setAutoFillBackground(true);
    view.showLoadingStatus();
    advance(LaunchpadContentView::loadingPlacardDelay);
    saveGrab(view, QStringLiteral("grid-loading"));

    store.load = {groups, true};
    data.reloadFromStore([this] { view.finishLoadingStatus(); });
    drainMainQueue();
    ASSERT_TRUE(waitUntil([&] {
        drainMainQueue();
        const QList<QToolButton*> tiles = view.findChildren<QToolButton*>();
        return tiles.size() == samples.apps.size()
               && std::all_of(tiles.begin(), tiles.end(), [](QToolButton* tile) { return !tile->icon().isNull(); });
    }));
    drainMainQueue();
    saveGrab(view, QStringLiteral("grid-standin"));
}

} // namespace

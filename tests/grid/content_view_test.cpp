// The grid's structure and display updates: pages built from cells reused by group identifier,
// content-only refreshes against the last structure, the empty result, the preferred group, the
// loading placard, uninstall mode, the deferred rescan and the search hand-over.
#include "ContentViewFixture.h"

#include "catalog/AppIconRepository.h"
#include "cells/CellIconSource.h"
#include "cells/CellTestSupport.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "platform/ui/FlippedGeometry.h"
#include "platform/workspace/FakeIconProvider.h"
#include "support/SampleApps.h"
#include "support/ViewGrab.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace ambrix;
using namespace ambrix::test;

namespace {

using ContentViewTest = ContentViewFixture;

TEST_F(ContentViewTest, PagesShowTheirGroupsAtTheGeometrysFrames)
{
    load({{"a", "b", "c", "d", "e"}, {"f"}});
    ASSERT_EQ(view.totalPages(), 2);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(titlesOfPage(1), QStringList{"f"});
    EXPECT_EQ(view.pageViews().size(), 2);
    EXPECT_FALSE(view.pageIndicator()->isHidden());
    EXPECT_EQ(view.pageIndicator()->totalPages(), 2);

    // The fifth cell starts the second row: y-up rules flipped once into the page.
    const GridGeometry& g = view.geometry();
    const LaunchpadGroupView* fifth = view.pageGroupViews()[0][4];
    const QRectF expected =
        platform::toQtRect(pageCellFrame(4, 4, g.columnSize, g.contentX, g.contentY, height), height);
    EXPECT_EQ(fifth->geometry(), expected.toRect());
    EXPECT_EQ(fifth->geometry().top(), static_cast<int>(g.contentY + g.columnSize.height()));
    EXPECT_EQ(fifth->itemSide(), g.itemSide);
    EXPECT_EQ(view.cellFrameOnPage(0, 4), expected);
    // Page 1 lies one width to the right; the pages container shows page 0.
    EXPECT_EQ(view.pageViews()[1]->geometry(), QRect(width, 0, width, height));
    EXPECT_EQ(view.pagedModeView()->pos(), QPoint(0, 0));
}

// Sixty pages take more dots than the room under the grid: the row stays inside the grid's
// columns, and the current page always has its dot.
TEST_F(ContentViewTest, ThePageDotsStayUnderTheGridAtAnyPageCount)
{
    QList<QStringList> pages;
    for (int p = 0; p < 60; ++p) {
        pages.append(QStringList{QStringLiteral("p%1").arg(p)});
    }
    load(pages);
    ASSERT_EQ(view.totalPages(), 60);
    const GridGeometry& g = view.geometry();
    const QRect columns(static_cast<int>(g.contentX), 0, static_cast<int>(g.columnSize.width() * g.columns), height);
    for (const int page : {0, 30, 59, 1}) {
        view.scrollToPage(page, false);
        LaunchpadPageIndicatorView* dots = view.pageIndicator();
        EXPECT_FALSE(dots->isHidden());
        EXPECT_TRUE(columns.contains(dots->geometry())) << page;
        const auto current = std::find_if(dots->dotButtons().cbegin(), dots->dotButtons().cend(),
                                           [](const PageIndicatorButton* dot) { return dot->isActive(); });
        ASSERT_NE(current, dots->dotButtons().cend()) << page;
        EXPECT_EQ((*current)->tag(), page);
        EXPECT_TRUE(dots->rect().contains((*current)->geometry())) << page;
    }
}

TEST_F(ContentViewTest, AGridLaidOutBeforeItHasASizeFollowsItsSize)
{
    LaunchpadContentView grid;
    grid.screenLookup = view.screenLookup;
    grid.updateGridLayout();
    // The panel gets its size when it is shown.
    grid.resize(width, height);
    grid.show();
    const GridGeometry& g = grid.geometry();
    EXPECT_EQ(g.contentY, GridGeometry::topBand);
    EXPECT_EQ(grid.searchView()->geometry(), platform::toQtRect(g.searchFrame, height).toRect());
    EXPECT_EQ(grid.searchView()->geometry().top(), 16);
}

TEST_F(ContentViewTest, ContentOnlyUpdatesRefreshTheSameCellsAndStructureChangesRebuild)
{
    load({{"a", "b", "c"}, {"d"}});
    // No cell is made anew: every cell shown is one of those the first build made.
    const QList<LaunchpadGroupView*> built = view.allGroupViews();
    const auto allBuilt = [&] {
        const QList<LaunchpadGroupView*> shown = view.allGroupViews();
        return shown.size() == built.size()
               && std::all_of(shown.cbegin(), shown.cend(), [&](LaunchpadGroupView* cell) { return built.contains(cell); });
    };
    const QList<LaunchpadGroupView*> page0 = view.pageGroupViews()[0];

    // A rename is content only: same cells, same frames, the new name shown.
    const QRect frame = page0[1]->geometry();
    data.renameGroup(QStringLiteral("b"), QStringLiteral("Bee"));
    EXPECT_TRUE(allBuilt());
    EXPECT_EQ(view.pageGroupViews()[0], page0);
    EXPECT_EQ(page0[1]->geometry(), frame);
    EXPECT_EQ(page0[1]->group()->name(), QStringLiteral("Bee"));

    // A rebuild that moves a group to the other page keeps its cell object.
    LaunchpadGroupView* c = page0[2];
    QList<LaunchpadGroupPtr> moved = data.allGroups();
    moved[2] = single(QStringLiteral("c"), 1, 1);
    loadGroups(moved);
    EXPECT_EQ(titlesOfPage(1), (QStringList{"c", "d"}));
    EXPECT_EQ(view.pageGroupViews()[1][0], c);
    EXPECT_EQ(view.pageGroupViews()[0].mid(0, 2), page0.mid(0, 2));
    EXPECT_TRUE(allBuilt());

    // A content-only update whose pages differ from the last build is rebuilt all the same.
    QList<LaunchpadGroupPtr> shuffled = data.allGroups();
    shuffled.move(0, 1);
    view.applyDisplayUpdate(shuffled, 2, LaunchpadDisplayChangeKind::contentOnly);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"b", "a"}));
    EXPECT_EQ(view.displayStructureSnapshot()->pageGroupIDs,
              (QList<QList<QString>>{{"b", "a"}, {"c", "d"}}));
    EXPECT_TRUE(allBuilt());
}

TEST_F(ContentViewTest, AContentOnlyUpdateBeforeAnyBuildIsBuilt)
{
    const QList<LaunchpadGroupPtr> groups{single(QStringLiteral("a")), single(QStringLiteral("b"))};
    view.applyDisplayUpdate(groups, 1, LaunchpadDisplayChangeKind::contentOnly);
    EXPECT_EQ(titlesOfPage(0), (QStringList{"a", "b"}));
    EXPECT_TRUE(view.displayStructureSnapshot().has_value());
}

TEST_F(ContentViewTest, AnEmptyUpdateEmptiesTheGridAndItsPool)
{
    load({{"a", "b"}, {"c"}});
    view.applyDisplayUpdate(QList<LaunchpadGroupPtr>{}, 0, LaunchpadDisplayChangeKind::structure);
    EXPECT_TRUE(view.mountedGroupViews().isEmpty());
    // The pool lets its cells go in a later turn.
    drainMainQueue();
    EXPECT_TRUE(view.reusableGroupViewPool().isEmpty());
    EXPECT_TRUE(view.pageViews().isEmpty());
    EXPECT_TRUE(view.pageIndicator()->isHidden());
    ASSERT_TRUE(view.statusView());
    EXPECT_EQ(view.statusView()->type(), StatusViewType::searchNoResult());
    // The placard is 300 × 300, centred in its container.
    EXPECT_EQ(view.statusView()->geometry(), QRect(0, 0, 300, 300));
    EXPECT_EQ(view.statusContainer()->size(), QSize(300, 300));

    // Groups again: the placard goes.
    load({{"a"}});
    EXPECT_FALSE(view.statusView());
    EXPECT_TRUE(view.statusContainer()->isHidden());
}

TEST_F(ContentViewTest, ThePreferredGroupChoosesThePageOfTheNextRebuild)
{
    load({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    view.setPreferredVisibleGroupIDAfterNextDisplayUpdate(QStringLiteral("d"));
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_EQ(view.pagedModeView()->pos(), QPoint(-3 * width, 0)) << "moved there without animation";

    // A preferred group beyond the pages there are: the last page.
    QList<LaunchpadGroupPtr> two{single(QStringLiteral("a"), 0), single(QStringLiteral("x"), 4)};
    view.setPreferredVisibleGroupIDAfterNextDisplayUpdate(QStringLiteral("x"));
    view.applyDisplayUpdate(two, 2, LaunchpadDisplayChangeKind::structure);
    EXPECT_EQ(view.currentPage(), 1);
}

TEST_F(ContentViewTest, TheLoadingPlacardWaitsHalfASecond)
{
    view.showLoadingStatus();
    advance(LaunchpadContentView::loadingPlacardDelay - 0.01);
    EXPECT_FALSE(view.statusView());
    advance(0.01);
    ASSERT_TRUE(view.statusView());
    EXPECT_EQ(view.statusView()->type(), StatusViewType::loading());
    view.finishLoadingStatus();
    EXPECT_EQ(view.statusView()->type(), StatusViewType::searchNoResult()) << "nothing to show";

    // A load that ends within the half second never shows it.
    view.showLoadingStatus();
    load({{"a"}});
    view.finishLoadingStatus();
    advance(1);
    EXPECT_FALSE(view.statusView());
    EXPECT_FALSE(view.pagedModeView()->isHidden());
    EXPECT_EQ(titlesOfPage(0), QStringList{"a"});

    // A placard shown while the loading one is pending is never replaced by it.
    view.showLoadingStatus();
    view.showStatus(StatusViewType::searchNoResult());
    advance(1);
    EXPECT_EQ(view.statusView()->type(), StatusViewType::searchNoResult());
}

TEST_F(ContentViewTest, UnderTheLoadingStatusTheShownPageComesFirstAndTheOthersAfterThePicture)
{
    const auto built = [&] {
        QList<int> pages;
        for (qsizetype p = 0; p < view.pageGroupViews().size(); ++p) {
            if (!view.pageGroupViews()[p].isEmpty()) {
                pages.append(static_cast<int>(p));
            }
        }
        return pages;
    };
    view.showLoadingStatus();
    load({{"a"}, {"b"}, {"c"}, {"d"}, {"e"}});
    EXPECT_EQ(built(), QList<int>{0});
    // A layout pass before they came (the first show's) leaves them for later as well.
    view.updateGridLayout();
    drainMainQueue();
    EXPECT_EQ(built(), QList<int>{0});
    // A jump makes the page it shows, and nothing else.
    view.pagedLayout().scrollToPage(3, false);
    EXPECT_EQ(built(), (QList<int>{0, 3}));
    EXPECT_EQ(titlesOfPage(3), QStringList{"d"});

    // A window that is never drawn gets the rest all the same, half a second on.
    advance(0.49);
    EXPECT_EQ(built(), (QList<int>{0, 3}));
    advance(0.01);
    drainMainQueue();
    EXPECT_EQ(built(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(titlesOfPage(4), QStringList{"e"});
}

TEST_F(ContentViewTest, PagesLeftForLaterAreBuiltOnceTheShownWindowHasPainted)
{
    view.show();
    view.showLoadingStatus();
    view.applyDisplayUpdate({single(QStringLiteral("a"), 0), single(QStringLiteral("b"), 1), single(QStringLiteral("c"), 2)}, 3,
                            LaunchpadDisplayChangeKind::structure);
    EXPECT_EQ(titlesOfPage(0), QStringList{"a"});
    EXPECT_TRUE(view.pageGroupViews()[1].isEmpty());
    // The paint comes first; the page-a-turn builds follow it.
    QCoreApplication::sendPostedEvents();
    drainMainQueue();
    EXPECT_EQ(titlesOfPage(1), QStringList{"b"});
    EXPECT_EQ(titlesOfPage(2), QStringList{"c"});
}

TEST_F(ContentViewTest, UninstallModeReachesEveryCellOnceAndNewCellsTakeIt)
{
    load({{"a", "b"}, {"c"}});
    view.enterUninstallMode();
    for (LaunchpadGroupView* cell : view.allGroupViews()) {
        EXPECT_TRUE(cell->isUninstallMode());
    }
    load({{"a", "b"}, {"c", "d"}});
    EXPECT_TRUE(view.pageGroupViews()[1][1]->isUninstallMode()) << "a new cell takes the mode";
    view.setUninstallMode(false);
    for (LaunchpadGroupView* cell : view.allGroupViews()) {
        EXPECT_FALSE(cell->isUninstallMode());
    }
}

TEST_F(ContentViewTest, ARescanWaitsForThePageAnimationAndRunsOnce)
{
    load({{"a"}, {"b"}});
    // Idle: at once.
    view.requestApplicationRescan();
    EXPECT_EQ(store.calls, QStringList{"scan normal"});

    // During a page animation: pending until it ends, and one scan for two requests.
    view.scrollToPage(1, true);
    ASSERT_TRUE(view.pagedLayout().isScrollAnimating());
    view.requestApplicationRescan();
    view.requestApplicationRescan();
    EXPECT_EQ(store.calls.size(), 1);
    EXPECT_TRUE(view.needsRescan());
    advance(5);
    EXPECT_FALSE(view.pagedLayout().isScrollAnimating());
    EXPECT_EQ(store.calls.size(), 2);
    EXPECT_FALSE(view.needsRescan());
    store.finishScans();
    drainMainQueue();
}

TEST_F(ContentViewTest, ASearchStartsOnTheFirstPageAndItsEndReturns)
{
    load({{"alpha", "beta"}, {"gamma"}, {"delta"}});
    view.scrollToPage(2, false);
    LaunchpadTextField* field = view.searchView()->inputField();
    field->setStringValue(QStringLiteral("a"));
    field->onTextChanged();
    advance(LaunchpadSearchView::debounceInterval);
    EXPECT_EQ(data.currentSearchQuery(), QStringLiteral("a"));
    EXPECT_EQ(view.currentPage(), 0);
    ASSERT_TRUE(view.searchReturnPosition());
    EXPECT_EQ(view.searchReturnPosition()->pageIndex, 2);
    // Results are cut into pages by capacity, and the best one is selected.
    EXPECT_EQ(titlesOfPage(0).size(), std::min<qsizetype>(8, data.allGroups().size()));
    ASSERT_TRUE(view.activeIconView());
    EXPECT_EQ(view.activeIconView(), view.pageGroupViews()[0][0]);

    view.clearSearch();
    EXPECT_EQ(data.currentSearchQuery(), QString());
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_FALSE(view.searchReturnPosition());

    // A style change during the search drops the saved place.
    field->setStringValue(QStringLiteral("g"));
    field->onTextChanged();
    advance(LaunchpadSearchView::debounceInterval);
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    view.clearSearch();
    EXPECT_FALSE(view.searchReturnPosition());
    EXPECT_EQ(view.scrollGroupViews().size(), 4);
}

TEST_F(ContentViewTest, TheScrollSheetKeepsItsOffsetWithinItsContent)
{
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    QList<QStringList> pages;
    for (int p = 0; p < 10; ++p) {
        pages.append({QStringLiteral("g%1a").arg(p), QStringLiteral("g%1b").arg(p), QStringLiteral("g%1c").arg(p),
                      QStringLiteral("g%1d").arg(p)});
    }
    load(pages);
    ASSERT_EQ(view.scrollGroupViews().size(), 40);
    EXPECT_TRUE(view.pagedModeView()->isHidden());
    EXPECT_FALSE(view.scrollModeView()->isHidden());
    const GridGeometry& g = view.geometry();
    EXPECT_EQ(view.scrollGroupViews()[5]->geometry(),
              sheetCellFrame(5, 4, g.columnSize, g.contentX, g.contentY).toRect());
    const double content = scrollContentHeight(40, 4, g.columnSize.height(), g.contentY, height);
    EXPECT_EQ(view.scrollModeView()->widget()->height(), static_cast<int>(std::ceil(content)));

    view.scrollModeView()->verticalScrollBar()->setValue(100000);
    // A shorter sheet: the offset is clamped so that its end stays at the bottom.
    load({{"a", "b", "c", "d"}, {"e", "f", "g", "h"}, {"i", "j", "k", "l"}, {"m", "n", "o", "p"}});
    const double shorter = scrollContentHeight(16, 4, g.columnSize.height(), g.contentY, height);
    EXPECT_EQ(view.scrollModeView()->verticalScrollBar()->value(), static_cast<int>(std::lround(shorter - height)));
}

// A grid whose tiles make their title edits in the grid's own catalogue.
class OwnCatalogueTitleEditTest : public ContentViewTest {
protected:
    void SetUp() override
    {
        services.dataManager = [this]() -> LaunchpadDataManager& { return data; };
        ContentViewTest::SetUp();
    }
    const AppTileServices& tileServices() const override { return services; }

    AppTileServices services;
};

// A rename ends inside the editor's handler: its publish re-enters the grid's display update
// before the handler goes on to resume the rescan that waited for the edit.
TEST_F(OwnCatalogueTitleEditTest, ARenameRepublishesFromInsideTheEditAndThenResumesTheRescan)
{
    loadGroups({folder(QStringLiteral("f"), QStringLiteral("Tools"), {makeApp(QStringLiteral("x"))}),
                single(QStringLiteral("b"), 0, 1)});
    QStringList order;
    data.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        order.append(update.changeKind == LaunchpadDisplayChangeKind::contentOnly ? QStringLiteral("content")
                                                                                   : QStringLiteral("structure"));
        view.applyDisplayUpdate(update);
    });
    ASSERT_EQ(titlesOfPage(0), (QStringList{"f", "b"}));
    LaunchpadGroupView* cell = view.pageGroupViews()[0][0];

    for (const bool commit : {true, false}) {
        order.clear();
        store.calls.clear();
        cell->beginRename();
        ASSERT_TRUE(LaunchTextFieldView::isAnyEditing());
        view.requestApplicationRescan();
        EXPECT_TRUE(store.calls.isEmpty()) << "the rescan waits for the edit";
        cell->titleEditorView()->titleField()->setText(QStringLiteral("Utilities"));
        cell->titleEditorView()->endEditing(commit);
        EXPECT_EQ(order, commit ? QStringList{"content"} : QStringList{});
        const QStringList expected = commit ? QStringList{"rename f=Utilities", "scan normal"} : QStringList{"scan normal"};
        EXPECT_EQ(store.calls, expected) << "resumed once, after the edit, committed or not";
        EXPECT_FALSE(view.needsRescan());
        EXPECT_EQ(view.pageGroupViews()[0][0], cell);
        EXPECT_EQ(cell->group()->name(), QStringLiteral("Utilities"));
        // The scan is not finished: its reload would empty this fake store's grid.
        store.scanCompletions.clear();
    }
}

TEST_F(ContentViewTest, OnlyThePageInViewAndItsNeighboursLoadIcons)
{
    // A repository of the test's own, whose provider counts the loads.
    CellIconFixture icons;
    const auto loadedCells = [&](int page) {
        int loaded = 0;
        for (const LaunchpadGroupView* cell : view.pageGroupViews().value(page)) {
            loaded += icons.provider.requestCount(cell->group()->apps().first()->url().toLocalFile()) > 0 ? 1 : 0;
        }
        return loaded;
    };
    const auto cellsWithPictures = [&](int page) {
        int kept = 0;
        for (const LaunchpadGroupView* cell : view.pageGroupViews().value(page)) {
            kept += cell->appView()->iconView()->currentResolvedImage().isNull() ? 0 : 1;
        }
        return kept;
    };

    QList<QStringList> pages;
    for (int p = 0; p < 5; ++p) {
        QStringList ids;
        for (int i = 0; i < 16; ++i) {
            ids.append(QStringLiteral("p%1-%2").arg(p).arg(i));
        }
        pages.append(ids);
    }
    view.show();
    load(pages);
    icons.settle();
    EXPECT_EQ(loadedCells(0), 16);
    EXPECT_EQ(loadedCells(1), 16) << "the next page is ready before it slides in";
    EXPECT_EQ(loadedCells(2) + loadedCells(3) + loadedCells(4), 0);
    EXPECT_EQ(cellsWithPictures(0), 16);
    EXPECT_EQ(cellsWithPictures(1), 0) << "a page out of view keeps no pictures";

    view.nextPage();
    advance(2);
    icons.settle();
    EXPECT_EQ(loadedCells(2), 16);
    EXPECT_EQ(loadedCells(3) + loadedCells(4), 0);
    EXPECT_EQ(cellsWithPictures(0), 0);
    EXPECT_EQ(cellsWithPictures(1), 16);
    EXPECT_EQ(icons.provider.totalRequests(), 48) << "every icon loaded once";
}

TEST_F(ContentViewTest, PicturesOfAPageWithIcons)
{
    SampleAppOptions options;
    options.count = 11;
    options.seed = 3;
    const SampleAppSet samples = makeSampleApps(makeTempDir(QStringLiteral("grid-samples")), options);
    ASSERT_TRUE(samples.ok()) << samples.error.toStdString();
    AppState::shared().setColumnsPerPage(7);
    AppState::shared().setRowsPerPage(5);
    QList<LaunchpadGroupPtr> groups;
    for (qsizetype i = 0; i < samples.apps.size(); ++i) {
        LaunchpadApp::Fields fields;
        fields.id = QStringLiteral("app-%1").arg(i);
        fields.name = samples.apps[i].name;
        fields.url = QUrl::fromLocalFile(samples.apps[i].path);
        groups.append(LaunchpadGroup::make({QStringLiteral("g%1").arg(i), {}, {LaunchpadApp::make(std::move(fields))},
                                            static_cast<int>(i), 0, false}));
    }
    QPalette dark = view.palette();
    dark.setColor(QPalette::Window, QColor(22, 25, 34));
    view.setPalette(dark);
    view.setAutoFillBackground(true);
    view.updateGridLayout();
    loadGroups(groups);
    ASSERT_TRUE(waitUntil([&] {
        drainMainQueue();
        return AppIconRepository::shared().cachedKeys().size() >= samples.apps.size();
    }));
    // Icons arrive on the main queue and fade in once loaded.
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
        drainMainQueue();
        advance(0.5);
    }
    view.pageGroupViews()[0][1]->setHighlight(true);
    saveGrab(view.grab().toImage(), QStringLiteral("grid-page"));
}

} // namespace

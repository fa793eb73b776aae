/*
 * Checks LaunchpadGroupView, the grid cell that holds one application or folder tile with its
 * title below. It covers layout, dropping and restoring pictures when hidden, and the pointer's
 * path from press to click, drag, long press or rename. It also covers opening, applying new group
 * values, reuse, renaming through the display model, cut titles, the uninstall jiggle and folder
 * preview refresh. Cells are mounted in a GridStub that counts what they ask of it and hands them
 * this fixture's LaunchpadDataManager, whose store logs each write as a string in calls. The
 * workspace records opened URLs, and advance drives the long press, open delay and animations.
 */
#include "CellTestSupport.h"

#include "catalog/DataManagerFixture.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/ShownTitle.h"
#include "cells/AppTileMenu.h"
#include "cells/CellGeometry.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadFolderView.h"
#include "cells/TileGlassView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "platform/anim/KeyframeAnimation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// One cell of 120 × 150 with a 100-point tile, inside a stand-in grid.
class GroupViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid = makeGrid();
        grid->resize(400, 400);
        launcherScope = std::make_unique<ScopedLauncherWindow>(launcher);
        // Most tests want the launcher hidden, so that opening goes ahead without waiting for a
        // dismissal; the tests of that wait set it visible again.
        launcher.visible = false;
    }
    void TearDown() override
    {
        // Destroying the grid deletes its cells, and draining runs whatever they queued before the
        // fixture's members are destroyed.
        grid.reset();
        drainMainQueue();
    }

    // A stand-in grid whose cells edit this test's display model.
    std::unique_ptr<GridStub> makeGrid()
    {
        auto made = std::make_unique<GridStub>();
        // Cells reach the display model through the grid's services, so pointing them at data lets
        // rename tests see the model and the store change.
        made->services.dataManager = [this]() -> LaunchpadDataManager& { return data; };
        return made;
    }

    // Makes `group` the display model's whole arrangement and returns the model's own copy.
    LaunchpadGroupPtr loadIntoDataManager(const LaunchpadGroupPtr& group)
    {
        // The store hands back just this group; calls are cleared after the reload so later
        // expectations see only the test's own writes.
        store.load = {{group}, true};
        data.reloadFromStore();
        drainMainQueue();
        store.calls.clear();
        return data.allGroups().first();
    }

    LaunchpadGroupView* mount(const LaunchpadGroupPtr& group)
    {
        auto* cell = new LaunchpadGroupView(group, grid.get());
        // The grid is also the dragging delegate, so drag starts and ends are recorded on it.
        cell->setDraggingDelegate(grid.get());
        cell->setItemSide(100);
        cell->setGeometry(20, 30, 120, 150);
        cell->layoutIfNeeded();
        return cell;
    }

    QPointF tileCentre(LaunchpadGroupView* cell) const { return QRectF(cell->contentView()->geometry()).center(); }

    CellIconFixture icons;
    platform::FakeWorkspace workspace;
    platform::ScopedWorkspace workspaceScope{workspace};
    FakeLauncherWindow launcher{{.visible = true}};
    std::unique_ptr<ScopedLauncherWindow> launcherScope;
    std::unique_ptr<GridStub> grid;
    FakeCatalogStore store;
    // data takes store by reference when constructed, so store has to be declared before it.
    LaunchpadDataManager data{store, AppState::shared()};
};

} // namespace

TEST_F(GroupViewTest, LaysOutTheTileAboveTheTitle)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    const qreal line = cell->titleLayer().lineHeight();
    // These mirror cellFrames with y turned downward: the tile's top is 150 less the label, inset
    // and tile side; with a 16-point line the tile lands at 13, the title at 117 and the editor at
    // 113.
    const qreal label = line + 8;
    const qreal inset = std::floor((150 - (100 + label)) / 2);
    EXPECT_EQ(cell->contentView()->geometry(), QRect(10, int(150 - label - inset - 100), 100, 100));
    EXPECT_EQ(cell->titleLayer().frame(), QRectF(6, 150 - inset - std::floor((label - line) / 2) - line, 108, line));
    EXPECT_EQ(cell->titleEditorView()->geometry(), QRect(6, int(150 - inset - label), 108, int(label)));
    EXPECT_EQ(cell->titleText(), QStringLiteral("Notes"));
}

TEST_F(GroupViewTest, ACellOutOfViewKeepsNoPictures)
{
    const LaunchpadAppPtr app = makeApp();
    icons.cache(*app, platform::FakeIconProvider::solidImage(Qt::red));
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    LaunchpadAppIconView* icon = cell->appView()->iconView();
    grid->show();
    drainMainQueue();
    grid->grab();
    // Grabbing makes the cell paint, after which it holds a title picture and a bordered icon
    // image.
    ASSERT_TRUE(cell->titleLayer().hasPicture());
    ASSERT_FALSE(icon->borderedImage().isNull());

    // A page out of view, the pool or the closed launcher: every picture of the cell goes.
    grid->hide();
    EXPECT_FALSE(cell->titleLayer().hasPicture());
    EXPECT_TRUE(icon->borderedImage().isNull());
    EXPECT_TRUE(icon->currentResolvedImage().isNull());

    // Shown again, the cell paints as before without asking the provider for anything.
    grid->show();
    const QImage shown = grid->grab().toImage();
    EXPECT_TRUE(cell->titleLayer().hasPicture());
    EXPECT_FALSE(icon->borderedImage().isNull());
    const QPoint tileCentre = cell->mapTo(grid.get(), cell->contentView()->geometry().center());
    EXPECT_EQ(shown.pixelColor(tileCentre), QColor(Qt::red));
    EXPECT_EQ(icons.provider.totalRequests(), 0);
}

// --- Pointer ------------------------------------------------------------------------------------

TEST_F(GroupViewTest, PointerTable)
{
    struct Row {
        const char* name;
        qreal movement;       // along x after the press, 0 for none
        double holdSeconds;   // before the release
        bool dragStarts;
        bool longPressFires;
        bool opens;
    } rows[] = {
        {"click", 0, 0.1, false, false, true},
        {"3.9 points is still a click", 3.9, 0.1, false, false, true},
        {"4.0 points starts a drag", 4.0, 0.1, true, false, false},
        {"held 0.54 s opens", 0, 0.54, false, false, true},
        {"held 0.55 s is a long press and the release does nothing", 0, 0.55, false, true, false},
        {"a drag before the long press cancels it", 4.0, 1.0, true, false, false},
    };
    // Each row gets a new grid and clears the opened URLs, so the counts checked are that row's
    // own.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        grid = makeGrid();
        grid->resize(400, 400);
        workspace.openedUrls.clear();
        const LaunchpadAppPtr app = makeApp();
        LaunchpadGroupView* cell = mount(makeAppGroup(app));
        const QPointF start = tileCentre(cell);

        sendMouse(cell, QEvent::MouseButtonPress, start);
        EXPECT_TRUE(cell->isPressed());
        EXPECT_EQ(grid->pressesSeen, 0);
        if (row.movement > 0) {
            sendMouse(cell, QEvent::MouseMove, start + QPointF(row.movement, 0));
        }
        // The hold decides the long press: it fires at 0.55 seconds but not at 0.54, and a drag
        // started by the 4-point move cancels it even over a full second.
        advance(row.holdSeconds);
        EXPECT_EQ(grid->dragStarts.size(), row.dragStarts ? 1 : 0);
        EXPECT_EQ(grid->uninstallModeRequests, row.longPressFires ? 1 : 0);
        EXPECT_EQ(cell->didTriggerUninstallLongPress(), row.longPressFires);

        sendMouse(cell, QEvent::MouseButtonRelease, start + QPointF(row.movement, 0));
        // Opening waits LaunchpadApp::openDelay after the release, so time moves on by that much
        // before the opened URLs are read.
        advance(LaunchpadApp::openDelay);
        EXPECT_FALSE(cell->isPressed());
        if (!row.opens) {
            // A row that does not open also leaves no press point behind.
            EXPECT_FALSE(cell->mouseDownPoint());
        }
        EXPECT_EQ(workspace.openedUrls, row.opens ? QList<QUrl>{app->url()} : QList<QUrl>{});
        // A drag that the release ends is recorded once, as false.
        EXPECT_EQ(grid->dragEnds, row.dragStarts ? QList<bool>{false} : QList<bool>{});
        EXPECT_EQ(grid->releasesSeen, 0) << "the release never reaches the grid";
        EXPECT_FALSE(cell->didTriggerUninstallLongPress());
    }
}

TEST_F(GroupViewTest, DragReportsWhereThePointerHoldsTheTile)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    const QRectF tile(cell->contentView()->geometry());
    sendMouse(cell, QEvent::MouseButtonPress, tile.topLeft() + QPointF(30, 20));
    sendMouse(cell, QEvent::MouseMove, tile.topLeft() + QPointF(30, 26));
    ASSERT_EQ(grid->dragStarts.size(), 1);
    EXPECT_EQ(grid->dragStarts[0].first, cell);
    // The grab offset is the press point in the tile, (30, 20), not where the 6-point move crossed
    // the threshold.
    EXPECT_EQ(grid->dragStarts[0].second, QPointF(30, 20));
    EXPECT_TRUE(cell->isDragging());
    EXPECT_EQ(cell->alpha(), 0.0);
    // Further movement belongs to the grid's drag.
    sendMouse(cell, QEvent::MouseMove, tile.topLeft() + QPointF(60, 60));
    EXPECT_EQ(grid->dragStarts.size(), 1);

    // The grid has already handled the drop: the release does not end the drag again.
    grid->draggingEndedFlag = true;
    // With draggingEndedFlag set the grid has handled the drop, so the release only clears the
    // press.
    sendMouse(cell, QEvent::MouseButtonRelease, tile.topLeft() + QPointF(60, 60));
    EXPECT_TRUE(grid->dragEnds.isEmpty());
    EXPECT_FALSE(cell->isPressed());
}

TEST_F(GroupViewTest, PressesBesideTheTileGoToTheGrid)
{
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    // The label area, well left of the title text.
    const QRectF text = cell->titleTextFrame();
    // 7 points left of the text is beyond the title's hit margin, so the press is neither a rename
    // nor a tile press and passes to the grid.
    const QPointF beside(text.left() - 7, text.center().y());
    ASSERT_GE(beside.x(), 0);
    sendMouse(cell, QEvent::MouseButtonPress, beside);
    EXPECT_FALSE(cell->isPressed());
    EXPECT_FALSE(cell->hasPendingLongPress());
    EXPECT_EQ(grid->pressesSeen, 1);
    EXPECT_FALSE(cell->titleEditorView()->isEditing());
    sendMouse(cell, QEvent::MouseButtonRelease, beside);
    advance(1);
    EXPECT_EQ(grid->releasesSeen, 1);
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
}

TEST_F(GroupViewTest, ClickNearTheTitleStartsARename)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    const QRectF text = cell->titleTextFrame();
    ASSERT_FALSE(text.isNull());
    // 5 points left and 2 above the text lie within the hit margin, so the press starts a rename
    // at once and arms no press or long press.
    sendMouse(cell, QEvent::MouseButtonPress, QPointF(text.left() - 5, text.top() - 2));
    EXPECT_TRUE(cell->titleEditorView()->isEditing());
    EXPECT_FALSE(cell->titleEditorView()->isHidden());
    EXPECT_TRUE(cell->titleLayer().isHidden());
    EXPECT_FALSE(cell->isPressed());
    EXPECT_FALSE(cell->hasPendingLongPress());
    EXPECT_EQ(grid->pressesSeen, 0);
    // The session is ended without committing so it does not outlive the test.
    cell->titleEditorView()->endEditing(false);
}

TEST_F(GroupViewTest, NoLongPressInUninstallMode)
{
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    cell->setUninstallMode(true);
    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    // In uninstall mode no long press is armed, yet the click still opens the application.
    EXPECT_FALSE(cell->hasPendingLongPress());
    advance(1);
    EXPECT_EQ(grid->uninstallModeRequests, 0);
    sendMouse(cell, QEvent::MouseButtonRelease, tileCentre(cell));
    advance(LaunchpadApp::openDelay);
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{app->url()});
}

TEST_F(GroupViewTest, LongPressNeedsTheCellStillPressedAndMounted)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    cell->setPressed(false); // the grid cancelled the interaction
    advance(1);
    EXPECT_EQ(grid->uninstallModeRequests, 0);

    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    // Deleting a cell with a long press pending leaves nothing to fire: a second later the grid
    // has had no request.
    delete cell;
    advance(1);
    EXPECT_EQ(grid->uninstallModeRequests, 0);
}

// --- Primary action ---------------------------------------------------------------------------

TEST_F(GroupViewTest, OpeningHidesTheLauncherFirst)
{
    launcher.visible = true;
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    cell->performPrimaryAction(IconPrimaryActionSource::keyboard);
    EXPECT_EQ(launcher.dismissals, 1);
    // The launcher is dismissed and the icon's open.app.scale animation starts at once; the URL
    // waits for endHide and then the open delay.
    EXPECT_TRUE(cell->appView()->iconView()->imageLayer().animation(QStringLiteral("open.app.scale")));
    advance(1);
    EXPECT_TRUE(workspace.openedUrls.isEmpty()) << "nothing opens before the launcher is gone";
    launcher.endHide();
    advance(LaunchpadApp::openDelay);
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{app->url()});
}

TEST_F(GroupViewTest, OpeningWithTheLauncherHiddenOpensAtOnce)
{
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    cell->performPrimaryAction(IconPrimaryActionSource::pointer);
    EXPECT_EQ(launcher.dismissals, 0);
    advance(LaunchpadApp::openDelay);
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{app->url()});
}

TEST_F(GroupViewTest, UnavailableApplicationsAndEmptyGroupsDoNothing)
{
    launcher.visible = true;
    TileAppValues appValues;
    appValues.isSourceUnavailable = true;
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp(appValues)));
    cell->performPrimaryAction(IconPrimaryActionSource::pointer);
    EXPECT_FALSE(cell->appView()->iconView()->imageLayer().animation(QStringLiteral("open.app.scale")));

    // A group with no applications has nothing to open and dismisses nothing.
    LaunchpadGroupView* empty = mount(LaunchpadGroup::make({QStringLiteral("E"), QString(), {}, 0, 0, false}));
    empty->performPrimaryAction(IconPrimaryActionSource::pointer);
    advance(1);
    EXPECT_EQ(launcher.dismissals, 0);
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
}

TEST_F(GroupViewTest, FolderActionOpensTheFolderThroughTheGrid)
{
    LaunchpadGroupView* cell = mount(makeFolder(makeApps(3)));
    // The keyboard action and a pointer click both reach the grid's opened folders with their own
    // source, and neither dismisses the launcher.
    cell->performPrimaryAction(IconPrimaryActionSource::keyboard);
    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    sendMouse(cell, QEvent::MouseButtonRelease, tileCentre(cell));
    ASSERT_EQ(grid->openedFolders.size(), 2);
    EXPECT_EQ(grid->openedFolders[0], std::make_pair(cell, IconPrimaryActionSource::keyboard));
    EXPECT_EQ(grid->openedFolders[1], std::make_pair(cell, IconPrimaryActionSource::pointer));
    EXPECT_EQ(launcher.dismissals, 0);

    // Without a grid around it the cell does nothing.
    LaunchpadGroupView lonely(makeFolder(makeApps(2)));
    lonely.performPrimaryAction(IconPrimaryActionSource::pointer);
}

// --- Group values -----------------------------------------------------------------------------

TEST_F(GroupViewTest, ApplyGroupRedrawsOnlyWhatChanged)
{
    const LaunchpadAppPtr app = makeApp();
    const LaunchpadGroupPtr group = makeAppGroup(app);
    LaunchpadGroupView* cell = mount(group);
    QWidget* tile = cell->contentView();

    // An equal signature from another instance: nothing is copied.
    TileAppValues same;
    same.id = app->id();
    const LaunchpadAppPtr twin = makeApp(same);
    // A group with an equal signature, even when built from other objects, leaves the cell's group
    // and its application as they were.
    cell->applyGroup(makeAppGroup(twin));
    EXPECT_EQ(cell->group(), group);
    EXPECT_EQ(group->apps().first(), app);

    // Each field that the signature holds updates the tile in place.
    struct Row {
        const char* name;
        std::function<LaunchpadGroupPtr()> make;
    } rows[] = {
        {"alias", [&] { TileAppValues s = same; s.alias = QStringLiteral("Jot"); return makeAppGroup(makeApp(s)); }},
        {"availability", [&] { TileAppValues s = same; s.isSourceUnavailable = true; return makeAppGroup(makeApp(s)); }},
        {"url", [&] { TileAppValues s = same; s.path = QStringLiteral("/opt/Notes.app"); return makeAppGroup(makeApp(s)); }},
        {"page", [&] { auto g = makeAppGroup(makeApp(same)); g->setPage(3); return g; }},
        {"another application", [&] { return makeAppGroup(makeApp()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto before = cell->renderedContentSignature();
        const LaunchpadGroupPtr next = row.make();
        // Each row differs from the current tile in one field, the page included; the tile widget
        // stays, while the signature, the icon view's application and the title take the new
        // values.
        cell->applyGroup(next);
        EXPECT_EQ(cell->contentView(), tile);
        EXPECT_NE(cell->renderedContentSignature(), before);
        EXPECT_EQ(cell->renderedContentSignature(), GroupContentSignature::of(*next));
        EXPECT_EQ(cell->appView()->iconView()->app(), next->apps().first());
        EXPECT_EQ(cell->titleText(), next->displayTitle());
    }

    // Turning into a folder replaces the tile.
    const LaunchpadGroupPtr folder = makeFolder(makeApps(2));
    // A folder needs another kind of tile, so contentView is replaced; the new values go into the
    // cell's existing group object, which keeps its id G1.
    cell->applyGroup(folder);
    EXPECT_NE(cell->contentView(), tile);
    ASSERT_TRUE(cell->folderView());
    EXPECT_EQ(cell->group(), group) << "the cell keeps its own group object";
    EXPECT_TRUE(group->isFolder());
    EXPECT_EQ(group->id(), QStringLiteral("G1"));
}

TEST_F(GroupViewTest, SignatureIgnoresTheNameSort)
{
    // Stored as Zed, Alpha, Mid; sorted by name the folder shows Alpha, Mid, Zed.
    QList<LaunchpadAppPtr> apps;
    for (const char* name : {"Zed", "Alpha", "Mid"}) {
        TileAppValues appValues;
        appValues.name = QString::fromUtf8(name);
        apps.append(makeApp(appValues));
    }
    const LaunchpadGroupPtr folder = makeFolder(apps);
    AppState& state = AppState::shared();
    // AppState is shared by every test, so the sort is set to custom before the stored signature
    // is taken and put back at the end.
    state.setSortBy(SortByType::custom);
    const GroupContentSignature stored = GroupContentSignature::of(*folder);

    state.setSortBy(SortByType::name);
    state.setSortOrder(SortOrderType::ascending);
    ASSERT_NE(folder->displayApps(), folder->apps()) << "the name sort shows another order";
    // The signature, and so a cell's decision to redraw, follows the stored order only.
    EXPECT_EQ(GroupContentSignature::of(*folder), stored);
    EXPECT_EQ(mount(folder)->renderedContentSignature(), stored);
    state.setSortBy(SortByType::custom);

    QList<LaunchpadAppPtr> reversed(apps.rbegin(), apps.rend());
    // Reversing the stored order does change the signature, so the stored order is part of it.
    EXPECT_NE(GroupContentSignature::of(*makeFolder(reversed)), stored);
}

TEST_F(GroupViewTest, PrepareForReuseLeavesAPlainCell)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    cell->setUninstallMode(true);
    cell->setHighlight(true);
    cell->setDraggingMerge(true);
    cell->setDragging(true);
    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    ASSERT_TRUE(cell->isJiggling());

    cell->prepareForReuse();
    drainMainQueue();
    EXPECT_EQ(cell->alpha(), 1.0);
    EXPECT_FALSE(cell->isHighlight() || cell->isPressed() || cell->isDraggingMerge() || cell->isDragging());
    EXPECT_EQ(cell->draggingDelegate(), nullptr);
    EXPECT_FALSE(cell->jiggleLayer().hasAnimations() || cell->jiggleBounceLayer().hasAnimations());
    LaunchpadAppView* tile = cell->appView();
    EXPECT_FALSE(tile->mergeView()->layer().hasAnimations());
    EXPECT_TRUE(tile->mergeView()->isHidden());
    EXPECT_TRUE(tile->isHighlightLayerHidden());
    EXPECT_EQ(tile->iconView()->alphaValue(), 1.0);
    // prepareForReuse takes the cell out of the grid, so nothing owns it and the test deletes it
    // at the end.
    EXPECT_EQ(cell->parentWidget(), nullptr);
    EXPECT_TRUE(cell->isUninstallMode()) << "the grid sets uninstall mode when it mounts the cell again";
    // The press armed a long press, which the reset must have cancelled: a second later the grid
    // has had no request.
    advance(1);
    EXPECT_EQ(grid->uninstallModeRequests, 0);
    delete cell;
}

TEST_F(GroupViewTest, DraggingDelegateIsWeak)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    {
        GridStub other;
        cell->setDraggingDelegate(&other);
        EXPECT_EQ(cell->draggingDelegate(), &other);
    }
    // The delegate is held weakly: once other is destroyed the pointer reads null, and a 10-point
    // move then reports no drag, not even to the grid that mounted the cell.
    EXPECT_EQ(cell->draggingDelegate(), nullptr);
    sendMouse(cell, QEvent::MouseButtonPress, tileCentre(cell));
    sendMouse(cell, QEvent::MouseMove, tileCentre(cell) + QPointF(10, 0));
    EXPECT_TRUE(grid->dragStarts.isEmpty());
}

// --- Rename -----------------------------------------------------------------------------------

TEST_F(GroupViewTest, RenameTable)
{
    // Clearing a folder's name stores an empty name and shows Untitled; clearing an alias shows
    // the application's name again; committing an application's title unchanged still stores it as
    // the alias.
    struct Row {
        const char* name;
        bool folder;
        QString alias;   // the application's alias before
        QString typed;   // what the field holds when the edit ends; null keeps the text
        bool commit;
        QString title;   // the title afterwards
        QString stored;  // the folder name or alias afterwards
    } rows[] = {
        {"folder renamed", true, {}, QStringLiteral("Games"), true, QStringLiteral("Games"), QStringLiteral("Games")},
        {"folder emptied", true, {}, QStringLiteral(""), true, QStringLiteral("Untitled"), QStringLiteral("")},
        {"application aliased", false, {}, QStringLiteral("Jotter"), true, QStringLiteral("Jotter"), QStringLiteral("Jotter")},
        {"application unchanged", false, {}, QString(), true, QStringLiteral("Notes"), QStringLiteral("Notes")},
        {"application alias cleared", false, QStringLiteral("Jot"), QStringLiteral(""), true, QStringLiteral("Notes"), QStringLiteral("")},
        {"escape", false, QStringLiteral("Jot"), QStringLiteral("Other"), false, QStringLiteral("Jot"), QStringLiteral("Jot")},
        {"escape in a folder", true, {}, QStringLiteral("Other"), false, QStringLiteral("Work"), QStringLiteral("Work")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new grid for each row resets its deferredRescans count.
        grid = makeGrid();
        TileAppValues appValues;
        appValues.alias = row.alias;
        const LaunchpadAppPtr app = makeApp(appValues);
        const LaunchpadGroupPtr group =
            loadIntoDataManager(row.folder ? makeFolder({app, makeApp()}) : makeAppGroup(app));
        LaunchpadGroupView* cell = mount(group);
        LaunchTextFieldView* editor = cell->titleEditorView();

        cell->beginRename();
        ASSERT_TRUE(editor->isEditing());
        EXPECT_EQ(editor->titleField()->text(), group->displayTitle());
        if (!row.typed.isNull()) {
            editor->titleField()->setStringValue(row.typed);
        }
        // endEditing(true) commits and false is the Escape path; afterwards the title, the stored
        // name or alias, the field and the model's title are all checked.
        editor->endEditing(row.commit);

        EXPECT_FALSE(editor->isEditing());
        EXPECT_TRUE(editor->isHidden());
        EXPECT_FALSE(cell->titleLayer().isHidden());
        EXPECT_EQ(cell->titleText(), row.title);
        EXPECT_EQ(row.folder ? group->name() : app->alias(), row.stored);
        EXPECT_EQ(editor->titleField()->text(), row.title);
        // A committed edit reaches the display model, which has the store keep it.
        const QStringList stored = !row.commit ? QStringList()
            : row.folder                       ? QStringList{QStringLiteral("rename F1=") + row.stored}
                                               : QStringList{QStringLiteral("alias %1=%2").arg(app->id(), row.stored)};
        // Writes are logged as "rename <folder id>=<name>" or "alias <app id>=<alias>", and none
        // follow an edit that was not committed.
        EXPECT_EQ(store.calls, stored);
        // The model's copy of the group shows the same title as the cell.
        EXPECT_EQ(data.allGroups().first()->displayTitle(), row.title);
        // A rescan put off while editing resumes however the edit ended.
        EXPECT_EQ(grid->deferredRescans, 1);
    }
}

// A hidden application's tile (among search results) is outside the arrangement: an alias given
// there would be shown and then lost, so its title cannot be edited, by a click or otherwise.
TEST_F(GroupViewTest, AHiddenApplicationsTitleIsNotEditable)
{
    const LaunchpadAppPtr app = makeApp();
    app->setHidden(true);
    LaunchpadGroupView* cell = mount(makeAppGroup(app, QStringLiteral("S")));
    // canRename is false for a hidden application, so neither a press on the text nor beginRename
    // opens the editor.
    EXPECT_FALSE(cell->canRename());
    const QRectF text = cell->titleTextFrame();
    ASSERT_FALSE(text.isNull());
    sendMouse(cell, QEvent::MouseButtonPress, text.center());
    EXPECT_FALSE(cell->titleEditorView()->isEditing());
    EXPECT_EQ(grid->pressesSeen, 1) << "the press beside the tile goes on to the grid";
    sendMouse(cell, QEvent::MouseButtonRelease, text.center());
    cell->beginRename();
    EXPECT_FALSE(cell->titleEditorView()->isEditing());
    EXPECT_TRUE(cell->titleEditorView()->isHidden());
    EXPECT_FALSE(cell->titleLayer().isHidden());

    // Hidden while its title was being edited: the edit ends without a name that nothing keeps.
    const LaunchpadAppPtr shown = makeApp();
    LaunchpadGroupView* other = mount(loadIntoDataManager(makeAppGroup(shown)));
    other->beginRename();
    ASSERT_TRUE(other->titleEditorView()->isEditing());
    other->titleEditorView()->titleField()->setStringValue(QStringLiteral("Lost"));
    // The application becomes hidden while its edit is open; committing then stores nothing and
    // the title stays the name.
    shown->setHidden(true);
    other->titleEditorView()->endEditing(true);
    EXPECT_EQ(shown->alias(), QString());
    EXPECT_EQ(other->titleText(), QStringLiteral("Notes"));
    EXPECT_TRUE(store.calls.isEmpty());
}

TEST_F(GroupViewTest, CommittedAliasIsSearchable)
{
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(loadIntoDataManager(makeAppGroup(app)));
    cell->beginRename();
    cell->titleEditorView()->titleField()->setStringValue(QStringLiteral("Scratch Pad"));
    cell->titleEditorView()->endEditing(true);
    EXPECT_EQ(app->alias(), QStringLiteral("Scratch Pad"));
    // Committing an alias also fills the application's search fields, aliasFull and aliasAbbr,
    // which the display model's search then matches.
    EXPECT_TRUE(app->aliasFull().contains(QStringLiteral("scratch"), Qt::CaseInsensitive));
    EXPECT_FALSE(app->aliasAbbr().isEmpty());
    // The display model's search finds the application by its new alias.
    data.setCurrentSearchQuery(QStringLiteral("scratch"));
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(data.filteredGroups().size(), 1);
}

// A title of megabytes (restored, imported, or pasted into the field) is shown cut, and the field
// takes no more than that: a paste is cut at the field's limit, at the end of a whole character,
// and that is what is stored, while a cut title committed untouched keeps the whole name or alias.
TEST_F(GroupViewTest, MegabyteTitlesReachTheTitleAndTheFieldCut)
{
    // huge is 1,200,000 characters; emoji is one letter followed by 300 characters outside the
    // Basic Multilingual Plane, each two UTF-16 units.
    const QString huge = QStringLiteral("Games ").repeated(200'000);
    const QString emoji = QStringLiteral("a") + QString::fromUcs4(U"\U0001F600").repeated(300);
    const struct Row {
        const char* name;
        bool folder;
        QString pasted;
        qsizetype stored; // the size of the name or alias stored
    } rows[] = {
        {"folder committed untouched", true, {}, huge.size()},
        {"alias committed untouched", false, {}, huge.size()},
        {"paste into a folder's field", true, QStringLiteral("Pasted ") + huge, maxTitleLength},
        {"paste into an application's field", false, QStringLiteral("Pasted ") + huge, maxTitleLength},
        // The limit falls between the halves of the 128th emoji.
        {"paste of emoji into a folder's field", true, emoji, maxTitleLength - 1},
        {"paste of emoji into an application's field", false, emoji, maxTitleLength - 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        grid = makeGrid();
        TileAppValues appValues;
        appValues.alias = row.folder ? QString() : huge;
        const LaunchpadAppPtr app = makeApp(appValues);
        const LaunchpadGroupPtr group =
            loadIntoDataManager(row.folder ? makeFolder({app, makeApp()}, huge) : makeAppGroup(app));
        LaunchpadGroupView* cell = mount(group);
        // Sizes, not texts: a failing comparison would print megabytes.
        EXPECT_EQ(cell->titleText().size(), maxTitleLength);
        LaunchTextFieldView* editor = cell->titleEditorView();
        cell->beginRename();
        LaunchpadTextField* field = editor->titleField();
        EXPECT_TRUE(field->text() == cell->titleText());
        if (!row.pasted.isEmpty()) {
            // What a paste does with the clipboard's text.
            field->selectAll();
            field->insert(row.pasted);
            // The field keeps at most maxTitleLength units of the paste, one fewer when the last
            // unit would be a lone high surrogate.
            EXPECT_EQ(field->text().size(), row.stored);
        }
        editor->endEditing(true);

        const QString stored = row.folder ? group->name() : app->alias();
        EXPECT_EQ(stored.size(), row.stored);
        if (!row.pasted.isEmpty()) {
            EXPECT_TRUE(row.pasted.startsWith(stored));
            // The stored cut never ends on a high surrogate, so no half of an emoji is kept.
            EXPECT_FALSE(stored.back().isHighSurrogate());
        } else {
            // Committed untouched, the cut text in the field does not replace what is stored: the
            // whole name or alias is kept.
            EXPECT_TRUE(stored == huge) << "kept whole, " << stored.size() << " characters";
        }
        const QString call = row.folder ? QStringLiteral("rename F1=") : QStringLiteral("alias %1=").arg(app->id());
        EXPECT_TRUE(store.calls == QStringList{call + stored}) << "the store gets what the model holds";
        // After a paste the title shows the whole stored text, which already fits; untouched, it
        // is still cut to maxTitleLength.
        EXPECT_EQ(cell->titleText().size(), row.pasted.isEmpty() ? maxTitleLength : row.stored);
        EXPECT_EQ(data.allGroups().first()->displayTitle().size(), row.pasted.isEmpty() ? maxTitleLength : row.stored);
    }
}

// A folder's title at the limit, selected and pasted over with a longer text that begins as it
// does: the paste replaces it cut at the limit, and keys typed after it do not fit.
TEST_F(GroupViewTest, APasteOverAFolderTitleAtTheLimitIsCutThere)
{
    const QString title(maxTitleLength, QLatin1Char('a'));
    const LaunchpadGroupPtr group = loadIntoDataManager(makeFolder({makeApp(), makeApp()}, title));
    LaunchpadGroupView* cell = mount(group);
    cell->beginRename();
    LaunchpadTextField* field = cell->titleEditorView()->titleField();
    // Ctrl+A selects all and Ctrl+V pastes 300 letters over the title, cut at the limit; the b and
    // c typed after find no room, and Return commits.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString(300, QLatin1Char('a')));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("bc"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(cell->titleEditorView()->isEditing());
    // The name is unchanged: the pasted letters, once cut, equal the title they replaced.
    EXPECT_EQ(group->name().toStdString(), title.toStdString());
    EXPECT_TRUE(store.calls == QStringList{QStringLiteral("rename F1=") + title}) << "the store gets what the model holds";
}

TEST_F(GroupViewTest, BeginRenameTwiceKeepsTheSession)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    cell->beginRename();
    cell->titleEditorView()->titleField()->setStringValue(QStringLiteral("Half"));
    // A second beginRename during a session keeps the typed text and the value from before the
    // session.
    cell->beginRename();
    EXPECT_EQ(cell->titleEditorView()->titleField()->text(), QStringLiteral("Half"));
    EXPECT_EQ(cell->titleEditorView()->previousValue(), QStringLiteral("Notes"));
    // cancelCurrentEditing is static, reports true when it ended a session, and restores the
    // title.
    EXPECT_TRUE(LaunchTextFieldView::cancelCurrentEditing());
    EXPECT_EQ(cell->titleText(), QStringLiteral("Notes"));
}

TEST_F(GroupViewTest, LongTitlesAreCutInTheMiddle)
{
    TileAppValues appValues;
    appValues.name = QStringLiteral("An Application With A Remarkably Long And Winding Name");
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp(appValues)));
    // The text fills the title layer's width, so it is cut, keeping the start and the end with an
    // ellipsis (U+2026) in the middle.
    EXPECT_EQ(cell->titleTextFrame().width(), cell->titleLayer().frame().width());
    const QString shown = cell->titleLayer().displayedString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("An "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Name"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

// --- Jiggle -----------------------------------------------------------------------------------

namespace {

// Amplitudes, durations and begin offsets read back from a cell's two jiggle animations.
struct JiggleValues {
    double angle = 0;
    double rotationDuration = 0;
    double bounce = 0;
    double bounceDuration = 0;
    double offset = 0;
    double bounceOffset = 0;
};

// Each animation swings between a value and its negation, so the magnitude of the first value is
// the amplitude; if either animation is missing, the failure is recorded and zeros are returned.
JiggleValues jiggleOf(LaunchpadGroupView* cell)
{
    JiggleValues values;
    const auto* rotation =
        dynamic_cast<const platform::KeyframeAnimation*>(cell->jiggleLayer().animation(LaunchpadGroupView::jiggleRotationKey));
    const auto* bounce =
        dynamic_cast<const platform::KeyframeAnimation*>(cell->jiggleBounceLayer().animation(LaunchpadGroupView::jiggleBounceKey));
    EXPECT_TRUE(rotation && bounce);
    if (!rotation || !bounce) {
        return values;
    }
    EXPECT_EQ(rotation->values().size(), 2u);
    EXPECT_EQ(bounce->values().size(), 2u);
    const auto first = rotation->values()[0].toTransform();
    const auto second = rotation->values()[1].toTransform();
    EXPECT_DOUBLE_EQ(first.rotation, -second.rotation);
    values.angle = std::abs(first.rotation);
    values.rotationDuration = rotation->duration();
    values.bounce = std::abs(bounce->values()[0].toTransform().translation.y());
    EXPECT_DOUBLE_EQ(bounce->values()[0].toTransform().translation.y(), -bounce->values()[1].toTransform().translation.y());
    values.bounceDuration = bounce->duration();
    values.offset = rotation->beginOffset();
    values.bounceOffset = bounce->beginOffset();
    for (const platform::Animation* animation : {static_cast<const platform::Animation*>(rotation),
                                                 static_cast<const platform::Animation*>(bounce)}) {
        EXPECT_TRUE(animation->autoreverses());
        EXPECT_EQ(animation->repeatCount(), platform::Animation::infinity);
        EXPECT_FALSE(animation->isRemovedOnCompletion());
        EXPECT_EQ(animation->timingFunction(), platform::TimingFunction::easeInEaseOut());
    }
    return values;
}

} // namespace

TEST_F(GroupViewTest, UninstallModeJigglesWithinTheRanges)
{
    using P = CellGeometry::JiggleParameters;
    // Twenty cells with their own ids each draw their own values, and every draw must lie within
    // JiggleParameters' ranges.
    for (int i = 0; i < 20; ++i) {
        LaunchpadGroupView* cell = mount(makeAppGroup(makeApp(), QStringLiteral("G%1").arg(i)));
        cell->setUninstallMode(true);
        const JiggleValues v = jiggleOf(cell);
        EXPECT_GE(v.angle, P::minAngle);
        EXPECT_LE(v.angle, P::maxAngle);
        EXPECT_GE(v.rotationDuration, P::minRotationDuration);
        EXPECT_LE(v.rotationDuration, P::maxRotationDuration);
        EXPECT_GE(v.bounce, P::minBounce);
        EXPECT_LE(v.bounce, P::maxBounce);
        EXPECT_GE(v.bounceDuration, P::minBounceDuration);
        EXPECT_LE(v.bounceDuration, P::maxBounceDuration);
        EXPECT_GE(v.offset, P::minOffset);
        EXPECT_LE(v.offset, P::maxOffset);
        // Rotation and bounce share their begin offset, so the two motions start together.
        EXPECT_EQ(v.offset, v.bounceOffset);
    }
}

TEST_F(GroupViewTest, JiggleStartsOnceAndRestartsWithNewValues)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    cell->setUninstallMode(true);
    const JiggleValues first = jiggleOf(cell);
    // Starting again or laying out again keeps the running jiggle and its angle rather than
    // drawing new values.
    cell->startJiggle();
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    EXPECT_EQ(jiggleOf(cell).angle, first.angle) << "a running jiggle is kept";

    cell->setUninstallMode(false);
    EXPECT_FALSE(cell->isJiggling());
    // Stopping clears the motion from both the model transforms and what is shown.
    EXPECT_TRUE(cell->jiggleLayer().transform().isIdentity());
    EXPECT_TRUE(cell->jiggleBounceLayer().transform().isIdentity());
    EXPECT_TRUE(cell->jiggleLayer().presentation().transform.isIdentity());

    cell->setUninstallMode(true);
    const JiggleValues second = jiggleOf(cell);
    // A new start draws fresh values, so the angle differs from the first run.
    EXPECT_NE(second.angle, first.angle) << "every start draws its own values";
}

TEST_F(GroupViewTest, ACellWithoutSizeJigglesAtItsFirstLayout)
{
    auto* cell = new LaunchpadGroupView(makeAppGroup(makeApp()), grid.get());
    cell->setGeometry(0, 0, 0, 0);
    // A cell of zero size cannot jiggle yet; uninstall mode is remembered, and the jiggle starts
    // at the layout that the new item side queues.
    cell->setUninstallMode(true);
    EXPECT_FALSE(cell->isJiggling());
    cell->setItemSide(100);
    cell->setGeometry(0, 0, 120, 150);
    drainMainQueue(); // the layout that the new side asked for
    EXPECT_TRUE(cell->isJiggling());
}

TEST_F(GroupViewTest, JiggleTurnsAboutTheCellCentre)
{
    LaunchpadGroupView* cell = mount(makeAppGroup(makeApp()));
    cell->setUninstallMode(true);
    const double offset = jiggleOf(cell).offset;
    // Moving 0.05 seconds past the begin offset puts the rotation in motion, so some angle is
    // shown.
    advance(offset + 0.05);
    const platform::LayerState shown = cell->jiggleLayer().presentation();
    EXPECT_GT(std::abs(shown.transform.rotation), 0.001);
    // (60, 75) is the centre of the 120 × 150 cell, and turning about it leaves it where it was.
    const QPointF centre(60, 75);
    const QPointF mapped = centre * shown.matrixToParent();
    EXPECT_NEAR(mapped.x(), centre.x(), 0.05);
    EXPECT_NEAR(mapped.y(), centre.y(), 0.05);
    // A corner moves.
    const QPointF corner = QPointF(0, 0) * shown.matrixToParent();
    // For a small angle in radians a point moves about angle × radius, and the corner is √(60² +
    // 75²) ≈ 96 points from the centre.
    EXPECT_NEAR(QLineF(corner, QPointF(0, 0)).length(), std::abs(shown.transform.rotation) * QLineF(QPointF(0, 0), centre).length(), 0.05);
}

TEST_F(GroupViewTest, RealClicksReachTheCellThroughItsTile)
{
    const LaunchpadAppPtr app = makeApp();
    LaunchpadGroupView* cell = mount(makeAppGroup(app));
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    const QPoint centre = cell->mapTo(grid.get(), tileCentre(cell).toPoint());
    // childAt finds the tile's widget under the centre, not the cell; the press reaches the cell
    // by going up from there.
    EXPECT_NE(grid->childAt(centre), cell) << "the press lands on the tile and goes up to the cell";
    // Through the window, as the window system delivers it: to the widget under the pointer.
    QTest::mouseClick(grid->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    advance(LaunchpadApp::openDelay);
    EXPECT_EQ(workspace.openedUrls, QList<QUrl>{app->url()});
    EXPECT_EQ(grid->pressesSeen, 0);

    // Beside the tile, the grid gets the press.
    QTest::mouseClick(grid->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(390, 390));
    EXPECT_EQ(grid->pressesSeen, 1);
}

TEST_F(GroupViewTest, FolderPreviewRefreshOnlyWhenTheOrderDiffers)
{
    const QList<LaunchpadAppPtr> apps = makeApps(3);
    LaunchpadGroupView* cell = mount(makeFolder(apps));
    QWidget* tile = cell->contentView();
    const QStringList order = cell->folderView()->previewIconOrder();
    // The same order leaves the tile widget in place, while a different order replaces it.
    cell->refreshFolderPreviewIfNeeded(order);
    EXPECT_EQ(cell->contentView(), tile);
    cell->refreshFolderPreviewIfNeeded({order[1], order[0], order[2]});
    EXPECT_NE(cell->contentView(), tile);
}

// Tile drags that begin in an opened folder, driven by mouse events on the cells and the manual
// clock: reordering inside the folder and its write, carrying a tile out (the folder closes, the
// tile joins the grid, the drop writes the grid's order), dropping it back onto its folder, and a
// drag out that is cut off.
#include "ContentViewFixture.h"

#include "grid/FolderPanelGeometry.h"
#include "support/ViewGrab.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScopeGuard>

using namespace ambrix;
using namespace ambrix::test;

namespace {

constexpr double frame = 1.0 / 60.0;

class FolderDragTest : public ContentViewFixture {
protected:
    void SetUp() override
    {
        ContentViewFixture::SetUp();
        view.dragController().services.dockRect = [] { return std::optional<QRectF>(); };
        view.dragController().services.showInfoToast = [this](const QString& message, double) { toasts.append(message); };
        loadGroups(layout());
        // The store keeps its own copy, as a database does: what the grid edits in memory is not
        // what a later load returns.
        store.load = {layout(), true};
        // The resize a hidden view keeps pending would rebuild the grid at the first grab.
        view.grab();
    }

    // a, the folder F holding x, y and z, b.
    static QList<LaunchpadGroupPtr> layout()
    {
        return {single("a", 0, 0), folder("F", "Tools", {makeApp("x"), makeApp("y"), makeApp("z")}, 0, 1),
                single("b", 0, 2)};
    }

    void TearDown() override
    {
        view.cancelInteractions();
        AppState::shared().setSortBy(SortByType::custom);
        ContentViewFixture::TearDown();
    }

    void openFolder()
    {
        LaunchpadGroupView* tile = gridCell("F");
        ASSERT_NE(tile, nullptr);
        view.openFolder(tile, IconPrimaryActionSource::pointer);
        run(0.4);
        ASSERT_TRUE(view.openedFolder().isOpen());
        ASSERT_FALSE(view.openedFolder().isAnimating());
    }

    LaunchpadGroupView* gridCell(const QString& id) const { return view.mountedGroupViews().value(id); }
    LaunchpadGroupView* folderCell(const QString& appId) const
    {
        for (LaunchpadGroupView* cell : view.openedFolder().appViews()) {
            if (cell->group()->id() == appId) {
                return cell;
            }
        }
        return nullptr;
    }
    QStringList folderCellIds() const
    {
        QStringList result;
        for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
            result.append(cell->group()->id());
        }
        return result;
    }

    static QRectF iconOf(const LaunchpadGroupView* c, const QWidget* in)
    {
        const QRect tile = c->contentView()->geometry();
        return QRectF(c->mapTo(in, tile.topLeft()), QSizeF(tile.size()));
    }
    QPointF over(const LaunchpadGroupView* c) const { return iconOf(c, &view).center(); }
    QPointF rightOf(const LaunchpadGroupView* c) const
    {
        const QRectF cell(c->mapTo(&view, QPoint(0, 0)), QSizeF(c->size()));
        return {(cell.right() + iconOf(c, &view).right()) / 2, iconOf(c, &view).center().y()};
    }
    QPointF leftOf(const LaunchpadGroupView* c) const
    {
        const QRectF cell(c->mapTo(&view, QPoint(0, 0)), QSizeF(c->size()));
        return {(cell.left() + iconOf(c, &view).left()) / 2, iconOf(c, &view).center().y()};
    }

    // The pressed cell takes the events, as under the mouse grab; once it is gone (the tile left
    // the folder) the new source does.
    QWidget* receiver() const
    {
        if (grabbed) {
            return grabbed;
        }
        return view.dragController().draggingItem() ? static_cast<QWidget*>(view.dragController().draggingItem()->source.data()) : nullptr;
    }
    void send(QEvent::Type type, const QPointF& viewPoint, Qt::MouseButtons held)
    {
        QWidget* to = receiver();
        ASSERT_NE(to, nullptr);
        const QPointF local = to->mapFrom(&view, viewPoint.toPoint());
        QMouseEvent event(type, local, view.mapToGlobal(viewPoint),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(to, &event);
    }
    void lift(LaunchpadGroupView* cell)
    {
        ASSERT_NE(cell, nullptr);
        grabbed = cell;
        const QPointF start = over(cell);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        send(QEvent::MouseMove, start + QPointF(6, 0), Qt::LeftButton);
        advance(frame);
        ASSERT_TRUE(view.dragController().draggingItem());
    }
    void run(double seconds)
    {
        while (seconds > 1e-9) {
            const double step = std::min(seconds, frame);
            advance(step);
            seconds -= step;
        }
    }
    void moveTo(const QPointF& p, double rest = frame)
    {
        send(QEvent::MouseMove, p, Qt::LeftButton);
        run(rest);
    }
    void release(const QPointF& p)
    {
        send(QEvent::MouseButtonRelease, p, Qt::NoButton);
        advance(frame);
    }
    // Far above the panel, clear of the grid's tiles and of the edge zones.
    QPointF outsideTheFolder() const { return {view.width() / 2.0, 12}; }
    // Carries the lifted tile out of the folder and lets the folder close.
    void carryOut()
    {
        moveTo(outsideTheFolder());
        run(0.4);
        ASSERT_FALSE(view.openedFolder().isOpen());
    }

    QStringList lastWrite() const { return store.writeBacks.empty() ? QStringList() : store.writeBacks.back(); }
    // The write with the dragged-out tile's new group id replaced by "new".
    QStringList lastWriteNamed() const
    {
        QStringList result = lastWrite();
        static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f-]{27}"));
        for (QString& text : result) {
            text.replace(uuid, QStringLiteral("new"));
        }
        return result;
    }
    QStringList storedAppsOf(const QString& id) const
    {
        for (const LaunchpadGroupPtr& group : data.allGroups()) {
            if (group->id() == id) {
                return appIds(group->apps());
            }
        }
        return {};
    }

    QPointer<LaunchpadGroupView> grabbed;
    QStringList toasts;
};

TEST_F(FolderDragTest, ReorderInsideTheFolderReflowsItsTilesAndWritesTheFolderOrder)
{
    openFolder();
    lift(folderCell("x"));
    EXPECT_TRUE(folderCell("x")->isDragging());
    // Over another tile: inside a folder nothing merges.
    moveTo(over(folderCell("y")), 0.2);
    EXPECT_EQ(view.dragController().draggingItem()->target, nullptr);
    EXPECT_FALSE(folderCell("y")->isDraggingMerge());
    EXPECT_EQ(folderCellIds(), (QStringList{"x", "y", "z"}));

    moveTo(rightOf(folderCell("z")), 0.2);
    EXPECT_EQ(folderCellIds(), (QStringList{"y", "z", "x"}));
    EXPECT_TRUE(view.openedFolder().isOpen()); // still over the panel
    const size_t writesBefore = store.writeBacks.size();
    run(0.4); // the reflow ends while the drag goes on: nothing is written yet
    saveGrab(view.grab().toImage(), QStringLiteral("folder-drag-reorder"));
    EXPECT_EQ(store.writeBacks.size(), writesBefore);

    release(rightOf(folderCell("z")));
    run(1.0);
    ASSERT_EQ(store.writeBacks.size(), writesBefore + 1);
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0", "F@0.1[y,z,x]", "b@0.2"}));
    EXPECT_EQ(storedAppsOf("F"), (QStringList{"y", "z", "x"}));
    // The folder stays open with its cells where the panel's grid puts them.
    ASSERT_TRUE(view.openedFolder().isOpen());
    EXPECT_EQ(folderCellIds(), (QStringList{"y", "z", "x"}));
    const int columns = AppState::shared().columnsPerPage();
    for (int i = 0; i < 3; ++i) {
        LaunchpadGroupView* cell = view.openedFolder().appViews()[i];
        EXPECT_EQ(QRectF(cell->geometry()), FolderPanelGeometry::documentCellFrame(i, columns, view.columnSize()))
            << i;
        EXPECT_FALSE(cell->isDragging());
    }
    EXPECT_FALSE(view.dragController().draggingItem());
}

TEST_F(FolderDragTest, OutsideCustomSortTheFolderNeitherReflowsNorLetsTheTileOut)
{
    AppState::shared().setSortBy(SortByType::name);
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    openFolder();
    const QStringList before = folderCellIds();
    lift(folderCell("x"));
    moveTo(rightOf(view.openedFolder().appViews().last()), 0.2);
    EXPECT_EQ(folderCellIds(), before);
    moveTo(outsideTheFolder(), 0.4);
    EXPECT_TRUE(view.openedFolder().isOpen());
    const size_t writesBefore = store.writeBacks.size();
    release(outsideTheFolder());
    run(1.0);
    EXPECT_EQ(store.writeBacks.size(), writesBefore);
    EXPECT_EQ(toasts, (QStringList{"Dragging to reorder is only available in Custom sort mode."}));
}

TEST_F(FolderDragTest, ATileCarriedOutJoinsTheGridAndTheDropWritesTheGridOrder)
{
    openFolder();
    lift(folderCell("y"));
    moveTo(outsideTheFolder());
    // The tile left: the folder closes, and the tile is a grid cell at the end of the page.
    ASSERT_TRUE(view.dragController().draggingItem());
    EXPECT_EQ(view.dragController().draggingItem()->folderId, QStringLiteral("F"));
    LaunchpadGroupView* carried = view.dragController().draggingItem()->source;
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(view.pageGroupViews()[0].indexOf(carried), 3);
    EXPECT_TRUE(carried->isDragging());
    EXPECT_EQ(appIds(gridCell("F")->group()->apps()), (QStringList{"x", "z"}));
    EXPECT_TRUE(view.openedFolder().isAnimating());
    run(0.4);
    EXPECT_FALSE(view.openedFolder().isOpen());
    const size_t writesBefore = store.writeBacks.size();

    // Before a: the grid reflows and the drop writes the grid's order with the new cell.
    moveTo(leftOf(gridCell("a")), 0.4);
    EXPECT_EQ(view.pageGroupViews()[0].indexOf(carried), 0);
    EXPECT_EQ(store.writeBacks.size(), writesBefore);
    release(leftOf(gridCell("a")));
    run(1.0);
    ASSERT_EQ(store.writeBacks.size(), writesBefore + 1);
    EXPECT_EQ(lastWriteNamed(), (QStringList{"new@0.0", "a@0.1", "F@0.2[x,z]", "b@0.3"}));
    ASSERT_EQ(data.allGroups().size(), 4);
    EXPECT_EQ(appIds(data.allGroups().first()->apps()), QStringList{"y"});
    EXPECT_FALSE(data.allGroups().first()->isFolder());
    EXPECT_FALSE(view.dragController().draggingItem());
    saveGrab(view.grab().toImage(), QStringLiteral("folder-drag-carried-out"));
}

// Out of the folder the tile follows the pointer as any tile does: from a tile's left margin on
// into the left margin of a tile of the next row, once the first spot has taken effect, and not
// again while the pointer rests.
TEST_F(FolderDragTest, ATileCarriedOutFollowsThePointerFromMarginToMargin)
{
    QList<LaunchpadGroupPtr> groups{single("a", 0, 0), folder("F", "Tools", {makeApp("x"), makeApp("y"), makeApp("z")}, 0, 1)};
    for (const char* id : {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}) {
        groups.append(single(id, 0, static_cast<int>(groups.size())));
    }
    loadGroups(groups);
    openFolder();
    lift(folderCell("y"));
    carryOut();
    LaunchpadGroupView* carried = view.dragController().draggingItem()->source;
    ASSERT_NE(carried, nullptr);
    const auto place = [this, carried] { return view.pageGroupViews()[0].indexOf(carried); };
    ASSERT_EQ(place(), 12);
    const size_t writesBefore = store.writeBacks.size();

    // The left margins of the third column, rows one to three (the spots stay at the slots while
    // the tiles reflow). Coming from below, the tile takes the slot under the pointer; going down,
    // it goes before the tile under the pointer, which stays there.
    const QPointF first = leftOf(gridCell("b")), second = leftOf(gridCell("f")), third = leftOf(gridCell("j"));
    moveTo(first, 0.15);
    EXPECT_EQ(place(), 2);
    moveTo(second, 0.15);
    EXPECT_EQ(place(), 5);
    moveTo(third, 0.15);
    EXPECT_EQ(place(), 9);
    run(1.0);
    EXPECT_EQ(place(), 9);
    release(third);
    run(1.0);
    ASSERT_EQ(store.writeBacks.size(), writesBefore + 1);
    EXPECT_EQ(lastWriteNamed().value(9), QStringLiteral("new@0.9"));
}

TEST_F(FolderDragTest, OnTheScrollingSheetACarriedTileFollowsItsFolder)
{
    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    loadGroups(layout());
    view.grab();
    ASSERT_EQ(view.scrollGroupViews().size(), 3);
    openFolder();
    lift(folderCell("z"));
    carryOut();
    ASSERT_TRUE(view.dragController().draggingItem());
    LaunchpadGroupView* carried = view.dragController().draggingItem()->source;
    EXPECT_EQ(view.scrollGroupViews().indexOf(carried), 2);
    for (qsizetype i = 0; i < view.scrollGroupViews().size(); ++i) {
        EXPECT_EQ(view.modelFrame(view.scrollGroupViews()[i]), view.scrollCellOrigin(static_cast<int>(i))) << i;
    }
    release(outsideTheFolder());
    run(1.0);
    EXPECT_EQ(lastWriteNamed(), (QStringList{"a@0.0", "F@0.1[x,y]", "new@0.2", "b@0.3"}));
}

TEST_F(FolderDragTest, TheLastTileCarriedOutRemovesItsFolder)
{
    loadGroups({single("a", 0, 0), folder("F", "Tools", {makeApp("x")}, 0, 1), single("b", 0, 2)});
    openFolder();
    lift(folderCell("x"));
    carryOut();
    EXPECT_EQ(gridCell("F"), nullptr);
    QStringList onPage;
    for (const LaunchpadGroupView* cell : view.pageGroupViews()[0]) {
        onPage.append(cell->group()->isFolder() ? cell->group()->id() : appIds(cell->group()->apps()).join(""));
    }
    EXPECT_EQ(onPage, (QStringList{"app-a", "app-b", "x"}));
    release(outsideTheFolder());
    run(1.0);
    EXPECT_EQ(lastWriteNamed(), (QStringList{"a@0.0", "b@0.1", "new@0.2"}));
    // The emptied folder's cell does not outlive its group.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const LaunchpadGroupView* cell : view.findChildren<LaunchpadGroupView*>()) {
        EXPECT_NE(cell->group()->id(), QStringLiteral("F")) << "the emptied folder's cell is still alive";
    }
}

TEST_F(FolderDragTest, ATileCarriedOutAndDroppedBackOnItsFolderWritesNothingAndReloads)
{
    openFolder();
    lift(folderCell("y"));
    carryOut();
    const size_t writesBefore = store.writeBacks.size();
    const int loadsBefore = store.loadCount;
    moveTo(over(gridCell("F")), 0.2);
    EXPECT_EQ(view.dragController().draggingItem()->target, gridCell("F"));
    EXPECT_TRUE(gridCell("F")->isDraggingMerge());
    release(over(gridCell("F")));
    run(1.0);
    EXPECT_EQ(store.writeBacks.size(), writesBefore);
    EXPECT_GT(store.loadCount, loadsBefore);
    // The store, which never lost y, rebuilds the grid.
    EXPECT_EQ(storedAppsOf("F"), (QStringList{"x", "y", "z"}));
    ASSERT_NE(gridCell("F"), nullptr);
    EXPECT_EQ(appIds(gridCell("F")->group()->apps()), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(view.pageGroupViews()[0].size(), 3);
    EXPECT_FALSE(view.dragController().draggingItem());
}

TEST_F(FolderDragTest, ATileCarriedOutAndDroppedOnAnotherTileFillsItAndWritesTheGridOrder)
{
    openFolder();
    lift(folderCell("y"));
    carryOut();
    moveTo(over(gridCell("a")), 0.2);
    EXPECT_EQ(view.dragController().draggingItem()->target, gridCell("a"));
    release(over(gridCell("a")));
    run(1.0);
    // The carried tile's own group never reaches the store: its application went into a.
    EXPECT_EQ(lastWrite(), (QStringList{"a@0.0[app-a,y]", "F@0.1[x,z]", "b@0.2"}));
    EXPECT_EQ(storedAppsOf("a"), (QStringList{"app-a", "y"}));
    EXPECT_EQ(view.pageGroupViews()[0].size(), 3);
}

TEST_F(FolderDragTest, ADragOutCutOffLeavesTheModelAsLoadedAndTheNextDropKeepsTheFolderWhole)
{
    openFolder();
    lift(folderCell("y"));
    carryOut();
    ASSERT_EQ(view.dragController().draggingItem()->folderId, QStringLiteral("F"));
    const int loads = store.loadCount;
    // The launcher hides mid-drag and is shown again before the rescan of the hide could run.
    view.cancelInteractions();
    run(1.0);
    EXPECT_EQ(store.loadCount, loads);
    EXPECT_TRUE(store.writeBacks.empty());
    EXPECT_EQ(storedAppsOf("F"), (QStringList{"x", "y", "z"}));
    ASSERT_NE(gridCell("F"), nullptr);
    EXPECT_EQ(appIds(gridCell("F")->group()->apps()), (QStringList{"x", "y", "z"}));

    // An ordinary drop writes the whole arrangement: the folder keeps y.
    grabbed = nullptr;
    lift(gridCell("b"));
    moveTo(leftOf(gridCell("a")), 0.15);
    release(leftOf(gridCell("a")));
    run(1.0);
    EXPECT_EQ(lastWrite(), (QStringList{"b@0.0", "a@0.1", "F@0.2[x,y,z]"}));
}

TEST_F(FolderDragTest, ADragOutCutOffWritesNothingAndTheRescanAfterTheHideHealsTheFolder)
{
    openFolder();
    lift(folderCell("y"));
    moveTo(outsideTheFolder());
    ASSERT_EQ(view.dragController().draggingItem()->folderId, QStringLiteral("F"));
    const size_t writesBefore = store.writeBacks.size();
    view.cancelInteractions(); // the launcher hides mid-drag
    run(1.0);
    EXPECT_FALSE(view.dragController().draggingItem());
    EXPECT_EQ(store.writeBacks.size(), writesBefore);
    // What the rescan after the hide ends in: the store's arrangement, the folder whole.
    data.reloadFromStore();
    drainMainQueue();
    EXPECT_EQ(store.writeBacks.size(), writesBefore);
    EXPECT_EQ(storedAppsOf("F"), (QStringList{"x", "y", "z"}));
    ASSERT_NE(gridCell("F"), nullptr);
    EXPECT_EQ(appIds(gridCell("F")->group()->apps()), (QStringList{"x", "y", "z"}));
    QStringList onPage;
    for (const LaunchpadGroupView* cell : view.pageGroupViews()[0]) {
        onPage.append(cell->group()->id());
        EXPECT_FALSE(cell->isDragging());
    }
    EXPECT_EQ(onPage, (QStringList{"a", "F", "b"}));
}

// In the program the grid lies inside the launcher's window, and the drag preview floats in that
// window rather than in the grid: reordering in the folder and carrying a tile out work there too.
TEST_F(FolderDragTest, InsideAWindowATileReordersInTheFolderAndIsCarriedOut)
{
    QWidget window;
    window.resize(width, height + 40);
    view.setParent(&window);
    view.move(0, 40);
    // The window must not take the grid (a member of the fixture) with it.
    const auto giveBack = qScopeGuard([this] { view.setParent(nullptr); });

    openFolder();
    lift(folderCell("x"));
    ASSERT_EQ(view.dragController().draggingItem()->preview->parentWidget(), &window);
    moveTo(rightOf(folderCell("y")), 0.2);
    EXPECT_EQ(folderCellIds(), (QStringList{"y", "x", "z"}));
    EXPECT_TRUE(view.openedFolder().isOpen());

    moveTo(outsideTheFolder());
    ASSERT_TRUE(view.dragController().draggingItem());
    EXPECT_EQ(view.dragController().draggingItem()->folderId, QStringLiteral("F"));
    run(0.4);
    EXPECT_FALSE(view.openedFolder().isOpen());
    release(outsideTheFolder());
    run(1.0);
    EXPECT_EQ(lastWriteNamed(), (QStringList{"a@0.0", "F@0.1[y,z]", "b@0.2", "new@0.3"}));
}

} // namespace

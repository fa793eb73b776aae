// The opened folder: the panel's geometry, opening and closing on the manual clock, the clicks
// beside, on and in the panel, the rename through the floating title, scrolling a long folder,
// the keyboard selection after closing, the cells kept across re-layouts, and the panel's views
// made in the turn after the grid.
#include "ContentViewFixture.h"

#include "catalog/ShownTitle.h"
#include "cells/LaunchpadFolderView.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/ui/FlippedGeometry.h"
#include "support/ViewGrab.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace ambrix;
using namespace ambrix::test;
namespace Panel = ambrix::FolderPanelGeometry;

namespace {

// --- Geometry ------------------------------------------------------------------------------------

TEST(FolderPanelGeometryTest, PadAndCornerRadiusFollowTheColumnSize)
{
    EXPECT_EQ(Panel::pad(40), 5);  // round(4.8)
    EXPECT_EQ(Panel::pad(50), 6);  // round(6.0)
    EXPECT_EQ(Panel::pad(120), 6); // min(6, 14)
    EXPECT_DOUBLE_EQ(Panel::cornerRadius(QSizeF(50, 60)), 16);
    EXPECT_DOUBLE_EQ(Panel::cornerRadius(QSizeF(150, 120)), 28.8);
}

TEST(FolderPanelGeometryTest, PanelIsCentredAndShowsAtMostTheGridsRows)
{
    const QRectF safe(0, 70, 1512, 879);
    const QSizeF column(189, 147);
    // No application: one row.
    EXPECT_EQ(Panel::rowCount(0, 7), 1);
    EXPECT_EQ(Panel::rowCount(30, 7), 5);
    const QRectF p = Panel::panelFrame(safe, column, 7, 3, 5);
    EXPECT_DOUBLE_EQ(p.width(), 7 * 189.0);
    EXPECT_DOUBLE_EQ(p.height(), 2 * 6 + 3 * 147.0);
    EXPECT_DOUBLE_EQ(p.x(), (1512 - 1323) / 2.0);
    // 21 points below the centre of the usable area (y-up).
    EXPECT_DOUBLE_EQ(p.center().y(), safe.center().y() - 21);
    EXPECT_DOUBLE_EQ(Panel::panelFrame(safe, column, 7, 3, 1).height(), 12 + 147.0);
}

TEST(FolderPanelGeometryTest, TitleIsAtLeast80WideAtMostThePanelAnd28Above)
{
    const QRectF around(100, 100, 400, 300);
    const QRectF shortTitle = Panel::titleFrame(20, 31.2, around);
    EXPECT_DOUBLE_EQ(shortTitle.width(), 80);
    EXPECT_DOUBLE_EQ(shortTitle.height(), 32);
    EXPECT_DOUBLE_EQ(shortTitle.y(), 400 + 28);
    EXPECT_DOUBLE_EQ(shortTitle.center().x(), around.center().x());
    EXPECT_DOUBLE_EQ(Panel::titleFrame(100.2, 31, around).width(), 101 + 16);
    EXPECT_DOUBLE_EQ(Panel::titleFrame(900, 31, around).width(), 400);
    const QRectF editor = Panel::titleEditorFrame(around, shortTitle, 31.2);
    EXPECT_EQ(editor, QRectF(106, 428 - 4, 388, 40));
}

TEST(FolderPanelGeometryTest, EmptyNameShowsUntitled)
{
    EXPECT_EQ(Panel::displayTitle(QString()), QStringLiteral("Untitled"));
    EXPECT_EQ(Panel::displayTitle(QStringLiteral("Games")), QStringLiteral("Games"));
}

TEST(FolderPanelGeometryTest, ProxiesForTheTilesNineAndThePanelsFirstPlaces)
{
    // 3 × 2, 10 applications: 0–8 fly, 9 is neither on the tile nor among the first six places.
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(Panel::hasOpenProxy(i, 3, 2)) << i;
    }
    EXPECT_FALSE(Panel::hasOpenProxy(9, 3, 2));
    // 7 × 5, 40 applications: 0–34.
    EXPECT_TRUE(Panel::hasOpenProxy(34, 7, 5));
    EXPECT_FALSE(Panel::hasOpenProxy(35, 7, 5));
    // Index 9 and later stand in the tile's bottom row.
    const QRectF tile(0, 0, 90, 90);
    EXPECT_DOUBLE_EQ(Panel::previewGridFrame(12, tile, QSizeF(100, 100)).y(),
                     Panel::previewGridFrame(6, tile, QSizeF(100, 100)).y());
    EXPECT_LT(Panel::previewGridFrame(6, tile, QSizeF(100, 100)).y(), Panel::previewGridFrame(0, tile, QSizeF(100, 100)).y());
}

TEST(FolderPanelGeometryTest, ScrollingOnlyWhenTheDocumentIsTaller)
{
    const Panel::Scrolling tall = Panel::scrolling(5, 100, 300, 500);
    EXPECT_TRUE(tall.allowsScrolling);
    EXPECT_DOUBLE_EQ(tall.maxOffset, 200);
    EXPECT_DOUBLE_EQ(tall.offset, 200); // clamped
    const Panel::Scrolling fits = Panel::scrolling(1, 100, 300, 40);
    EXPECT_FALSE(fits.allowsScrolling);
    EXPECT_DOUBLE_EQ(fits.documentHeight, 300);
    EXPECT_DOUBLE_EQ(fits.offset, 0);
}

// --- The panel in the grid -----------------------------------------------------------------------

class OpenedFolderTest : public ContentViewFixture {
protected:
    void SetUp() override
    {
        ContentViewFixture::SetUp();
        view.show();
    }

    void TearDown() override
    {
        AppState::shared().setSortBy(SortByType::custom);
        ContentViewFixture::TearDown();
    }

    // The field that stands in the floating title's place while the folder's name is edited.
    LaunchTextFieldView* titleEditor() const
    {
        return view.findChild<LaunchTextFieldView*>(QStringLiteral("OpenedFolderTitleEditor"));
    }
    // The host of the proxies flying while the folder moves, a view of its own over the grid.
    FolderAnimationProxyHostView* proxyHost() const
    {
        return view.findChild<FolderAnimationProxyHostView*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The layer of the effect that shrinks and fades a view of the grid behind the panel.
    static platform::Layer* baseLayer(QWidget* grid)
    {
        auto* effect = grid ? qobject_cast<FolderBaseEffect*>(grid->graphicsEffect()) : nullptr;
        return effect ? &effect->layer() : nullptr;
    }

    void setGrid(int columns, int rows)
    {
        AppState::shared().setColumnsPerPage(columns);
        AppState::shared().setRowsPerPage(rows);
        view.updateGridLayout();
    }

    // "a", the folder "F" of `count` applications named f00, f01, … (or `names`), "b".
    void loadFolder(int count, const QString& name = QStringLiteral("Tools"), QStringList names = {})
    {
        if (names.isEmpty()) {
            for (int i = 0; i < count; ++i) {
                names.append(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));
            }
        }
        QList<LaunchpadAppPtr> apps;
        for (const QString& app : names) {
            apps.append(makeApp(app, app));
        }
        loadGroups({single(QStringLiteral("a"), 0, 0), folder(QStringLiteral("F"), name, apps, 0, 1),
                    single(QStringLiteral("b"), 0, 2)});
    }

    LaunchpadGroupView* tile() const
    {
        for (LaunchpadGroupView* cell : view.allGroupViews()) {
            if (cell->group()->id() == QStringLiteral("F")) {
                return cell;
            }
        }
        return nullptr;
    }

    void open(IconPrimaryActionSource source = IconPrimaryActionSource::pointer)
    {
        ASSERT_NE(tile(), nullptr);
        view.openFolder(tile(), source);
        ASSERT_TRUE(view.openedFolder().isAnimating());
        advance(0.3);
        ASSERT_FALSE(view.openedFolder().isAnimating());
    }

    QStringList cellIds() const
    {
        QStringList ids;
        for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
            ids.append(cell->group()->id());
        }
        return ids;
    }

    QPointF qtPoint(const QPointF& yUp) const { return platform::flippedPoint(yUp, view.height()); }

    // A press and a release where the pointer is, delivered to whatever lies there.
    void click(const QPointF& at)
    {
        QWidget* target = view.childAt(at.toPoint());
        ASSERT_NE(target, nullptr);
        const QPointF local = target->mapFrom(&view, at);
        const QPointF global = view.mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    bool key(int code)
    {
        QKeyEvent event(QEvent::KeyPress, code, Qt::NoModifier);
        return view.handleKeyDown(&event);
    }
};

TEST_F(OpenedFolderTest, OpensOverTheGridAndClosesBackIntoTheTileIn028Seconds)
{
    loadFolder(5);
    LaunchpadGroupView* folderTile = tile();
    view.openFolder(folderTile, IconPrimaryActionSource::pointer);
    const QRectF source = view.openedFolder().sourceFrame().folderFrame;
    const GridGeometry& grid = view.geometry();
    const QRectF panel = FolderPanelGeometry::panelFrame(grid.safeFrame, grid.columnSize, grid.columns, grid.rows,
                                                         FolderPanelGeometry::rowCount(5, grid.columns));
    ASSERT_FALSE(source.isEmpty());
    EXPECT_EQ(view.openedFolder().groupView(), folderTile);
    EXPECT_DOUBLE_EQ(folderTile->alphaValue(), 0);
    ASSERT_NE(proxyHost(), nullptr);
    EXPECT_EQ(proxyHost()->proxies().size(), 5u);
    EXPECT_EQ(view.openedFolder().appViews().size(), 5);
    for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
        EXPECT_DOUBLE_EQ(cell->alphaValue(), 0); // under the proxies
    }
    // The outline starts on the tile's glass square and grows to the panel.
    EXPECT_EQ(view.openedFolder().clipView()->layer().presentation().frame(), source);
    EXPECT_EQ(view.openedFolder().clipView()->modelFrame(), panel);
    platform::Layer* base = baseLayer(view.pageViews().value(0));
    ASSERT_NE(base, nullptr);
    EXPECT_DOUBLE_EQ(base->transform().scaleX, 0.94);

    advance(0.14);
    const QRectF middle = view.openedFolder().clipView()->layer().presentation().frame();
    EXPECT_GT(middle.width(), source.width());
    EXPECT_LT(middle.width(), panel.width());
    const double midScale = base->presentation().transform.scaleX;
    EXPECT_GT(midScale, 0.94);
    EXPECT_LT(midScale, 1.0);
    EXPECT_GT(view.openedFolder().backdropView()->layer().presentation().opacity, 0.0);

    // The second folder, or this one again, cannot open while it moves; nor can it close.
    view.openFolder(folderTile, IconPrimaryActionSource::pointer);
    bool closed = false;
    view.openedFolder().close(true, [&closed] { closed = true; });
    advance(0.12); // 0.26 s in
    EXPECT_TRUE(view.openedFolder().isAnimating());
    advance(0.04);
    EXPECT_FALSE(view.openedFolder().isAnimating());
    EXPECT_FALSE(closed);
    EXPECT_EQ(proxyHost(), nullptr);
    for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
        EXPECT_DOUBLE_EQ(cell->alphaValue(), 1);
    }
    EXPECT_EQ(view.openedFolder().clipView()->layer().presentation().frame(), panel);
    EXPECT_DOUBLE_EQ(view.openedFolder().backdropView()->layer().presentation().opacity, 1);
    EXPECT_DOUBLE_EQ(base->presentation().opacity, 0.001);
    EXPECT_EQ(view.openedFolder().titleLabel()->title(), QStringLiteral("Tools"));

    view.openedFolder().close(true, [&closed] { closed = true; });
    EXPECT_TRUE(view.openedFolder().groupView() != nullptr);
    // The cells went at once.
    EXPECT_FALSE(view.openedFolder().appViews().value(0)->isVisibleTo(view.openedFolder().clipView()));
    ASSERT_NE(proxyHost(), nullptr);
    advance(0.26);
    EXPECT_FALSE(closed);
    EXPECT_EQ(view.openedFolder().groupView(), folderTile);
    advance(0.04);
    EXPECT_TRUE(closed);
    EXPECT_EQ(view.openedFolder().groupView(), nullptr);
    EXPECT_FALSE(view.openedFolder().isAnimating());
    EXPECT_DOUBLE_EQ(folderTile->alphaValue(), 1);
    EXPECT_TRUE(view.openedFolder().appViews().isEmpty());
    EXPECT_TRUE(view.openedFolder().backdropView()->isHidden());
    EXPECT_TRUE(view.openedFolder().clipView()->isHidden());
    // Back at full size, the grid paints without the effect again.
    EXPECT_EQ(baseLayer(view.pageViews().value(0)), nullptr);
}

TEST_F(OpenedFolderTest, ProxiesForTheFirst35Of40At7By5)
{
    setGrid(7, 5);
    loadFolder(40);
    view.openFolder(tile(), IconPrimaryActionSource::pointer);
    const auto& proxies = proxyHost()->proxies();
    ASSERT_EQ(proxies.size(), 35u);
    // Indices 9 and later start invisible on the tile and fade in on the way to their cells.
    const platform::LayerState ninth = proxies[9]->iconLayer().presentation();
    EXPECT_DOUBLE_EQ(ninth.opacity, 0);
    EXPECT_DOUBLE_EQ(proxies[9]->iconLayer().opacity(), 1);
    EXPECT_DOUBLE_EQ(proxies[0]->iconLayer().presentation().opacity, 1);
    advance(0.3);
}

TEST_F(OpenedFolderTest, ClicksBesideThePanelCloseItOnTheTitleOrInsideDoNot)
{
    loadFolder(5);
    open();
    const QRectF panel = view.openedFolder().clipView()->modelFrame();
    const QRectF title = view.openedFolder().titleLabel()->modelFrame();

    // In the panel's margin above the rows: a panel click, which never closes.
    click(qtPoint(QPointF(panel.center().x(), panel.bottom() - 2)));
    advance(0.3);
    EXPECT_TRUE(view.openedFolder().isOpen());
    EXPECT_EQ(launcher.dismissals, 0);

    // On the floating title: the rename starts, the folder stays.
    click(qtPoint(title.center()));
    EXPECT_TRUE(titleEditor()->isEditing());
    EXPECT_TRUE(view.openedFolder().titleLabel()->isHidden());

    // Beside, while renaming: only the rename ends (kept); a second click closes.
    click(QPointF(5, 5));
    EXPECT_FALSE(titleEditor()->isEditing());
    advance(0.3);
    EXPECT_TRUE(view.openedFolder().isOpen());
    click(QPointF(5, 5));
    EXPECT_TRUE(view.openedFolder().isAnimating());
    advance(0.3);
    EXPECT_FALSE(view.openedFolder().isOpen());
    EXPECT_EQ(launcher.dismissals, 0);
}

TEST_F(OpenedFolderTest, RenameWithReturnStoresEscapeRestoresEmptyShowsUntitled)
{
    loadFolder(3);
    open();
    LaunchTextFieldView* editor = titleEditor();
    const auto rename = [&](const QString& text, int key) {
        click(qtPoint(view.openedFolder().titleLabel()->modelFrame().center()));
        ASSERT_TRUE(editor->isEditing());
        editor->titleField()->setStringValue(text);
        QTest::keyClick(editor->titleField(), static_cast<Qt::Key>(key));
        ASSERT_FALSE(editor->isEditing());
    };

    rename(QStringLiteral("Work"), Qt::Key_Return);
    EXPECT_TRUE(store.calls.contains(QStringLiteral("rename F=Work")));
    EXPECT_EQ(view.openedFolder().titleLabel()->title(), QStringLiteral("Work"));
    EXPECT_FALSE(view.openedFolder().titleLabel()->isHidden());
    EXPECT_EQ(tile()->group()->name(), QStringLiteral("Work"));
    EXPECT_EQ(tile()->titleText(), QStringLiteral("Work"));

    const qsizetype callsBefore = store.calls.size();
    rename(QStringLiteral("Other"), Qt::Key_Escape);
    EXPECT_EQ(store.calls.size(), callsBefore);
    EXPECT_EQ(view.openedFolder().titleLabel()->title(), QStringLiteral("Work"));
    EXPECT_TRUE(view.openedFolder().isOpen()); // Escape in the editor does not close the folder

    rename(QString(), Qt::Key_Return);
    EXPECT_TRUE(store.calls.contains(QStringLiteral("rename F=")));
    EXPECT_EQ(view.openedFolder().titleLabel()->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(tile()->titleText(), QStringLiteral("Untitled"));
    // The next rename starts from the shown name.
    click(qtPoint(view.openedFolder().titleLabel()->modelFrame().center()));
    EXPECT_EQ(editor->titleField()->text(), QStringLiteral("Untitled"));
    editor->endEditing(false);
}

// A folder named with megabytes: its floating title and its editor get the cut name, and the
// name committed untouched stays whole.
TEST_F(OpenedFolderTest, AMegabyteNameIsShownCutAndKeptWholeWhenCommittedUntouched)
{
    const QString huge = QStringLiteral("Tools ").repeated(200'000);
    loadFolder(3, huge);
    open();
    EXPECT_EQ(view.openedFolder().titleLabel()->title().size(), maxTitleLength);
    LaunchTextFieldView* editor = titleEditor();
    click(qtPoint(view.openedFolder().titleLabel()->modelFrame().center()));
    ASSERT_TRUE(editor->isEditing());
    EXPECT_EQ(editor->titleField()->text().size(), maxTitleLength);
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    ASSERT_FALSE(editor->isEditing());
    EXPECT_TRUE(store.calls.contains(QStringLiteral("rename F=") + huge)) << "the name is stored whole";
    EXPECT_TRUE(tile()->group()->name() == huge);
    EXPECT_EQ(view.openedFolder().titleLabel()->title().size(), maxTitleLength);
}

TEST_F(OpenedFolderTest, FortyTwoAppsAt7By4ScrollInsideThePanelAndTheGridDoesNotPage)
{
    setGrid(7, 4);
    loadFolder(42);
    // A second page, so that paging would be possible.
    QList<LaunchpadGroupPtr> groups = data.allGroups();
    for (int i = 0; i < 30; ++i) {
        groups.append(single(QStringLiteral("p%1").arg(i), 1, i));
    }
    loadGroups(groups);
    ASSERT_GE(view.totalPages(), 2);
    open();

    const double row = view.columnSize().height();
    EXPECT_DOUBLE_EQ(view.openedFolder().clipView()->modelFrame().height(), 2 * Panel::pad(row) + 4 * row);
    EXPECT_TRUE(view.openedFolder().scrollView()->allowsVerticalScrolling());
    EXPECT_NEAR(view.openedFolder().contentView()->height(), 6 * row, 1);
    EXPECT_NEAR(view.openedFolder().scrollView()->verticalScrollBar()->maximum(), 2 * row, 1);

    // The wheel reaches the grid: it scrolls the panel, not the pages.
    const QPointF at = qtPoint(view.openedFolder().clipView()->modelFrame().center());
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(0, -60), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    advance(1);
    EXPECT_GT(view.openedFolder().scrollOffset(), 0);
    EXPECT_EQ(view.currentPage(), 0);
    // Keyboard paging is off too: the arrows scroll the panel by a row at its edge.
    view.openedFolder().setScrollOffset(0);
    EXPECT_TRUE(key(Qt::Key_Down)); // selects the first cell
    for (int i = 0; i < 4; ++i) {
        key(Qt::Key_Down);
    }
    EXPECT_EQ(view.activeIconView(), view.openedFolder().appViews().value(28));
    EXPECT_GT(view.openedFolder().scrollOffset(), 0);
    EXPECT_EQ(view.currentPage(), 0);

    // Eight columns: 6 rows, wider panel, the offset kept where it is still in range.
    view.openedFolder().setScrollOffset(row);
    setGrid(8, 4);
    const double row8 = view.columnSize().height();
    EXPECT_DOUBLE_EQ(view.openedFolder().clipView()->modelFrame().width(), 8 * view.columnSize().width());
    EXPECT_NEAR(view.openedFolder().contentView()->height(), 6 * row8, 1);
    EXPECT_NEAR(view.openedFolder().scrollOffset(), std::min(row, row8), 1);
}

TEST_F(OpenedFolderTest, ShortFolderSwallowsTheWheel)
{
    setGrid(7, 3);
    loadFolder(6);
    QList<LaunchpadGroupPtr> groups = data.allGroups();
    for (int i = 0; i < 25; ++i) {
        groups.append(single(QStringLiteral("p%1").arg(i), 1, i));
    }
    loadGroups(groups);
    open();
    EXPECT_FALSE(view.openedFolder().scrollView()->allowsVerticalScrolling());
    const QPointF at(5, 5);
    QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(0, -60), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    advance(1);
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.openedFolder().scrollOffset(), 0);
}

TEST_F(OpenedFolderTest, KeyboardOpenedFolderSelectsItsTileAfterClosing)
{
    loadFolder(4);
    view.selectGroupView(tile(), false);
    ASSERT_TRUE(key(Qt::Key_Return));
    advance(0.3);
    ASSERT_TRUE(view.openedFolder().isOpen());
    EXPECT_EQ(view.activeIconView(), view.openedFolder().appViews().value(0));

    // Uninstall mode first, then the folder.
    view.enterUninstallMode();
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(view.isUninstallMode());
    EXPECT_TRUE(view.openedFolder().isOpen());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(key(Qt::Key_Escape)); // again while it shrinks: nothing more
    advance(0.3);
    EXPECT_FALSE(view.openedFolder().isOpen());
    EXPECT_EQ(view.activeIconView(), tile());
    EXPECT_TRUE(tile()->isHighlight());
    EXPECT_EQ(launcher.dismissals, 0);

    // Opened with the pointer: no selection and no highlight afterwards.
    open(IconPrimaryActionSource::pointer);
    EXPECT_EQ(view.activeIconView(), nullptr);
    view.openedFolder().close(true);
    advance(0.3);
    EXPECT_EQ(view.activeIconView(), nullptr);
    EXPECT_FALSE(tile()->isHighlight());
}

// Ctrl+← and Ctrl+→ leave the pages behind an open panel where they are: the picture stays the
// dimmed page under the panel. Before, the pages turned and the next one was drawn undimmed
// around and under the panel. Once the folder has closed the keys turn the pages again.
TEST_F(OpenedFolderTest, PageKeysTurnNoPageBehindAnOpenFolder)
{
    // The folder on the middle one of three pages.
    loadGroups({single(QStringLiteral("a"), 0, 0), single(QStringLiteral("b"), 1, 0),
                folder(QStringLiteral("F"), QStringLiteral("Tools"), {makeApp(QStringLiteral("x")), makeApp(QStringLiteral("y"))},
                       1, 1),
                single(QStringLiteral("c"), 2, 0)});
    ASSERT_EQ(view.pageViews().size(), 3);
    view.scrollToPage(1, false);
    open();
    const QImage opened = view.grab().toImage();
    const int shownX = view.pagedModeView()->x();
    for (const int code : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Right}) {
        SCOPED_TRACE(code);
        QKeyEvent event(QEvent::KeyPress, code, Qt::ControlModifier);
        EXPECT_TRUE(view.handleKeyDown(&event));
        advance(1);
        EXPECT_EQ(view.currentPage(), 1);
        EXPECT_EQ(view.pagedModeView()->x(), shownX);
        EXPECT_TRUE(view.openedFolder().isOpen());
        ASSERT_NE(baseLayer(view.pageViews().value(1)), nullptr);
        EXPECT_DOUBLE_EQ(baseLayer(view.pageViews().value(1))->presentation().opacity, 0.001);
    }
    const QImage after = view.grab().toImage();
    saveGrab(after, QStringLiteral("opened-folder-after-page-keys"));
    EXPECT_EQ(after, opened);

    EXPECT_TRUE(key(Qt::Key_Escape));
    advance(0.3);
    ASSERT_FALSE(view.openedFolder().isOpen());
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(view.handleKeyDown(&next));
    EXPECT_EQ(view.currentPage(), 2);
}

TEST_F(OpenedFolderTest, NameSortKeepsTheCellsAcrossRelayouts)
{
    AppState::shared().setSortBy(SortByType::name);
    AppState::shared().setSortOrder(SortOrderType::ascending);
    loadFolder(3, QStringLiteral("Tools"), {QStringLiteral("zeta"), QStringLiteral("alpha"), QStringLiteral("mid")});
    open(IconPrimaryActionSource::keyboard);
    ASSERT_EQ(cellIds(), (QStringList{QStringLiteral("alpha"), QStringLiteral("mid"), QStringLiteral("zeta")}));
    const QList<LaunchpadGroupView*> before = view.openedFolder().appViews();
    EXPECT_TRUE(before.first()->isHighlight());
    view.updateGridLayout();
    view.openedFolder().refresh(view.groups());
    EXPECT_EQ(view.openedFolder().appViews(), before);
    EXPECT_TRUE(before.first()->isHighlight());
}

TEST_F(OpenedFolderTest, DisplayUpdatesRefreshTheOpenPanelAndAGoneFolderCloses)
{
    loadFolder(3);
    open();
    // A rename elsewhere shows at once.
    data.renameGroup(QStringLiteral("F"), QStringLiteral("Games"));
    EXPECT_EQ(view.openedFolder().titleLabel()->title(), QStringLiteral("Games"));
    // The folder goes away: it closes with the movement, then the update applies.
    loadGroups({single(QStringLiteral("a"), 0, 0), single(QStringLiteral("b"), 0, 1)});
    EXPECT_TRUE(view.openedFolder().isAnimating());
    advance(0.3);
    EXPECT_FALSE(view.openedFolder().isOpen());
    EXPECT_EQ(titlesOfPage(0), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(OpenedFolderTest, ResetToHomePageClosesAtOnce)
{
    loadFolder(3);
    open();
    view.resetToHomePage();
    EXPECT_FALSE(view.openedFolder().isOpen());
    EXPECT_TRUE(view.openedFolder().clipView()->isHidden());
    EXPECT_DOUBLE_EQ(tile()->alphaValue(), 1);
    advance(0.3);
}

TEST_F(OpenedFolderTest, FolderMenuOpensRenamesAndUngroups)
{
    loadFolder(3);
    std::unique_ptr<QMenu> menu(tile()->folderView()->makeFolderMenu());
    ASSERT_EQ(menu->actions().size(), 5);
    menu->actions().at(0)->trigger(); // "Open"
    EXPECT_TRUE(view.openedFolder().isOpen());
    advance(0.3);
    view.openedFolder().close(false);
    menu->actions().at(2)->trigger(); // "Rename": the tile's own title editor
    ASSERT_NE(tile()->titleEditorView(), nullptr);
    EXPECT_TRUE(tile()->titleEditorView()->isEditing());
    tile()->titleEditorView()->endEditing(false);
}

TEST_F(OpenedFolderTest, UninstallModeInsideAFolder)
{
    loadFolder(4);
    view.enterUninstallMode();
    ASSERT_TRUE(tile()->isUninstallMode());
    view.openFolder(tile(), IconPrimaryActionSource::pointer);
    // The tile stops, and the new cells wait for the panel to open before they jiggle.
    EXPECT_FALSE(tile()->isUninstallMode());
    for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
        EXPECT_FALSE(cell->isUninstallMode());
    }
    advance(0.3);
    for (const LaunchpadGroupView* cell : view.openedFolder().appViews()) {
        EXPECT_TRUE(cell->isUninstallMode());
        EXPECT_TRUE(cell->isJiggling());
    }
    // A click on the panel's empty part ends uninstall mode and leaves the folder open.
    const QRectF panel = view.openedFolder().clipView()->modelFrame();
    click(qtPoint(QPointF(panel.center().x(), panel.bottom() - 2)));
    EXPECT_FALSE(view.isUninstallMode());
    EXPECT_TRUE(view.openedFolder().isOpen());
    view.openedFolder().close(false);
}

TEST_F(OpenedFolderTest, GrabOfAnOpenedFolder)
{
    setGrid(7, 5);
    loadFolder(12, QStringLiteral("Productivity"));
    open();
    const QImage opened = view.grab().toImage();
    saveGrab(opened, QStringLiteral("opened-folder"));
    view.openFolder(tile(), IconPrimaryActionSource::pointer);
    view.openedFolder().close(true);
    advance(0.14);
    const QImage closing = view.grab().toImage();
    saveGrab(closing, QStringLiteral("opened-folder-closing"));
    advance(0.3);
    // Mid-close the picture differs from the open panel: the panel is shrinking into its tile.
    EXPECT_NE(opened, closing);
    EXPECT_GT(test::shareUnlikeBackground(opened), 0.05);
}

// --- The panel's views made after the grid -------------------------------------------------------

class OpenedFolderViewsTest : public OpenedFolderTest {
protected:
    // A grid made now, sized and fed the fixture's last display update without a main-queue turn.
    std::unique_ptr<LaunchpadContentView> makeGrid()
    {
        auto grid = std::make_unique<LaunchpadContentView>();
        grid->setDelegate(this);
        grid->screenLookup = view.screenLookup;
        grid->resize(width, height);
        grid->show();
        grid->updateGridLayout();
        if (data.lastDisplayUpdate()) {
            grid->applyDisplayUpdate(*data.lastDisplayUpdate());
        }
        return grid;
    }

    // Whether the panel's views exist in `grid`: its outline, floating title and title editor.
    static bool hasPanelViews(const QWidget& grid)
    {
        const bool editor = grid.findChild<LaunchTextFieldView*>(QStringLiteral("OpenedFolderTitleEditor")) != nullptr;
        const bool outline = grid.findChild<OpenedFolderClipView*>() != nullptr;
        const bool title = grid.findChild<FolderFloatingTitleView*>() != nullptr;
        EXPECT_TRUE(editor == outline && outline == title) << editor << outline << title;
        return editor;
    }
};

TEST_F(OpenedFolderViewsTest, MadeInTheTurnAfterTheGridNotByItsLayoutOrQuestions)
{
    loadFolder(3);
    std::unique_ptr<LaunchpadContentView> grid = makeGrid();
    // Laying the grid out, going home (a close with nothing open) and asking about the folder make
    // no panel.
    grid->resize(width - 100, height - 50);
    grid->updateGridLayout();
    grid->resetToHomePage();
    EXPECT_FALSE(grid->openedFolder().isOpen());
    EXPECT_FALSE(grid->openedFolder().isAnimating());
    EXPECT_TRUE(grid->openedFolder().appViews().isEmpty());
    EXPECT_FALSE(hasPanelViews(*grid));

    drainMainQueue();
    ASSERT_TRUE(hasPanelViews(*grid));
    // Made for the grid's bounds of the moment, and once.
    EXPECT_EQ(grid->openedFolder().backdropView()->geometry(), grid->rect());
    EXPECT_TRUE(grid->openedFolder().backdropView()->isHidden());
    EXPECT_TRUE(grid->openedFolder().clipView()->isHidden());
    EXPECT_EQ(grid->findChildren<OpenedFolderClipView*>().size(), 1);
}

TEST_F(OpenedFolderViewsTest, AFolderOpenedBeforeThatTurnShowsItsApplications)
{
    loadFolder(3);
    std::unique_ptr<LaunchpadContentView> grid = makeGrid();
    ASSERT_FALSE(hasPanelViews(*grid));
    LaunchpadGroupView* folderTile = nullptr;
    for (LaunchpadGroupView* cell : grid->allGroupViews()) {
        if (cell->group()->id() == QStringLiteral("F")) {
            folderTile = cell;
        }
    }
    ASSERT_NE(folderTile, nullptr);

    grid->openFolder(folderTile, IconPrimaryActionSource::pointer);
    ASSERT_TRUE(grid->openedFolder().isAnimating());
    advance(0.3);
    const OpenedFolderController& folder = grid->openedFolder();
    ASSERT_TRUE(folder.isOpen());
    EXPECT_FALSE(folder.isAnimating());
    EXPECT_EQ(grid->findChildren<OpenedFolderClipView*>().size(), 1);
    EXPECT_TRUE(folder.backdropView()->isVisible());
    EXPECT_TRUE(folder.clipView()->isVisible());
    EXPECT_EQ(folder.titleLabel()->title(), QStringLiteral("Tools"));
    QStringList shown;
    for (const LaunchpadGroupView* cell : folder.appViews()) {
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(cell->parentWidget(), folder.contentView());
        EXPECT_DOUBLE_EQ(cell->alphaValue(), 1);
        shown.append(cell->group()->id());
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("f00"), QStringLiteral("f01"), QStringLiteral("f02")}));
    EXPECT_FALSE(folder.contentView()->rect().isEmpty());

    grid->openedFolder().close(true);
    advance(0.3);
    EXPECT_FALSE(grid->openedFolder().isOpen());
    EXPECT_TRUE(grid->openedFolder().clipView()->isHidden());
}

} // namespace

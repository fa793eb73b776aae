/*
 * Checks the folder tile: its glass and highlight geometry, which previews it shows and where, and
 * how previews follow changes to the folder's applications. It also covers icon reloads, answers
 * that arrive late, the merge-growth animation, the highlight tint, the context menu and the
 * frames handed to folder animations. Each test builds a folder tile, alone or inside a
 * LaunchpadGroupView under a GridStub, and the fixture's CellIconFixture supplies the icons.
 * Caching icons first keeps every request away from the provider. hold and release keep requests
 * pending so a test can change the tile between them, and settle then delivers the answers.
 */
#include "CellTestSupport.h"

#include "app/AssetCatalog.h"
#include "cells/LaunchpadFolderView.h"
#include "cells/TileGlassView.h"
#include "controls/LaunchTextFieldView.h"
#include "platform/anim/BasicAnimation.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// Twelve colours; makeTile picks them by index modulo 12, so a larger folder reuses them.
const QColor kColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta,
                          Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkYellow, Qt::darkCyan, Qt::gray};

class FolderTileTest : public ::testing::Test {
protected:
    // A 100-point folder tile whose applications' icons are all in the memory cache.
    std::unique_ptr<LaunchpadFolderView> makeTile(const QList<LaunchpadAppPtr>& apps, bool cached = true)
    {
        // With cached false nothing is in the memory cache, so the tile has to request each icon
        // from the provider.
        if (cached) {
            for (int i = 0; i < apps.size(); ++i) {
                icons.cache(*apps[i], platform::FakeIconProvider::solidImage(kColors[i % 12]));
            }
        }
        auto tile = std::make_unique<LaunchpadFolderView>(makeFolder(apps));
        tile->resize(100, 100);
        // Layout runs after the size is set, since every frame is derived from the 100-point side.
        tile->layoutTile();
        return tile;
    }

    static QStringList idsOf(const QList<LaunchpadAppPtr>& apps)
    {
        QStringList ids;
        for (const auto& app : apps) {
            ids.append(app->id());
        }
        return ids;
    }

    CellIconFixture icons;
};

} // namespace

TEST_F(FolderTileTest, GlassAndHighlightGeometry)
{
    const auto tile = makeTile(makeApps(3));
    // y-up (9, 9, 81, 81) in a 100-point tile: 10 points from the top in Qt's coordinates.
    EXPECT_EQ(tile->glassView()->geometry(), QRect(9, 10, 81, 81));
    EXPECT_EQ(tile->contentView()->geometry(), QRect(9, 10, 81, 81));
    // The glass side and radii match folderTileGeometry's row for 100 points: glass 81, radius 21,
    // highlight 31.
    EXPECT_EQ(tile->glassView()->cornerRadius(), 21);
    EXPECT_EQ(tile->highlightLayer().cornerRadius(), 31);
    EXPECT_EQ(tile->highlightLayer().frame(), QRectF(0, 0, 100, 100));

    LaunchpadFolderView tiny(makeFolder(makeApps(1)));
    tiny.resize(10, 10);
    tiny.layoutTile();
    EXPECT_EQ(tiny.glassView()->geometry().size(), QSize(8, 8));
    EXPECT_EQ(tiny.glassView()->cornerRadius(), 4);
}

TEST_F(FolderTileTest, TwelveApplicationsShowTheFirstNine)
{
    const QList<LaunchpadAppPtr> apps = makeApps(12);
    const auto tile = makeTile(apps);
    ASSERT_EQ(tile->previewIconOrder(), idsOf(apps));
    for (int i = 0; i < 12; ++i) {
        const auto* preview = tile->previewIcon(apps[i]->id());
        ASSERT_TRUE(preview);
        // Index 9 and later sit in the hidden slot at opacity 0, yet each still has a layer and an
        // image.
        EXPECT_EQ(preview->layer.opacity(), i < 9 ? 1.0 : 0.0) << i;
        EXPECT_FALSE(preview->image.isNull()) << "from the memory cache, without a request";
    }
    // Top left, top right, bottom right and the hidden slot, in the content view's Qt coordinates.
    EXPECT_EQ(tile->previewIcon(apps[0]->id())->layer.frame(), QRectF(9.5, 9, 19.5, 19.5));
    EXPECT_EQ(tile->previewIcon(apps[2]->id())->layer.frame(), QRectF(52.5, 9, 19.5, 19.5));
    EXPECT_EQ(tile->previewIcon(apps[8]->id())->layer.frame(), QRectF(52.5, 52, 19.5, 19.5));
    EXPECT_EQ(tile->previewIcon(apps[9]->id())->layer.frame(), QRectF(9.5, 73.5, 19.5, 19.5));
    EXPECT_EQ(icons.provider.totalRequests(), 0);
}

TEST_F(FolderTileTest, ReorderMovesLayersAndAdditionsKeepImages)
{
    QList<LaunchpadAppPtr> apps = makeApps(3);
    const auto tile = makeTile(apps);
    const auto* first = tile->previewIcon(apps[0]->id());
    const auto* last = tile->previewIcon(apps[2]->id());
    const QRectF firstFrame = first->layer.frame();

    std::reverse(apps.begin(), apps.end());
    tile->group()->setApps(apps);
    // refreshPreviews keeps each application's layer by id, so after reversing, the last
    // application's layer takes the frame the first had.
    tile->refreshPreviews();
    EXPECT_EQ(tile->previewIconOrder(), idsOf(apps));
    EXPECT_EQ(tile->previewIcon(apps[2]->id()), first) << "the same layer, moved";
    EXPECT_EQ(tile->previewIcon(apps[0]->id()), last);
    EXPECT_EQ(last->layer.frame(), firstFrame);

    // A new application gets a layer of its own (loaded, since its icon is not cached); the others
    // keep theirs with their images.
    icons.provider.hold();
    const QImage kept = first->image;
    const LaunchpadAppPtr added = makeApp({.name = QStringLiteral("Added")});
    apps.append(added);
    tile->group()->setApps(apps);
    tile->refreshPreviews();
    EXPECT_EQ(tile->previewIcon(apps[2]->id()), first);
    EXPECT_EQ(first->image, kept);
    ASSERT_TRUE(tile->previewIcon(added->id()));
    EXPECT_TRUE(tile->previewIcon(added->id())->image.isNull());
    EXPECT_FALSE(tile->previewIconToken(added->id()).isNull());
    icons.setIcon(*added, Qt::white);
    icons.provider.release();
    icons.settle();
    EXPECT_EQ(centreColor(tile->previewIcon(added->id())->image), QColor(Qt::white));

    // A removed application loses its layer and its token.
    const QString gone = apps.takeFirst()->id();
    tile->group()->setApps(apps);
    tile->refreshPreviews();
    EXPECT_EQ(tile->previewIcon(gone), nullptr);
    EXPECT_TRUE(tile->previewIconToken(gone).isNull());
}

TEST_F(FolderTileTest, ReloadRequestsEveryPreviewOnce)
{
    const QList<LaunchpadAppPtr> apps = makeApps(11);
    const auto tile = makeTile(apps);
    // A URL that belongs to no application in the folder starts no load.
    tile->reloadPreviewIcons({QUrl::fromLocalFile(QStringLiteral("/Applications/Elsewhere.app"))});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 0);

    // Naming any member reloads every preview, 11 requests, one per application, not only the two
    // named; an empty list reloads them all again, 22 in total.
    tile->reloadPreviewIcons({apps[4]->url(), apps[5]->url()});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 11);
    for (const auto& app : apps) {
        EXPECT_EQ(icons.provider.requestCount(app->url().toLocalFile()), 1);
    }
    tile->reloadPreviewIcons({});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 22);
}

TEST_F(FolderTileTest, LateAnswersChangeNothing)
{
    QList<LaunchpadAppPtr> apps = makeApps(2);
    icons.provider.hold();
    auto tile = makeTile(apps, false);
    // Waiting for a request makes sure the load is in flight before the application leaves, so its
    // answer lands after its layer is gone.
    ASSERT_TRUE(icons.provider.waitForRequests(1));
    // One application leaves the folder while its icon is loading.
    const QString leaving = apps.takeLast()->id();
    tile->group()->setApps(apps);
    tile->refreshPreviews();
    icons.provider.release();
    icons.settle();
    EXPECT_EQ(tile->previewIcon(leaving), nullptr);
    EXPECT_FALSE(tile->previewIcon(apps[0]->id())->image.isNull());

    // The tile goes away while its icons load.
    icons.repository->clearMemoryCache();
    icons.provider.hold();
    tile->reloadPreviewIcons({});
    tile.reset();
    icons.provider.release();
    icons.settle();
}

TEST_F(FolderTileTest, MergeGrowthReversesFromTheShownScale)
{
    auto grid = std::make_unique<GridStub>();
    auto* cell = new LaunchpadGroupView(makeFolder(makeApps(2)), grid.get());
    cell->setItemSide(100);
    cell->setGeometry(0, 0, 120, 150);
    cell->layoutIfNeeded();
    LaunchpadFolderView* tile = cell->folderView();
    ASSERT_TRUE(tile);
    platform::Layer& glass = tile->glassView()->layer();

    cell->setDraggingMerge(true);
    // An anchor at the glass's centre and a position at its geometry's centre make the scale grow
    // about the middle of the glass.
    EXPECT_EQ(glass.anchorPoint(), QPointF(0.5, 0.5));
    EXPECT_EQ(glass.position(), QRectF(tile->glassView()->geometry()).center());
    advance(0.3);
    EXPECT_NEAR(glass.presentation().transform.scaleX, 1.24, 1e-9);
    EXPECT_EQ(tile->previewIcon(cell->group()->apps()[0]->id())->layer.frame().width(), 19.5)
        << "only the glass grows";

    cell->setDraggingMerge(false);
    advance(0.06);
    const double shown = glass.presentation().transform.scaleX;
    ASSERT_GT(shown, 1.0);
    ASSERT_LT(shown, 1.24);
    // After 0.06 seconds of shrinking, the shown scale lies between 1 and 1.24; growing again must
    // start from that shown value and take 0.18 seconds, not jump back to 1.
    cell->setDraggingMerge(true);
    const auto* grow = dynamic_cast<const platform::BasicAnimation*>(glass.animation(QStringLiteral("folderMergeScale")));
    ASSERT_TRUE(grow);
    EXPECT_NEAR(grow->effectiveFromValue().toTransform().scaleX, shown, 1e-9);
    EXPECT_EQ(grow->duration(), 0.18);
}

TEST_F(FolderTileTest, HighlightTintsTheGlass)
{
    const auto tile = makeTile(makeApps(2));
    tile->showHighlight();
    EXPECT_FALSE(tile->isHighlightLayerHidden());
    EXPECT_EQ(tile->glassView()->tintColor(), AssetCatalog::colorNamed(QStringLiteral("FolderHighlight")));
    tile->hideHighlight();
    EXPECT_TRUE(tile->isHighlightLayerHidden());
    // Hiding the highlight leaves no tint at all, an invalid QColor.
    EXPECT_FALSE(tile->glassView()->tintColor().isValid());
}

TEST_F(FolderTileTest, MenuOpensRenamesAndIsAbsentWhilePressed)
{
    auto grid = std::make_unique<GridStub>();
    auto* cell = new LaunchpadGroupView(makeFolder(makeApps(2)), grid.get());
    cell->setItemSide(100);
    cell->setGeometry(0, 0, 120, 150);
    cell->layoutIfNeeded();
    LaunchpadFolderView* tile = cell->folderView();

    std::unique_ptr<QMenu> menu(tile->menuForEvent());
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(titles, (QStringList{"Open", "-", "Rename", "-", "Ungroup"}));
    // Separators count as actions, so index 0 is Open and index 2 is Rename; Open reaches the grid
    // with the pointer as its source.
    menu->actions()[0]->trigger();
    ASSERT_EQ(grid->openedFolders.size(), 1);
    EXPECT_EQ(grid->openedFolders[0], std::make_pair(cell, IconPrimaryActionSource::pointer));
    menu->actions()[2]->trigger();
    EXPECT_TRUE(cell->titleEditorView()->isEditing());
    cell->titleEditorView()->endEditing(false);

    cell->setPressed(true);
    EXPECT_TRUE(tile->isPressed());
    EXPECT_EQ(tile->menuForEvent(), nullptr);
}

TEST_F(FolderTileTest, AMetaClickOpensTheMenuLikeTheBackgroundAndNeverReachesTheCell)
{
    // The grid's background takes Meta for its menu; a tile takes the same, and Ctrl (the
    // command key) is an ordinary click.
    struct Row {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        bool menu;
    } rows[] = {
        {"Meta", Qt::MetaModifier, true},
        {"no modifier", Qt::NoModifier, false},
        {"Ctrl", Qt::ControlModifier, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto grid = std::make_unique<GridStub>();
        auto* cell = new LaunchpadGroupView(makeFolder(makeApps(2)), grid.get());
        cell->setItemSide(100);
        cell->setGeometry(0, 0, 120, 150);
        cell->layoutIfNeeded();
        LaunchpadFolderView* tile = cell->folderView();

        // The menu runs its own loop: look at what pops up, then close it.
        QStringList shown;
        // The menu runs its own event loop inside the click, so a zero-interval timer started
        // beforehand is what runs there: it records the popup's titles and closes it, which hands
        // control back.
        QTimer closer;
        closer.setInterval(0);
        QObject::connect(&closer, &QTimer::timeout, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions()) {
                    if (!action->isSeparator()) {
                        shown.append(action->text());
                    }
                }
                menu->close();
            }
        });
        closer.start();
        // Press and release go straight to the tile's centre: with Meta the click opens the menu,
        // with no modifier or with Ctrl it opens the folder.
        const QPointF at = QRectF(tile->rect()).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, tile->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, row.modifiers);
            QApplication::sendEvent(tile, &event);
        }
        QCoreApplication::processEvents();
        closer.stop();

        if (row.menu) {
            EXPECT_EQ(shown, (QStringList{"Open", "Rename", "Ungroup"}));
            EXPECT_TRUE(grid->openedFolders.isEmpty()) << "the click must not open the folder too";
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(grid->openedFolders.size(), 1);
        }
        EXPECT_FALSE(cell->isPressed());
    }
}

TEST_F(FolderTileTest, FramesForTheFolderAnimationsAreInWindowCoordinates)
{
    auto grid = std::make_unique<GridStub>();
    const QList<LaunchpadAppPtr> apps = makeApps(10);
    for (int i = 0; i < apps.size(); ++i) {
        // kColors[i] is indexed directly, which stays within the twelve colours for these 10
        // applications.
        icons.cache(*apps[i], platform::FakeIconProvider::solidImage(kColors[i]));
    }
    auto* cell = new LaunchpadGroupView(makeFolder(apps), grid.get());
    cell->setItemSide(100);
    cell->setGeometry(20, 30, 120, 150);
    cell->layoutIfNeeded();
    LaunchpadFolderView* tile = cell->folderView();
    const LaunchpadFolderView::PreviewFrames frames = tile->previewIconFrames();
    // The glass origin is mapped into the grid, the top-level widget here, so the frames include
    // the cell's (20, 30) offset.
    const QPointF glassOrigin = tile->glassView()->mapTo(grid.get(), QPointF(0, 0));
    EXPECT_EQ(frames.glassFrame, QRectF(glassOrigin, QSizeF(81, 81)));
    EXPECT_EQ(frames.cornerRadius, 21);
    EXPECT_EQ(frames.iconFrames.size(), 10);
    // The first preview's frame is its Qt frame in the glass, (9.5, 9), moved by the glass origin;
    // all 10 applications have a frame, the hidden tenth included.
    EXPECT_EQ(frames.iconFrames.value(apps[0]->id()), QRectF(glassOrigin + QPointF(9.5, 9), QSizeF(19.5, 19.5)));

    // The drag image shares nothing with the tile.
    std::unique_ptr<QWidget> snapshot(tile->makeDragSnapshot(QRectF(0, 0, 100, 100), 0.85));
    EXPECT_EQ(snapshot->geometry(), QRect(0, 0, 100, 100));
    // The cell is hidden before the grab so any colour in the picture comes from the snapshot's
    // own widgets.
    cell->hide();
    const QImage picture = snapshot->grab().toImage();
    // (28, 29) lies 10 points into the first preview: the glass sits at (9, 10) in the tile and
    // the preview at (9.5, 9) in the glass.
    EXPECT_NE(picture.pixelColor(9 + 9 + 10, 10 + 9 + 10).alpha(), 0);
}

/*
 * Checks the app tile apart from its menu: which applications may be uninstalled, where the
 * uninstall button sits and how it springs in and out, how the merge glass grows and shrinks while
 * a drag hovers, and how highlight and press show. The tests move time with advance() and then
 * read layer presentation values and named animations, which shows what is on screen partway
 * through a transition. Each tile comes from makeTile, which sizes it and lays it out before
 * anything is measured.
 */
#include "CellTestSupport.h"

#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/TileGlassView.h"
#include "cells/UninstallButton.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/SpringAnimation.h"

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class AppTileTest : public ::testing::Test {
protected:
    // Lays the tile out straight away, so the layer geometry read by the tests matches the
    // requested side (100 unless given).
    std::unique_ptr<LaunchpadAppView> makeTile(const LaunchpadAppPtr& app, int side = 100)
    {
        auto tile = std::make_unique<LaunchpadAppView>(makeAppGroup(app));
        tile->resize(side, side);
        tile->layoutTile();
        return tile;
    }

    CellIconFixture icons;
};

} // namespace

// A tile is uninstallable only for an ordinary application. The launcher's bundle id and its
// ".debug" variant are excluded, as are paths under /System/Applications (including subfolders)
// and unavailable sources. In uninstall mode the button is visible exactly when the tile is
// uninstallable. An empty group and a folder never are.
TEST_F(AppTileTest, UninstallableTable)
{
    struct Row {
        const char* name;
        TileAppValues appValues;
        bool uninstallable;
    } rows[] = {
        {"an ordinary application", {}, true},
        {"the launcher", {.bundleId = QStringLiteral("app.veltrano.Ambrix")}, false},
        {"the launcher's debug build", {.bundleId = QStringLiteral("app.veltrano.Ambrix.debug")}, false},
        {"a system application", {.path = QStringLiteral("/System/Applications/Maps.app")}, false},
        {"a system utility", {.path = QStringLiteral("/System/Applications/Utilities/Console.app")}, false},
        {"on an unmounted volume", {.isSourceUnavailable = true}, false},
        {"in a user's folder", {.path = QStringLiteral("/home/user/Applications/Notes.app")}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto tile = makeTile(makeApp(row.appValues));
        EXPECT_EQ(tile->isUninstallable(), row.uninstallable);
        tile->setUninstallMode(true);
        advance(1);
        EXPECT_EQ(!tile->uninstallButton()->isHidden(), row.uninstallable);
    }
    LaunchpadAppView empty(LaunchpadGroup::make({QStringLiteral("E"), QString(), {}, 0, 0, false}));
    EXPECT_FALSE(empty.isUninstallable());
    LaunchpadAppView folder(makeFolder(makeApps(2)));
    EXPECT_FALSE(folder.isUninstallable());
}

// The centre sits at (edge/2, 0.2 × edge + edge/2). For a 100 tile the edge is 24, giving (12,
// 16.8); for a 40 tile it is 12, giving (6, 8.4). A corner radius of edge/2 makes the button a
// circle.
TEST_F(AppTileTest, DeleteButtonSitsInTheTopLeftCorner)
{
    struct Row {
        int side;
        qreal edge;
        QPointF centre; // Qt coordinates: 0.2 × edge below the tile's top
    } rows[] = {{100, 24, {12, 4.8 + 12}}, {40, 12, {6, 2.4 + 6}}};
    for (const Row& row : rows) {
        const auto tile = makeTile(makeApp(), row.side);
        const platform::Layer& layer = tile->uninstallButton()->layer();
        EXPECT_EQ(layer.bounds().size(), QSizeF(row.edge, row.edge));
        EXPECT_NEAR(layer.position().x(), row.centre.x(), 1e-9);
        EXPECT_NEAR(layer.position().y(), row.centre.y(), 1e-9);
        EXPECT_EQ(layer.anchorPoint(), QPointF(0.5, 0.5));
        EXPECT_EQ(layer.cornerRadius(), row.edge / 2);
        EXPECT_TRUE(QRectF(tile->uninstallButton()->geometry()).contains(row.centre));
    }
}

// Appearing uses a spring with stiffness 520 and damping 32 from scale 0.72, plus a 0.16 s fade.
// Leaving uses a spring with stiffness 420 and damping 36 and a 0.12 s fade, and the button is
// hidden only once that animation has run.
TEST_F(AppTileTest, DeleteButtonSpringsInAndOut)
{
    const auto tile = makeTile(makeApp());
    platform::Layer& layer = tile->uninstallButton()->layer();
    tile->setUninstallMode(true);
    EXPECT_FALSE(tile->uninstallButton()->isHidden());
    const auto* spring = dynamic_cast<const platform::SpringAnimation*>(layer.animation(QStringLiteral("uninstallButton.bouncy.scale")));
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->stiffness(), 520);
    EXPECT_EQ(spring->damping(), 32);
    EXPECT_EQ(spring->effectiveFromValue().toTransform(), platform::LayerTransform::scaling(0.72));
    ASSERT_TRUE(layer.animation(QStringLiteral("uninstallButton.opacity")));
    EXPECT_EQ(layer.animation(QStringLiteral("uninstallButton.opacity"))->duration(), 0.16);
    // On screen the button is still transparent, while the layer's own opacity already holds the
    // target of 1; the animation supplies the values in between.
    EXPECT_EQ(layer.presentation().opacity, 0.0);
    EXPECT_EQ(layer.opacity(), 1.0);
    advance(2);
    EXPECT_EQ(layer.presentation().opacity, 1.0);
    EXPECT_NEAR(layer.presentation().transform.scaleX, 1.0, 1e-3);

    tile->setUninstallMode(false);
    spring = dynamic_cast<const platform::SpringAnimation*>(layer.animation(QStringLiteral("uninstallButton.bouncy.scale")));
    ASSERT_TRUE(spring);
    EXPECT_EQ(spring->stiffness(), 420);
    EXPECT_EQ(spring->damping(), 36);
    EXPECT_EQ(layer.animation(QStringLiteral("uninstallButton.opacity"))->duration(), 0.12);
    EXPECT_FALSE(tile->uninstallButton()->isHidden()) << "hidden only when the pop-out ends";
    advance(2);
    EXPECT_TRUE(tile->uninstallButton()->isHidden());
}

// Re-entering uninstall mode 0.05 s into the pop-out must leave the button shown and fully opaque
// once everything settles, so the interrupted pop-out does not hide it afterwards.
TEST_F(AppTileTest, ReenteringUninstallModeKeepsTheButton)
{
    const auto tile = makeTile(makeApp());
    tile->setUninstallMode(true);
    advance(2);
    tile->setUninstallMode(false);
    advance(0.05);
    tile->setUninstallMode(true);
    advance(2);
    EXPECT_FALSE(tile->uninstallButton()->isHidden());
    EXPECT_EQ(tile->uninstallButton()->layer().presentation().opacity, 1.0);

    // Without animation the button follows at once.
    tile->setUninstallButtonVisible(false, false);
    EXPECT_TRUE(tile->uninstallButton()->isHidden());
    // Switching off without animation sets the layer's own opacity to 0 as well, not just the
    // hidden flag.
    EXPECT_EQ(tile->uninstallButton()->layer().opacity(), 0.0);
}

// On a 100 tile the glass starts at scale 0.81, fully transparent, centred at (50, 50), with
// corner radius 31. A shrink started partway through (0.09 s in, scale between 0.82 and 0.999)
// takes the on-screen scale and opacity as its start values, and the glass is hidden 0.2 s later.
TEST_F(AppTileTest, MergeGlassGrowsAndShrinksFromWhatIsShown)
{
    const auto tile = makeTile(makeApp());
    platform::Layer& glass = tile->mergeView()->layer();
    tile->setDraggingMerge(true);
    EXPECT_FALSE(tile->mergeView()->isHidden());
    EXPECT_NEAR(glass.presentation().transform.scaleX, 0.81, 1e-9);
    EXPECT_EQ(glass.presentation().opacity, 0.0);
    EXPECT_EQ(glass.position(), QPointF(50, 50));
    EXPECT_EQ(glass.cornerRadius(), 31);

    advance(0.09);
    const platform::LayerState halfway = glass.presentation();
    ASSERT_GT(halfway.transform.scaleX, 0.82);
    ASSERT_LT(halfway.transform.scaleX, 0.999);
    tile->setDraggingMerge(false);
    const auto* shrink = dynamic_cast<const platform::BasicAnimation*>(glass.animation(QStringLiteral("merge.scale.out")));
    ASSERT_TRUE(shrink);
    EXPECT_NEAR(shrink->effectiveFromValue().toTransform().scaleX, halfway.transform.scaleX, 1e-9);
    const auto* fade = dynamic_cast<const platform::BasicAnimation*>(glass.animation(QStringLiteral("merge.opacity.out")));
    ASSERT_TRUE(fade);
    EXPECT_NEAR(fade->effectiveFromValue().toDouble(), halfway.opacity, 1e-9);
    advance(0.2);
    EXPECT_TRUE(tile->mergeView()->isHidden());

    // Growing always starts from 0.81 and transparent, even right after a shrink began.
    tile->setDraggingMerge(true);
    advance(0.2);
    tile->setDraggingMerge(false);
    advance(0.05);
    // Unlike the shrink, the grow does not continue from what is on screen: 0.05 s into a shrink
    // it jumps back to 0.81 and transparent.
    tile->setDraggingMerge(true);
    EXPECT_NEAR(glass.presentation().transform.scaleX, 0.81, 1e-9);
    EXPECT_EQ(glass.presentation().opacity, 0.0);
}

// A hover that leaves and comes back before the shrink ends must not lose the glass. After the
// grow, it stays shown and ends fully opaque.
TEST_F(AppTileTest, AHoverThatReturnsKeepsTheGlass)
{
    const auto tile = makeTile(makeApp());
    tile->setDraggingMerge(true);
    advance(0.3);
    tile->setDraggingMerge(false); // the shrink's completion is pending
    tile->setDraggingMerge(true);  // the grow removes the shrink: its completion runs now
    advance(0.3);
    EXPECT_FALSE(tile->mergeView()->isHidden());
    EXPECT_EQ(tile->mergeView()->layer().presentation().opacity, 1.0);
}

// The highlight appears and disappears without animation: its on-screen opacity flips at once, and
// it covers the whole 100×100 tile with radius 31. Pressing dims the icon to 0.8 alpha without
// moving or resizing it.
TEST_F(AppTileTest, HighlightAndPressShowAtOnce)
{
    const auto tile = makeTile(makeApp());
    tile->setHighlight(true);
    EXPECT_FALSE(tile->isHighlightLayerHidden());
    EXPECT_EQ(tile->highlightLayer().presentation().opacity, 1.0);
    EXPECT_EQ(tile->highlightLayer().cornerRadius(), 31);
    EXPECT_EQ(tile->highlightLayer().frame(), QRectF(0, 0, 100, 100));
    tile->setHighlight(false);
    EXPECT_TRUE(tile->isHighlightLayerHidden());
    EXPECT_EQ(tile->highlightLayer().presentation().opacity, 0.0);

    tile->setPressed(true);
    EXPECT_EQ(tile->iconView()->alphaValue(), 0.8);
    tile->setPressed(false);
    EXPECT_EQ(tile->iconView()->alphaValue(), 1.0);
    EXPECT_EQ(tile->iconView()->geometry(), QRect(0, 0, 100, 100));
}

TEST_F(AppTileTest, NoMenuWhilePressed)
{
    const auto tile = makeTile(makeApp());
    tile->setPressed(true);
    EXPECT_EQ(tile->menuForEvent(), nullptr);
}

// At zero size layoutTile gives the highlight layer empty bounds.
TEST_F(AppTileTest, ZeroSizeLaysOutNothing)
{
    LaunchpadAppView tile(makeAppGroup(makeApp()));
    tile.resize(0, 0);
    tile.layoutTile();
    EXPECT_TRUE(tile.highlightLayer().bounds().isEmpty());
}

// Returning 0.06 s into the pop-out, while opacity is strictly between 0 and 1, the spring and the
// fade both start from the values on screen rather than from 0.72 and 0.
TEST_F(AppTileTest, AReturningButtonSpringsFromWhereItIs)
{
    const auto tile = makeTile(makeApp());
    platform::Layer& layer = tile->uninstallButton()->layer();
    tile->setUninstallMode(true);
    advance(2);
    tile->setUninstallMode(false);
    advance(0.06);
    const platform::LayerState shown = layer.presentation();
    ASSERT_GT(shown.opacity, 0.0);
    ASSERT_LT(shown.opacity, 1.0);
    tile->setUninstallMode(true);
    const auto* spring = dynamic_cast<const platform::SpringAnimation*>(layer.animation(QStringLiteral("uninstallButton.bouncy.scale")));
    ASSERT_TRUE(spring);
    EXPECT_NEAR(spring->effectiveFromValue().toTransform().scaleX, shown.transform.scaleX, 1e-9);
    const auto* fade = dynamic_cast<const platform::BasicAnimation*>(layer.animation(QStringLiteral("uninstallButton.opacity")));
    EXPECT_NEAR(fade->effectiveFromValue().toDouble(), shown.opacity, 1e-9);
}

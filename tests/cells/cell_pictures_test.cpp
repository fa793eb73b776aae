// Pictures of cells for a look by eye (see support/ViewGrab.h for where they go).
#include "CellTestSupport.h"

#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadFolderView.h"
#include "support/LauncherTestSupport.h"
#include "support/SampleAppIcon.h"

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class CellPicturesTest : public ::testing::Test {
protected:
    LaunchpadAppPtr app(const QString& name, int palette, TileAppValues appValues = {})
    {
        appValues.name = name;
        const LaunchpadAppPtr made = makeApp(appValues);
        // A 256-pixel sample icon, drawn from the palette index and the name's first letter, is
        // cached so the cell paints without waiting for a load.
        icons.cache(*made, SampleAppIcon::render({palette, palette, name.left(1)}, 256));
        return made;
    }

    // Cell (column, row) goes at 12 + 132 × column, 12 + 150 × row, so the backdrop is sized for
    // four columns and two rows of that, 552 × 324; the backdrop is the cell's parent.
    LaunchpadGroupView* place(BlurredBackdrop& backdrop, const LaunchpadGroupPtr& group, int column, int row)
    {
        auto* cell = new LaunchpadGroupView(group, &backdrop);
        cell->setItemSide(96);
        cell->setGeometry(12 + column * 132, 12 + row * 150, 132, 150);
        cell->layoutIfNeeded();
        return cell;
    }

    CellIconFixture icons;
};

} // namespace

TEST_F(CellPicturesTest, TilesInTheirStates)
{
    BlurredBackdrop backdrop;
    backdrop.resize(12 * 2 + 132 * 4, 12 * 2 + 150 * 2);

    place(backdrop, makeAppGroup(app(QStringLiteral("Notes"), 0)), 0, 0);
    LaunchpadGroupView* highlighted = place(backdrop, makeAppGroup(app(QStringLiteral("Mail"), 1), QStringLiteral("G2")), 1, 0);
    highlighted->setHighlight(true);
    QList<LaunchpadAppPtr> folderApps;
    // Eleven applications, more than the nine visible previews, so the folder also holds hidden
    // ones.
    for (int i = 0; i < 11; ++i) {
        folderApps.append(app(QStringLiteral("App %1").arg(i), i));
    }
    place(backdrop, makeFolder(folderApps, QStringLiteral("Utilities")), 2, 0);
    TileAppValues offline;
    offline.isSourceUnavailable = true;
    place(backdrop, makeAppGroup(app(QStringLiteral("Offline Tool"), 4, offline), QStringLiteral("G4")), 3, 0);

    LaunchpadGroupView* merging = place(backdrop, makeAppGroup(app(QStringLiteral("Calendar"), 5), QStringLiteral("G5")), 0, 1);
    merging->setDraggingMerge(true);
    LaunchpadGroupView* jiggling =
        place(backdrop, makeAppGroup(app(QStringLiteral("A Very Long Application Name Indeed"), 6), QStringLiteral("G6")), 1, 1);
    jiggling->setUninstallMode(true);
    LaunchpadGroupView* folderHighlight = place(backdrop, makeFolder(folderApps.mid(0, 4), QString(), QStringLiteral("F2")), 2, 1);
    folderHighlight->setHighlight(true);
    LaunchpadGroupView* pressed = place(backdrop, makeAppGroup(app(QStringLiteral("Photos"), 7), QStringLiteral("G8")), 3, 1);
    pressed->setPressed(true);
    // Queued work runs first, then animation time moves on 0.4 seconds so the state animations
    // have run before the grab.
    drainMainQueue();
    advance(0.4);

    const QImage picture = grabAt2x(backdrop, QStringLiteral("cells-states"));
    // The highlight plate shows around the highlighted tile, and the merge glass around the
    // merge target; the plain tile has neither.
    const auto brightness = [&](const QPointF& point) { return picture.pixelColor((point * 2).toPoint()).lightness(); };
    const QPointF plainCorner = QPointF(12 + 18 + 3, 12 + 15 + 48); // the tile's left edge, halfway down
    const QPointF highlightCorner = plainCorner + QPointF(132, 0);
    EXPECT_GT(brightness(highlightCorner), brightness(plainCorner) + 10);
}

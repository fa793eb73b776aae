// The cells of a search over many applications on the scrolling sheet: the rows in view are
// placed at once and the rest in later turns, from the top, under a document as
// high as all the results from the start; a scroll past the placed rows places what it shows
// first; the old cells stay where they stood, out of view, and are destroyed in later turns
// before the chunk that held them; a new search or a style switch while rows are still to come
// leaves every cell in one place. Only the rows in view and half a screen around it ask for
// icons and hold pictures.
#include "ContentViewFixture.h"

#include "cells/CellTestSupport.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadGroupView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadSearchView.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class SheetCellsTest : public ContentViewFixture {
protected:
    // 300 applications, ga000 … ga149 then gb000 … gb149, on the sheet: a search for "gb" shows
    // 150, some forty rows of four.
    void SetUp() override
    {
        ContentViewFixture::SetUp();
        AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
        QList<QStringList> pages(19);
        for (int i = 0; i < 300; ++i) {
            const QString id = i < 150 ? QStringLiteral("ga%1").arg(i, 3, 10, QLatin1Char('0'))
                                       : QStringLiteral("gb%1").arg(i - 150, 3, 10, QLatin1Char('0'));
            pages[i / 16].append(id);
        }
        view.show();
        load(pages);
    }


    QScrollBar* bar() const { return view.scrollModeView()->verticalScrollBar(); }
    QWidget* document() const { return view.scrollModeView()->widget(); }
    double documentHeightFor(int count) const
    {
        const GridGeometry& g = view.geometry();
        return std::ceil(scrollContentHeight(count, g.columns, g.columnSize.height(), g.contentY, height));
    }
    // The cell the pointer finds at `point` of the view, if any.
    LaunchpadGroupView* cellAt(const QPoint& point) const
    {
        for (QWidget* hit = view.childAt(point); hit; hit = hit->parentWidget()) {
            if (auto* cell = qobject_cast<LaunchpadGroupView*>(hit)) {
                return cell;
            }
        }
        return nullptr;
    }
    // Every cell alive stands on the sheet or in the pool, once.
    void expectEachCellInOnePlace() const
    {
        const QList<LaunchpadGroupView*> alive = view.findChildren<LaunchpadGroupView*>();
        EXPECT_EQ(alive.size(), view.mountedGroupViews().size() + view.reusableGroupViewPool().size());
        EXPECT_EQ(view.mountedGroupViews().size(), view.scrollGroupViews().size());
    }

    // A repository of the test's own, whose provider counts the loads: made before the cells.
    CellIconFixture icons;
};

TEST_F(SheetCellsTest, ASearchPlacesTheRowsInViewAtOnceAndTheRestInLaterTurnsFromTheTop)
{
    ASSERT_EQ(view.scrollGroupViews().size(), 300);
    QPointer<LaunchpadGroupView> leaving = view.scrollGroupViews()[1];
    QWidget* itsParent = leaving->parentWidget();
    const QPoint where = leaving->mapTo(&view, leaving->rect().center());
    ASSERT_EQ(cellAt(where), leaving.data());

    search(QStringLiteral("gb"), QString());
    const QList<LaunchpadGroupView*>& sheet = view.scrollGroupViews();
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_LT(sheet.size(), 150);
    // The rows in view stand; the scroll range is the whole result's.
    EXPECT_GE(sheet.last()->mapTo(document(), QPoint()).y(), height - view.geometry().columnSize.height());
    EXPECT_EQ(sheet.first()->group()->id(), QStringLiteral("app-gb000"));
    EXPECT_EQ(document()->height(), documentHeightFor(150));
    EXPECT_EQ(bar()->maximum(), documentHeightFor(150) - height);
    EXPECT_EQ(cellAt(where), sheet[1]);

    // The old cell was neither moved nor hidden: it waits where it stood, out of view.
    ASSERT_FALSE(leaving.isNull());
    EXPECT_EQ(leaving->parentWidget(), itsParent);
    EXPECT_FALSE(leaving->isHidden());

    drainMainQueue();
    ASSERT_EQ(sheet.size(), 150);
    for (int i : {0, 57, 149}) {
        EXPECT_EQ(sheet[i]->group()->id(), QStringLiteral("app-gb%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(sheet[i]->mapTo(document(), QPoint()), view.scrollCellOrigin(i).toRect().topLeft());
    }
    EXPECT_EQ(document()->height(), documentHeightFor(150));
    EXPECT_TRUE(leaving.isNull());
    EXPECT_TRUE(view.reusableGroupViewPool().isEmpty());
    expectEachCellInOnePlace();
}

TEST_F(SheetCellsTest, AJumpToTheEndBeforeTheRestCameShowsTheCellsThere)
{
    search(QStringLiteral("gb"), QString());
    ASSERT_LT(view.scrollGroupViews().size(), 150);
    bar()->setValue(bar()->maximum());
    ASSERT_EQ(view.scrollGroupViews().size(), 150);
    LaunchpadGroupView* last = view.scrollGroupViews().last();
    EXPECT_EQ(last->group()->id(), QStringLiteral("app-gb149"));
    EXPECT_EQ(cellAt(last->mapTo(&view, last->rect().center())), last);
    drainMainQueue();
    expectEachCellInOnePlace();
}

TEST_F(SheetCellsTest, TheOldCellsAreDestroyedInLaterTurnsBeforeTheChunkThatHeldThem)
{
    LaunchpadGroupView* leaving = view.scrollGroupViews()[2];
    QPointer<QWidget> chunk = leaving->parentWidget();
    ASSERT_NE(chunk.data(), document());
    const QList<LaunchpadGroupView*> itsCells = chunk->findChildren<LaunchpadGroupView*>();
    QStringList destroyed;
    for (LaunchpadGroupView* cell : itsCells) {
        QObject::connect(cell, &QObject::destroyed, [&destroyed] { destroyed.append(QStringLiteral("cell")); });
    }
    QObject::connect(chunk, &QObject::destroyed, [&destroyed] { destroyed.append(QStringLiteral("chunk")); });

    search(QStringLiteral("gb"), QString());
    EXPECT_TRUE(destroyed.isEmpty());
    drainMainQueue();
    EXPECT_TRUE(chunk.isNull());
    ASSERT_EQ(destroyed.size(), itsCells.size() + 1);
    EXPECT_EQ(destroyed.last(), QStringLiteral("chunk"));
}

TEST_F(SheetCellsTest, ANewSearchOrAStyleSwitchWhileRowsAreToComeLeavesEachCellInOnePlace)
{
    search(QStringLiteral("gb"), QString());
    ASSERT_LT(view.scrollGroupViews().size(), 150);
    search(QStringLiteral("ga1"), QStringLiteral("gb"));
    drainMainQueue();
    ASSERT_EQ(view.scrollGroupViews().size(), 50);
    EXPECT_EQ(view.scrollGroupViews().last()->group()->id(), QStringLiteral("app-ga149"));
    expectEachCellInOnePlace();

    search(QString(), QStringLiteral("ga1"));
    ASSERT_LT(view.scrollGroupViews().size(), 300);
    AppState::shared().setBrowsingStyle(BrowsingStyleType::paged);
    view.resetToHomePage();
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    drainMainQueue();
    EXPECT_TRUE(view.scrollGroupViews().isEmpty());
    qsizetype onPages = 0;
    for (const QList<LaunchpadGroupView*>& page : view.pageGroupViews()) {
        onPages += page.size();
    }
    EXPECT_EQ(onPages, 300);
    const QList<LaunchpadGroupView*> alive = view.findChildren<LaunchpadGroupView*>();
    EXPECT_EQ(alive.size(), view.mountedGroupViews().size() + view.reusableGroupViewPool().size());
}

TEST_F(SheetCellsTest, OnlyTheRowsNearTheViewAskForIconsAndHoldPictures)
{
    drainMainQueue();
    icons.settle();
    const auto asked = [&](const LaunchpadGroupView* cell) {
        return icons.provider.requestCount(cell->group()->apps().first()->url().toLocalFile()) > 0;
    };
    const auto holdsPicture = [](const LaunchpadGroupView* cell) {
        return !cell->appView()->iconView()->currentResolvedImage().isNull();
    };
    const auto top = [&](int i) { return view.scrollCellOrigin(i).y(); };
    const QList<LaunchpadGroupView*>& sheet = view.scrollGroupViews();
    ASSERT_EQ(sheet.size(), 300);
    int askedCount = 0;
    for (int i = 0; i < 300; ++i) {
        if (top(i) < height) {
            EXPECT_TRUE(asked(sheet[i]) && holdsPicture(sheet[i])) << "cell " << i << " in view";
        } else if (top(i) >= 2.0 * height) {
            EXPECT_FALSE(asked(sheet[i]) || holdsPicture(sheet[i])) << "cell " << i << " a screen below";
        }
        askedCount += asked(sheet[i]) ? 1 : 0;
    }
    EXPECT_LT(askedCount, 150);

    // Scrolled to the end: the last rows come drawn, the first ones let their pictures go.
    bar()->setValue(bar()->maximum());
    icons.settle();
    EXPECT_TRUE(asked(sheet.last()) && holdsPicture(sheet.last()));
    EXPECT_FALSE(holdsPicture(sheet.first()));
    EXPECT_EQ(cellAt(sheet.last()->mapTo(&view, sheet.last()->rect().center())), sheet.last());

    // Back at the top, the first rows' icons come from the cache: nothing is decoded twice.
    const int requestsBefore = icons.provider.totalRequests();
    bar()->setValue(0);
    icons.settle();
    EXPECT_TRUE(holdsPicture(sheet.first()));
    EXPECT_EQ(icons.provider.totalRequests(), requestsBefore);
}

} // namespace

// The cells of a search over many applications: the shown page is placed at once and the other
// pages a page a turn; cells that leave the results are neither moved nor shown and are destroyed
// in later turns; cells whose applications stay are reused from where they wait; the page dots of
// pages still there stay. While a query waits for its quiet, the cells of its first results are
// made ahead, with their pictures and titles, and the search places them as they are.
#include "ContentViewFixture.h"

#include "cells/CellTestSupport.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadGroupView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"

#include <QPointer>

#include <algorithm>
#include <optional>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class SearchCellsTest : public ContentViewFixture {
protected:
    // Five pages of sixteen: applications named ga00 … ga47, then gb00 … gb31.
    void SetUp() override
    {
        ContentViewFixture::SetUp();
        QList<QStringList> pages(5);
        for (int i = 0; i < 80; ++i) {
            const QString id = i < 48 ? QStringLiteral("ga%1").arg(i, 2, 10, QLatin1Char('0'))
                                      : QStringLiteral("gb%1").arg(i - 48, 2, 10, QLatin1Char('0'));
            pages[i / 16].append(id);
        }
        view.show();
        load(pages);
    }


    QList<int> builtPages() const
    {
        QList<int> pages;
        for (qsizetype p = 0; p < view.pageGroupViews().size(); ++p) {
            if (!view.pageGroupViews()[p].isEmpty()) {
                pages.append(static_cast<int>(p));
            }
        }
        return pages;
    }

    LaunchpadGroupView* cellOf(const QString& id) const { return view.mountedGroupViews().value(id); }
};

TEST_F(SearchCellsTest, ASearchPlacesTheShownPageAtOnceAndTheOthersAPageATurn)
{
    QPointer<LaunchpadGroupView> leaving = view.pageGroupViews()[3][5];
    QWidget* itsPage = leaving->parentWidget();

    search(QStringLiteral("g"), QString());
    EXPECT_EQ(view.totalPages(), 5);
    EXPECT_EQ(builtPages(), QList<int>{0});
    EXPECT_EQ(titlesOfPage(0).first(), QStringLiteral("app-ga00"));

    // The cell whose group left stays where it stood, hidden from view and clicks, waiting in
    // the pool for a later turn that destroys it.
    ASSERT_FALSE(leaving.isNull());
    EXPECT_EQ(leaving->parentWidget(), itsPage);
    EXPECT_FALSE(view.mountedGroupViews().values().contains(leaving.data()));
    EXPECT_FALSE(leaving->isVisible());
    const QPoint where = leaving->mapTo(&view, leaving->rect().center());
    QWidget* hit = view.childAt(where);
    EXPECT_TRUE(hit == nullptr || (hit != leaving && !leaving->isAncestorOf(hit)));

    drainMainQueue();
    EXPECT_EQ(builtPages(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(titlesOfPage(4).last(), QStringLiteral("app-gb31"));
    EXPECT_TRUE(leaving.isNull());
    EXPECT_TRUE(view.reusableGroupViewPool().isEmpty());

    // Clearing the field brings the arrangement back the same way.
    search(QString(), QStringLiteral("g"));
    EXPECT_EQ(builtPages(), QList<int>{0});
    drainMainQueue();
    EXPECT_EQ(builtPages(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(titlesOfPage(2).first(), QStringLiteral("ga32"));
}

// Watches the first paint of a cell and notes how many of the shown page's titles had their
// pictures by then.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QList<LaunchpadGroupView*> cells) : cells_(std::move(cells))
    {
        for (LaunchpadGroupView* cell : cells_) {
            cell->installEventFilter(this);
        }
    }
    std::optional<int> drawnAtFirstPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !drawnAtFirstPaint) {
            drawnAtFirstPaint = int(std::count_if(cells_.cbegin(), cells_.cend(), [](const LaunchpadGroupView* cell) {
                return cell->titleLayer().hasPicture();
            }));
        }
        return false;
    }

private:
    QList<LaunchpadGroupView*> cells_;
};

TEST_F(SearchCellsTest, TheFirstResultsAreMadeWhileTheQueryWaitsAndPlacedAsTheyAre)
{
    CellIconFixture icons;
    const auto pooled = [this](const char* id) {
        return QPointer<LaunchpadGroupView>(view.reusableGroupViewPool().value(QString::fromLatin1(id)));
    };
    // An earlier search leaves a prune waiting for its turn: it spares the cells made ahead.
    search(QStringLiteral("ga"), QString());
    view.searchView()->onQueryTyped(QStringLiteral("gb"));
    drainMainQueue();
    icons.settle();
    QPointer<LaunchpadGroupView> ahead = pooled("app-gb00");
    ASSERT_TRUE(ahead);
    EXPECT_FALSE(ahead->isVisible());
    EXPECT_TRUE(ahead->titleLayer().hasPicture());
    EXPECT_FALSE(ahead->appView()->iconView()->currentResolvedImage().isNull());
    EXPECT_TRUE(pooled("app-gb15")) << "a whole page of them";
    EXPECT_FALSE(pooled("app-gb16"));

    // Typed over before the quiet: the cells made for the first query go.
    view.searchView()->onQueryTyped(QStringLiteral("gb0"));
    drainMainQueue();
    EXPECT_TRUE(pooled("app-gb00"));
    EXPECT_FALSE(pooled("app-gb15"));

    search(QStringLiteral("gb0"), QStringLiteral("ga"));
    ASSERT_FALSE(view.pageGroupViews()[0].isEmpty());
    EXPECT_EQ(view.pageGroupViews()[0].first(), ahead.data());
    EXPECT_TRUE(ahead->isVisible());
    EXPECT_TRUE(ahead->titleLayer().hasPicture());
    EXPECT_FALSE(ahead->appView()->iconView()->currentResolvedImage().isNull());
    drainMainQueue();
    const QList<LaunchpadGroupView*> alive = view.findChildren<LaunchpadGroupView*>();
    EXPECT_EQ(alive.size(), view.mountedGroupViews().size() + view.reusableGroupViewPool().size());
}

TEST_F(SearchCellsTest, TheShownPageOfResultsHasAllItsTitlesDrawnBeforeItsFirstCellPaints)
{
    search(QStringLiteral("gb"), QString());
    const QList<LaunchpadGroupView*> shown = view.pageGroupViews()[0];
    ASSERT_EQ(shown.size(), 16);
    FirstPaintWatch watch(shown);
    for (int i = 0; i < 20 && !watch.drawnAtFirstPaint; ++i) {
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(watch.drawnAtFirstPaint.has_value());
    EXPECT_EQ(*watch.drawnAtFirstPaint, 16);
}

TEST_F(SearchCellsTest, ANarrowerSearchReusesTheCellsItStillShowsFromWhereTheyWait)
{
    search(QStringLiteral("g"), QString());
    drainMainQueue();
    // gb00 stands on page 3 and gb16 on page 4; the narrower search shows them on pages 0 and 1.
    QPointer<LaunchpadGroupView> first = cellOf(QStringLiteral("app-gb00"));
    QPointer<LaunchpadGroupView> later = cellOf(QStringLiteral("app-gb16"));
    QPointer<LaunchpadGroupView> gone = cellOf(QStringLiteral("app-ga00"));
    ASSERT_TRUE(first && later && gone);
    QWidget* laterPage = later->parentWidget();

    search(QStringLiteral("gb"), QStringLiteral("g"));
    EXPECT_EQ(view.totalPages(), 2);
    EXPECT_EQ(view.pageGroupViews()[0].first(), first.data());
    // The cell for page 1 waits in the pool where it stood, hidden with its page out of view.
    EXPECT_EQ(view.reusableGroupViewPool().value(QStringLiteral("app-gb16")), later.data());
    EXPECT_EQ(later->parentWidget(), laterPage);
    EXPECT_FALSE(later->isVisible());

    drainMainQueue();
    EXPECT_EQ(view.pageGroupViews()[1].first(), later.data());
    EXPECT_EQ(later->parentWidget(), view.pageViews()[1]);
    EXPECT_TRUE(gone.isNull());
    // Every cell alive is on a page or in the pool, once.
    const QList<LaunchpadGroupView*> alive = view.findChildren<LaunchpadGroupView*>();
    EXPECT_EQ(alive.size(), view.mountedGroupViews().size() + view.reusableGroupViewPool().size());
}

TEST_F(SearchCellsTest, AChangeOfPageCountKeepsTheDotsOfThePagesStillThere)
{
    LaunchpadPageIndicatorView indicator;
    indicator.updatePages(3, 0);
    const QList<PageIndicatorButton*> three = indicator.dotButtons();
    indicator.updatePages(6, 4);
    ASSERT_EQ(indicator.dotButtons().size(), 6);
    EXPECT_EQ(indicator.dotButtons().mid(0, 3), three);
    indicator.updatePages(2, 1);
    EXPECT_EQ(indicator.dotButtons(), three.mid(0, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(indicator.findChildren<PageIndicatorButton*>().size(), 2);
}

} // namespace

// The page dots: their geometry, the dots kept across page changes, colours and sizes, hover
// growth and the pill's fade on the manual clock, and clicks that ask for a page.
#include "controls/GlassEffectView.h"
#include "grid/LaunchpadPageIndicatorView.h"

#include "support/LauncherTestSupport.h"

#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

using namespace ambrix;
using ambrix::test::advance;

namespace {

class PageIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override { advance(10.0); }
    void TearDown() override { advance(10.0); }

    static void enter(QWidget* widget)
    {
        QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
    static QSizeF presentedDotSize(PageIndicatorButton* button)
    {
        return button->dotLayer().presentation().bounds.size();
    }
    static std::vector<int> whiteDots(const LaunchpadPageIndicatorView& view)
    {
        std::vector<int> white;
        for (PageIndicatorButton* button : view.dotButtons()) {
            if (button->dotLayer().backgroundColor() == QColor(Qt::white)) {
                white.push_back(button->tag());
            }
        }
        return white;
    }
};

} // namespace

TEST(PageIndicatorGeometryRule, SizesAndPlacesTheDots)
{
    struct Case {
        int pages;
        qreal width;
    };
    for (const Case& c : {Case{-2, 0}, Case{0, 0}, Case{1, 26}, Case{3, 66}, Case{10, 206}}) {
        EXPECT_EQ(PageIndicatorGeometry::intrinsicSize(c.pages), QSizeF(c.width, 24)) << c.pages;
    }

    const auto three = PageIndicatorGeometry::buttonFrames(3, QSizeF(66, 24));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0], QRectF(6, 5, 14, 14));
    EXPECT_EQ(three[1], QRectF(26, 5, 14, 14));
    EXPECT_EQ(three[2], QRectF(46, 5, 14, 14));
    // A wider row spreads the dots with equal gaps and keeps the insets.
    const auto spread = PageIndicatorGeometry::buttonFrames(3, QSizeF(86, 24));
    EXPECT_EQ(spread[1].x(), 36);
    EXPECT_EQ(spread[2].right(), 80);
    EXPECT_TRUE(PageIndicatorGeometry::buttonFrames(0, QSizeF(50, 24)).empty());

    EXPECT_EQ(PageIndicatorGeometry::dotFrame(QSizeF(14, 14), true, false), QRectF(3, 3, 8, 8));
    EXPECT_EQ(PageIndicatorGeometry::dotFrame(QSizeF(14, 14), true, true), QRectF(3, 3, 8, 8)) << "the current dot never grows";
    EXPECT_EQ(PageIndicatorGeometry::dotFrame(QSizeF(14, 14), false, false), QRectF(3, 3, 8, 8));
    EXPECT_EQ(PageIndicatorGeometry::dotFrame(QSizeF(14, 14), false, true), QRectF(2, 2, 10, 10));
}

// More pages than the room holds: a window of dots that holds the current page, moves only when
// the current page comes to its last dot, and never runs past the first or last page.
TEST(PageIndicatorGeometryRule, AWindowOfDotsHoldsTheCurrentPageWithinTheRoom)
{
    for (const auto& [width, capacity] : {std::pair{0.0, 1}, {26.0, 1}, {46.0, 2}, {1680.0, 83}, {1920.0, 95}}) {
        EXPECT_EQ(PageIndicatorGeometry::dotCapacity(width), capacity) << width;
    }
    struct Case {
        int total, current, capacity, previous, start;
    };
    for (const Case& c : {Case{10, 3, 20, 5, 0},      // every page has a dot
                          Case{286, 285, 83, 0, 203}, // the last page: the window ends there
                          Case{286, 0, 83, 203, 0},
                          Case{286, 100, 83, 0, 19},  // a dot to spare after the current one
                          Case{286, 50, 83, 19, 19},  // inside: the window stays
                          Case{286, 19, 83, 19, 18},  // and one to spare before it
                          Case{286, -1, 83, 40, 40},  // no current page: it stays
                          Case{286, 500, 83, 250, 203},
                          Case{286, 7, 1, 0, 7},
                          Case{286, 7, 2, 0, 6}}) {
        const int start = PageIndicatorGeometry::windowStart(c.total, c.current, c.capacity, c.previous);
        EXPECT_EQ(start, c.start) << c.total << " pages, page " << c.current << ", " << c.capacity << " dots";
    }
    // Whatever the page count, the dots lie inside the room.
    for (int total : {1, 2, 83, 84, 143, 286, 10000}) {
        const int shown = std::min(total, PageIndicatorGeometry::dotCapacity(1680));
        const QSizeF size = PageIndicatorGeometry::intrinsicSize(shown);
        EXPECT_LE(size.width(), 1680) << total;
        for (const QRectF& frame : PageIndicatorGeometry::buttonFrames(shown, size)) {
            EXPECT_GE(frame.left(), 0) << total;
            EXPECT_LE(frame.right(), size.width()) << total;
        }
    }
    EXPECT_EQ(PageIndicatorGeometry::dotSideFor(false, false, true), 5);
    EXPECT_EQ(PageIndicatorGeometry::dotSideFor(true, false, true), 8) << "the current page's dot keeps its size";
    EXPECT_EQ(PageIndicatorGeometry::dotSideFor(false, true, true), 10);
}

TEST_F(PageIndicatorTest, ManyPagesShowAWindowOfDotsThatFollowsTheCurrentPage)
{
    test::BlurredBackdrop window;
    window.resize(1800, 60);
    auto* view = new LaunchpadPageIndicatorView(&window);
    view->setAvailableWidth(1680);
    view->updatePages(286, 285);
    view->setGeometry(QRect(QPoint(20, 20), view->sizeHint()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    advance(0.5);

    EXPECT_LE(view->width(), 1680);
    ASSERT_EQ(view->dotButtons().size(), 83);
    for (PageIndicatorButton* button : view->dotButtons()) {
        EXPECT_TRUE(view->rect().contains(button->geometry())) << button->tag();
    }
    EXPECT_EQ(view->dotButtons().first()->tag(), 203);
    EXPECT_EQ(whiteDots(*view), std::vector<int>{285});
    EXPECT_EQ(presentedDotSize(view->dotButtons().first()), QSizeF(5, 5)) << "pages lie before the window";
    EXPECT_EQ(presentedDotSize(view->dotButtons().last()), QSizeF(8, 8));
    test::grabAt2x(window, QStringLiteral("page_indicator_286_pages"));

    // A click asks for the page its dot shows now; the window follows without new dots.
    std::vector<int> asked;
    view->onSelectPage = [&](int page) {
        asked.push_back(page);
        view->updatePages(286, page);
    };
    const QList<PageIndicatorButton*> dots = view->dotButtons();
    QTest::mouseClick(dots[0], Qt::LeftButton, {}, dots[0]->rect().center());
    EXPECT_EQ(asked, std::vector<int>{203});
    EXPECT_EQ(view->dotButtons(), dots);
    EXPECT_EQ(view->firstShownPage(), 202) << "the page before the clicked one stays in reach";
    EXPECT_EQ(whiteDots(*view), std::vector<int>{203});
    view->updatePages(286, 0);
    EXPECT_EQ(view->firstShownPage(), 0);
    EXPECT_EQ(whiteDots(*view), std::vector<int>{0});
    advance(0.5);
    EXPECT_EQ(presentedDotSize(view->dotButtons().first()), QSizeF(8, 8));
    EXPECT_EQ(presentedDotSize(view->dotButtons().last()), QSizeF(5, 5)) << "pages lie after the window";

    // More room shows every page again; less shows fewer dots.
    view->setAvailableWidth(std::numeric_limits<int>::max());
    EXPECT_EQ(view->dotButtons().size(), 286);
    view->setAvailableWidth(100);
    EXPECT_EQ(view->dotButtons().size(), 4);
    EXPECT_LE(view->sizeHint().width(), 100);
}

TEST_F(PageIndicatorTest, UpdatesRebuildOnlyWhenTheCountChanges)
{
    LaunchpadPageIndicatorView view;
    view.updatePages(0, 0);
    EXPECT_TRUE(view.dotButtons().isEmpty());
    EXPECT_EQ(view.sizeHint(), QSize(0, 24));

    view.updatePages(1, 0);
    EXPECT_EQ(view.dotButtons().size(), 1);
    EXPECT_EQ(view.sizeHint(), QSize(26, 24));

    view.updatePages(3, 1);
    view.resize(view.sizeHint());
    advance(0.5);
    EXPECT_EQ(view.sizeHint(), QSize(66, 24));
    ASSERT_EQ(view.dotButtons().size(), 3);
    EXPECT_EQ(whiteDots(view), std::vector<int>{1});
    EXPECT_EQ(presentedDotSize(view.dotButtons()[1]), QSizeF(8, 8));
    EXPECT_EQ(view.dotButtons()[1]->geometry(), QRect(26, 5, 14, 14));
    const QColor dim = view.dotButtons()[0]->dotLayer().presentation().backgroundColor;
    EXPECT_NEAR(dim.alphaF(), 0.3, 0.01);
    EXPECT_EQ(dim.rgb(), QColor(Qt::white).rgb());

    // Same count, another page: the same buttons, only the white dot moves.
    const QList<PageIndicatorButton*> before = view.dotButtons();
    view.updatePages(3, 2);
    EXPECT_EQ(view.dotButtons(), before);
    EXPECT_EQ(whiteDots(view), std::vector<int>{2});
    // The colour change is gentle: half-way it is neither colour.
    advance(0.1);
    const double midway = view.dotButtons()[1]->dotLayer().presentation().backgroundColor.alphaF();
    EXPECT_GT(midway, 0.3);
    EXPECT_LT(midway, 1.0);
    advance(0.5);
    EXPECT_NEAR(view.dotButtons()[1]->dotLayer().presentation().backgroundColor.alphaF(), 0.3, 0.01);

    // A page outside the dots leaves every dot dim; a negative count removes them all.
    view.updatePages(3, 7);
    EXPECT_TRUE(whiteDots(view).empty());
    view.updatePages(-4, 0);
    EXPECT_EQ(view.totalPages(), 0);
    EXPECT_TRUE(view.dotButtons().isEmpty());
}

TEST_F(PageIndicatorTest, HoverGrowsAnInactiveDotAndFadesThePill)
{
    LaunchpadPageIndicatorView view;
    view.updatePages(3, 0);
    view.resize(view.sizeHint());
    advance(0.5);
    PageIndicatorButton* current = view.dotButtons()[0];
    PageIndicatorButton* other = view.dotButtons()[2];

    enter(other);
    EXPECT_TRUE(other->isHovered());
    EXPECT_EQ(other->dotLayer().bounds().size(), QSizeF(10, 10)) << "the model is at its target at once";
    advance(0.09);
    const qreal midway = presentedDotSize(other).width();
    EXPECT_GT(midway, 8.0);
    EXPECT_LT(midway, 10.0);
    advance(0.1);
    EXPECT_EQ(presentedDotSize(other), QSizeF(10, 10));
    EXPECT_EQ(other->dotLayer().presentation().cornerRadius, 5.0);
    EXPECT_EQ(other->dotLayer().presentation().position, QPointF(7, 7));
    leave(other);
    advance(0.2);
    EXPECT_EQ(presentedDotSize(other), QSizeF(8, 8));

    enter(current);
    advance(0.2);
    EXPECT_EQ(presentedDotSize(current), QSizeF(8, 8)) << "the current page's dot keeps its size";

    // The pill fades in over 0.28 s, and a leave half-way fades out from where it was seen.
    GlassEffectView* glass = view.glassView();
    EXPECT_EQ(glass->presentedAlpha(), 0.0);
    enter(&view);
    EXPECT_EQ(glass->alpha(), 1.0);
    advance(0.14);
    const double seen = glass->presentedAlpha();
    EXPECT_GT(seen, 0.3);
    EXPECT_LT(seen, 0.7);
    leave(&view);
    EXPECT_NEAR(glass->presentedAlpha(), seen, 1e-9) << "no jump when the fade turns round";
    EXPECT_EQ(glass->alpha(), 0.0);
    advance(0.3);
    EXPECT_EQ(glass->presentedAlpha(), 0.0);

    // The grid hiding the dots sets the pill to 0 at once, even in the middle of a fade.
    enter(&view);
    advance(0.1);
    glass->setAlpha(0.0);
    EXPECT_EQ(glass->presentedAlpha(), 0.0);
}

TEST_F(PageIndicatorTest, ClicksOnDotsAskForTheirPage)
{
    test::BlurredBackdrop window;
    window.resize(200, 60);
    auto* view = new LaunchpadPageIndicatorView(&window);
    view->updatePages(4, 0);
    view->setGeometry(QRect(QPoint(20, 20), view->sizeHint()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<int> asked;
    const auto clickAt = [&](QPoint point) {
        QWidget* target = view->childAt(point);
        QTest::mouseClick(target ? target : view, Qt::LeftButton, {}, target ? target->mapFrom(view, point) : point);
    };
    clickAt(QPoint(33 + 7, 12)); // no callback yet: nothing happens
    view->onSelectPage = [&](int page) { asked.push_back(page); };
    // The dots' centres, from the model geometry converted to the view's coordinates.
    for (int page : {2, 0, 3}) {
        const QRectF frame = PageIndicatorGeometry::buttonFrames(4, QSizeF(view->size()))[std::size_t(page)];
        clickAt(QPoint(int(frame.center().x()), view->height() - int(frame.center().y())));
    }
    clickAt(QPoint(23, 12)); // in the gap between the first two dots
    clickAt(QPoint(2, 12));  // on the inset before the first dot
    EXPECT_EQ(asked, (std::vector<int>{2, 0, 3}));
}

TEST_F(PageIndicatorTest, AClickThatChangesThePageCountKeepsItsDotUntilTheClickIsDelivered)
{
    test::BlurredBackdrop window;
    window.resize(200, 60);
    auto* view = new LaunchpadPageIndicatorView(&window);
    view->updatePages(4, 0);
    view->setGeometry(QRect(QPoint(20, 20), view->sizeHint()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Choosing the last page empties it away (the grid drops an empty page): the dots are rebuilt
    // from inside the dot's own click.
    std::vector<int> asked;
    view->onSelectPage = [&](int page) {
        asked.push_back(page);
        view->updatePages(3, 2);
    };
    QPointer<PageIndicatorButton> clicked = view->dotButtons()[3];
    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
    EXPECT_EQ(asked, std::vector<int>{3});
    ASSERT_EQ(view->dotButtons().size(), 3);
    EXPECT_FALSE(view->dotButtons().contains(clicked.data()));

    // The clicked dot outlives the delivery of its click, hidden and out of the row, and goes
    // once the event loop is back.
    ASSERT_FALSE(clicked.isNull());
    EXPECT_FALSE(clicked->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
    EXPECT_EQ(view->findChildren<PageIndicatorButton*>().size(), 3);
}

TEST_F(PageIndicatorTest, ANewCountKeepsTheRowsCentreAndBottom)
{
    QWidget grid;
    grid.resize(400, 100);
    auto* view = new LaunchpadPageIndicatorView(&grid);
    view->updatePages(2, 0);
    view->setGeometry(QRect(QPoint(200 - 23, 60), view->sizeHint()));
    view->updatePages(5, 0);
    EXPECT_EQ(view->geometry(), QRect(200 - 53, 60, 106, 24));
    view->updatePages(5, 3);
    EXPECT_EQ(view->geometry(), QRect(200 - 53, 60, 106, 24));
    view->updatePages(1, 0);
    EXPECT_EQ(view->geometry(), QRect(200 - 13, 60, 26, 24));
}

TEST_F(PageIndicatorTest, GrabsTheDotsOverTheWallpaper)
{
    test::BlurredBackdrop window;
    window.resize(260, 104);
    auto* resting = new LaunchpadPageIndicatorView(&window);
    resting->updatePages(5, 2);
    resting->setGeometry(QRect(QPoint((260 - resting->sizeHint().width()) / 2, 18), resting->sizeHint()));
    auto* hovered = new LaunchpadPageIndicatorView(&window);
    hovered->updatePages(5, 2);
    hovered->setGeometry(QRect(QPoint((260 - hovered->sizeHint().width()) / 2, 62), hovered->sizeHint()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    enter(hovered);
    enter(hovered->dotButtons()[3]);
    advance(0.5);

    const QImage picture = test::grabAt2x(window, QStringLiteral("page_indicator"));
    // The current dot is white; the pill shows only on the hovered row.
    const QPoint currentDot = hovered->geometry().topLeft() + hovered->dotButtons()[2]->geometry().center();
    EXPECT_EQ(QColor(picture.pixel(currentDot * 2)).rgb(), QColor(Qt::white).rgb());
    const QPoint pillEdge = hovered->geometry().topLeft() + QPoint(hovered->width() / 2 + 9, 3);
    const QPoint bareEdge = resting->geometry().topLeft() + QPoint(resting->width() / 2 + 9, 3);
    const QImage plain = [&] {
        test::BlurredBackdrop bare;
        bare.resize(window.size());
        QImage image(bare.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2.0);
        bare.render(&image);
        return image;
    }();
    EXPECT_EQ(picture.pixel(bareEdge * 2), plain.pixel(bareEdge * 2)) << "no pill without the pointer";
    EXPECT_NE(picture.pixel(pillEdge * 2), plain.pixel(pillEdge * 2)) << "the pill under the pointer";
}

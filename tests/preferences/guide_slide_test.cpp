/*
 * Checks the guide's two-page slide and the key caps' cross-fade against the spring curves the
 * view uses. The fixture shows a GuideView on fake services. expectedOffset recomputes where an
 * element should be from its delay and a spring built with the guide's own response and damping.
 * lanes lists each sliding element with its resting x. Time moves only through test::advance, so
 * offsets are compared at exact instants.
 */
#include "OperationsFakes.h"
#include "PreferencesFakes.h"

#include "preferences/GuideView.h"
#include "preferences/RowTransitions.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace ambrix;
using Element = GuideView::Element;

namespace {

struct GuideSlideTest : ::testing::Test {
    GuideSlideTest() : view(fakes.services, ops.ops, {})
    {
        view.show();
        QCoreApplication::processEvents();
    }
    // Where the spring puts an element `t` seconds after "Continue".
    static double expectedOffset(Element element, double home, double t)
    {
        // Example: title has delay 0.2, so at t = 0.1 running is -0.1 and the title is still at
        // home.
        const double running = t - GuideView::slideDelay(element);
        if (running <= 0) {
            return home;
        }
        const platform::SpringAnimation spring = makeSpring(QStringLiteral("position"), GuideView::pageSpringResponse,
                                                            GuideView::pageSpringDampingFraction);
        // Spring progress goes from 0 to 1, moving the element one full page width to the left of
        // its home.
        return home - GuideView::pageWidth * spring.springProgress(running);
    }
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    GuideView view;
};

struct Lane {
    Element element;
    double home;
};
// Page-0 elements rest at 0 and page-1 elements at pageWidth, so after the slide they sit at
// -pageWidth and 0.
const Lane lanes[] = {{Element::logo, 0},
                      {Element::title, 0},
                      {Element::tagline, 0},
                      {Element::shortcutBlock, GuideView::pageWidth},
                      {Element::form, GuideView::pageWidth}};

} // namespace

TEST_F(GuideSlideTest, EachElementSlidesAPageLeftWithItsOwnDelay)
{
    EXPECT_EQ(GuideView::slideDelay(Element::logo), 0.0);
    EXPECT_EQ(GuideView::slideDelay(Element::title), 0.2);
    EXPECT_EQ(GuideView::slideDelay(Element::tagline), 0.3);
    EXPECT_EQ(GuideView::slideDelay(Element::shortcutBlock), 0.0);
    EXPECT_EQ(GuideView::slideDelay(Element::form), 0.3);
    for (const Lane& lane : lanes) {
        EXPECT_EQ(view.presentedOffset(lane.element), lane.home) << int(lane.element);
    }
    // Page 1 waits outside the card, page 0 shows.
    EXPECT_FALSE(view.slidingContent(Element::form)->isVisible());
    EXPECT_TRUE(view.slidingContent(Element::title)->isVisible());

    view.advance();
    for (double t : {0.1, 0.25, 0.45}) {
        // Steps of 0.1, 0.15 and 0.2 seconds reach the cumulative times 0.1, 0.25 and 0.45.
        test::advance(t - (t == 0.1 ? 0.0 : t == 0.25 ? 0.1 : 0.25));
        for (const Lane& lane : lanes) {
            EXPECT_NEAR(view.presentedOffset(lane.element), expectedOffset(lane.element, lane.home, t), 0.01)
                << int(lane.element) << " at " << t;
        }
    }
    // Mid-way the content is drawn where the spring puts it.
    EXPECT_EQ(view.slidingContent(Element::logo)->x(),
              int(std::lround(view.presentedOffset(Element::logo))));

    test::advance(2);
    for (const Lane& lane : lanes) {
        // After two more seconds every spring has settled exactly one page to the left.
        EXPECT_EQ(view.presentedOffset(lane.element), lane.home - GuideView::pageWidth) << int(lane.element);
    }
    EXPECT_EQ(view.slidingContent(Element::form)->x(), 0);
    EXPECT_TRUE(view.slidingContent(Element::form)->isVisible());
    EXPECT_FALSE(view.slidingContent(Element::title)->isVisible());
}

TEST_F(GuideSlideTest, ContinueTwiceDoesNotSlideAgain)
{
    view.advance();
    test::advance(2);
    ASSERT_EQ(view.pageIndex(), 1);
    // On page 1 the bottom button finishes; the pages stay where they are.
    view.advance();
    test::advance(2);
    // Offsets remain exactly where the first slide left them.
    for (const Lane& lane : lanes) {
        EXPECT_EQ(view.presentedOffset(lane.element), lane.home - GuideView::pageWidth) << int(lane.element);
    }
}

// A look at the card half-way through the slide.
TEST_F(GuideSlideTest, PictureMidSlide)
{
    const QString dir = qEnvironmentVariable("AMBRIX_PICTURE_DIR", QDir::temp().filePath(QStringLiteral("pictures")));
    QDir().mkpath(dir);
    view.advance();
    // 0.3 seconds falls mid-slide for elements with no delay.
    test::advance(0.3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.grab().save(dir + QStringLiteral("/guide-slide.png")));
}

TEST_F(GuideSlideTest, TheKeysCrossFadeOnAQuickSpringAndTurnBackFromWhereTheyAreSeen)
{
    view.advance();
    test::advance(2);
    GuideKeycaps& keys = *view.keycapView();
    ASSERT_FALSE(keys.showsBlankKeys());
    EXPECT_EQ(keys.switchProgress(), 1.0);
    const platform::SpringAnimation spring = makeSpring(QStringLiteral("opacity"), GuideKeycaps::switchSpringResponse,
                                                        GuideKeycaps::switchSpringDampingFraction);

    view.toggleRecording(); // the blank pair fades in over the caps
    EXPECT_TRUE(keys.showsBlankKeys());
    EXPECT_EQ(keys.switchProgress(), 0.0);
    // After 0.05 seconds the blank keys' share follows the quick spring's progress at that time.
    test::advance(0.05);
    const double seen = keys.switchProgress();
    EXPECT_NEAR(seen, spring.springProgress(0.05), 1e-3);

    view.toggleRecording(); // back to the caps, from the share they still show
    EXPECT_FALSE(keys.showsBlankKeys());
    // Turning back starts from 1 - seen, the share the caps still show, instead of jumping to 0.
    EXPECT_NEAR(keys.switchProgress(), 1.0 - seen, 1e-6);
    test::advance(1);
    EXPECT_EQ(keys.switchProgress(), 1.0);
}

/*
 * Checks the spring that moves settings rows, and how SlidingRowHost shows and hides a row on the
 * Interface and General pages. criticalProgress gives the expected share for a critically damped
 * spring with a 0.5 s response. Each test advances test time and compares the host's presented
 * progress, the row's opacity and y offset, and the host's height against that share. A leaving
 * row keeps its full height and slides upward while the host shrinks to progress × natural height.
 * A row turned back mid-way continues from the progress then shown.
 */
#include "PreferencesFakes.h"

#include "app/AppState.h"
#include "preferences/GeneralTabView.h"
#include "preferences/InterfaceTabView.h"
#include "preferences/RowTransitions.h"
#include "preferences/SettingsRows.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ambrix;

namespace {

// A critically damped spring released at rest: the share covered after t seconds.
double criticalProgress(double response, double t)
{
    // The angular frequency is 2π divided by response, times t. For response 0.5 and t 0.1, wt ≈
    // 1.257 and the share is 1 − 2.257·e^−1.257 ≈ 0.358.
    const double wt = 2.0 * std::numbers::pi / response * t;
    return 1.0 - (1.0 + wt) * std::exp(-wt);
}

double rowOpacity(const SlidingRowHost& host)
{
    // With no enabled opacity effect the row is drawn fully opaque, so 1.0 is returned.
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(host.row()->graphicsEffect());
    return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

struct InterfaceRowTest : ::testing::Test {
    InterfaceRowTest() : view(fakes.services)
    {
        // Sized and shown so the form lays out its rows at a known width before heights are
        // compared.
        view.resize(400, 540);
        view.show();
    }
    SlidingRowHost& host() { return *view.fillRowHost(); }
    test::PreferencesFakes fakes;
    InterfaceTabView view;
};

} // namespace

TEST(RowSpring, ResponseAndDampingFractionGiveACriticallyDampedSpring)
{
    // The spring must be critically damped, match criticalProgress at four times, and settle in
    // under a second, which lets the later advance(1) calls reach the end.
    const platform::SpringAnimation spring = makeSpring(QStringLiteral("opacity"), 0.5, 1.0);
    EXPECT_NEAR(spring.dampingRatio(), 1.0, 1e-9);
    for (double t : {0.05, 0.1, 0.25, 0.5}) {
        EXPECT_NEAR(spring.springProgress(t), criticalProgress(0.5, t), 1e-6) << t;
    }
    EXPECT_LT(spring.settlingDuration(), 1.0);
}

TEST_F(InterfaceRowTest, FillEmptySlotsSlidesUpAndFadesOutThenLeaves)
{
    ASSERT_TRUE(view.fillRow()->isVisibleTo(&view));
    QCoreApplication::processEvents(); // the form lays out its rows
    const int natural = view.fillRow()->height();
    ASSERT_EQ(host().height(), natural);

    fakes.state->setBrowsingStyle(BrowsingStyleType::scroll);
    test::advance(0.1);
    // A leaving row runs its progress from 1 down, so the shown share is 1 minus the spring's
    // share. At 0.1 s that is about 0.642.
    const double p = 1.0 - criticalProgress(0.5, 0.1);
    EXPECT_NEAR(host().presentedProgress(), p, 1e-3);
    EXPECT_NEAR(rowOpacity(host()), p, 1e-3);
    EXPECT_TRUE(view.fillRow()->isVisibleTo(&view));
    // The row keeps its height and moves up out of the shrinking host.
    EXPECT_EQ(view.fillRow()->height(), natural);
    // With p ≈ 0.642 the row sits about 36% of its height above the host's top edge.
    EXPECT_NEAR(view.fillRow()->y(), -(1.0 - p) * natural, 1.0);
    EXPECT_NEAR(host().heightForWidth(host().width()), p * natural, 1.0);

    test::advance(1);
    EXPECT_FALSE(view.fillRow()->isVisibleTo(&view));
    EXPECT_EQ(host().presentedProgress(), 0.0);
}

TEST_F(InterfaceRowTest, APagedStyleMidWayTurnsTheRowBackFromWhereItIsSeen)
{
    fakes.state->setBrowsingStyle(BrowsingStyleType::scroll);
    test::advance(0.1);
    const double seen = host().presentedProgress();
    fakes.state->setBrowsingStyle(BrowsingStyleType::paged);
    // Reversing keeps the presented progress unchanged at that moment. A fresh spring from rest
    // then covers the remaining 1 − seen.
    EXPECT_NEAR(host().presentedProgress(), seen, 1e-6);
    test::advance(0.1);
    EXPECT_NEAR(host().presentedProgress(), seen + (1.0 - seen) * criticalProgress(0.5, 0.1), 1e-3);

    test::advance(1);
    EXPECT_TRUE(view.fillRow()->isVisibleTo(&view));
    EXPECT_EQ(host().presentedProgress(), 1.0);
    EXPECT_EQ(rowOpacity(host()), 1.0);
    EXPECT_EQ(view.fillRow()->y(), 0);
    EXPECT_EQ(host().height(), view.fillRow()->height());
}

TEST(InterfaceRowBuild, APageBuiltForAScrollingGridStartsWithoutTheRow)
{
    test::PreferencesFakes fakes;
    // The scroll style is set before the page is built, so the row starts hidden with no
    // transition to run.
    fakes.state->setBrowsingStyle(BrowsingStyleType::scroll);
    InterfaceTabView view(fakes.services);
    view.show();
    EXPECT_FALSE(view.fillRow()->isVisibleTo(&view));
    EXPECT_FALSE(view.fillRowHost()->row()->isVisibleTo(&view));
}

TEST(GeneralDockRow, TheDockRowSlidesInWhenThePageFindsNoDockTile)
{
    test::PreferencesFakes fakes;
    GeneralTabView view(fakes.services);
    view.resize(400, 540);
    view.show();
    // With no dock tile the row slides in from progress 0, starting above the host's top edge
    // (negative y).
    ASSERT_FALSE(view.hasDockIcon());
    SlidingRowHost& host = *view.dockRowHost();
    EXPECT_TRUE(view.dockRow()->isVisibleTo(&view));
    test::advance(0.1);
    EXPECT_NEAR(host.presentedProgress(), criticalProgress(0.5, 0.1), 1e-3);
    EXPECT_LT(view.dockRow()->y(), 0);
    test::advance(1);
    EXPECT_EQ(host.presentedProgress(), 1.0);
    EXPECT_EQ(view.dockRow()->y(), 0);
}

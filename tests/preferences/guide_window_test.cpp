#include "app/AppState.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/GuideWindowController.h"
#include "support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace ambrix;

TEST(GuideWindow, FinishingEndsTheFirstLaunchAndShowsTheLauncherHalfASecondLater)
{
    platform::UserDefaults defaults(QStringLiteral("test.guide"));
    AppState state(defaults);
    std::unique_ptr<LaunchpadWindowController> launcher;
    GuideWindowController guide(state, [&launcher]() -> LaunchpadWindowController& {
        if (!launcher) {
            launcher = std::make_unique<LaunchpadWindowController>();
        }
        return *launcher;
    });

    guide.show();
    ASSERT_NE(guide.window(), nullptr);
    EXPECT_TRUE(guide.window()->isVisible());
    EXPECT_EQ(launcher, nullptr);

    guide.finish();
    EXPECT_FALSE(state.isFirstLaunch());
    EXPECT_FALSE(guide.window()->isVisible());
    test::advance(0.49);
    EXPECT_EQ(launcher, nullptr);
    test::advance(0.01);
    ASSERT_NE(launcher, nullptr);
    // The launcher's very first fade starts 0.05 s after the show.
    test::advance(0.05);
    EXPECT_TRUE(launcher->isVisible());
}

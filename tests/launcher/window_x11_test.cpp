// Runs on a bare X server (Xvfb, no window manager and no compositor): the panel must cover the
// screen by itself, stay out of the taskbar, float above ordinary windows, and fade with snapped
// opacity.
#include "launcher/AlwaysKeyPanel.h"
#include "launcher/LaunchpadWindowController.h"
#include "launcher/WindowFadeState.h"
#include "support/TestSupport.h"
#include "support/XcbClient.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ambrix;

TEST(LaunchpadPanelX11Test, CoversTheScreenOffTheTaskbarAboveOtherWindowsAndFadesOpaquely)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    LaunchpadWindowController controller;
    QWidget* panel = controller.window();
    EXPECT_FALSE(controller.panel()->blendsOpacity());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));

    controller.showLauncher();
    test::advance(0.4);
    QGuiApplication::sync();
    ASSERT_TRUE(controller.isVisible());
    EXPECT_EQ(panel->geometry(), QGuiApplication::primaryScreen()->geometry());

    test::XcbClient x11;
    const auto states = x11.property(static_cast<xcb_window_t>(panel->winId()), "_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), x11.atom(state)), states.end()) << state;
    }

    // Mid-hide the panel is painted fully opaque: nothing below would blend with it.
    controller.dismissLauncher();
    test::advance(0.1);
    ASSERT_EQ(controller.fadeState(), WindowFadeState::fadingOut);
    EXPECT_EQ(panel->grab().toImage().pixelColor(3, 3).alpha(), 255);
    test::advance(0.4);
    EXPECT_FALSE(controller.isVisible());
}

// The native window is made in a later turn of the main queue; a show in the very turn the
// launcher is built makes it first, hints and all.
TEST(LaunchpadPanelX11Test, AShowInTheTurnOfTheBuildStillCarriesTheTaskbarHints)
{
    LaunchpadWindowController controller;
    controller.presentLauncher(0.0, true);
    QGuiApplication::sync();
    ASSERT_TRUE(controller.window()->isVisible());

    test::XcbClient x11;
    const auto states =
        x11.property(static_cast<xcb_window_t>(controller.window()->winId()), "_NET_WM_STATE", XCB_ATOM_ATOM);
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), x11.atom(state)), states.end()) << state;
    }
    test::advance(0.4);
    controller.dismissLauncher();
    test::advance(0.4);
}

// A window manager's close (WM_DELETE_WINDOW, what Alt+F4 sends) is a dismissal with its order-out
// work; a close from inside the program (as when the application quits) is taken at once.
TEST(LaunchpadPanelX11Test, TheWindowManagersCloseDismissesWhileTheProgramsOwnCloseIsTaken)
{
    LaunchpadWindowController controller;
    controller.showLauncher();
    test::advance(0.4);
    QGuiApplication::sync();
    ASSERT_TRUE(controller.isVisible());

    test::XcbClient windowManager;
    const auto window = static_cast<xcb_window_t>(controller.window()->winId());
    windowManager.sendClientMessage(window, XCB_EVENT_MASK_NO_EVENT, window, "WM_PROTOCOLS",
                                    {windowManager.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME, 0, 0, 0});

    const bool started = test::waitUntil([&] { return controller.fadeState() == WindowFadeState::fadingOut; }, 3000);
    ASSERT_TRUE(started) << "the window manager's close starts a dismissal; state " << int(controller.fadeState())
                         << " visible " << controller.isVisible() << " mapped " << controller.window()->isVisible();
    EXPECT_TRUE(controller.isVisible()) << "not unmapped behind the controller's back";
    test::advance(0.4);
    EXPECT_FALSE(controller.isVisible());

    controller.showLauncher();
    test::advance(0.4);
    ASSERT_TRUE(controller.isVisible());
    EXPECT_TRUE(controller.window()->close());
    EXPECT_FALSE(controller.window()->isVisible());
}

// Runs on a bare X server (Xvfb, no window manager and no compositor): the panel must cover the
// screen by itself, stay out of the taskbar, float above ordinary windows, and fade with snapped
// opacity.
#include "launcher/AlwaysKeyPanel.h"
#include "platform/ui/X11Support_p.h"
#include "launcher/LaunchpadWindowController.h"
#include "launcher/WindowFadeState.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ambrix;

namespace {

std::vector<xcb_atom_t> netWmState(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_atom_t> atoms;
    auto* reply = xcb_get_property_reply(conn, xcb_get_property(conn, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return atoms;
}


} // namespace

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

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    const auto states = netWmState(conn, static_cast<xcb_window_t>(panel->winId()), ambrix::platform::x11::internAtom(conn, "_NET_WM_STATE"));
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), ambrix::platform::x11::internAtom(conn, state)), states.end()) << state;
    }
    xcb_disconnect(conn);

    // Mid-hide the panel is painted fully opaque: nothing below would blend with it.
    controller.dismissLauncher();
    test::advance(0.1);
    ASSERT_EQ(controller.fadeState(), WindowFadeState::fadingOut);
    EXPECT_EQ(panel->grab().toImage().pixelColor(3, 3).alpha(), 255);
    test::advance(0.4);
    EXPECT_FALSE(controller.isVisible());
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

    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    const auto window = static_cast<xcb_window_t>(controller.window()->winId());
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = ambrix::platform::x11::internAtom(conn, "WM_PROTOCOLS");
    message.data.data32[0] = ambrix::platform::x11::internAtom(conn, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(conn, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip, so the server has passed the message on before this connection goes.
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    xcb_disconnect(conn);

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

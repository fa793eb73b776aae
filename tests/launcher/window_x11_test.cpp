// Runs on a bare X server (Xvfb, no window manager and no compositor): the panel must cover the
// screen by itself, stay out of the taskbar, float above ordinary windows, and fade with snapped
// opacity.
#include "launcher/AlwaysKeyPanel.h"
#include "platform/ui/X11Support_p.h"
#include "launcher/LaunchpadWindowController.h"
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

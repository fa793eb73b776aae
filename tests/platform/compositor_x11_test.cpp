// Runs on a bare X server (Xvfb): no compositing manager until the test claims its selection.
#include "platform/ui/Compositor.h"
#include "platform/ui/X11Support_p.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace ambrix::platform;


TEST(CompositorX11Test, ACompositorIsSeenWhileSomeoneOwnsTheScreensSelection)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(isCompositingActive());

    // Stand in for a compositing manager: own _NET_WM_CM_S<n> from another connection.
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    ASSERT_EQ(xcb_connection_has_error(conn), 0);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&it);
    }
    const xcb_window_t owner = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, owner, it.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber);
    xcb_set_selection_owner(conn, owner, ambrix::platform::x11::internAtom(conn, selection.c_str()), XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

    EXPECT_TRUE(isCompositingActive());

    xcb_destroy_window(conn, owner);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    EXPECT_FALSE(isCompositingActive());
    xcb_disconnect(conn);
}

// Runs on a bare X server (Xvfb): no compositing manager until the test claims its selection.
#include "platform/ui/Compositor.h"
#include "support/XcbClient.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <string>

using namespace ambrix::platform;

TEST(CompositorX11Test, ACompositorIsSeenWhileSomeoneOwnsTheScreensSelection)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    EXPECT_FALSE(isCompositingActive());

    // Stand in for a compositing manager: own _NET_WM_CM_S<n> from another connection.
    ambrix::test::XcbClient client;
    ASSERT_TRUE(client.ok());
    const xcb_window_t owner = client.createWindow(QRect(0, 0, 1, 1), XCB_WINDOW_NONE, false, XCB_WINDOW_CLASS_INPUT_ONLY);
    const std::string selection = "_NET_WM_CM_S" + std::to_string(client.screenNumber());
    xcb_set_selection_owner(client.connection(), owner, client.atom(selection.c_str()), XCB_CURRENT_TIME);
    client.sync();

    EXPECT_TRUE(isCompositingActive());

    client.destroyWindow(owner);
    EXPECT_FALSE(isCompositingActive());
}

// Runs on a bare X server (Xvfb, no window manager): the test plays the window manager and names
// the active window in the root's _NET_ACTIVE_WINDOW itself.
#include "platform/ui/Screens.h"
#include "platform/ui/X11Backend_p.h"
#include "support/XcbClient.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

using namespace ambrix::platform;

namespace {

// Another client's windows, and the window manager's note of which one is active.
class DesktopClient : public ambrix::test::XcbClient {
public:
    xcb_window_t window(const QRect& rect, xcb_window_t parent = XCB_WINDOW_NONE, bool mapped = true)
    {
        return createWindow(rect, parent, mapped);
    }
    void setActive(xcb_window_t window) { setProperty(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window}); }
};

} // namespace

TEST(ActiveScreenX11Test, ReadsTheActiveWindowsFrameInRootPixels)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    DesktopClient desktop;
    ASSERT_TRUE(desktop.ok());

    EXPECT_EQ(x11::activeWindowFrame(), std::nullopt) << "no window manager has named one yet";

    const xcb_window_t plain = desktop.window(QRect(300, 200, 400, 300));
    desktop.setActive(plain);
    EXPECT_EQ(x11::activeWindowFrame(), QRect(300, 200, 400, 300));

    // A window manager reparents the client into its frame: the client's origin counts from the root.
    const xcb_window_t frame = desktop.window(QRect(1000, 500, 600, 400));
    const xcb_window_t client = desktop.window(QRect(8, 30, 584, 362), frame);
    desktop.setActive(client);
    EXPECT_EQ(x11::activeWindowFrame(), QRect(1008, 530, 584, 362));

    // A window that is not shown, or one that is gone, names no screen.
    desktop.setActive(desktop.window(QRect(10, 10, 50, 50), XCB_WINDOW_NONE, false));
    EXPECT_EQ(x11::activeWindowFrame(), std::nullopt);
    desktop.setActive(0x7ffffff0);
    EXPECT_EQ(x11::activeWindowFrame(), std::nullopt);
    desktop.setActive(XCB_WINDOW_NONE);
    EXPECT_EQ(x11::activeWindowFrame(), std::nullopt);
}

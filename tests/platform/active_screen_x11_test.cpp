// Runs on a bare X server (Xvfb, no window manager): the test plays the window manager and names
// the active window in the root's _NET_ACTIVE_WINDOW itself.
#include "platform/ui/Screens.h"
#include "platform/ui/X11Backend_p.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ambrix::platform;

namespace {

// Another client's windows, and the window manager's note of which one is active.
class DesktopClient {
public:
    DesktopClient() : conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_) == 0) {
            root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        }
    }
    ~DesktopClient()
    {
        xcb_delete_property(conn_, root_, atom("_NET_ACTIVE_WINDOW"));
        for (xcb_window_t window : windows_) {
            xcb_destroy_window(conn_, window);
        }
        sync();
        xcb_disconnect(conn_);
    }

    bool ok() const { return root_ != XCB_WINDOW_NONE; }

    xcb_window_t window(const QRect& rect, xcb_window_t parent = XCB_WINDOW_NONE, bool mapped = true)
    {
        const xcb_window_t window = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, parent == XCB_WINDOW_NONE ? root_ : parent,
                          static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                          static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (mapped) {
            xcb_map_window(conn_, window);
        }
        windows_.push_back(window);
        sync();
        return window;
    }

    void setActive(xcb_window_t window)
    {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name),
                                            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    xcb_connection_t* conn_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> windows_;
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

// Runs on a bare X server (Xvfb, no window manager), so the properties a window carries are the
// ones the helpers and Qt wrote, untouched by a window manager.
#include "platform/ui/WindowHelpers.h"

#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ambrix::platform;

namespace {

class X11Reader {
public:
    X11Reader() : conn_(xcb_connect(nullptr, nullptr)) {}
    ~X11Reader() { xcb_disconnect(conn_); }

    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(strlen(name)), name),
                                            nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    std::vector<quint32> cardinals(QWindow& window, const char* property)
    {
        std::vector<quint32> values;
        auto* reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, static_cast<xcb_window_t>(window.winId()), atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

    bool hasState(QWindow& window, const char* state)
    {
        const auto states = cardinals(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }

    void deleteProperty(QWindow& window, const char* property)
    {
        xcb_delete_property(conn_, static_cast<xcb_window_t>(window.winId()), atom(property));
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

private:
    xcb_connection_t* conn_;
};

// Waits until Qt's requests reached the server.
void flushQt()
{
    QGuiApplication::sync();
}

} // namespace

TEST(WindowHelpersX11Test, KeepsTheWindowOutOfTaskbarsAcrossHideAndShow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11Reader x11;
    QWindow window;
    window.resize(200, 100);
    setSkipsTaskbarAndPager(&window, true);
    flushQt();
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_SKIP_PAGER"));

    window.show();
    flushQt();
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR")) << "Qt keeps states it does not manage";

    // A window manager drops the state of a withdrawn window; it comes back at the next show.
    window.hide();
    flushQt();
    x11.deleteProperty(window, "_NET_WM_STATE");
    window.show();
    flushQt();
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_SKIP_PAGER"));

    window.hide();
    setSkipsTaskbarAndPager(&window, false);
    flushQt();
    EXPECT_FALSE(x11.hasState(window, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(x11.hasState(window, "_NET_WM_STATE_SKIP_PAGER"));
}

TEST(WindowHelpersX11Test, AHighLevelKeepsTheWindowAbove)
{
    X11Reader x11;
    QWindow window;
    window.resize(200, 100);
    setWindowLevel(&window, 25);
    window.show();
    flushQt();
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_ABOVE"));

    window.hide();
    setWindowLevel(&window, kNormalWindowLevel);
    x11.deleteProperty(window, "_NET_WM_STATE");
    window.show();
    flushQt();
    EXPECT_FALSE(x11.hasState(window, "_NET_WM_STATE_ABOVE"));
}

TEST(WindowHelpersX11Test, LeavingAllDesktopsPutsTheWindowOnTheCurrentOne)
{
    X11Reader x11;
    QWindow window;
    window.resize(200, 100);
    setOnAllDesktops(&window, true);
    flushQt();
    EXPECT_EQ(x11.cardinals(window, "_NET_WM_DESKTOP"), std::vector<quint32>{0xFFFFFFFF});
    EXPECT_TRUE(x11.hasState(window, "_NET_WM_STATE_STICKY"));

    setOnAllDesktops(&window, false);
    flushQt();
    // No window manager keeps a current desktop here, so the first one is current.
    EXPECT_EQ(x11.cardinals(window, "_NET_WM_DESKTOP"), std::vector<quint32>{0});
    EXPECT_FALSE(x11.hasState(window, "_NET_WM_STATE_STICKY"));

    window.show();
    flushQt();
    EXPECT_EQ(x11.cardinals(window, "_NET_WM_DESKTOP"), std::vector<quint32>{0});
    EXPECT_FALSE(x11.hasState(window, "_NET_WM_STATE_STICKY"));
}

// On a bare X server (Xvfb, no window manager): a panel of dock type stands for the Dock.
#include "support/TestSupport.h"
#include "system/DockClickMonitor.h"
#include "system/DockFunctions.h"
#include "system/FakeLauncherWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QRect>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace ambrix {
namespace {

// Another X client, as a desktop's panel process would be.
class PanelClient {
public:
    PanelClient() : conn_(xcb_connect(nullptr, nullptr)) { root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root; }
    ~PanelClient()
    {
        if (window_ != 0) {
            xcb_destroy_window(conn_, window_);
        }
        xcb_delete_property(conn_, root_, atom("_NET_SHOWING_DESKTOP"));
        sync();
        xcb_disconnect(conn_);
    }

    void addDock(const QRect& rect)
    {
        window_ = xcb_generate_id(conn_);
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window_, root_, static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                          static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
        xcb_map_window(conn_, window_);
        sync();
    }

    void setShowingDesktop(quint32 value)
    {
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_SHOWING_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &value);
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

bool xdotool(const QStringList& arguments)
{
    const bool ok = QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    test::waitUntil([] { return false; }, 150);
    return ok;
}

TEST(DockClickX11Test, ARealClickOnTheDockPanelHidesTheLauncher)
{
    PanelClient panel;
    panel.addDock(QRect(600, 1020, 720, 60));
    test::FakeLauncherWindow launcher;
    launcher.visible = true;
    DockClickMonitor monitor;
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isMonitoring());

    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.isEmpty());

    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("1050")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitUntil([&] { return !launcher.calls.isEmpty(); }, 5000));
    EXPECT_EQ(launcher.calls, QStringList({QStringLiteral("dismiss")}));
}

TEST(DockClickX11Test, AClickOnTheLauncherCoveringThePanelIsNoDockClick)
{
    PanelClient panel;
    panel.addDock(QRect(600, 1020, 720, 60));
    test::FakeLauncherWindow launcher;
    launcher.visible = true;
    DockClickMonitor monitor;
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isMonitoring());

    // A window of ours over the whole screen, as the shown launcher is.
    QWidget cover;
    cover.setWindowFlag(Qt::FramelessWindowHint);
    cover.setGeometry(QGuiApplication::primaryScreen()->geometry());
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    cover.raise();
    test::waitUntil([] { return false; }, 150);

    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("1050")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    test::waitUntil([] { return false; }, 300);
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.isEmpty());

    // Gone: the same click reaches the panel.
    cover.hide();
    test::waitUntil([] { return false; }, 150);
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitUntil([&] { return !launcher.calls.isEmpty(); }, 5000));
    EXPECT_EQ(launcher.calls, QStringList({QStringLiteral("dismiss")}));
}

TEST(DockClickX11Test, ShowDesktopIsReadFromTheRootWindow)
{
    PanelClient client;
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeExit);
    client.setShowingDesktop(1);
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeShowDesktop);
    client.setShowingDesktop(0);
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeExit);
}

} // namespace
} // namespace ambrix

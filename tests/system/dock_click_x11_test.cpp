// On a bare X server (Xvfb, no window manager): a panel of dock type stands for the Dock.
#include "support/FakeLauncherWindow.h"
#include "support/TestSupport.h"
#include "support/XcbClient.h"
#include "system/DockClickMonitor.h"
#include "system/DockFunctions.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QRect>

#include <xcb/xcb.h>

#include <gtest/gtest.h>


namespace ambrix {
namespace {

// Another X client, as a desktop's panel process would be.
class PanelClient : public test::XcbClient {
public:
    // The window is created unmapped and gets its dock type before mapping, so it is already a
    // dock when it appears.
    void addDock(const QRect& rect)
    {
        const xcb_window_t window = createWindow(rect, XCB_WINDOW_NONE, false);
        setProperty(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {atom("_NET_WM_WINDOW_TYPE_DOCK")});
        mapWindow(window);
    }

    // A property on the root window, which the client deletes again when it is destroyed.
    void setShowingDesktop(quint32 value) { setProperty(root(), "_NET_SHOWING_DESKTOP", XCB_ATOM_CARDINAL, {value}); }
};

bool xdotool(const QStringList& arguments)
{
    // QProcess::execute returns the exit code, or a negative value when the program could not run
    // or crashed.
    const bool ok = QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
    // A 150 ms real-time pause with a condition that never holds, letting the X server and the
    // event loop deliver what xdotool caused.
    test::waitUntil([] { return false; }, 150);
    return ok;
}

TEST(DockClickX11Test, ARealClickOnTheDockPanelHidesTheLauncher)
{
    PanelClient panel;
    // The panel spans x 600 to 1319 and y 1020 to 1079.
    panel.addDock(QRect(600, 1020, 720, 60));
    test::FakeLauncherWindow launcher{{.hidesAtOnce = true}};
    test::ScopedLauncherWindow launcherScope{launcher};
    launcher.visible = true;
    DockClickMonitor monitor;
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isMonitoring());

    // (300, 300) lies outside the panel, so this click must not dismiss the launcher.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("300")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.empty());

    // (700, 1050) is inside the panel. The dismissal arrives asynchronously, so the test waits for
    // it for up to 5 s.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("1050")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitUntil([&] { return !launcher.calls.empty(); }, 5000));
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"dismiss"});
}

TEST(DockClickX11Test, AClickOnTheLauncherCoveringThePanelIsNoDockClick)
{
    PanelClient panel;
    panel.addDock(QRect(600, 1020, 720, 60));
    test::FakeLauncherWindow launcher{{.hidesAtOnce = true}};
    test::ScopedLauncherWindow launcherScope{launcher};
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
    // Raised above the panel, so the click at (700, 1050) lands on this window instead.
    cover.raise();
    test::waitUntil([] { return false; }, 150);

    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("1050")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    test::waitUntil([] { return false; }, 300);
    test::drainMainQueue();
    EXPECT_TRUE(launcher.calls.empty());

    // Gone: the same click reaches the panel.
    cover.hide();
    test::waitUntil([] { return false; }, 150);
    // The pointer is still at (700, 1050) from the earlier move.
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(test::waitUntil([&] { return !launcher.calls.empty(); }, 5000));
    EXPECT_EQ(launcher.calls, std::vector<std::string>{"dismiss"});
}

TEST(DockClickX11Test, ShowDesktopIsReadFromTheRootWindow)
{
    PanelClient client;
    // No _NET_SHOWING_DESKTOP is set yet, which reads as exit.
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeExit);
    client.setShowingDesktop(1);
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeShowDesktop);
    client.setShowingDesktop(0);
    EXPECT_EQ(DockFunctions::dockExposeState(), DockFunctions::exposeExit);
}

} // namespace
} // namespace ambrix

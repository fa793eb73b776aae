// Runs on a bare X server (Xvfb, no window manager): the Dock is found among the root's children.
#include "platform/ui/DockInfo.h"
#include "platform/ui/Screens.h"
#include "support/XcbClient.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace ambrix::platform;

namespace {

// Another X client that puts panels on the screen, as a desktop's panel process would.
class PanelClient : public ambrix::test::XcbClient {
public:
    // One window for the panel client to create: dockType picks the dock or normal window type,
    // mapped decides whether it is shown, and an empty strut vector leaves that property off.
    struct Panel {
        QRect rect;
        bool dockType = true;
        bool mapped = true;
        std::vector<quint32> strutPartial; // 12 values when present
        std::vector<quint32> strut;        // 4 values when present
    };

    xcb_window_t add(const Panel& panel)
    {
        const xcb_window_t window = createWindow(panel.rect, XCB_WINDOW_NONE, false);
        // The window type is written before any mapping, so the window carries its type and struts
        // by the time it becomes visible.
        const xcb_atom_t kind = atom(panel.dockType ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_NORMAL");
        setProperty(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {kind});
        if (!panel.strutPartial.empty()) {
            setProperty(window, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, panel.strutPartial);
        }
        if (!panel.strut.empty()) {
            setProperty(window, "_NET_WM_STRUT", XCB_ATOM_CARDINAL, panel.strut);
        }
        if (panel.mapped) {
            mapWindow(window);
        }
        return window;
    }

    // Called between cases so one case's panels do not stay for the next.
    void clear() { destroyWindows(); }
};

// Fills the twelve _NET_WM_STRUT_PARTIAL values in their order (left, right, top, bottom, then
// start and end pairs for each edge). The height goes in the bottom slot and the x range in the
// last pair, so bottomStrut(48, 200, w - 201) reserves 48 pixels over w - 400 columns.
std::vector<quint32> bottomStrut(quint32 height, quint32 startX, quint32 endX)
{
    return {0, 0, 0, height, 0, 0, 0, 0, 0, 0, startX, endX};
}

} // namespace

TEST(DockInfoX11Test, FindsTheDockWindowAndTellsItsEdgeFromItsStruts)
{
    // The dock is read from the X server, so any other Qt platform would test nothing.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    PanelClient client;
    ASSERT_TRUE(client.ok());
    // Panel rectangles are built from the screen's own size, so the cases fit whatever size the
    // server has.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width();
    const int h = screen.height();

    // Before any panel exists, read must return a default report.
    EXPECT_EQ(SystemDockInfo::shared().read(), DockReport{}) << "no dock window yet";

    struct Case {
        const char* what;
        std::vector<PanelClient::Panel> panels;
        DockReport expected;
    };
    // Expected orientations as the cases give them: bottom 2, left 3, right 4, top 1. The old
    // strut {64, 0, 0, 0} reserves the left edge. A top bar loses to a panel on another edge but
    // counts when alone. An unmapped dock or a mapped normal window gives the default report.
    const std::vector<Case> cases = {
        {"bottom panel with a partial strut",
         {{QRect(200, h - 48, w - 400, 48), true, true, bottomStrut(48, 200, w - 201), {}}},
         {false, 2, QRectF(200, h - 48, w - 400, 48)}},
        {"left panel with only the older strut",
         {{QRect(0, 100, 64, h - 200), true, true, {}, {64, 0, 0, 0}}},
         {false, 3, QRectF(0, 100, 64, h - 200)}},
        {"a panel reserving nothing floats, so it hides itself; its edge is the one it lies along",
         {{QRect(w - 4, 100, 4, h - 200), true, true, {}, {}}},
         {true, 4, QRectF(w - 4, 100, 4, h - 200)}},
        {"a top bar gives way to a panel on another edge",
         {{QRect(0, 0, w, 28), true, true, {0, 0, 28, 0, 0, 0, 0, 0, 0, static_cast<quint32>(w - 1), 0, 0}, {}},
          {QRect(200, h - 48, w - 400, 48), true, true, bottomStrut(48, 200, w - 201), {}}},
         {false, 2, QRectF(200, h - 48, w - 400, 48)}},
        {"a top bar alone is the Dock",
         {{QRect(0, 0, w, 28), true, true, {0, 0, 28, 0, 0, 0, 0, 0, 0, static_cast<quint32>(w - 1), 0, 0}, {}}},
         {false, 1, QRectF(0, 0, w, 28)}},
        {"an unmapped dock window and an ordinary window are no Dock",
         {{QRect(0, h - 48, w, 48), true, false, bottomStrut(48, 0, w - 1), {}},
          {QRect(0, h - 48, w, 48), false, true, bottomStrut(48, 0, w - 1), {}}},
         DockReport{}},
    };
    // Each case adds its panels, reads, compares, then removes them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& panel : c.panels) {
            client.add(panel);
        }
        // The same shared instance is read in every case, so its answer must follow the windows
        // present at that moment.
        const DockReport report = SystemDockInfo::shared().read();
        // The fields are compared one by one so a failure names the one that differs.
        EXPECT_EQ(report.autoHides, c.expected.autoHides);
        EXPECT_EQ(report.orientation, c.expected.orientation);
        EXPECT_EQ(report.rect, c.expected.rect);
        client.clear();
    }
    // With every panel gone, DockInfo::current() must also report nothing.
    EXPECT_EQ(DockInfo::current().read(), DockReport{});
}

TEST(ScreensX11Test, NumbersAScreenByItsRandrOutput)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    // Find the output Qt named the screen after, from a client of our own.
    ambrix::test::XcbClient client;
    ASSERT_TRUE(client.ok());
    xcb_connection_t* conn = client.connection();
    const xcb_window_t root = client.root();
    // If the RandR query gives no reply, expected stays empty and the test is skipped below.
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        conn, xcb_randr_get_screen_resources_current(conn, root), nullptr);
    std::optional<quint32> expected;
    if (resources) {
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
        // Each output's name is compared, as raw bytes, with the name Qt gave the screen; the
        // matching output id is the number expected.
        for (int i = 0; i < xcb_randr_get_screen_resources_current_outputs_length(resources); ++i) {
            auto* info = xcb_randr_get_output_info_reply(
                conn, xcb_randr_get_output_info(conn, outputs[i], resources->config_timestamp), nullptr);
            if (info && QByteArray(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                                   xcb_randr_get_output_info_name_length(info)) == primary->name().toUtf8()) {
                expected = outputs[i];
            }
            // xcb replies belong to the caller and are released with free, including any unmatched
            // ones.
            std::free(info);
        }
        std::free(resources);
    }
    if (!expected) {
        GTEST_SKIP() << "the X server names no RandR output after the screen";
    }
    // Both the direct lookup and the first entry of the shared screen list must give that output
    // id.
    EXPECT_EQ(SystemScreens::displayNumber(primary), expected);
    EXPECT_EQ(SystemScreens::shared().screens().first().displayNumber, expected);
}

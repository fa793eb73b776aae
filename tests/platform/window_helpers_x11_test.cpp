// Runs on a bare X server (Xvfb, no window manager), so the properties a window carries are the
// ones the helpers and Qt wrote, untouched by a window manager.
#include "platform/ui/WindowHelpers.h"

#include "support/TestSupport.h"
#include "support/XcbClient.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ambrix::platform;

namespace {

// Reads and clears the properties of the test's windows from a connection of its own.
class X11Reader : public ambrix::test::XcbClient {
public:
    std::vector<quint32> cardinals(QWindow& window, const char* name) { return property(idOf(window), name); }

    bool hasState(QWindow& window, const char* state)
    {
        const auto states = cardinals(window, "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }

    void deleteProperty(QWindow& window, const char* name) { XcbClient::deleteProperty(idOf(window), name); }

private:
    static xcb_window_t idOf(const QWindow& window) { return static_cast<xcb_window_t>(window.winId()); }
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

TEST(WindowHelpersX11Test, APreparedBackingStoreIsTheOneTheFirstPaintDrawsInto)
{
    QWidget window;
    window.resize(640, 360);
    window.winId();
    prepareBackingStore(&window);
    QBackingStore* store = window.backingStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->size(), window.size());
    store->beginPaint(QRegion());
    const auto* prepared = dynamic_cast<const QImage*>(store->paintDevice());
    ASSERT_NE(prepared, nullptr);
    const uchar* preparedBits = prepared->constBits();
    store->endPaint();

    // A paint that fills the window with one colour: it must land in the prepared picture, not
    // in one made afresh for a size or scale of its own.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(12, 200, 90));
    window.setPalette(palette);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    store->beginPaint(QRegion());
    const auto* painted = dynamic_cast<const QImage*>(store->paintDevice());
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(painted->constBits(), preparedBits);
    EXPECT_EQ(painted->pixelColor(320, 180), QColor(12, 200, 90));
    store->endPaint();

    // Widgets that cannot have a picture of their own are left alone.
    QWidget child(&window);
    prepareBackingStore(&child);
    prepareBackingStore(nullptr);
}

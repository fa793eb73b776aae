#include "platform/ui/Screens.h"
#include "support/TestSupport.h"
#include "system/HotCornersMonitor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QCursor>
#include <QScreen>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

// Moves the real pointer. Warping it ("mousemove") sends no device motion; a relative move goes
// through XTest as a mouse would, and stops at the screen's last pixel.
bool warpPointer(const QPoint& to)
{
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())})
        == 0;
}
// The monitor reads where the pointer is when it handles the motion: let it do so after each move.
bool movePointerBy(int dx, int dy)
{
    const bool moved = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                                                     QString::number(dx), QString::number(dy)})
        == 0;
    test::waitUntil([] { return false; }, 150);
    return moved;
}
bool button(const char* action)
{
    const bool done = QProcess::execute(QStringLiteral("xdotool"), {QString::fromLatin1(action), QStringLiteral("1")}) == 0;
    test::waitUntil([] { return false; }, 150);
    return done;
}

TEST(HotCornersX11Test, ARealPointerPushedIntoTheCornerFiresOnce)
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    HotCornersMonitor monitor;
    QStringList lines;
    monitor.log = [&](const QString& message, LogLevel) { lines.append(message); };
    int triggers = 0;
    monitor.onTriggered = [&] { ++triggers; };
    monitor.setMonitoredCorner(HotCorner::bottomRight);

    ASSERT_TRUE(warpPointer(geometry.center()));
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isMonitoring());
    // Raw motion is there: no fallback was needed.
    EXPECT_TRUE(lines.isEmpty());

    // The pointer stops at the last pixel (x + w − 1, y + h − 1); that pixel must count.
    ASSERT_TRUE(movePointerBy(5000, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return triggers == 1; }, 5000));
    EXPECT_EQ(QCursor::pos(), geometry.bottomRight());
    // Pushing on against the corner, and leaving and coming back within the debounce (the test
    // clock stands still): no second trigger.
    ASSERT_TRUE(movePointerBy(10, 10));
    ASSERT_TRUE(movePointerBy(-1, 0));
    ASSERT_TRUE(movePointerBy(1, 0));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(triggers, 1);

    // After the debounce, out and in again: a second trigger.
    test::advance(0.3);
    ASSERT_TRUE(movePointerBy(-100, -100));
    ASSERT_TRUE(movePointerBy(200, 200));
    EXPECT_TRUE(test::waitUntil([&] { return triggers == 2; }, 5000));

    // Stopped: nothing more.
    monitor.stopMonitoring();
    test::advance(1.0);
    ASSERT_TRUE(movePointerBy(-100, -100));
    ASSERT_TRUE(movePointerBy(200, 200));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(triggers, 2);
}

TEST(HotCornersX11Test, ARealDragIntoTheCornerDoesNotFire)
{
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    HotCornersMonitor monitor;
    int triggers = 0;
    monitor.onTriggered = [&] { ++triggers; };
    monitor.setMonitoredCorner(HotCorner::topLeft);
    ASSERT_TRUE(warpPointer(geometry.center()));
    monitor.startMonitoring();

    // The left button held through XTest, as a window or a file is dragged; released whatever
    // happens, so that no later test starts with it held.
    struct Release {
        ~Release() { button("mouseup"); }
    } release;
    ASSERT_TRUE(button("mousedown"));
    ASSERT_TRUE(movePointerBy(-5000, -5000));
    ASSERT_TRUE(movePointerBy(-10, -10));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(QCursor::pos(), geometry.topLeft());
    EXPECT_EQ(triggers, 0);

    // Released there: a plain push against the corner is the entry.
    ASSERT_TRUE(button("mouseup"));
    ASSERT_TRUE(movePointerBy(-10, -10));
    EXPECT_TRUE(test::waitUntil([&] { return triggers == 1; }, 5000));
    monitor.stopMonitoring();
}

} // namespace
} // namespace ambrix

/*
 * Checks HotCornersMonitor against fake screens and fake pointer event sources. The fixture
 * installs the screens globally, routes motion through a primary and a fallback source, counts
 * triggers and records tagged log lines. Table tests pin down which corner point each screen
 * keeps, when a pointer pixel touches a corner, and when the dock's settings leave a corner free.
 * The other tests move the pointer in and out: a plain entry triggers, re-entry within a 0.2 s
 * debounce does not, drags do not count, and targets change only on a reload. Coordinates are
 * y-up, with the pointer given as a pixel's lower-left corner.
 */
#include "platform/defaults/UserDefaults.h"
#include "platform/input/PointerMonitor.h"
#include "platform/ui/Screens.h"
#include "support/TestSupport.h"
#include "system/HotCornersMonitor.h"

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using platform::FakePointerMonitor;
using platform::FakeScreens;
using platform::PointerEventKind;

class HotCornersTest : public ::testing::Test {
protected:
    HotCornersTest()
    {
        // The monitor reads screens and the mouse location through this global, so it is installed
        // here and cleared in the destructor, leaving no pointer to a destroyed fake.
        platform::Screens::install(&screens);
        monitor.pointerEvents = &events;
        monitor.fallbackPointerEvents = &fallback;
        monitor.onTriggered = [this] { ++triggers; };
        monitor.log = [this](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
    }
    ~HotCornersTest() override { platform::Screens::install(nullptr); }

    // Renders each screen's first corner as key@x,y; the key holds the screen's index and a number
    // for the corner, bottomRight being 3 in "screen_0-3".
    QStringList targets() const
    {
        QStringList out;
        for (const auto& config : monitor.screenConfigs()) {
            const auto& corner = config.corners.at(0);
            out.append(QStringLiteral("%1@%2,%3").arg(HotCornersMonitor::cornerKey(corner)).arg(corner.point.x()).arg(corner.point.y()));
        }
        return out;
    }

    // Moves the pointer (a pixel's lower-left corner, y-up) and lets the monitor see it.
    void moveTo(double x, double y)
    {
        // send carries no location, so the location must be set before the event goes out.
        screens.setMouseLocation({x, y});
        events.send(PointerEventKind::motion);
    }

    FakeScreens screens;
    FakePointerMonitor events;
    FakePointerMonitor fallback;
    HotCornersMonitor monitor;
    int triggers = 0;
    QStringList lines;
};

struct DropCase {
    const char* name;
    HotCorner corner;
    QList<QRectF> frames; // y-up
    QStringList targets;
};

class HotCornersDropTest : public HotCornersTest, public ::testing::WithParamInterface<DropCase> {};

// Screens are added in frame order, so the first frame becomes screen_0 in the expected keys.
TEST_P(HotCornersDropTest, KeepsOneCornerPerScreenUnlessItTouchesAnotherScreen)
{
    for (const QRectF& frame : GetParam().frames) {
        screens.addScreen(QStringLiteral("s"), frame);
    }
    monitor.setMonitoredCorner(GetParam().corner);
    monitor.reloadScreens();
    EXPECT_EQ(targets(), GetParam().targets);
}

// In TallerNeighbour the left screen's top-right (1440,900) lies within the right screen's span
// from -300 to 1300, so only (2640,1300) remains. In NoNeighbourAtThatCorner the right screen's
// bottom-left (1440,-300) sits on the left screen's edge line but below its bottom at 0, so both
// corners stay. Off still gives one entry per screen, at (0,0) rather than at the frame.
INSTANTIATE_TEST_SUITE_P(
    Table, HotCornersDropTest,
    ::testing::Values(
        DropCase{"Single", HotCorner::bottomRight, {QRectF(0, 0, 1920, 1080)}, {"screen_0-3@1920,0"}},
        DropCase{"EveryCorner", HotCorner::topLeft, {QRectF(0, 0, 1920, 1080)}, {"screen_0-0@0,1080"}},
        // Side by side, equal heights: the left screen's top-right lies on the right screen's border.
        DropCase{"SideBySide",
                 HotCorner::topRight,
                 {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1080)},
                 {"screen_1-1@3200,1080"}},
        // A shorter screen's corner inside a taller neighbour is dropped; the neighbour keeps its own.
        DropCase{"TallerNeighbour",
                 HotCorner::topRight,
                 {QRectF(0, 0, 1440, 900), QRectF(1440, -300, 1200, 1600)},
                 {"screen_1-1@2640,1300"}},
        DropCase{"NoNeighbourAtThatCorner",
                 HotCorner::bottomLeft,
                 {QRectF(0, 0, 1440, 900), QRectF(1440, -300, 1200, 1600)},
                 {"screen_0-2@0,0", "screen_1-2@1440,-300"}},
        DropCase{"Off", HotCorner::off, {QRectF(10, 10, 100, 100)}, {"screen_0-4@0,0"}},
        DropCase{"NoScreens", HotCorner::topRight, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct EdgeCase {
    double x, y;
    bool at;
};

class HotCornersEdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// A 1920 × 1080 screen: the pointer's pixels run from 0 to 1919 and 0 to 1079; in y-up terms the
// top row's pixels have their lower-left corner at 1079 and the bottom row's at 0.
TEST_P(HotCornersEdgeTest, TheLastPixelTouchesTheEdgeAndOnePointOffDoesNot)
{
    const EdgeCase& c = GetParam();
    const QPointF corner(c.x < 960 ? 0 : 1920, c.y < 540 ? 0 : 1080);
    // The corner is picked from the half the point lies in, so each case is checked against its
    // nearest corner of the screen.
    EXPECT_EQ(HotCornersMonitor::pointerTouchesCorner({c.x, c.y}, corner), c.at) << c.x << "," << c.y;
}

// The cases treat a coordinate as its pixel rounded down, spanning one unit. 1919.5 is pixel 1919,
// which reaches 1920 and touches; 1918 ends at 1919 and does not touch. Pixel 1 starts beyond 0,
// and 1921 starts past 1920.
INSTANTIATE_TEST_SUITE_P(Pixels, HotCornersEdgeTest,
                         ::testing::Values(EdgeCase{1919, 0, true}, EdgeCase{1918, 0, false}, EdgeCase{1919, 1, false},
                                           EdgeCase{1919, 1079, true}, EdgeCase{1919, 1078, false},
                                           EdgeCase{0, 1079, true}, EdgeCase{0, 0, true}, EdgeCase{1, 0, false},
                                           EdgeCase{0, 1, false}, EdgeCase{0.5, 0.5, true}, EdgeCase{1919.5, 0.5, true},
                                           EdgeCase{1920, 1080, true}, EdgeCase{1921, 1080, false}));

TEST_F(HotCornersTest, FiresOncePerEntryAndNotAgainWithinTheDebounce)
{
    screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
    monitor.setMonitoredCorner(HotCorner::bottomRight);
    monitor.startMonitoring();
    // Starting subscribes to motion on the primary source, which is available here.
    ASSERT_TRUE(events.has(PointerEventKind::motion));

    moveTo(1919, 0);
    EXPECT_EQ(triggers, 1);
    moveTo(1919, 0); // resting, and moving within the target
    moveTo(1919.5, 0.5);
    EXPECT_EQ(triggers, 1);

    // Leaving and re-entering 0.25 s later, past the 0.2 s debounce, is a new entry.
    moveTo(1800, 300);
    test::advance(0.25);
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 2);

    // Out and in again sooner than 0.2 s after the last trigger: nothing, but the corner is active.
    moveTo(1800, 300);
    test::advance(0.1);
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 2);
    // A move within the corner half a second later still does not fire: the swallowed entry left
    // the corner active, so only leaving and returning counts.
    test::advance(0.5);
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 2);
    moveTo(1800, 300);
    // No clock move here, since 0.6 s have already passed since the last trigger.
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 3);
}

TEST_F(HotCornersTest, DraggingIntoTheCornerIsNoEntry)
{
    screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
    monitor.setMonitoredCorner(HotCorner::bottomRight);
    monitor.startMonitoring();

    // Any button held: a drag, whichever button it is.
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The button stays held for the whole path, including the move from outside into the
        // corner, so no button's drag counts as an entry.
        events.setPressedButtons(button);
        moveTo(1800, 300);
        moveTo(1919, 0);
        moveTo(1919.5, 0.5);
    }
    EXPECT_EQ(triggers, 0);

    // Released in the corner: the next plain move there is the entry.
    events.setPressedButtons(Qt::NoButton);
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 1);

    // A drag out of an active corner leaves it, and a plain move back in fires again.
    test::advance(0.5);
    // Dragging out still marks the corner as left, so the plain move back in after the release
    // fires.
    events.setPressedButtons(Qt::LeftButton);
    moveTo(1800, 300);
    events.setPressedButtons(Qt::NoButton);
    moveTo(1919, 0);
    EXPECT_EQ(triggers, 2);
}

TEST_F(HotCornersTest, StoppingInTheCornerKeepsItActiveUntilThePointerLeaves)
{
    screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
    monitor.setMonitoredCorner(HotCorner::topLeft);
    monitor.startMonitoring();
    moveTo(0, 1079);
    ASSERT_EQ(triggers, 1);
    // Stop drops the motion subscription while the corner is active, and that active state carries
    // into the next start.
    monitor.stopMonitoring();
    EXPECT_FALSE(events.has(PointerEventKind::motion));
    EXPECT_FALSE(monitor.isMonitoring());
    test::advance(1.0);

    monitor.startMonitoring();
    // Still in the corner after restarting: nothing fires until the pointer has left once.
    moveTo(0, 1079);
    EXPECT_EQ(triggers, 1);
    moveTo(50, 800);
    moveTo(0, 1079);
    EXPECT_EQ(triggers, 2);
}

TEST_F(HotCornersTest, TargetsFollowTheScreensOnlyWhenReloaded)
{
    screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
    monitor.setMonitoredCorner(HotCorner::topRight);
    monitor.startMonitoring();
    // The new screen puts a neighbour at the old top-right, but the monitor keeps its target until
    // handleScreensChanged.
    screens.addScreen(QStringLiteral("Right"), QRectF(1920, 0, 1920, 1080));
    EXPECT_EQ(targets(), QStringList({QStringLiteral("screen_0-1@1920,1080")}));
    monitor.handleScreensChanged();
    EXPECT_EQ(targets(), QStringList({QStringLiteral("screen_1-1@3840,1080")}));
    // After the reload the old corner (1920,1080) touches the Right screen and is gone, so only
    // 3839,1079 fires.
    moveTo(1919, 1079);
    EXPECT_EQ(triggers, 0);
    moveTo(3839, 1079);
    EXPECT_EQ(triggers, 1);
}

TEST_F(HotCornersTest, WithoutGlobalMotionItLogsAndFallsBackToPolling)
{
    screens.addScreen(QStringLiteral("Main"), QRectF(0, 0, 1920, 1080));
    // With global motion unavailable, start logs one error line and subscribes to the fallback
    // source instead.
    events.setAvailable(false);
    monitor.setMonitoredCorner(HotCorner::bottomLeft);
    monitor.startMonitoring();
    EXPECT_EQ(lines, QStringList({QStringLiteral("[ERROR]HotCorner Error")}));
    ASSERT_TRUE(fallback.has(PointerEventKind::motion));
    screens.setMouseLocation({0, 0});
    fallback.send(PointerEventKind::motion);
    EXPECT_EQ(triggers, 1);
    monitor.stopMonitoring();
    // Stop ends the fallback subscription too.
    EXPECT_FALSE(fallback.has(PointerEventKind::motion));
}

struct DockCornerCase {
    HotCorner corner;
    QVariantMap values;
    bool free;
};

class CornerFreeInDockTest : public ::testing::TestWithParam<DockCornerCase> {};

TEST_P(CornerFreeInDockTest, ReadsTheDocksCornerAndModifier)
{
    // A fresh defaults name per case keeps keys set in earlier cases from being read in later
    // ones.
    static int counter = 0;
    platform::UserDefaults dock(QStringLiteral("test.dock.%1").arg(++counter));
    for (auto it = GetParam().values.begin(); it != GetParam().values.end(); ++it) {
        dock.setObject(it.key(), it.value());
    }
    EXPECT_EQ(isCornerFreeInDock(GetParam().corner, dock), GetParam().free);
}

// Only the chosen corner's wvous-tl, -tr, -bl or -br corner and modifier keys are read, and off
// reads them with an empty prefix. No value, a value of 1 or a non-number leave the corner free.
// Numbers such as 5 or 4.0 take it, unless a modifier other than 0 is set, as 131072 and 1 show.
INSTANTIATE_TEST_SUITE_P(
    Table, CornerFreeInDockTest,
    ::testing::Values(DockCornerCase{HotCorner::topLeft, {}, true},
                      DockCornerCase{HotCorner::topLeft, {{"wvous-tl-corner", 1}}, true},
                      DockCornerCase{HotCorner::topLeft, {{"wvous-tl-corner", 5}, {"wvous-tl-modifier", 0}}, false},
                      DockCornerCase{HotCorner::topRight, {{"wvous-tr-corner", 5}}, false},
                      DockCornerCase{HotCorner::bottomLeft, {{"wvous-bl-corner", 5}, {"wvous-bl-modifier", 131072}}, true},
                      // Another corner's keys do not count.
                      DockCornerCase{HotCorner::bottomRight, {{"wvous-bl-corner", 5}}, true},
                      // Not a number: as if absent.
                      DockCornerCase{HotCorner::bottomRight, {{"wvous-br-corner", QStringLiteral("5")}}, true},
                      DockCornerCase{HotCorner::bottomRight, {{"wvous-br-corner", 4.0}}, false},
                      DockCornerCase{HotCorner::off, {{"wvous-br-corner", 5}}, true},
                      DockCornerCase{HotCorner::off, {{"-corner", 5}}, false},
                      DockCornerCase{HotCorner::off, {{"-corner", 5}, {"-modifier", 1}}, true}));

} // namespace
} // namespace ambrix

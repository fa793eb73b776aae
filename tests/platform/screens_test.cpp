#include "platform/ui/DockInfo.h"
#include "platform/ui/ScreenCoordinates.h"
#include "platform/ui/Screens.h"
#include "platform/ui/WindowHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace ambrix::platform;

TEST(ScreenCoordinatesTest, MapsTheFirstScreensLowerLeftCornerToTheOrigin)
{
    // The main display sits right of and lower than a second screen in Qt's desktop.
    const ScreenCoordinates coords(QRectF(1280, 200, 1920, 1080));

    EXPECT_EQ(coords.toYUp(QRectF(1280, 200, 1920, 1080)), QRectF(0, 0, 1920, 1080));
    // A strip along the top of the main display.
    EXPECT_EQ(coords.toYUp(QRectF(1280, 200, 1920, 30)), QRectF(0, 1050, 1920, 30));
    // The second screen, Qt (0, 0, 1280, 1024): left of the main display, reaching above it.
    EXPECT_EQ(coords.toYUp(QRectF(0, 0, 1280, 1024)), QRectF(-1280, 256, 1280, 1024));
    EXPECT_EQ(coords.toYUp(QPointF(1280, 1280)), QPointF(0, 0));
    EXPECT_EQ(coords.toTopLeft(QPointF(0, 1080)), QPointF(1280, 200));
}

TEST(ScreenCoordinatesTest, RoundTripsRectanglesAndPoints)
{
    const ScreenCoordinates cases[] = {ScreenCoordinates(), ScreenCoordinates(QRectF(0, 0, 1920, 1080)),
                                       ScreenCoordinates(QRectF(-300, 120.5, 2560, 1440)),
                                       ScreenCoordinates::forMainDisplayHeight(900)};
    const QRectF rects[] = {{0, 0, 100, 50}, {-40.5, 1000, 300, 0}, {1790, -70, 130, 120}, {5, 5, 0, 0}};
    const QPointF points[] = {{0, 0}, {1919.75, 1079.25}, {-12, 3000}};
    for (const ScreenCoordinates& coords : cases) {
        for (const QRectF& rect : rects) {
            EXPECT_EQ(coords.toTopLeft(coords.toYUp(rect)), rect);
            EXPECT_EQ(coords.toYUp(coords.toTopLeft(rect)), rect);
            // A rectangle keeps its size; only its origin moves.
            EXPECT_EQ(coords.toYUp(rect).size(), rect.size());
        }
        for (const QPointF& point : points) {
            EXPECT_EQ(coords.toTopLeft(coords.toYUp(point)), point);
        }
    }
    EXPECT_EQ(ScreenCoordinates::forMainDisplayHeight(1080).toYUp(QRectF(300, 1010, 1320, 70)),
              QRectF(300, 0, 1320, 70));
}

TEST(ScreenCoordinatesTest, APointerPixelOnAnEdgeRowStaysOnItsScreen)
{
    const QRectF mainFrame(0, 0, 1920, 1080);
    const ScreenCoordinates coords(QRectF(0, 0, 1920, 1080));
    // Top and bottom rows, left and right columns of the main display.
    for (const QPoint pixel : {QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079)}) {
        const QPointF yUp = coords.pixelToYUp(pixel);
        EXPECT_TRUE(frameContainsPoint(mainFrame, yUp)) << pixel.x() << "," << pixel.y();
        EXPECT_EQ(coords.pixelToTopLeft(yUp), pixel);
    }
    EXPECT_EQ(coords.pixelToYUp(QPoint(0, 1079)), QPointF(0, 0));
    EXPECT_EQ(coords.pixelToYUp(QPoint(0, 0)), QPointF(0, 1079));
    // The first pixel below the main display is no longer on it.
    EXPECT_FALSE(frameContainsPoint(mainFrame, coords.pixelToYUp(QPoint(0, 1080))));
}

TEST(FakeScreensTest, MainScreenIsTheKeyWindowsElseThePointersElseTheFirst)
{
    FakeScreens screens;
    EXPECT_EQ(screens.mainScreenIndex(), std::nullopt);
    EXPECT_EQ(screens.mainScreen(), std::nullopt);
    screens.addScreen(QStringLiteral("a"), QRectF(0, 0, 100, 100));
    screens.addScreen(QStringLiteral("b"), QRectF(100, 0, 100, 100));
    screens.setMouseLocation({150, 50});
    EXPECT_EQ(screens.mainScreenIndex(), 1);
    screens.setKeyWindowScreen(0);
    EXPECT_EQ(screens.mainScreenIndex(), 0);
    screens.setKeyWindowScreen(5); // a screen that went away
    screens.setMouseLocation({500, 500});
    EXPECT_EQ(screens.mainScreenIndex(), 0);
}

TEST(ScreenForWindowTest, TheScreenHoldingTheCentreElseTheLargestOverlap)
{
    // Two 1920×1080 screens side by side and a 1280×1024 one below the first.
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080), QRect(0, 1080, 1280, 1024)};
    struct Case {
        const char* what;
        QRect window;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"wholly on the second", QRect(2000, 100, 800, 600), 1},
        {"straddling, centre on the first", QRect(1500, 100, 600, 400), 0},
        {"straddling, centre on the second", QRect(1800, 100, 600, 400), 1},
        {"centre in the gap right of the third: the most overlap", QRect(1000, 1500, 800, 200), 2},
        {"off every screen", QRect(5000, 5000, 100, 100), std::nullopt},
        {"empty", QRect(100, 100, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenIndexForWindow(screens, c.window), c.expected) << c.what;
    }
}

TEST(SystemScreensTest, DescribesQtsScreensInYUpCoordinatesWithThePrimaryFirst)
{
    const QList<ScreenInfo> list = SystemScreens::shared().screens();
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first().screen.data(), QGuiApplication::primaryScreen());
    EXPECT_EQ(list.first().frame.topLeft(), QPointF(0, 0));
    EXPECT_EQ(list.first().frame.size(), QSizeF(QGuiApplication::primaryScreen()->geometry().size()));
    for (const ScreenInfo& screen : list) {
        EXPECT_TRUE(screen.frame.contains(screen.visibleFrame));
        // Qt's offscreen platform has no RandR outputs to number its screens by.
        EXPECT_EQ(screen.displayNumber, std::nullopt);
    }
    EXPECT_EQ(Screens::current().screens().size(), list.size());

    // The pointer at Qt's top-left pixel of the primary screen is on its top row in y-up terms.
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(primary.topLeft());
    ASSERT_EQ(QCursor::pos(), primary.topLeft());
    EXPECT_EQ(SystemScreens::shared().mouseLocation(), QPointF(0, primary.height() - 1));
    EXPECT_EQ(SystemScreens::shared().mainScreenIndex(), 0);
}

TEST(WindowHelpersTest, LevelsMapToStaysOnTopAndX11OnlyStatesDoNothingElsewhere)
{
    QWindow window;
    setWindowLevel(&window, 25);
    EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(windowLevel(&window), 25);
    setWindowLevel(&window, 18);
    EXPECT_FALSE(window.flags().testFlag(Qt::WindowStaysOnTopHint));
    setWindowLevel(&window, kKeepAboveWindowLevel);
    EXPECT_EQ(windowLevel(&window), kKeepAboveWindowLevel);
    setWindowLevel(&window, kNormalWindowLevel);
    EXPECT_EQ(windowLevel(&window), kNormalWindowLevel);

    setSkipsTaskbarAndPager(&window, true);
    setOnAllDesktops(&window, false);
    setWindowLevel(static_cast<QWindow*>(nullptr), 25);
    EXPECT_EQ(window.handle(), nullptr); // nothing was created for X11 work off X11

    // Off X11 there is no Dock.
    EXPECT_EQ(SystemDockInfo::shared().read(), DockReport{});
}

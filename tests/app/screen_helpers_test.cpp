/*
 * Checks the screen helpers: dockGeometry flips a Dock report into the main display's coordinates
 * and widens a hiding Dock, dockScreenIndex picks the screen a rectangle lies on, and
 * targetScreenInfo chooses a screen for each ShowOnType. The fixture installs FakeScreens with two
 * screens and an EmulatedDockInfo through the static install calls, so the helpers' argument-free
 * forms read them. TearDown installs null again so later tests do not see them. Table-driven cases
 * use SCOPED_TRACE so a failure names its case.
 */
#include "app/AppState.h"
#include "app/ScreenHelpers.h"
#include "platform/ui/DockInfo.h"
#include "platform/ui/Screens.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ambrix;
using platform::DockReport;
using platform::EmulatedDockInfo;
using platform::FakeScreens;

namespace {

std::string describe(const QRectF& r)
{
    // A QRectF is turned into "(x, y, w, h)" text to make a failing comparison readable.
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST(DockGeometryTest, FlipsIntoTheMainDisplaysCoordinatesAndWidensAHidingDockTowardsTheScreen)
{
    struct Case {
        const char* what;
        DockReport report;
        std::optional<double> mainDisplayHeight;
        int orientation;
        QRectF rect;
    };
    // Flipping gives y' = mainHeight - y - h, e.g. shown bottom {300, 1010, 1320, 70} gives 1080 -
    // 1010 - 70 = 0. A hiding Dock gets 50 more on its screen side. On the right, {1920, 80 wide}
    // becomes x 1790, width 130, spanning 1790 to 1920. Codes outside 1 to 4 become 0 and are not
    // widened, and with no screen height the rectangle is left unflipped.
    const Case cases[] = {
        {"right, hiding: ends where the hidden Dock begins", {true, 4, {1920, 200, 80, 680}}, 1080, 4, {1790, 200, 130, 680}},
        {"bottom, hiding: reaches 50 onto the screen", {true, 2, {300, 1080, 1320, 70}}, 1080, 2, {300, -70, 1320, 120}},
        {"left, hiding", {true, 3, {-80, 200, 80, 680}}, 1080, 3, {-80, 200, 130, 680}},
        // Growing upwards would push a hidden top Dock further off the screen; it reaches down.
        {"top, hiding: reaches 50 down onto the screen", {true, 1, {300, -70, 1320, 70}}, 1080, 1, {300, 1030, 1320, 120}},
        {"bottom, shown", {false, 2, {300, 1010, 1320, 70}}, 1080, 2, {300, 0, 1320, 70}},
        {"top, shown", {false, 1, {0, 0, 1920, 40}}, 1080, 1, {0, 1040, 1920, 40}},
        {"left, shown", {false, 3, {0, 200, 80, 680}}, 1080, 3, {0, 200, 80, 680}},
        {"right, shown", {false, 4, {1840, 200, 80, 680}}, 1080, 4, {1840, 200, 80, 680}},
        {"no edge, hiding: left as it is", {true, 0, {300, 1010, 1320, 70}}, 1080, 0, {300, 0, 1320, 70}},
        {"code above 4 counts as none", {true, 7, {300, 1010, 1320, 70}}, 1080, 0, {300, 0, 1320, 70}},
        {"negative code counts as none", {true, -1, {300, 1010, 1320, 70}}, 1080, 0, {300, 0, 1320, 70}},
        {"no screen: rectangle as reported", {true, 2, {300, 1080, 1320, 70}}, std::nullopt, 2, {300, 1080, 1320, 70}},
        {"no screen, stray code", {false, 9, {1, 2, 3, 4}}, std::nullopt, 0, {1, 2, 3, 4}},
        {"no Dock at all", {false, 0, {}}, 1080, 0, {0, 1080, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DockGeometry geometry = dockGeometry(c.report, c.mainDisplayHeight);
        EXPECT_EQ(geometry.orientation, c.orientation);
        EXPECT_EQ(geometry.rect, c.rect) << describe(geometry.rect);
    }
}

namespace {

// Two screens side by side, the second taller and to the right of the main display.
class ScreenHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The third argument is the screen's display identifier, which displayNumber later returns
        // (7 and 9).
        screens.addScreen(QStringLiteral("main"), QRectF(0, 0, 1920, 1080), 7u);
        screens.addScreen(QStringLiteral("side"), QRectF(1920, 0, 2560, 1440), 9u);
        platform::Screens::install(&screens);
        platform::DockInfo::install(&dock);
    }
    void TearDown() override
    {
        platform::Screens::install(nullptr);
        platform::DockInfo::install(nullptr);
    }

    std::optional<QString> target(ShowOnType showOn) const
    {
        const auto screen = targetScreenInfo(showOn);
        // Only the name is compared. nullopt means no screen was chosen.
        return screen ? std::optional<QString>(screen->name) : std::nullopt;
    }

    FakeScreens screens;
    EmulatedDockInfo dock;
};

} // namespace

TEST_F(ScreenHelpersTest, DockGeometryFlipsWithTheFirstScreensHeight)
{
    // The report's y of 1010 flips against the first screen's height of 1080 to 0.
    dock.setReport({false, 2, {300, 1010, 1320, 70}});
    EXPECT_EQ(dockGeometry(), (DockGeometry{2, {300, 0, 1320, 70}}));

    screens.setScreens({});
    // With no screens there is no height to flip against, so the reported rectangle comes back
    // unchanged.
    EXPECT_EQ(dockGeometry(), (DockGeometry{2, {300, 1010, 1320, 70}}));
}

TEST_F(ScreenHelpersTest, DockScreenIsTheScreenHoldingTheCentreElseTheFirstOverlapping)
{
    const QList<platform::ScreenInfo> list = screens.screens();
    struct Case {
        const char* what;
        QRectF rect;
        std::optional<int> index;
    };
    // The centre is looked up first with left-closed, right-open edges. {1820, 500, 200, 80} has
    // centre x 1920, which belongs to the side screen. Failing that, the first screen that truly
    // overlaps wins: {1800, 1070, 200, 40} has centre (1900, 1090) on no screen but overlaps both,
    // so index 0. A rectangle that only touches an edge, or has zero width, matches nothing.
    const Case cases[] = {
        {"centre on the side screen", {2000, 0, 1000, 70}, 1},
        {"hidden bottom Dock: centre below every screen, overlaps the main one", {300, -70, 1320, 120}, 0},
        {"centre on the shared edge belongs to the screen on its right", {1820, 500, 200, 80}, 1},
        {"centre on no screen, overlapping both: the first listed wins", {1800, 1070, 200, 40}, 0},
        {"only touching the main screen's edge", {300, -70, 1320, 70}, std::nullopt},
        {"far away", {10000, 10000, 100, 100}, std::nullopt},
        {"empty rectangle in the middle of a screen", {900, 500, 0, 70}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dockScreenIndex(list, c.rect), c.index);
    }

    // 4480 is the side screen's right edge (1920 + 2560). Widening puts the rectangle at 4350 to
    // 4480, and the flipped y of 1080 - 200 - 680 = 200 lies on the side screen.
    dock.setReport({true, 4, {4480, 200, 80, 680}}); // hidden past the side screen's right edge
    ASSERT_TRUE(dockScreenInfo());
    EXPECT_EQ(dockScreenInfo()->name, QStringLiteral("side"));
    // dockScreen gives a QScreen pointer, and fake screens have none, so it is null even though a
    // screen was found.
    EXPECT_EQ(dockScreen(), nullptr); // fake screens have no Qt screen behind them
}

TEST_F(ScreenHelpersTest, TargetScreenFollowsTheShowOnSetting)
{
    // The pointer is on the side screen and the key window on the main one. The Dock report flips
    // to y 0 with centre x 2800, on the side screen. Each setting therefore picks a different
    // source.
    screens.setMouseLocation({2500, 700});
    screens.setKeyWindowScreen(0);
    // Reported from the main display's top-left corner: along the bottom of the side screen.
    dock.setReport({false, 2, {2200, 1010, 1200, 70}});

    EXPECT_EQ(target(ShowOnType::primary), QStringLiteral("main"));
    EXPECT_EQ(target(ShowOnType::active), QStringLiteral("main"));
    EXPECT_EQ(target(ShowOnType::cursor), QStringLiteral("side"));
    EXPECT_EQ(target(ShowOnType::dock), QStringLiteral("side"));

    // No key window: the main screen is the one under the pointer.
    screens.setKeyWindowScreen(std::nullopt);
    // Without a key window, "active" follows the screen under the pointer.
    EXPECT_EQ(target(ShowOnType::active), QStringLiteral("side"));

    // Pointer off every screen: none for "cursor"; the main screen falls back to the first.
    screens.setMouseLocation({-5, 500});
    EXPECT_EQ(target(ShowOnType::cursor), std::nullopt);
    // With the pointer off every screen, "active" falls back to the first screen.
    EXPECT_EQ(target(ShowOnType::active), QStringLiteral("main"));

    // The lower and left edges of a frame hold the pointer, the upper and right ones do not.
    screens.setMouseLocation({0, 0});
    EXPECT_EQ(target(ShowOnType::cursor), QStringLiteral("main"));
    screens.setMouseLocation({1920, 0});
    EXPECT_EQ(target(ShowOnType::cursor), QStringLiteral("side"));
    screens.setMouseLocation({100, 1080});
    // y 1080 equals the main screen's height, so it is just past its lower frame edge, and x 100
    // is left of the side screen.
    EXPECT_EQ(target(ShowOnType::cursor), std::nullopt);

    // No Dock: the main screen (here the key window's), else the first.
    dock.setReport({});
    screens.setKeyWindowScreen(1);
    EXPECT_EQ(target(ShowOnType::dock), QStringLiteral("side"));
    screens.setKeyWindowScreen(std::nullopt);
    // With an empty report, "dock" uses the key window's screen when there is one, else the first
    // screen.
    EXPECT_EQ(target(ShowOnType::dock), QStringLiteral("main"));

    screens.setScreens({});
    // With no screens, every setting gives no screen.
    for (ShowOnType showOn : {ShowOnType::primary, ShowOnType::active, ShowOnType::cursor, ShowOnType::dock}) {
        EXPECT_EQ(target(showOn), std::nullopt) << static_cast<int>(showOn);
    }
}

TEST_F(ScreenHelpersTest, TargetScreenReadsTheStoredSetting)
{
    screens.setMouseLocation({2500, 700});
    // The setting lives in the shared AppState and outlasts this test, so it is saved here and
    // restored at the end.
    const ShowOnType saved = AppState::shared().showOn();
    AppState::shared().setShowOn(ShowOnType::cursor);
    ASSERT_TRUE(targetScreenInfo());
    EXPECT_EQ(targetScreenInfo()->name, QStringLiteral("side"));
    // The side screen was added with identifier 9.
    EXPECT_EQ(displayNumber(*targetScreenInfo()), 9u);
    AppState::shared().setShowOn(ShowOnType::primary);
    EXPECT_EQ(targetScreenInfo()->name, QStringLiteral("main"));
    AppState::shared().setShowOn(saved);
}

TEST_F(ScreenHelpersTest, AScreenWithoutAnIdentifierHasNoDisplayNumber)
{
    // Added without an identifier as the third screen, so it sits at index 2 and has no display
    // number.
    screens.addScreen(QStringLiteral("projector"), QRectF(-1280, 0, 1280, 1024));
    EXPECT_EQ(displayNumber(screens.screens().at(0)), 7u);
    EXPECT_EQ(displayNumber(screens.screens().at(2)), std::nullopt);
    // A null QScreen pointer gives no display number.
    EXPECT_EQ(displayNumber(static_cast<const QScreen*>(nullptr)), std::nullopt);
}

TEST(ExposeStateNameTest, NamesTheFourStates)
{
    // Each state name is a fixed string that must match exactly.
    EXPECT_EQ(ExposeStateName::showAllWindows(), QStringLiteral("AXExposeShowAllWindows"));
    EXPECT_EQ(ExposeStateName::showFrontWindows(), QStringLiteral("AXExposeShowFrontWindows"));
    EXPECT_EQ(ExposeStateName::showDesktop(), QStringLiteral("AXExposeShowDesktop"));
    EXPECT_EQ(ExposeStateName::exit(), QStringLiteral("AXExposeExit"));
}

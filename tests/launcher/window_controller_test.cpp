/*
 * Tests for the launcher window controller, driven through a fixture that supplies the controller,
 * a manual clock stepped by test::advance, fake screens, a settable key window and refresh rate,
 * and counters for appear and disappear calls, grid layouts, hot-corner moves and closed
 * preferences. Most tests prime the controller, show it fully, then step time by fractions of a
 * second to land inside a fade and check fade state, opacity, scale and animation timings. A full
 * fade takes 0.24 seconds each way; a reversal starts from the presented opacity and scale for the
 * matching fraction of that time. Further groups cover completions, window-manager closes,
 * frame-rate ranges, focus loss, screen changes and painting with and without a compositor.
 */
#include "WindowControllerFixture.h"
#include "support/ViewGrab.h"

#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadSearchView.h"
#include "launcher/PlainBackground.h"
#include "platform/ui/WindowLevel.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>

#include <cmath>
#include <functional>
#include <limits>

using namespace ambrix;
using ambrix::test::Controller;
using ambrix::test::WindowControllerTest;

// --- Building, and the first show ---

TEST_F(WindowControllerTest, ThePanelIsBuiltHiddenOverTheTargetScreenAtTheLevelOfTheDockSetting)
{
    AlwaysKeyPanel* panel = controller->panel();
    EXPECT_FALSE(panel->isVisible());
    // The panel covers the main screen's 1440×900 frame, while the visible frame stored for the
    // grid is 875 high.
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    // Level 19 while the dock setting is off and 1000 once it is on, both for the running
    // controller and for one built after the change.
    EXPECT_EQ(platform::windowLevel(panel), 19);
    EXPECT_EQ(controller->screenInfo().count, 1);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 0, 1440, 875));
    EXPECT_EQ(controller->screenInfo().localizedName, QStringLiteral("Main"));
    EXPECT_EQ(toasts.rootView(), panel);

    state->setIsHideDock(true);
    controller->updateWindowLevel();
    EXPECT_EQ(platform::windowLevel(panel), 1000);
    EXPECT_EQ(platform::windowLevel(makeController()->window()), 1000);
}

TEST_F(WindowControllerTest, TheGridHandsATileDroppedOnTheDockToTheDockFunctionsItWasGiven)
{
    const QUrl mail = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/mail.desktop"));
    LaunchpadContentDelegate* host = vc().contentView()->delegate();
    ASSERT_NE(host, nullptr);
    // The drop point lies below the bottom of the 875-high visible frame. dockDrops records each
    // URL that reaches the dock function the fixture handed in.
    EXPECT_TRUE(host->dropAppOnDock(QPointF(700, 880), mail));
    EXPECT_EQ(dockDrops, QList<QUrl>{mail});
}

TEST_F(WindowControllerTest, TheFirstShowWaitsBrieflyThenFadesInFromHiddenLikeEveryLaterShow)
{
    // The layers start hidden: the first show has the whole fade to run.
    EXPECT_EQ(controller->currentOpacity(), 0.0);
    // The content starts at Controller::winScale, which later checks place above 1, and shrinks to
    // 1 as it fades in.
    EXPECT_DOUBLE_EQ(controller->currentLaunchpadScale(), Controller::winScale);

    // The first toggle does not order the panel in at once. It appears only after 0.05 seconds:
    // not yet at 0.049, but the next 0.001 reaches it.
    controller->toggleLauncher();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    test::advance(0.049);
    EXPECT_FALSE(controller->isVisible());
    test::advance(0.001);
    ASSERT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingIn);
    EXPECT_FALSE(controller->isFirstLaunch());
    const auto* fadeIn = backgroundAnimation(Controller::fadeInKey);
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_DOUBLE_EQ(fadeIn->duration(), 0.24);
    // The fade starts from 0 and the scale from winScale, so the first show runs the whole
    // animation.
    EXPECT_EQ(fadeIn->effectiveFromValue().toDouble(), 0.0);
    const auto* scaleIn = contentAnimation(Controller::scaleInKey, QStringLiteral("transform.scale"));
    ASSERT_NE(scaleIn, nullptr);
    EXPECT_DOUBLE_EQ(scaleIn->effectiveFromValue().toDouble(), Controller::winScale);

    // 0.12 seconds is half of the 0.24 fade, so opacity and scale must both be strictly between
    // their ends.
    test::advance(0.12);
    EXPECT_GT(controller->currentOpacity(), 0.2);
    EXPECT_LT(controller->currentOpacity(), 0.99);
    EXPECT_GT(controller->currentLaunchpadScale(), 1.0);
    EXPECT_LT(controller->currentLaunchpadScale(), Controller::winScale);
    EXPECT_TRUE(controller->panel()->isPaintingThroughLayers());

    // 0.25 seconds after the order-in is past the 0.24 fade. Every layer animation is gone, and
    // the panel paints its live views again.
    test::advance(0.13);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    EXPECT_EQ(controller->currentLaunchpadScale(), 1.0);
    EXPECT_GE(controller->visibleAlpha(), 0.99);
    EXPECT_TRUE(backgroundLayer().animationKeys().isEmpty());
    EXPECT_FALSE(controller->panel()->isPaintingThroughLayers());

    // Later shows start at once.
    hideFully();
    // With no first-show delay, a later toggle is visible at once.
    controller->toggleLauncher();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingIn);
}

// --- The toggle and its reversals ---

TEST_F(WindowControllerTest, TheToggleFollowsTheFadeStateAndThePanelsVisibility)
{
    struct Case {
        const char* name;
        std::function<void()> setUp;
        WindowFadeState after;
        bool visibleAfter;
        // The duration of the animation that started, or none.
        std::optional<double> duration;
    };
    // The opacity reached in each reversal case. It is reset to -1 before every case, so a case
    // that never sets it fails the range checks.
    double o = 0.0;
    const std::vector<Case> cases = {
        {"idle and hidden: shows", [] {}, WindowFadeState::fadingIn, true, 0.24},
        {"idle and shown: hides from full opacity",
         [&] {
             controller->showLauncher();
             test::advance(0.4);
         },
         WindowFadeState::fadingOut, true, 0.24},
        {"fading in: hides from the opacity reached",
         [&] {
             controller->showLauncher();
             test::advance(0.1);
             o = controller->currentOpacity();
         },
         WindowFadeState::fadingOut, true, std::nullopt},
        {"fading in while ordered out: nothing", [&] { controller->setFadeState(WindowFadeState::fadingIn); },
         WindowFadeState::fadingIn, false, std::nullopt},
        {"fading out: shows again from the opacity reached",
         [&] {
             showFully();
             controller->dismissLauncher();
             test::advance(0.1);
             o = controller->currentOpacity();
         },
         WindowFadeState::fadingIn, true, std::nullopt},
        {"fading out while ordered out: shows", [&] { controller->setFadeState(WindowFadeState::fadingOut); },
         WindowFadeState::fadingIn, true, 0.24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh controller for each case, so no fade or animation carries over from the case
        // before.
        controller = makeController();
        primed();
        o = -1.0;
        c.setUp();
        controller->toggleLauncher();
        EXPECT_EQ(controller->fadeState(), c.after);
        EXPECT_EQ(controller->isVisible(), c.visibleAfter);
        // Looks up the animation for the direction the case expects to end in.
        const QString key = c.after == WindowFadeState::fadingIn ? Controller::fadeInKey : Controller::fadeOutKey;
        const auto* animation = backgroundAnimation(key);
        if (!c.visibleAfter) {
            EXPECT_EQ(animation, nullptr);
            continue;
        }
        ASSERT_NE(animation, nullptr);
        if (c.duration) {
            EXPECT_NEAR(animation->duration(), *c.duration, 1e-9);
        } else {
            // The reversal's arithmetic: o × 0.24 to hide, (1 − o) × 0.24 to show, from o.
            ASSERT_GT(o, 0.0);
            ASSERT_LT(o, 1.0);
            // For example, o = 0.4 gives a 0.096-second hide or a 0.144-second show.
            const double expected = c.after == WindowFadeState::fadingOut ? o * 0.24 : (1.0 - o) * 0.24;
            EXPECT_NEAR(animation->duration(), expected, 1e-9);
            EXPECT_NEAR(animation->effectiveFromValue().toDouble(), o, 1e-9);
        }
    }
}

TEST_F(WindowControllerTest, AReversalContinuesFromWhatIsOnScreenWithoutReorderingThePanel)
{
    primed();
    showFully();
    // Counts taken before the hide, to show later that the reversal neither orders the panel in
    // nor out.
    const int appeared = willAppear();
    const int disappeared = didDisappear();
    controller->dismissLauncher();
    test::advance(0.12);
    const double o = controller->currentOpacity();
    const double scale = controller->currentLaunchpadScale();
    ASSERT_GT(scale, 1.0);

    controller->toggleLauncher();
    // No jump: the show starts from the presented opacity and scale.
    EXPECT_NEAR(controller->currentOpacity(), o, 1e-9);
    EXPECT_NEAR(controller->currentLaunchpadScale(), scale, 1e-9);
    const auto* scaleIn = contentAnimation(Controller::scaleInKey, QStringLiteral("transform.scale"));
    ASSERT_NE(scaleIn, nullptr);
    EXPECT_NEAR(scaleIn->effectiveFromValue().toDouble(), scale, 1e-9);

    test::advance(0.3);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_TRUE(controller->isVisible());
    // Unchanged counts: the panel was never ordered out during the hide it reversed, nor ordered
    // in again.
    EXPECT_EQ(willAppear(), appeared);
    EXPECT_EQ(didDisappear(), disappeared);

    // And the other way: a hide that takes over from a show.
    hideFully();
    controller->showLauncher();
    test::advance(0.1);
    const double showingScale = controller->currentLaunchpadScale();
    ASSERT_GT(showingScale, 1.0);
    ASSERT_LT(showingScale, Controller::winScale);
    // A toggle during the show becomes a hide that starts from the scale the show had reached.
    controller->toggleLauncher();
    EXPECT_NEAR(controller->currentLaunchpadScale(), showingScale, 1e-9);
}

// --- Completions and the order-in and order-out points ---

TEST_F(WindowControllerTest, AHidesCompletionRunsOnceAfterTheOrderOutEvenWhenHandedToTheRunningHide)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    std::vector<std::string> calls;
    // Builds a completion that logs its name together with whether the panel was still visible
    // when it ran.
    const auto record = [&](std::string name) {
        return [&calls, this, name] { calls.push_back(name + (controller->isVisible() ? " visible" : " ordered out")); };
    };
    // The hide starts at 0 and the second dismissal comes at 0.1. At 0.2 nothing has run yet; by
    // 0.3 the 0.24 fade is over, and both completions have run in order after the order-out.
    controller->dismissLauncher(record("first"));
    // A second dismissal during the hide starts nothing; its completion goes with the running hide.
    test::advance(0.1);
    controller->dismissLauncher(record("second"));
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingOut);
    test::advance(0.1);
    EXPECT_TRUE(calls.empty());
    test::advance(0.1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first ordered out", "second ordered out"}));
    EXPECT_EQ(didDisappear(), disappeared + 1);
    // Both the panel's alpha and the visible alpha are 0 once it is ordered out.
    EXPECT_EQ(controller->panelAlpha(), 0.0);
    EXPECT_EQ(controller->visibleAlpha(), 0.0);
    test::advance(1.0);
    EXPECT_EQ(calls.size(), 2u) << "each completion runs once";
}

TEST_F(WindowControllerTest, AShowThatSupersedesAHideStillRunsItsCompletion)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    int completed = 0;
    controller->dismissLauncher([&] { ++completed; });
    test::advance(0.1);
    controller->dismissLauncher([&] { ++completed; });
    // The toggle reverses the running hide. Both completions are still expected once the main
    // queue drains, without waiting out the hide's time.
    controller->toggleLauncher();
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingIn);
    test::drainMainQueue();
    // The action the user chose happens; the launcher stays, nothing was ordered out.
    EXPECT_EQ(completed, 2);
    test::advance(1.0);
    EXPECT_EQ(completed, 2);
    EXPECT_TRUE(controller->isVisible());
    // The panel was never ordered out, so no disappear was counted.
    EXPECT_EQ(didDisappear(), disappeared);
    EXPECT_GE(controller->visibleAlpha(), 0.99);
}

TEST_F(WindowControllerTest, ACloseByTheWindowManagerIsADismissalWithItsOrderOutWork)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    LaunchpadContentView* grid = vc().contentView();
    // Text typed into the search field, so that clearing it at the order-out shows.
    grid->searchView()->inputField()->setText(QStringLiteral("safari"));
    const double closedAt = test::manualClock().now();

    // What the panel reports when the window manager asks it to close (Alt+F4; the real event is
    // exercised under X in the panel's X11 test).
    emit controller->panel()->closeRequested();
    // The close only starts a fade-out; the panel stays ordered in until the fade ends.
    EXPECT_TRUE(controller->isVisible()) << "not hidden behind the controller's back";
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingOut);
    test::advance(0.4);

    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_EQ(didDisappear(), disappeared + 1);
    // The hidden time comes from the manual clock and must not be earlier than the moment of the
    // close.
    EXPECT_GE(AppState::shared().lastHiddenTime(), closedAt) << "the grid's controller keeps the shared settings";
    EXPECT_TRUE(grid->searchView()->inputField()->text().isEmpty());
    EXPECT_EQ(backgroundLayer().opacity(), 0.0);
    EXPECT_EQ(contentLayer().opacity(), 0.0);
    // After the order-out, both layers are back at opacity 0 and the content at winScale, ready
    // for the next fade-in to start from the beginning.
    EXPECT_NEAR(contentLayer().transform().toMatrix().m11(), Controller::winScale, 1e-9);

    // A close of a hidden panel does nothing.
    emit controller->panel()->closeRequested();
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
}

TEST_F(WindowControllerTest, ACloseFromInsideTheProgramIsTakenSoThatQuittingIsNeverRefused)
{
    primed();
    showFully();
    // Quitting closes every window first and gives up when one refuses.
    EXPECT_TRUE(controller->window()->close());
    EXPECT_FALSE(controller->window()->isVisible());
}

TEST_F(WindowControllerTest, TheViewControllerAppearsAtEachOrderInAndDisappearsAtEachOrderOut)
{
    EXPECT_EQ(willAppear(), 0);
    showFully();
    EXPECT_EQ(willAppear(), 1);
    EXPECT_EQ(didDisappear(), 0);

    controller->dismissLauncher();
    test::advance(0.1);
    controller->toggleLauncher(); // reversal: nothing is ordered
    test::advance(0.1);
    controller->toggleLauncher(); // and back
    EXPECT_EQ(didDisappear(), 0);
    // Only the last hide runs to its end, giving the single disappear.
    test::advance(0.4);
    EXPECT_EQ(willAppear(), 1);
    EXPECT_EQ(didDisappear(), 1);

    // A dismissal of a panel that is not on screen orders nothing out.
    controller->dismissLauncher();
    test::advance(0.4);
    EXPECT_EQ(didDisappear(), 1);
    showFully();
    // The second full show counts a second appear.
    EXPECT_EQ(willAppear(), 2);
}

// --- Frame rates ---

TEST(WindowControllerFrameRates, TheRangeFollowsTheScreensHighestRate)
{
    struct Case {
        double fps;
        FrameRateRange range;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Rates below 61, along with 0 and NaN, give 60 for all three values. From 61 up, the second
    // value follows the rate up to 240 and the third up to 120; for example, 144 gives {60, 144,
    // 120}.
    for (const Case& c : std::vector<Case>{{0, {60, 60, 60}},
                                           {30, {60, 60, 60}},
                                           {60, {60, 60, 60}},
                                           {60.9, {60, 60, 60}},
                                           {61, {60, 61, 61}},
                                           {144, {60, 144, 120}},
                                           {240, {60, 240, 120}},
                                           {300, {60, 240, 120}},
                                           {nan, {60, 60, 60}}}) {
        SCOPED_TRACE(c.fps);
        EXPECT_EQ(Controller::frameRateRangeFor(c.fps), c.range);
    }
}

TEST_F(WindowControllerTest, EveryShowStoresThePanelScreensRangeAndItsAnimationsUseIt)
{
    primed();
    // The fixture's refresh rate is what the show reads for the panel's screen.
    refreshRate = 144.0;
    controller->showLauncher();
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 144, 120}));
    const auto* fadeIn = backgroundAnimation(Controller::fadeInKey);
    ASSERT_NE(fadeIn, nullptr);
    // The fade-in asks for exactly the range that the show stored.
    EXPECT_EQ(fadeIn->preferredFrameRateRange(), (platform::FrameRateRange{60, 144, 120}));
    test::advance(0.4);

    refreshRate = 30.0;
    controller->dismissLauncher(); // a hide keeps the stored range
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 144, 120}));
    test::advance(0.4);
    // Only a show refreshes the stored range: at 30 Hz it becomes {60, 60, 60}.
    controller->showLauncher();
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 60, 60}));
}

// --- Focus ---

TEST_F(WindowControllerTest, LosingTheFocusToAnotherApplicationHidesTheLauncherAfterAFifthOfASecond)
{
    primed();
    showFully();
    // No key window means the focus went to another application.
    keyWindow = nullptr;
    controller->windowDidResignKey();
    // The hide is delayed by 0.2 seconds: still idle at 0.19, fading out at 0.2.
    test::advance(0.19);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    test::advance(0.01);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingOut);
    // 0.3 seconds more covers the 0.24 fade, so the panel is ordered out.
    test::advance(0.3);
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(WindowControllerTest, AnOpenMenuOfOursKeepsTheLauncherWhileItHasTheFocus)
{
    primed();
    showFully();
    QMenu menu;
    menu.addAction(QStringLiteral("Sort by Name"));
    menu.popup(QPoint(100, 100));
    // The popup is open, so the focus loss below must not hide the launcher.
    ASSERT_TRUE(QApplication::activePopupWidget() != nullptr);
    controller->windowDidResignKey();
    test::advance(0.5);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_TRUE(controller->isVisible());

    menu.close();
    // With the menu closed and no key window, the same focus loss hides as usual.
    keyWindow = nullptr;
    controller->windowDidResignKey();
    test::advance(0.5);
    EXPECT_FALSE(controller->isVisible()) << "once the menu is gone, focus loss hides as before";
}

TEST_F(WindowControllerTest, LosingTheFocusToOneOfOurWindowsOrDuringAFadeInKeepsTheLauncher)
{
    primed();
    QWidget preferences;
    preferences.resize(300, 200);
    preferences.show();

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool staysShown;
    };
    // Only a shown, opaque window of ours keeps the launcher; a transparent one, a hidden one, or
    // the panel itself as key window all let it hide.
    const std::vector<Case> cases = {
        {"our shown window", [&] { keyWindow = &preferences; }, true},
        {"our window, transparent", [&] {
             keyWindow = &preferences;
             preferences.setWindowOpacity(0.0);
         },
         false},
        {"our window, hidden", [&] {
             keyWindow = &preferences;
             preferences.hide();
         },
         false},
        {"the panel itself", [&] { keyWindow = controller->window(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFully();
        // Earlier cases hide the preferences or make them transparent, so both are restored before
        // each case.
        preferences.setWindowOpacity(1.0);
        preferences.show();
        c.prepare();
        controller->windowDidResignKey();
        test::advance(0.5);
        EXPECT_EQ(controller->isVisible(), c.staysShown);
        // The key window is cleared and a panel that stayed is hidden, so the next case's
        // showFully starts from hidden.
        keyWindow = nullptr;
        if (controller->isVisible()) {
            hideFully();
        }
    }

    // The focus lost while the launcher fades in.
    controller->showLauncher();
    test::advance(0.05);
    // The focus is lost 0.05 seconds into the fade-in. At 0.24 it is still fading in, and it ends
    // shown and idle: the delayed hide did nothing during a fade-in.
    controller->windowDidResignKey();
    test::advance(0.19);
    ASSERT_EQ(controller->fadeState(), WindowFadeState::fadingIn);
    test::advance(0.5);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
}

TEST_F(WindowControllerTest, BecomingKeyClosesThePreferencesAndKeepsAFocusThatCameBack)
{
    primed();
    showFully();
    // Becoming key closes the preferences once.
    controller->windowDidBecomeKey();
    EXPECT_EQ(preferencesClosed, 1);

    // Resigning and becoming key again within the 0.2-second delay leaves the launcher shown, and
    // closes the preferences a second time.
    controller->windowDidResignKey();
    test::advance(0.1);
    controller->windowDidBecomeKey();
    test::advance(0.5);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_EQ(preferencesClosed, 2);
}

// --- Screens ---

TEST_F(WindowControllerTest, ANewScreenWhileHiddenRefitsAtOnce)
{
    // Two screens replace the main one; the panel is expected to fit the first, "Wide".
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Wide"), QRectF(0, 0, 1920, 1080), 2, QRectF(0, 0, 1920, 1050));
    screens.addScreen(QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), 3);
    const int layouts = gridLayouts();

    // While hidden, the change refits the panel, lays out the grid once and moves the hot corners
    // once, all without showing it.
    controller->screenParametersChanged();

    EXPECT_EQ(controller->window()->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(controller->screenInfo().count, 2);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 0, 1920, 1050));
    EXPECT_EQ(gridLayouts(), layouts + 1);
    EXPECT_EQ(corners.moves, 1);
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(WindowControllerTest, ANewScreenWhileShownHidesFirstAndMovesTheHotCornersAtOnce)
{
    primed();
    showFully();
    const int layouts = gridLayouts();
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Wide"), QRectF(0, 0, 1920, 1080), 2);
    screens.addScreen(QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), 3);

    // While shown, the hot corners move at once, but the panel keeps its old frame until the hide
    // has ordered it out; then it refits and lays out the grid.
    controller->screenParametersChanged();
    EXPECT_EQ(corners.moves, 1);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingOut);
    EXPECT_EQ(controller->window()->geometry(), QRect(0, 0, 1440, 900));
    test::advance(0.4);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(controller->window()->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(gridLayouts(), layouts + 1);

    // A show that takes over from that hide drops the re-fit, but not the hot corners' move.
    showFully();
    corners.moves = 0;
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Main"), mainFrame, 1);
    controller->screenParametersChanged();
    // The toggle 0.05 seconds into the hide reverses it. The panel stays, and the corners' move
    // from the screen change still counts once.
    test::advance(0.05);
    controller->toggleLauncher();
    test::advance(1.0);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(corners.moves, 1);
    // The next show fits the panel again.
    hideFully();
    controller->showLauncher();
    // The show refits the panel to the main screen's 1440×900.
    EXPECT_EQ(controller->window()->geometry(), QRect(0, 0, 1440, 900));
}

TEST_F(WindowControllerTest, AChangedVisibleFrameAloneRelaysTheGridOnlyThroughTheScreenCheck)
{
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Main"), mainFrame, 1, QRectF(0, 60, 1440, 840));
    const int layouts = gridLayouts();

    // A plain relayout neither lays out the grid again nor takes the new visible frame.
    controller->relayoutWindow(false);
    EXPECT_EQ(gridLayouts(), layouts);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 0, 1440, 875));

    // The screen check sees the changed visible frame: it lays out the grid, stores the frame and
    // moves the hot corners.
    controller->screenParametersChanged(); // same number of screens
    EXPECT_EQ(gridLayouts(), layouts + 1);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 60, 1440, 840));
    EXPECT_EQ(corners.moves, 1);

    state->setHotCorner(HotCorner::off);
    // A second check with nothing changed and hot corners off lays nothing out and moves no
    // corner.
    controller->relayoutIfScreenChanged();
    EXPECT_EQ(gridLayouts(), layouts + 1);
    EXPECT_EQ(corners.moves, 1);
}

TEST_F(WindowControllerTest, WithoutATargetScreenTheFitsChangeNothing)
{
    controller->window()->setGeometry(5, 5, 100, 100);
    screens.setScreens({});
    // With no screens, neither fit touches the window's geometry.
    controller->relayoutWindow(false);
    controller->relayoutIfScreenChanged();
    EXPECT_EQ(controller->window()->geometry(), QRect(5, 5, 100, 100));
}

// --- Visibility ---

TEST_F(WindowControllerTest, AnOrderedOutPanelIsInvisibleWhateverItsLayersSay)
{
    backgroundLayer().setOpacity(1.0);
    // currentOpacity reports the layer, while visibleAlpha stays 0 because the panel is ordered
    // out.
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    EXPECT_EQ(controller->visibleAlpha(), 0.0);
}

// --- Painting ---

TEST_F(WindowControllerTest, MidFadeThePanelPaintsScaledTranslucentSnapshotsAndLaterTheLiveViews)
{
    primed();
    controller->showLauncher();
    // 0.06 seconds into the fade-in, with the opacity checked to lie between 0.1 and 0.9.
    test::advance(0.06);
    const double o = controller->currentOpacity();
    ASSERT_GT(o, 0.1);
    ASSERT_LT(o, 0.9);
    ASSERT_TRUE(controller->panel()->isPaintingThroughLayers());

    const QImage midFade = controller->window()->grab().toImage();
    test::saveGrab(midFade, QStringLiteral("launcher-mid-fade"));
    // The backdrop is opaque: its pixels carry the presented opacity.
    const QColor corner = midFade.pixelColor(5, 5);
    // The corner pixel's alpha must match the presented opacity to within 0.02.
    EXPECT_NEAR(corner.alphaF(), o, 0.02);

    test::advance(0.4);
    EXPECT_FALSE(controller->panel()->isPaintingThroughLayers());
    EXPECT_FALSE(controller->panel()->contentView()->isHidden());
    const QImage shown = controller->window()->grab().toImage();
    test::saveGrab(shown, QStringLiteral("launcher-shown"));
    // Once idle, the live views paint at full alpha.
    EXPECT_EQ(shown.pixelColor(5, 5).alpha(), 255);
}

TEST_F(WindowControllerTest, WithoutACompositorTheTimingsRunButTheOpacityIsSnapped)
{
    // Set before the controller is built, since the panel's blending and translucency are fixed at
    // construction here.
    compositing = false;
    controller = makeController();
    EXPECT_FALSE(controller->panel()->blendsOpacity());
    EXPECT_FALSE(controller->window()->testAttribute(Qt::WA_TranslucentBackground));
    primed();
    controller->showLauncher();
    test::advance(0.06);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingIn);
    ASSERT_LT(controller->currentOpacity(), 0.9);
    const QImage midFade = controller->window()->grab().toImage();
    // Mid-fade, the pixel is still fully opaque, though the opacity value is below 0.9.
    EXPECT_EQ(midFade.pixelColor(5, 5).alpha(), 255);
    test::advance(0.2);
    // 0.26 seconds after the show, past the 0.24 fade, the timing has run to idle as with a
    // compositor.
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
}

// --- Following Qt's focus ---

TEST_F(WindowControllerTest, QtsFocusChangesReachTheFocusRules)
{
    // An Environment with only the state, the preferences and hot-corner hooks, and the toasts
    // set; the other fields keep their defaults.
    Controller::Environment e;
    e.state = state.get();
    e.closePreferences = [this] { ++preferencesClosed; };
    e.moveHotCorners = [this] { ++corners.moves; };
    e.toasts = &toasts;
    controller = std::make_unique<Controller>(std::move(e));
    showFully();
    // The shown panel holds Qt's focus window, and becoming key closed the preferences once.
    ASSERT_EQ(QGuiApplication::focusWindow(), controller->window()->windowHandle());
    EXPECT_EQ(preferencesClosed, 1);

    // One of our windows takes the focus: the launcher stays.
    QWidget other;
    other.resize(200, 100);
    other.show();
    // Handing Qt's focus to another of our windows keeps the launcher shown and idle.
    other.activateWindow();
    test::advance(0.5);
    ASSERT_EQ(QGuiApplication::focusWindow(), other.windowHandle());
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    // The focus comes back, then leaves the application altogether.
    controller->window()->activateWindow();
    test::drainMainQueue();
    EXPECT_EQ(preferencesClosed, 2);
    other.hide();
    // The application becoming inactive starts the same 0.2-second delay: still idle at 0.19,
    // hidden once the fade is done.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    test::advance(0.19);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    test::advance(0.5);
    EXPECT_FALSE(controller->isVisible());
}

#include "app/AppState.h"
#include "app/ToastManager.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/AlwaysKeyPanel.h"
#include "launcher/LaunchpadViewController.h"
#include "launcher/LaunchpadWindowController.h"
#include "launcher/PlainBackground.h"
#include "platform/anim/AnimationGroup.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/Screens.h"
#include "platform/ui/WindowLevel.h"
#include "support/TestSupport.h"
#include "system/HotCornersMonitor.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace ambrix;
using Controller = LaunchpadWindowController;

namespace {

class CountingHotCorners final : public HotCornersMonitor {
public:
    void handleScreensChanged() override { ++moves; }
    int moves = 0;
};

// A fresh controller over one fake 1440 × 900 screen (a 25-point bar at the top), with every
// outside service recorded.
class WindowControllerTest : public ::testing::Test {
protected:
    WindowControllerTest()
    {
        static int counter = 0;
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("test.window.%1").arg(++counter));
        state = std::make_unique<AppState>(*defaults);
        state->setShowOn(ShowOnType::primary);
        state->setHotCorner(HotCorner::bottomRight);
        screens.addScreen(QStringLiteral("Main"), mainFrame, 1, QRectF(0, 0, 1440, 875));
        platform::Screens::install(&screens);
    }

    ~WindowControllerTest() override
    {
        controller.reset();
        platform::Screens::install(nullptr);
        test::drainMainQueue();
    }

    void SetUp() override { controller = makeController(); }

    std::unique_ptr<Controller> makeController()
    {
        Controller::Environment e;
        e.state = state.get();
        e.hotCorners = [this]() -> HotCornersMonitor& { return corners; };
        e.closePreferences = [this] { ++preferencesClosed; };
        e.keyWindow = [this] { return keyWindow; };
        e.refreshRate = [this](const QWidget*) { return refreshRate; };
        e.isCompositing = [this] { return compositing; };
        e.setMenuBarAlpha = [this](double alpha) { menuBar.push_back(alpha); };
        e.toasts = &toasts;
        e.observesSystem = false;
        return std::make_unique<Controller>(std::move(e));
    }

    platform::Layer& backgroundLayer() { return controller->panel()->backgroundLayer(); }
    platform::Layer& contentLayer() { return controller->panel()->contentLayer(); }
    LaunchpadViewController& vc() { return *controller->launchpadVC(); }
    int willAppear() { return vc().willAppearCount(); }
    int didDisappear() { return vc().didDisappearCount(); }
    int gridLayouts() { return vc().contentView()->gridLayoutCount(); }

    const platform::BasicAnimation* backgroundAnimation(const QString& key)
    {
        return dynamic_cast<const platform::BasicAnimation*>(backgroundLayer().animation(key));
    }
    // The group's child for `keyPath` under `key` on the content layer.
    const platform::BasicAnimation* contentAnimation(const QString& key, const QString& keyPath)
    {
        const auto* group = dynamic_cast<const platform::AnimationGroup*>(contentLayer().animation(key));
        for (int i = 0; group && i < group->animationCount(); ++i) {
            const auto* child = dynamic_cast<const platform::BasicAnimation*>(&group->animationAt(i));
            if (child && child->keyPath() == keyPath) {
                return child;
            }
        }
        return nullptr;
    }

    // Shows the launcher and lets the fade finish (the first show waits 0.05 s more).
    void showFully()
    {
        controller->showLauncher();
        test::advance(0.4);
        ASSERT_EQ(controller->fadeState(), WindowFadeState::idle);
        ASSERT_TRUE(controller->isVisible());
    }
    void hideFully()
    {
        controller->dismissLauncher();
        test::advance(0.4);
        ASSERT_FALSE(controller->isVisible());
    }
    // Past the first show, so that shows start at once.
    void primed()
    {
        showFully();
        hideFully();
    }

    const QRectF mainFrame{0, 0, 1440, 900};
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<AppState> state;
    platform::FakeScreens screens;
    CountingHotCorners corners;
    ToastManager toasts;
    int preferencesClosed = 0;
    QWidget* keyWindow = nullptr;
    double refreshRate = 60.0;
    bool compositing = true;
    std::vector<double> menuBar;
    std::unique_ptr<Controller> controller;
};

} // namespace

// --- Building, and the first show ---

TEST_F(WindowControllerTest, ThePanelIsBuiltHiddenOverTheTargetScreenAtTheLevelOfTheDockSetting)
{
    AlwaysKeyPanel* panel = controller->panel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 1440, 900));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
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

TEST_F(WindowControllerTest, TheFirstShowWaitsBrieflyThenFadesInFromHiddenLikeEveryLaterShow)
{
    // The layers start hidden: the first show has the whole fade to run.
    EXPECT_EQ(controller->currentOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(controller->currentLaunchpadScale(), Controller::winScale);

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
    EXPECT_EQ(fadeIn->effectiveFromValue().toDouble(), 0.0);
    const auto* scaleIn = contentAnimation(Controller::scaleInKey, QStringLiteral("transform.scale"));
    ASSERT_NE(scaleIn, nullptr);
    EXPECT_DOUBLE_EQ(scaleIn->effectiveFromValue().toDouble(), Controller::winScale);

    test::advance(0.12);
    EXPECT_GT(controller->currentOpacity(), 0.2);
    EXPECT_LT(controller->currentOpacity(), 0.99);
    EXPECT_GT(controller->currentLaunchpadScale(), 1.0);
    EXPECT_LT(controller->currentLaunchpadScale(), Controller::winScale);
    EXPECT_TRUE(controller->panel()->isShowingSnapshots());

    test::advance(0.13);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    EXPECT_EQ(controller->currentLaunchpadScale(), 1.0);
    EXPECT_GE(controller->visibleAlpha(), 0.99);
    EXPECT_TRUE(backgroundLayer().animationKeys().isEmpty());
    EXPECT_FALSE(controller->panel()->isShowingSnapshots());

    // Later shows start at once.
    hideFully();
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
        controller = makeController();
        primed();
        o = -1.0;
        c.setUp();
        controller->toggleLauncher();
        EXPECT_EQ(controller->fadeState(), c.after);
        EXPECT_EQ(controller->isVisible(), c.visibleAfter);
        const QString key = c.after == WindowFadeState::fadingIn ? Controller::fadeInKey : Controller::fadeOutKey;
        const auto* animation = backgroundAnimation(key);
        if (c.name == std::string("fading in while ordered out: nothing")) {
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
    EXPECT_EQ(willAppear(), appeared);
    EXPECT_EQ(didDisappear(), disappeared);
}

// --- Completions and the order-in and order-out points ---

TEST_F(WindowControllerTest, AHidesCompletionRunsAfterTheOrderOutAndOnlyWhenNothingTookOver)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    std::vector<std::string> calls;
    controller->dismissLauncher([&] {
        calls.push_back(controller->isVisible() ? "visible" : "ordered out");
        EXPECT_EQ(didDisappear(), disappeared + 1);
    });
    // A second dismissal during the hide is ignored, and its completion is dropped.
    controller->dismissLauncher([&] { calls.push_back("second"); });
    test::advance(0.2);
    EXPECT_TRUE(calls.empty());
    test::advance(0.1);
    EXPECT_EQ(calls, std::vector<std::string>{"ordered out"});
    EXPECT_EQ(controller->panelAlpha(), 0.0);
    EXPECT_EQ(controller->visibleAlpha(), 0.0);

    // A show during the hide drops the hide's completion for good.
    showFully();
    controller->dismissLauncher([&] { calls.push_back("superseded"); });
    test::advance(0.1);
    controller->toggleLauncher();
    test::advance(1.0);
    controller->dismissLauncher();
    test::advance(1.0);
    EXPECT_EQ(calls, std::vector<std::string>{"ordered out"});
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
    test::advance(0.4);
    EXPECT_EQ(willAppear(), 1);
    EXPECT_EQ(didDisappear(), 1);

    // A dismissal of a panel that is not on screen orders nothing out.
    controller->dismissLauncher();
    test::advance(0.4);
    EXPECT_EQ(didDisappear(), 1);
    showFully();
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
    refreshRate = 144.0;
    controller->showLauncher();
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 144, 120}));
    const auto* fadeIn = backgroundAnimation(Controller::fadeInKey);
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_EQ(fadeIn->preferredFrameRateRange(), (platform::FrameRateRange{60, 144, 120}));
    test::advance(0.4);

    refreshRate = 30.0;
    controller->dismissLauncher(); // a hide keeps the stored range
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 144, 120}));
    test::advance(0.4);
    controller->showLauncher();
    EXPECT_EQ(LaunchpadConfig::frameRateRange(), (FrameRateRange{60, 60, 60}));
}

// --- Focus ---

TEST_F(WindowControllerTest, LosingTheFocusToAnotherApplicationHidesTheLauncherAfterAFifthOfASecond)
{
    primed();
    showFully();
    keyWindow = nullptr;
    controller->windowDidResignKey();
    test::advance(0.19);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    test::advance(0.01);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::fadingOut);
    test::advance(0.3);
    EXPECT_FALSE(controller->isVisible());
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
        preferences.setWindowOpacity(1.0);
        preferences.show();
        c.prepare();
        controller->windowDidResignKey();
        test::advance(0.5);
        EXPECT_EQ(controller->isVisible(), c.staysShown);
        keyWindow = nullptr;
        if (controller->isVisible()) {
            hideFully();
        }
    }

    // The focus lost while the launcher fades in.
    controller->showLauncher();
    test::advance(0.05);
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
    controller->windowDidBecomeKey();
    EXPECT_EQ(preferencesClosed, 1);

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
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Wide"), QRectF(0, 0, 1920, 1080), 2, QRectF(0, 0, 1920, 1050));
    screens.addScreen(QStringLiteral("Side"), QRectF(1920, 0, 1280, 1024), 3);
    const int layouts = gridLayouts();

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
    test::advance(0.05);
    controller->toggleLauncher();
    test::advance(1.0);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(corners.moves, 1);
    // The next show fits the panel again.
    hideFully();
    controller->showLauncher();
    EXPECT_EQ(controller->window()->geometry(), QRect(0, 0, 1440, 900));
}

TEST_F(WindowControllerTest, AChangedVisibleFrameAloneRelaysTheGridOnlyThroughTheScreenCheck)
{
    screens.setScreens({});
    screens.addScreen(QStringLiteral("Main"), mainFrame, 1, QRectF(0, 60, 1440, 840));
    const int layouts = gridLayouts();

    controller->relayoutWindow(false);
    EXPECT_EQ(gridLayouts(), layouts);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 0, 1440, 875));

    controller->screenParametersChanged(); // same number of screens
    EXPECT_EQ(gridLayouts(), layouts + 1);
    EXPECT_EQ(controller->screenInfo().visibleFrame, QRectF(0, 60, 1440, 840));
    EXPECT_EQ(corners.moves, 1);

    state->setHotCorner(HotCorner::off);
    controller->relayoutIfScreenChanged();
    EXPECT_EQ(gridLayouts(), layouts + 1);
    EXPECT_EQ(corners.moves, 1);
}

TEST_F(WindowControllerTest, WithoutATargetScreenTheFitsChangeNothing)
{
    controller->window()->setGeometry(5, 5, 100, 100);
    screens.setScreens({});
    controller->relayoutWindow(false);
    controller->relayoutIfScreenChanged();
    EXPECT_EQ(controller->window()->geometry(), QRect(5, 5, 100, 100));
}

// --- Visibility ---

TEST_F(WindowControllerTest, AnOrderedOutPanelIsInvisibleWhateverItsLayersSay)
{
    backgroundLayer().setOpacity(1.0);
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    EXPECT_EQ(controller->visibleAlpha(), 0.0);
}

// --- Pinches ---

TEST_F(WindowControllerTest, APinchInOrdersTheHiddenPanelInAndTheLayersFollowTheFingers)
{
    primed();
    auto& background = dynamic_cast<PlainBackground&>(*controller->background());
    const int refreshes = background.refreshCount();
    const int appeared = willAppear();
    menuBar.clear();

    controller->trackProgress(TrackpadGesture::pinchIn, 0.3);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(willAppear(), appeared + 1);
    EXPECT_EQ(background.refreshCount(), refreshes + 1);
    EXPECT_EQ(controller->pinStartTime(), test::manualClock().now());
    EXPECT_DOUBLE_EQ(controller->currentOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(contentLayer().presentation().opacity, 0.3);
    EXPECT_NEAR(controller->currentLaunchpadScale(), 1.035, 1e-12);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    test::advance(0.05);
    const double started = controller->pinStartTime();
    controller->trackProgress(TrackpadGesture::pinchIn, 0.4);
    EXPECT_EQ(controller->pinStartTime(), started);
    EXPECT_EQ(willAppear(), appeared + 1);
    // The menu bar shows 1 − the opacity before each step.
    ASSERT_EQ(menuBar.size(), 2u);
    EXPECT_DOUBLE_EQ(menuBar[0], 1.0);
    EXPECT_DOUBLE_EQ(menuBar[1], 0.7);
    EXPECT_TRUE(controller->panel()->isShowingSnapshots());
}

TEST_F(WindowControllerTest, APinchThatHasNothingToDoIsIgnoredWithItsEnd)
{
    primed();
    controller->trackProgress(TrackpadGesture::pinchOut, 0.5);
    EXPECT_EQ(controller->pinStartTime(), 0.0);
    EXPECT_FALSE(controller->isVisible());
    controller->trackCompleted(TrackpadGesture::pinchOut, 0.5);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);

    showFully();
    controller->trackProgress(TrackpadGesture::pinchIn, 0.5);
    EXPECT_EQ(controller->pinStartTime(), 0.0);
    EXPECT_EQ(controller->currentOpacity(), 1.0);
    controller->trackCompleted(TrackpadGesture::pinchIn, 0.5);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(WindowControllerTest, APinchEndsInTheDirectionItsSpeedAndDistanceDecide)
{
    struct Case {
        const char* name;
        TrackpadGesture gesture;
        double progress;
        double heldFor;
        // The fade that starts; none for the ends that hide at once.
        std::optional<WindowFadeState> fade;
        double duration;
        bool shownAtTheEnd;
    };
    const auto in = TrackpadGesture::pinchIn;
    const auto out = TrackpadGesture::pinchOut;
    const std::vector<Case> cases = {
        {"fast pinch-in, short way", in, 0.1, 0.3, WindowFadeState::fadingIn, 0.9 * 0.24, true},
        {"slow pinch-in past half", in, 0.5, 0.6, WindowFadeState::fadingIn, 0.42, true},
        {"slow pinch-in short of half", in, 0.49, 0.6, WindowFadeState::fadingOut, 0.42, false},
        {"slow pinch-in released at no progress", in, 0.0, 0.6, std::nullopt, 0.0, false},
        {"fast pinch-in released at no progress", in, 0.0, 0.3, WindowFadeState::fadingIn, 0.24, true},
        {"fast pinch-out, short way", out, 0.2, 0.3, WindowFadeState::fadingOut, 0.8 * 0.24, false},
        {"slow pinch-out to half", out, 0.5, 0.6, WindowFadeState::fadingOut, 0.42, false},
        {"slow pinch-out short of half", out, 0.49, 0.6, WindowFadeState::fadingIn, 0.42, true},
        {"slow pinch-out all the way", out, 1.0, 0.6, std::nullopt, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller = makeController();
        primed();
        if (c.gesture == out) {
            showFully();
        }
        const int disappeared = didDisappear();
        controller->setPinStartTime(0);
        controller->trackProgress(c.gesture, c.gesture == in ? 0.2 : 0.1);
        test::advance(c.heldFor);
        controller->trackProgress(c.gesture, c.progress);
        controller->trackCompleted(c.gesture, c.progress);
        if (c.fade) {
            EXPECT_EQ(controller->fadeState(), *c.fade);
            const QString key = *c.fade == WindowFadeState::fadingIn ? Controller::fadeInKey : Controller::fadeOutKey;
            const auto* animation = backgroundAnimation(key);
            ASSERT_NE(animation, nullptr);
            EXPECT_NEAR(animation->duration(), c.duration, 1e-9);
        } else {
            // Nothing would show: the panel goes at once rather than keep the focus invisibly.
            EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
            EXPECT_FALSE(controller->isVisible());
            EXPECT_EQ(didDisappear(), disappeared + 1);
            EXPECT_EQ(controller->visibleAlpha(), 0.0);
            EXPECT_EQ(menuBar.back(), 1.0);
        }
        test::advance(0.5);
        EXPECT_EQ(controller->isVisible(), c.shownAtTheEnd);
        EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
        if (c.shownAtTheEnd) {
            EXPECT_GE(controller->visibleAlpha(), 0.99);
        }
    }
}

TEST_F(WindowControllerTest, APinchInDuringAHideTakesTheLayersOverAndTheHidesEndDoesNothing)
{
    primed();
    showFully();
    const int disappeared = didDisappear();
    bool completed = false;
    controller->dismissLauncher([&] { completed = true; });
    test::advance(0.1);
    // What the pinch-begin handler does.
    controller->setCurrentAnimationKey(std::nullopt);
    controller->setFadeState(WindowFadeState::idle);
    controller->setPinStartTime(0);

    controller->trackProgress(TrackpadGesture::pinchIn, 0.6);
    test::advance(0.6);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_DOUBLE_EQ(controller->currentOpacity(), 0.6);
    controller->trackCompleted(TrackpadGesture::pinchIn, 0.6);
    test::advance(0.5);
    EXPECT_FALSE(completed);
    EXPECT_EQ(didDisappear(), disappeared);
    EXPECT_EQ(controller->visibleAlpha(), 1.0);
}

// --- Painting ---

TEST_F(WindowControllerTest, MidFadeThePanelPaintsScaledTranslucentSnapshotsAndLaterTheLiveViews)
{
    primed();
    controller->showLauncher();
    test::advance(0.06);
    const double o = controller->currentOpacity();
    ASSERT_GT(o, 0.1);
    ASSERT_LT(o, 0.9);
    ASSERT_TRUE(controller->panel()->isShowingSnapshots());

    const QImage midFade = controller->window()->grab().toImage();
    if (const QString dir = qEnvironmentVariable("AMBRIX_GRAB_DIR"); !dir.isEmpty()) {
        midFade.save(QDir(dir).filePath(QStringLiteral("launcher-mid-fade.png")));
    }
    // The backdrop is opaque: its pixels carry the presented opacity.
    const QColor corner = midFade.pixelColor(5, 5);
    EXPECT_NEAR(corner.alphaF(), o, 0.02);

    test::advance(0.4);
    EXPECT_FALSE(controller->panel()->isShowingSnapshots());
    EXPECT_TRUE(controller->panel()->contentSnapshot().isNull());
    const QImage shown = controller->window()->grab().toImage();
    if (const QString dir = qEnvironmentVariable("AMBRIX_GRAB_DIR"); !dir.isEmpty()) {
        shown.save(QDir(dir).filePath(QStringLiteral("launcher-shown.png")));
    }
    EXPECT_EQ(shown.pixelColor(5, 5).alpha(), 255);
}

TEST_F(WindowControllerTest, WithoutACompositorTheTimingsRunButTheOpacityIsSnapped)
{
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
    EXPECT_EQ(midFade.pixelColor(5, 5).alpha(), 255);
    test::advance(0.2);
    EXPECT_EQ(controller->fadeState(), WindowFadeState::idle);
}

#pragma once

#include "launcher/PlainBackground.h"

// A fresh launcher window controller over one fake screen, with every outside service recorded.

#include "app/AppState.h"
#include "app/ToastManager.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/AlwaysKeyPanel.h"
#include "launcher/LaunchpadViewController.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/anim/AnimationGroup.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/Screens.h"
#include "support/TestSupport.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ambrix::test {

using Controller = LaunchpadWindowController;

// Counts how often the launcher asked for the hot corners to follow the screens.
struct CountingHotCorners {
    int moves = 0;
};

// One 1440 × 900 screen with a 25-point bar at the top.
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
        e.makeBackground = [](QWidget* panel) -> std::unique_ptr<LaunchpadBackground> {
            return std::make_unique<PlainBackground>(panel);
        };
        e.moveHotCorners = [this] { ++corners.moves; };
        e.closePreferences = [this] { ++preferencesClosed; };
        e.keyWindow = [this] { return keyWindow; };
        e.refreshRate = [this](const QWidget*) { return refreshRate; };
        e.isCompositing = [this] { return compositing; };
        e.setMenuBarAlpha = [this](double alpha) { menuBar.push_back(alpha); };
        e.toasts = &toasts;
        e.dropAppOnDock = [this](const QPointF&, const QUrl& url) {
            dockDrops.append(url);
            return true;
        };
        e.observesSystem = false;
        return std::make_unique<Controller>(std::move(e));
    }

    platform::Layer& backgroundLayer() { return controller->panel()->backgroundLayer(); }
    platform::Layer& contentLayer() { return controller->panel()->contentLayer(); }
    LaunchpadViewController& vc() { return *controller->launchpadVC(); }
    int willAppear() { return vc().willAppearCount(); }
    int didDisappear() { return vc().didDisappearCount(); }
    // The grid's layouts since the first call: each one reads the grid's screen once.
    int gridLayouts()
    {
        LaunchpadContentView* grid = vc().contentView();
        if (countedGrid != grid) {
            countedGrid = grid;
            gridLayoutCount = 0;
            grid->screenLookup = [this](const QWidget* view) -> std::optional<platform::ScreenInfo> {
                ++gridLayoutCount;
                return LaunchpadContentView::screenOfWindow(view);
            };
        }
        return gridLayoutCount;
    }
    LaunchpadContentView* countedGrid = nullptr;
    int gridLayoutCount = 0;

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
    // The applications the shell's Dock functions were asked to keep.
    QList<QUrl> dockDrops;
    QWidget* keyWindow = nullptr;
    double refreshRate = 60.0;
    bool compositing = true;
    std::vector<double> menuBar;
    std::unique_ptr<Controller> controller;
};

} // namespace ambrix::test

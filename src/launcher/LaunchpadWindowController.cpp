#include "launcher/LaunchpadWindowController.h"

#include "app/AppState.h"
#include "app/ScreenHelpers.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/LaunchpadViewController.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/WindowLevel.h"

#include <QGuiApplication>
#include <QPalette>
#include <QVBoxLayout>
#include <QScreen>
#include <QWidget>

namespace ambrix {

namespace {
const QString fadeOutKey = QStringLiteral("fadeOut");
// A pinch that ends past this share of its way completes its direction.
constexpr double pinchCompletionThreshold = 0.5;
} // namespace

LaunchpadWindowController& LaunchpadWindowController::shared()
{
    static auto* controller = new LaunchpadWindowController;
    return *controller;
}

LaunchpadWindowController::LaunchpadWindowController(QObject* parent)
    : QObject(parent)
    , panel_(std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool))
{
    panel_->setObjectName(QStringLiteral("LaunchpadPanel"));
    panel_->setWindowTitle(QStringLiteral("Ambrix"));
    platform::setWindowLevel(panel_.get(), AppState::shared().isHideDock() ? platform::WindowLevel::launcherFullScreen
                                                                           : platform::WindowLevel::launcherBelowDock);
    // A dark fill stands in for the background until the panel has its own.
    QPalette dark = panel_->palette();
    dark.setColor(QPalette::Window, QColor(22, 25, 34));
    panel_->setPalette(dark);
    panel_->setAutoFillBackground(true);
    launchpadVC_ = new LaunchpadViewController(panel_.get());
    auto* fill = new QVBoxLayout(panel_.get());
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(launchpadVC_->view());
    QPointer<LaunchpadWindowController> weakSelf(this);
    connect(launchpadVC_->contentView(), &LaunchpadContentView::dismissRequested, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->dismissLauncher();
        }
    });
    relayoutWindow(true);
}

LaunchpadWindowController::~LaunchpadWindowController() = default;

QWidget* LaunchpadWindowController::window() const
{
    return panel_.get();
}

LaunchpadViewController* LaunchpadWindowController::launchpadVC() const
{
    return launchpadVC_.data();
}

bool LaunchpadWindowController::isVisible() const
{
    return panel_ && panel_->isVisible();
}

void LaunchpadWindowController::toggleLauncher()
{
    if (isVisible() && fadeState_ != WindowFadeState::fadingOut) {
        dismissLauncher();
    } else {
        showLauncher();
    }
}

void LaunchpadWindowController::showLauncher()
{
    relayoutWindow(false);
    // The show is instant: a pending hide is superseded by clearing its key.
    currentAnimationKey_.reset();
    fadeState_ = WindowFadeState::idle;
    orderIn();
}

void LaunchpadWindowController::orderIn()
{
    if (!panel_->isVisible() && launchpadVC_) {
        launchpadVC_->viewWillAppear();
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
    if (launchpadVC_ && launchpadVC_->contentView()) {
        launchpadVC_->contentView()->setFocus();
    }
}

void LaunchpadWindowController::dismissLauncher(std::function<void()> completion)
{
    if (fadeState_ == WindowFadeState::fadingOut) {
        return;
    }
    fadeState_ = WindowFadeState::fadingOut;
    currentAnimationKey_ = fadeOutKey;
    const bool wasVisible = panel_->isVisible();
    panel_->hide();
    if (wasVisible && launchpadVC_) {
        launchpadVC_->viewDidDisappear();
    }
    QPointer<LaunchpadWindowController> weakSelf(this);
    platform::DispatchQueue::main().async([weakSelf, completion = std::move(completion)] {
        if (!weakSelf || weakSelf->currentAnimationKey_ != fadeOutKey) {
            return;
        }
        weakSelf->currentAnimationKey_.reset();
        weakSelf->fadeState_ = WindowFadeState::idle;
        if (completion) {
            completion();
        }
    });
}

void LaunchpadWindowController::handleSilentLoginLaunch() {}

void LaunchpadWindowController::relayoutWindow(bool onlyWhenHidden)
{
    if (onlyWhenHidden && isVisible()) {
        return;
    }
    QScreen* screen = targetScreen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        panel_->setGeometry(screen->geometry());
    }
}

void LaunchpadWindowController::trackProgress(TrackpadGesture gesture, double)
{
    if (pinStartTime_ == 0) {
        pinStartTime_ = platform::Clock::current().now();
    }
    if (gesture == TrackpadGesture::pinchIn && !isVisible()) {
        currentAnimationKey_.reset();
        fadeState_ = WindowFadeState::idle;
        orderIn();
    }
}

void LaunchpadWindowController::trackCompleted(TrackpadGesture gesture, double progress)
{
    pinStartTime_ = 0;
    const bool completes = progress >= pinchCompletionThreshold;
    const bool wantsShown = gesture == TrackpadGesture::pinchIn ? completes : !completes;
    if (wantsShown) {
        showLauncher();
    } else if (isVisible()) {
        dismissLauncher();
    }
}

} // namespace ambrix

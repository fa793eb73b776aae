#include "launcher/LaunchpadWindowController.h"

#include "app/AppState.h"
#include "app/ScreenHelpers.h"
#include "app/ToastManager.h"
#include "cells/LaunchpadAppIconView.h"
#include "grid/LaunchpadContentView.h"
#include "launcher/AlwaysKeyPanel.h"
#include "launcher/LaunchpadBackground.h"
#include "launcher/LaunchpadViewController.h"
#include "launcher/PlainBackground.h"
#include "launcher/WallpaperBackground.h"
#include "platform/anim/AnimationGroup.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/dispatch/Clock.h"
#include "platform/system/ProcessMemory.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/MenuBarAlpha.h"
#include "platform/ui/Screens.h"
#include "platform/ui/WindowHelpers.h"
#include "platform/ui/WindowLevel.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ambrix {

const QString LaunchpadWindowController::fadeInKey = QStringLiteral("fadeIn");
const QString LaunchpadWindowController::fadeOutKey = QStringLiteral("fadeOut");
const QString LaunchpadWindowController::scaleInKey = QStringLiteral("scaleIn");
const QString LaunchpadWindowController::scaleOutKey = QStringLiteral("scaleOut");

namespace {

// An animation of duration 0 would take the animation model's default length; a fade with
// nothing left to cover ends at the next frame instead.
constexpr double shortestFade = 0.001;

LaunchpadWindowController::Environment withDefaults(LaunchpadWindowController::Environment env)
{
    LaunchpadWindowController::Environment standard = LaunchpadWindowController::Environment::standard();
    if (!env.state) {
        env.state = standard.state;
    }
    if (!env.makeBackground) {
        env.makeBackground = std::move(standard.makeBackground);
    }
    if (!env.moveHotCorners) {
        env.moveHotCorners = std::move(standard.moveHotCorners);
    }
    if (!env.closePreferences) {
        env.closePreferences = std::move(standard.closePreferences);
    }
    if (!env.keyWindow) {
        env.keyWindow = std::move(standard.keyWindow);
    }
    if (!env.refreshRate) {
        env.refreshRate = std::move(standard.refreshRate);
    }
    if (!env.isCompositing) {
        env.isCompositing = std::move(standard.isCompositing);
    }
    if (!env.setMenuBarAlpha) {
        env.setMenuBarAlpha = std::move(standard.setMenuBarAlpha);
    }
    if (!env.toasts) {
        env.toasts = standard.toasts;
    }
    return env;
}

// The common timing of every show and hide animation.
void configure(platform::Animation& animation, double duration, const platform::TimingFunction& timing)
{
    const FrameRateRange& range = LaunchpadConfig::frameRateRange();
    animation.setDuration(std::max(duration, shortestFade));
    animation.setTimingFunction(timing);
    animation.setFillMode(platform::FillMode::forwards);
    animation.setRemovedOnCompletion(false);
    animation.setPreferredFrameRateRange({range.minimum, range.maximum, range.preferred});
}

platform::BasicAnimation fade(const QString& keyPath, double from, double to)
{
    platform::BasicAnimation animation(keyPath);
    animation.setFromValue(from);
    animation.setToValue(to);
    return animation;
}

} // namespace

LaunchpadWindowController::Environment LaunchpadWindowController::Environment::standard()
{
    Environment env;
    env.state = &AppState::shared();
    env.makeBackground = [](QWidget* panel) -> std::unique_ptr<LaunchpadBackground> {
        return std::make_unique<WallpaperBackground>(panel);
    };
    env.closePreferences = [] {
        if (PreferencesWindow::isInstalled()) {
            PreferencesWindow::shared().close();
        }
    };
    env.keyWindow = [] { return QApplication::activeWindow(); };
    env.refreshRate = [](const QWidget* panel) {
        const QScreen* screen = panel ? panel->screen() : nullptr;
        return screen ? screen->refreshRate() : 0.0;
    };
    env.isCompositing = [] { return platform::isCompositingActive(); };
    env.setMenuBarAlpha = [](double alpha) { platform::setMenuBarAlpha(alpha); };
    env.toasts = &ToastManager::shared();
    return env;
}

LaunchpadWindowController::LaunchpadWindowController(QObject* parent)
    : LaunchpadWindowController(Environment::standard(), parent)
{
}

LaunchpadWindowController::LaunchpadWindowController(Environment environment, QObject* parent)
    : QObject(parent), env_(withDefaults(std::move(environment))), menuBarFade_(env_.setMenuBarAlpha)
{
    buildPanel();
    if (env_.observesSystem) {
        observeSystem();
    }
}

LaunchpadWindowController::~LaunchpadWindowController()
{
    platform::cancelAndReset(focusLossWork_);
    platform::cancelAndReset(screenChangeWork_);
}

void LaunchpadWindowController::buildPanel()
{
    panel_ = std::make_unique<AlwaysKeyPanel>();
    const bool compositing = env_.isCompositing();
    if (compositing) {
        panel_->setAttribute(Qt::WA_TranslucentBackground);
    }
    panel_->setBlendsOpacity(compositing);
    updateWindowLevel();

    background_ = env_.makeBackground(panel_.get());
    LaunchpadViewController::Environment content;
    content.tileServices = env_.tileServices;
    content.dropAppOnDock = env_.dropAppOnDock;
    launchpadVC_ = new LaunchpadViewController(panel_.get(), std::move(content));
    panel_->setBackgroundView(background_ ? background_->view() : nullptr);
    panel_->setContentView(launchpadVC_->view());
    // Hidden from the start, so that the first show fades in like every later one.
    setLayersHidden();

    QPointer<LaunchpadWindowController> weakSelf(this);
    connect(launchpadVC_->contentView(), &LaunchpadContentView::dismissRequested, this, [weakSelf] {
        if (weakSelf) {
            weakSelf->dismissLauncher();
        }
    });
    // A close by the window manager is a dismissal like any other: the order-out work runs.
    connect(panel_.get(), &AlwaysKeyPanel::closeRequested, this, [weakSelf] {
        if (weakSelf && weakSelf->isVisible()) {
            weakSelf->dismissLauncher();
        }
    });

    ScreenInfo info;
    if (const auto frame = targetFrame(&info)) {
        screenInfo_ = info;
        panel_->setGeometry(*frame);
    }
    setPanelAlpha(1.0);
    if (env_.toasts) {
        env_.toasts->attach(panel_.get(), panel_.get());
    }

    // The native window (a few X round trips) is made in the next turn of the main queue: the
    // first show's wait absorbs it there, and a show that comes first makes it itself.
    platform::DispatchQueue::main().async([weakSelf] {
        if (weakSelf) {
            weakSelf->makeNativeWindow();
        }
    });
}

void LaunchpadWindowController::makeNativeWindow()
{
    if (nativeWindowMade_ || !panel_) {
        return;
    }
    nativeWindowMade_ = true;
    // The native window carries the taskbar and desktop hints; it is made still hidden.
    panel_->winId();
    platform::setSkipsTaskbarAndPager(panel_->windowHandle(), true);
    platform::setOnAllDesktops(panel_->windowHandle(), false);
    // The panel's pointer, as the show would give it. The first use of a pointer shape reads it
    // from the cursor theme on disk; done here, the show finds it loaded.
    panel_->windowHandle()->setCursor(panel_->cursor());
}

void LaunchpadWindowController::observeSystem()
{
    auto* app = qGuiApp;
    if (!app) {
        return;
    }
    connect(app, &QGuiApplication::focusWindowChanged, this, &LaunchpadWindowController::handleFocusWindowChanged);
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && panelIsKey_) {
            panelIsKey_ = false;
            windowDidResignKey();
        }
    });
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        scheduleScreenParametersChanged();
    });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { scheduleScreenParametersChanged(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { scheduleScreenParametersChanged(); });
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
}

void LaunchpadWindowController::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { scheduleScreenParametersChanged(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { scheduleScreenParametersChanged(); });
}

void LaunchpadWindowController::scheduleScreenParametersChanged()
{
    // Qt reports one change of the layout as several signals; they are handled once, together.
    if (screenChangeWork_ && !screenChangeWork_->isCancelled()) {
        return;
    }
    QPointer<LaunchpadWindowController> weakSelf(this);
    screenChangeWork_ = platform::DispatchWorkItem::make([weakSelf] {
        if (weakSelf) {
            weakSelf->screenChangeWork_.reset();
            weakSelf->screenParametersChanged();
        }
    });
    platform::DispatchQueue::main().async(screenChangeWork_);
}

void LaunchpadWindowController::handleFocusWindowChanged(QWindow* focus)
{
    QWindow* handle = panel_ ? panel_->windowHandle() : nullptr;
    const bool isKey = handle && focus == handle;
    if (panelIsKey_ && !isKey) {
        panelIsKey_ = false;
        windowDidResignKey();
    } else if (!panelIsKey_ && isKey) {
        panelIsKey_ = true;
        windowDidBecomeKey();
    }
}

QWidget* LaunchpadWindowController::window() const
{
    return panel_.get();
}

bool LaunchpadWindowController::isVisible() const
{
    return panel_ && panel_->isVisible();
}

LaunchpadViewController* LaunchpadWindowController::launchpadVC() const
{
    return launchpadVC_.data();
}

// --- Show and hide ---

void LaunchpadWindowController::toggleLauncher()
{
    if (!panel_) {
        return;
    }
    switch (fadeState_) {
    case WindowFadeState::idle:
        if (isVisible()) {
            dismissLauncher(0.0, true);
        } else {
            showLauncher();
        }
        break;
    case WindowFadeState::fadingIn:
        if (isVisible()) {
            dismissLauncher(0.0, true);
        }
        break;
    case WindowFadeState::fadingOut: showLauncher(); break;
    }
}

void LaunchpadWindowController::showLauncher()
{
    relayoutWindow(false);
    if (background_) {
        background_->refreshBackground(true);
    }
    if (isFirstLaunch_) {
        // The start's first layout can come before this first present; the grid takes it once
        // the window is up rather than have the window wait for it.
        if (launchpadVC_) {
            launchpadVC_->holdDisplayUpdates();
        }
        QPointer<LaunchpadWindowController> weakSelf(this);
        // The wait also readies the panel's full-screen picture, which the first frame would
        // otherwise have to bring in page by page.
        platform::DispatchQueue::main().async([weakSelf] {
            if (weakSelf && weakSelf->panel_) {
                weakSelf->makeNativeWindow();
                platform::prepareBackingStore(weakSelf->panel_.get());
            }
        });
        platform::DispatchQueue::main().asyncAfter(firstPresentDelay, [weakSelf] {
            if (weakSelf) {
                if (weakSelf->launchpadVC_) {
                    weakSelf->launchpadVC_->releaseDisplayUpdates();
                }
                weakSelf->presentLauncher(0.0, true);
                weakSelf->isFirstLaunch_ = false;
            }
        });
        return;
    }
    presentLauncher(0.0, true);
}

void LaunchpadWindowController::presentLauncher(double duration, bool fromCurrent)
{
    if (!panel_ || fadeState_ == WindowFadeState::fadingIn) {
        return;
    }
    updateFrameRateRange();
    // Both start values are read from what is on screen before the running animations go, so a
    // reversal continues from where the launcher is seen.
    const double o = currentOpacity();
    const double scale = currentLaunchpadScale();
    const double d = fromCurrent ? (1.0 - o) * animationDuration : duration;
    animateMenuBarAlpha(1.0 - o, 0.0, d);
    recentreContentAnchor();
    fadeState_ = WindowFadeState::fadingIn;
    currentAnimationKey_ = fadeInKey;

    platform::Layer& background = panel_->backgroundLayer();
    platform::Layer& content = panel_->contentLayer();
    background.removeAllAnimations();
    content.removeAllAnimations();
    if (!panel_->isVisible()) {
        setPanelAlpha(1.0);
        orderIn();
    }

    platform::BasicAnimation backgroundFade = fade(QStringLiteral("opacity"), o, 1.0);
    configure(backgroundFade, d, platform::TimingFunction::easeOut());
    platform::AnimationGroup group;
    group.addAnimation(fade(QStringLiteral("transform.scale"), scale, 1.0));
    group.addAnimation(fade(QStringLiteral("opacity"), o, 1.0));
    configure(group, d, platform::TimingFunction::easeOut());

    QPointer<LaunchpadWindowController> weakSelf(this);
    {
        platform::TransactionScope transaction([weakSelf] {
            if (weakSelf) {
                weakSelf->endOfShow();
            }
        });
        background.add(backgroundFade, fadeInKey);
        content.add(group, scaleInKey);
    }
    refreshPresentation();
}

void LaunchpadWindowController::dismissLauncher(double duration, bool fromCurrent, std::function<void()> completion)
{
    if (!panel_) {
        if (completion) {
            completion();
        }
        return;
    }
    if (fadeState_ == WindowFadeState::fadingOut) {
        // The running hide takes the completion along.
        if (completion) {
            hideCompletions_.emplace_back(hideCount_, std::move(completion));
        }
        return;
    }
    const std::uint64_t hide = ++hideCount_;
    if (completion) {
        hideCompletions_.emplace_back(hide, std::move(completion));
    }
    const double o = currentOpacity();
    const double scale = currentLaunchpadScale();
    const double d = fromCurrent ? o * animationDuration : duration;
    animateMenuBarAlpha(1.0 - o, 1.0, d);
    recentreContentAnchor();
    fadeState_ = WindowFadeState::fadingOut;
    currentAnimationKey_ = fadeOutKey;

    platform::Layer& background = panel_->backgroundLayer();
    platform::Layer& content = panel_->contentLayer();
    background.removeAllAnimations();
    content.removeAllAnimations();

    platform::BasicAnimation backgroundFade = fade(QStringLiteral("opacity"), o, 0.0);
    configure(backgroundFade, d, platform::TimingFunction::easeIn());
    platform::AnimationGroup group;
    group.addAnimation(fade(QStringLiteral("transform.scale"), scale, winScale));
    group.addAnimation(fade(QStringLiteral("opacity"), o, 0.0));
    configure(group, d, platform::TimingFunction::easeIn());

    QPointer<LaunchpadWindowController> weakSelf(this);
    {
        platform::TransactionScope transaction([weakSelf, hide] {
            if (weakSelf) {
                weakSelf->endOfHide(hide);
            }
        });
        background.add(backgroundFade, fadeOutKey);
        content.add(group, scaleOutKey);
    }
    refreshPresentation();
}

void LaunchpadWindowController::endOfShow()
{
    if (currentAnimationKey_ != fadeInKey || fadeState_ != WindowFadeState::fadingIn || !panel_) {
        return;
    }
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        panel_->backgroundLayer().setOpacity(1.0);
        panel_->contentLayer().setOpacity(1.0);
        panel_->contentLayer().setTransform(platform::LayerTransform::identity());
        panel_->backgroundLayer().removeAnimation(fadeInKey);
        panel_->contentLayer().removeAnimation(scaleInKey);
    }
    fadeState_ = WindowFadeState::idle;
    refreshPresentation();
}

void LaunchpadWindowController::endOfHide(std::uint64_t hide)
{
    if (!panel_) {
        return;
    }
    const bool latest = hide == hideCount_;
    if (latest && currentAnimationKey_ == fadeOutKey && fadeState_ == WindowFadeState::fadingOut) {
        {
            platform::TransactionScope transaction;
            transaction.setDisableActions(true);
            setLayersHidden();
            panel_->backgroundLayer().removeAnimation(fadeOutKey);
            panel_->contentLayer().removeAnimation(scaleOutKey);
        }
        fadeState_ = WindowFadeState::idle;
        setPanelAlpha(0.0);
        orderOut();
    } else if (latest && !currentAnimationKey_ && fadeState_ == WindowFadeState::idle && pinStartTime_ == 0
               && isVisible() && currentOpacity() <= 0.0) {
        // A pinch-in that began during this hide took its bookkeeping over but never moved the
        // layers: nothing shows, so the panel must not stay in front, holding the focus and
        // taking the next click.
        hideAtOnce();
    }
    runHideCompletions(hide);
}

void LaunchpadWindowController::runHideCompletions(std::uint64_t hide)
{
    // Taken out first: a completion may start another hide.
    std::vector<std::function<void()>> due;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> later;
    for (auto& entry : hideCompletions_) {
        if (entry.first <= hide) {
            due.push_back(std::move(entry.second));
        } else {
            later.push_back(std::move(entry));
        }
    }
    hideCompletions_ = std::move(later);
    for (const auto& completion : due) {
        completion();
    }
}

void LaunchpadWindowController::hideAtOnce()
{
    animateMenuBarAlpha(1.0 - currentOpacity(), 1.0, 0.0);
    panel_->backgroundLayer().removeAllAnimations();
    panel_->contentLayer().removeAllAnimations();
    setLayersHidden();
    fadeState_ = WindowFadeState::idle;
    setPanelAlpha(0.0);
    orderOut();
}

void LaunchpadWindowController::setLayersHidden()
{
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    panel_->backgroundLayer().setOpacity(0.0);
    panel_->contentLayer().setOpacity(0.0);
    panel_->contentLayer().setTransform(platform::LayerTransform::scaling(winScale));
}

void LaunchpadWindowController::orderIn()
{
    // The grid lays itself out before the first frame shows it.
    if (launchpadVC_) {
        launchpadVC_->viewWillAppear();
    }
    makeNativeWindow();
    {
        // The tiles shown with the window scale their pictures together.
        const LaunchpadAppIconView::DisplayPictureBatch pictures;
        // A window that is mapped anew goes on top of its level; no raise is needed.
        panel_->show();
    }
    panel_->activateWindow();
    if (launchpadVC_ && launchpadVC_->view() && !panel_->focusWidget()) {
        launchpadVC_->view()->setFocus();
    }
}

void LaunchpadWindowController::orderOut()
{
    if (!panel_->isVisible()) {
        return;
    }
    panel_->hide();
    if (launchpadVC_) {
        launchpadVC_->viewDidDisappear();
    }
    // The hidden launcher let go of its pictures; the pages they took go back to the system.
    platform::ProcessMemory::releaseFreePages();
}

void LaunchpadWindowController::setPanelAlpha(double alpha)
{
    // Bookkeeping only: the native window stays opaque, since the panel is at alpha 0 only while
    // ordered out, and the layers do all the fading.
    panelAlpha_ = alpha;
}

void LaunchpadWindowController::recentreContentAnchor()
{
    platform::Layer& content = panel_->contentLayer();
    if (content.anchorPoint() == QPointF(0.5, 0.5)) {
        return;
    }
    const QRectF frame = content.frame();
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    content.setAnchorPoint(QPointF(0.5, 0.5));
    content.setPosition(frame.center());
}

void LaunchpadWindowController::refreshPresentation()
{
    if (panel_->isVisible()) {
        panel_->updatePresentation();
    }
}

FrameRateRange LaunchpadWindowController::frameRateRangeFor(double maximumFramesPerSecond)
{
    const double fps = std::isfinite(maximumFramesPerSecond) && maximumFramesPerSecond >= 61.0 ? maximumFramesPerSecond : 60.0;
    const double maximum = std::min(fps, 240.0);
    const double preferred = std::min(maximum, 120.0);
    return {60.0f, static_cast<float>(maximum), static_cast<float>(preferred)};
}

void LaunchpadWindowController::updateFrameRateRange()
{
    LaunchpadConfig::frameRateRange() = frameRateRangeFor(panel_ ? env_.refreshRate(panel_.get()) : 0.0);
}

void LaunchpadWindowController::handleSilentLoginLaunch() {}

void LaunchpadWindowController::updateWindowLevel()
{
    platform::setWindowLevel(panel_.get(), env_.state->isHideDock() ? platform::WindowLevel::launcherFullScreen
                                                                     : platform::WindowLevel::launcherBelowDock);
}

// --- Screens ---

std::optional<QRect> LaunchpadWindowController::targetFrame(ScreenInfo* info) const
{
    const auto target = targetScreenInfo(env_.state->showOn());
    if (!target) {
        return std::nullopt;
    }
    const platform::Screens& screens = platform::Screens::current();
    if (info) {
        *info = ScreenInfo{static_cast<int>(screens.screens().size()), target->visibleFrame, target->name};
    }
    return screens.coordinates().toTopLeft(target->frame).toRect();
}

void LaunchpadWindowController::relayoutWindow(bool onlyWhenHidden)
{
    if (!panel_ || (onlyWhenHidden && isVisible())) {
        return;
    }
    ScreenInfo info;
    const auto frame = targetFrame(&info);
    if (!frame) {
        return;
    }
    if (*frame != panel_->geometry()) {
        screenInfo_ = info;
        panel_->setGeometry(*frame);
    }
    layoutToasts();
}

void LaunchpadWindowController::relayoutIfScreenChanged()
{
    if (!panel_) {
        return;
    }
    ScreenInfo info;
    const auto frame = targetFrame(&info);
    if (!frame) {
        return;
    }
    if (*frame != panel_->geometry() || info.visibleFrame != screenInfo_.visibleFrame) {
        screenInfo_ = info;
        panel_->setGeometry(*frame);
        if (launchpadVC_ && launchpadVC_->contentView()) {
            launchpadVC_->contentView()->updateGridLayout();
        }
    }
    QPointer<ToastManager> toasts(env_.toasts);
    platform::DispatchQueue::main().async([toasts] {
        if (toasts) {
            toasts->layoutOverlay();
        }
    });
    moveHotCorners();
}

void LaunchpadWindowController::screenParametersChanged()
{
    if (!panel_) {
        return;
    }
    const int count = static_cast<int>(platform::Screens::current().screens().size());
    if (count == screenInfo_.count) {
        relayoutIfScreenChanged();
        return;
    }
    screenInfo_.count = count;
    if (!isVisible()) {
        relayoutIfScreenChanged();
        return;
    }
    // The hot corners follow the new screens now; the re-fit waits for the hide. A show that
    // takes over from the hide fits the panel itself, so the re-fit is only for a hidden panel.
    moveHotCorners();
    QPointer<LaunchpadWindowController> weakSelf(this);
    dismissLauncher(0.0, true, [weakSelf] {
        if (weakSelf && !weakSelf->isVisible()) {
            weakSelf->relayoutIfScreenChanged();
        }
    });
}

void LaunchpadWindowController::requestApplicationRescan()
{
    if (LaunchpadContentView* grid = launchpadVC_ ? launchpadVC_->contentView() : nullptr) {
        grid->requestApplicationRescan();
    }
}

void LaunchpadWindowController::setInteractionOverlayActive(bool active)
{
    if (LaunchpadContentView* grid = launchpadVC_ ? launchpadVC_->contentView() : nullptr) {
        grid->setInteractionOverlayActive(active);
    }
}

void LaunchpadWindowController::finishInteractionsForQuit()
{
    // What a hide does to the grid's drag: the decided drop's write comes first.
    if (LaunchpadContentView* grid = launchpadVC_ ? launchpadVC_->contentView() : nullptr) {
        grid->cancelInteractions();
    }
}

void LaunchpadWindowController::layoutToasts()
{
    if (env_.toasts) {
        env_.toasts->layoutOverlay();
    }
}

void LaunchpadWindowController::moveHotCorners()
{
    if (env_.moveHotCorners && env_.state->hotCorner() != HotCorner::off) {
        env_.moveHotCorners();
    }
}

// --- Focus ---

void LaunchpadWindowController::windowDidResignKey()
{
    QPointer<LaunchpadWindowController> weakSelf(this);
    platform::cancelAndReset(focusLossWork_);
    focusLossWork_ = platform::DispatchWorkItem::make([weakSelf] {
        if (!weakSelf) {
            return;
        }
        weakSelf->focusLossWork_.reset();
        // A window of ours took the focus (the preferences, the uninstaller), or the launcher
        // is being shown again.
        if (weakSelf->hasOtherVisibleKeyWindow() || weakSelf->fadeState_ == WindowFadeState::fadingIn) {
            return;
        }
        if (weakSelf->isVisible()) {
            weakSelf->dismissLauncher(0.0, true);
        }
    });
    platform::DispatchQueue::main().asyncAfter(focusLossDelay, focusLossWork_);
}

void LaunchpadWindowController::windowDidBecomeKey()
{
    // The focus came back before the wait was over (X11 may pass it around while windows map).
    platform::cancelAndReset(focusLossWork_);
    env_.closePreferences();
}

bool LaunchpadWindowController::hasOtherVisibleKeyWindow() const
{
    if (!panel_) {
        return false;
    }
    // An open menu of ours (the background menu, a tile's menu) takes the focus window without
    // becoming the active window; the launcher must stay while the user chooses from it.
    if (QApplication::activePopupWidget() != nullptr) {
        return true;
    }
    const QWidget* key = env_.keyWindow();
    return key && key != panel_.get() && key->isVisible() && key->windowOpacity() > 0.0 && !key->isMinimized();
}

// --- Reading the layers ---

double LaunchpadWindowController::currentOpacity() const
{
    return panel_ ? panel_->backgroundLayer().presentation().opacity : 0.0;
}

double LaunchpadWindowController::currentLaunchpadScale() const
{
    if (!panel_) {
        return 1.0;
    }
    const QTransform matrix = panel_->contentLayer().presentation().transform.toMatrix();
    const double scale = std::hypot(matrix.m11(), matrix.m12());
    return std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
}

double LaunchpadWindowController::visibleAlpha() const
{
    if (!isVisible() || panelAlpha_ <= 0.01) {
        return 0.0;
    }
    return std::clamp(panelAlpha_ * currentOpacity(), 0.0, 1.0);
}

// --- Pinch ---

void LaunchpadWindowController::handlePinchBegan(TrackpadGesture gesture)
{
    if (gesture == TrackpadGesture::pinchIn) {
        if (fadeState_ == WindowFadeState::fadingOut) {
            // Only the bookkeeping: the running animation is left to end on its own, and its end
            // no longer acts because the key no longer names it.
            currentAnimationKey_ = std::nullopt;
            fadeState_ = WindowFadeState::idle;
        }
        relayoutWindow(false);
    }
    pinStartTime_ = 0;
}

void LaunchpadWindowController::trackProgress(TrackpadGesture gesture, double progress)
{
    if (!panel_) {
        return;
    }
    const double p = gesture == TrackpadGesture::pinchOut ? 1.0 - progress : progress;
    const double o = currentOpacity();
    if (pinStartTime_ == 0) {
        if (gesture == TrackpadGesture::pinchOut && o == 0.0) {
            return; // already hidden
        }
        if (gesture == TrackpadGesture::pinchIn && o == 1.0 && isVisible()) {
            return; // already shown
        }
        if (gesture == TrackpadGesture::pinchIn && !isVisible()) {
            if (background_) {
                background_->refreshBackground(true);
            }
            setPanelAlpha(1.0);
            orderIn();
        }
        pinStartTime_ = platform::Clock::current().now();
    }
    menuBarFade_.setAlphaDirectly(1.0 - o);
    recentreContentAnchor();
    platform::Layer& background = panel_->backgroundLayer();
    platform::Layer& content = panel_->contentLayer();
    background.removeAllAnimations();
    content.removeAllAnimations();
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        background.setOpacity(p);
        content.setTransform(platform::LayerTransform::scaling(winScale + (1.0 - winScale) * p));
        content.setOpacity(p);
    }
    refreshPresentation();
}

void LaunchpadWindowController::trackCompleted(TrackpadGesture gesture, double progress)
{
    if (!panel_ || pinStartTime_ == 0) {
        return;
    }
    const double o = currentOpacity();
    const bool fast = platform::Clock::current().now() - pinStartTime_ < fastPinchTime;
    if (gesture == TrackpadGesture::pinchIn) {
        if (o == 1.0) {
            return;
        }
        if (fast) {
            presentLauncher(0.0, true);
        } else if (progress >= 0.5) {
            presentLauncher(trackDuration, false);
        } else if (progress > 0.0) {
            dismissLauncher(trackDuration, false);
        } else if (isVisible() && o <= 0.0) {
            // Released where it started: nothing shows, so the panel must not stay in front,
            // holding the focus and taking the next click.
            hideAtOnce();
        }
        return;
    }
    if (o == 0.0) {
        // Pinched all the way out: the same invisible panel as above.
        if (isVisible() && fadeState_ == WindowFadeState::idle) {
            hideAtOnce();
        }
        return;
    }
    if (fast) {
        dismissLauncher(0.0, true);
    } else if (o <= 0.5) {
        dismissLauncher(trackDuration, false);
    } else if (o < 1.0) {
        presentLauncher(trackDuration, false);
    }
}

void LaunchpadWindowController::animateMenuBarAlpha(double from, double to, double duration)
{
    menuBarFade_.animate(from, to, duration);
}

} // namespace ambrix

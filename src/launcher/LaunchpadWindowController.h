#pragma once

#include "app/LauncherWindow.h"
#include "app/LaunchpadConfig.h"
#include "app/TrackpadGesture.h"
#include "cells/AppTileMenu.h"
#include "launcher/MenuBarFade.h"
#include "launcher/WindowFadeState.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QScreen;
class QWidget;
class QWindow;

namespace ambrix {

class AlwaysKeyPanel;
class AppState;
class LaunchpadBackground;
class LaunchpadViewController;
class ToastManager;

// The launcher panel's one controller. Every trigger (hot corner, shortcut, menu-bar item, a
// second start) shows or hides the launcher through toggleLauncher, and every action that
// leaves it goes through dismissLauncher. Shows and hides fade the two layers of the panel (the
// background, and the content, which also scales between 1.05 and 1 about its middle); the fade
// in progress is `fadeState`, and `currentAnimationKey` names the animation whose end may still
// act. The panel is ordered in only at the start of a show or of a pinch-in that finds it hidden,
// and ordered out only at the end of a hide that nothing superseded; the grid's view controller
// does its will-appear work at each order-in and its did-disappear work at each order-out.
//
// The controller also hides the launcher 0.2 s after it lost the focus to another application,
// keeps the panel fitted to the target screen as screens come and go, and lets a trackpad pinch
// drive the fade step by step. Main thread only.
class LaunchpadWindowController : public QObject, public LauncherWindow {
    Q_OBJECT

public:
    // The screen layout the launcher last applied. The frame is in y-up screen coordinates.
    struct ScreenInfo {
        int count = 0;
        QRectF visibleFrame;
        // Recorded, not used by any decision.
        QString localizedName;
    };

    // What the controller uses of the rest of the system; standard() gives the real services.
    // Any function left empty is taken from standard().
    struct Environment {
        AppState* state = nullptr;
        // Builds the background inside the panel (a plain dark backdrop unless replaced).
        std::function<std::unique_ptr<LaunchpadBackground>(QWidget* panel)> makeBackground;
        // Moves the hot corners onto the current screens. The shell hands in the monitor's;
        // empty (the standard) moves nothing.
        std::function<void()> moveHotCorners;
        // Keeps an application handed over the Dock that no receiver took; true when it did. The
        // shell hands in the Dock functions; empty (the standard) keeps nothing.
        std::function<bool(const QPointF& globalPoint, const QUrl& appURL)> dropAppOnDock;
        // Closes the preferences window, when there is one.
        std::function<void()> closePreferences;
        // The application's key window; null while another application has the focus.
        std::function<QWidget*()> keyWindow;
        // The highest refresh rate of the screen showing `panel`, 0 when unknown.
        std::function<double(const QWidget* panel)> refreshRate;
        // Whether the desktop blends translucent windows (see platform::isCompositingActive).
        std::function<bool()> isCompositing;
        std::function<void(double alpha)> setMenuBarAlpha;
        ToastManager* toasts = nullptr;
        // What the grid's tiles use: the shell hands in the Dock and the uninstaller; members
        // left empty are the standard ones.
        AppTileServices tileServices;
        // Follow the application's focus and the screens through Qt's signals. Tests turn it off
        // and call the entry points themselves.
        bool observesSystem = true;

        static Environment standard();
    };

    static const QString fadeInKey;
    static const QString fadeOutKey;
    static const QString scaleInKey;
    static const QString scaleOutKey;
    // The scale of the content while hidden.
    static constexpr double winScale = 1.05;
    // Seconds of a full fade (opacity 0 to 1), and of the fade that finishes a slow pinch.
    static constexpr double animationDuration = 0.24;
    static constexpr double trackDuration = 0.42;
    // The wait after losing the focus, and before the very first show.
    static constexpr double focusLossDelay = 0.2;
    static constexpr double firstPresentDelay = 0.05;
    // A pinch whose fingers lift sooner than this after its first step completes its direction.
    static constexpr double fastPinchTime = 0.5;

    // The running application's controller is made by the shell (which gives it the hot-corner
    // mover) and installed as the shared LauncherWindow; creating one builds the panel, hidden.
    explicit LaunchpadWindowController(QObject* parent = nullptr);
    explicit LaunchpadWindowController(Environment environment, QObject* parent = nullptr);
    ~LaunchpadWindowController() override;

    QWidget* window() const override;
    AlwaysKeyPanel* panel() const { return panel_.get(); }
    // Whether the panel is ordered in (also while a hide runs).
    bool isVisible() const override;
    LaunchpadViewController* launchpadVC() const;
    LaunchpadBackground* background() const { return background_.get(); }

    // Shows a hidden launcher, hides a shown one; reverses a running fade.
    void toggleLauncher() override;
    // Fits the panel to the target screen, refreshes the background synchronously and presents.
    // The very first show waits 0.05 s before its fade starts.
    void showLauncher() override;
    // Starts the show fade over `duration` seconds, or with `fromCurrent` over (1 − o) × 0.24 s
    // from the current opacity o. Ignored while a show runs.
    void presentLauncher(double duration, bool fromCurrent);
    // Starts the hide fade over `duration` seconds, or with `fromCurrent` over o × 0.24 s. The
    // completion runs once, when the hide ends: after the panel was ordered out, or, when a show
    // or a pinch took over, as soon as it did (the action the user chose still happens). While a
    // hide runs, no new one starts and the completion goes with the running one.
    void dismissLauncher(double duration, bool fromCurrent, std::function<void()> completion = {});
    // What every caller outside the launcher uses: duration 0, from the current opacity.
    void dismissLauncher(std::function<void()> completion = {}) override { dismissLauncher(0.0, true, std::move(completion)); }
    // A launch at login: obtaining the controller has built the panel hidden; nothing more.
    void handleSilentLoginLaunch();
    // Fits the panel to the target screen; with `onlyWhenHidden` nothing happens while shown.
    void relayoutWindow(bool onlyWhenHidden);
    // Fits the panel and lays out the grid again when the target screen's frame or visible frame
    // changed since the last fit; then lays out the toasts and moves the hot corners.
    void relayoutIfScreenChanged();
    // The screens changed: a new number of screens hides a shown launcher before re-fitting it.
    void screenParametersChanged();
    // Puts the panel at level 1000 when the Dock is hidden by the setting, else at 19.
    void updateWindowLevel() override;

    // The grid's share of outside events; nothing happens before the grid exists.
    // An application folder changed: the grid rescans now or once its drag or edit is over.
    void requestApplicationRescan();
    // Covers the grid with (true) or frees it from (false) the overlay that takes no input.
    void setInteractionOverlayActive(bool active);
    // The application quits: a tile drag still held is cut off, and a drop or merge already made
    // is written now instead of at the end of its settle, which the quit never reaches.
    void finishInteractionsForQuit();

    // A pinch begins: a pinch-in cancels the bookkeeping of a running fade-out and re-fits the
    // panel even while visible; any pinch restarts the timing.
    void handlePinchBegan(TrackpadGesture gesture);
    // One step of a running pinch (progress 0…1), and its end.
    void trackProgress(TrackpadGesture gesture, double progress);
    void trackCompleted(TrackpadGesture gesture, double progress);
    // Fades the menu bar; called beside every present and dismiss.
    void animateMenuBarAlpha(double from, double to, double duration);

    // The focus: another window (ours or another application's) became key, or the panel did.
    void windowDidResignKey();
    void windowDidBecomeKey();
    // Whether a window of the application other than the panel is key, shown, not transparent
    // and not minimised.
    bool hasOtherVisibleKeyWindow() const;

    // How much of the launcher is visible, 0…1; 0.99 or more counts as shown.
    double visibleAlpha() const override;
    // The background layer's presented opacity.
    double currentOpacity() const;
    // The scale the content layer shows now.
    double currentLaunchpadScale() const;

    // The frame rates every launcher animation uses on a screen of `maximumFramesPerSecond`.
    static FrameRateRange frameRateRangeFor(double maximumFramesPerSecond);

    WindowFadeState fadeState() const { return fadeState_; }
    void setFadeState(WindowFadeState state) { fadeState_ = state; }
    std::optional<QString> currentAnimationKey() const { return currentAnimationKey_; }
    void setCurrentAnimationKey(std::optional<QString> key) { currentAnimationKey_ = std::move(key); }
    // Seconds since 1970 at the first accepted step of the current pinch, 0 when none.
    double pinStartTime() const { return pinStartTime_; }
    void setPinStartTime(double time) { pinStartTime_ = time; }
    bool isFirstLaunch() const { return isFirstLaunch_; }
    const ScreenInfo& screenInfo() const { return screenInfo_; }
    // The panel's own alpha: 1 while it is on screen, 0 once ordered out.
    double panelAlpha() const { return panelAlpha_; }

private:
    void buildPanel();
    // Makes the panel's native window, still hidden, with its taskbar and desktop hints. Once.
    void makeNativeWindow();
    void observeSystem();
    void watchScreen(QScreen* screen);
    void scheduleScreenParametersChanged();
    void handleFocusWindowChanged(QWindow* focus);

    void orderIn();
    void orderOut();
    void setPanelAlpha(double alpha);
    void recentreContentAnchor();
    void updateFrameRateRange();
    void refreshPresentation();
    void setLayersHidden();
    void endOfShow();
    // The end (or removal) of hide number `hide`.
    void endOfHide(std::uint64_t hide);
    // Runs, once, the completions handed to hides up to number `hide`.
    void runHideCompletions(std::uint64_t hide);
    // Leaves the panel hidden and ordered out at once (a pinch that ended invisible).
    void hideAtOnce();
    void layoutToasts();
    void moveHotCorners();
    // The target screen's frame in Qt's coordinates; none without a target screen.
    std::optional<QRect> targetFrame(ScreenInfo* info) const;

    Environment env_;
    std::unique_ptr<AlwaysKeyPanel> panel_;
    std::unique_ptr<LaunchpadBackground> background_;
    QPointer<LaunchpadViewController> launchpadVC_;
    MenuBarFade menuBarFade_;
    bool isFirstLaunch_ = true;
    ScreenInfo screenInfo_;
    WindowFadeState fadeState_ = WindowFadeState::idle;
    std::optional<QString> currentAnimationKey_;
    double pinStartTime_ = 0;
    // Numbers the hides; the latest is the one a running fade-out belongs to.
    std::uint64_t hideCount_ = 0;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> hideCompletions_;
    double panelAlpha_ = 1.0;
    bool panelIsKey_ = false;
    bool nativeWindowMade_ = false;
    platform::WorkItemPtr focusLossWork_;
    platform::WorkItemPtr screenChangeWork_;
};

} // namespace ambrix

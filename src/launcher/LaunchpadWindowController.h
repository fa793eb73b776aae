#pragma once

#include "launcher/WindowFadeState.h"
#include "system/TrackpadGesture.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ambrix {

class LaunchpadViewController;

// The launcher panel's one controller: every trigger shows or hides the launcher through it.
//
// Stand-in: the panel is a frameless window over the target screen that is shown and hidden at
// once, without the fade-and-scale animation. What the rest of the application relies on is in
// place: building the panel hidden on creation, the fade bookkeeping fields, a dismissal whose
// completion runs after the panel was ordered out and only when no show superseded it.
class LaunchpadWindowController : public QObject {
    Q_OBJECT

public:
    // Created on first use (which builds the panel, hidden) and kept for the whole run.
    static LaunchpadWindowController& shared();

    // A controller of its own (tests); the panel is built at once, hidden.
    explicit LaunchpadWindowController(QObject* parent = nullptr);
    ~LaunchpadWindowController() override;

    QWidget* window() const;
    bool isVisible() const;
    LaunchpadViewController* launchpadVC() const;

    // Shows a hidden launcher, hides a shown one.
    void toggleLauncher();
    // Fits the panel to the target screen and shows it; never hides a visible launcher.
    void showLauncher();
    // Hides the launcher; `completion` runs in a later main-queue turn after the panel was
    // ordered out, and only when no show or pinch has taken over since. Nothing happens while a
    // hide is already under way.
    void dismissLauncher(std::function<void()> completion = {});
    // A launch at login: the panel is already built and hidden, nothing more to do.
    void handleSilentLoginLaunch();
    // Fits the panel to the target screen; with `onlyWhenHidden` nothing happens while shown.
    void relayoutWindow(bool onlyWhenHidden);
    void trackProgress(TrackpadGesture gesture, double progress);
    void trackCompleted(TrackpadGesture gesture, double progress);

    WindowFadeState fadeState() const { return fadeState_; }
    void setFadeState(WindowFadeState state) { fadeState_ = state; }
    // "fadeIn" or "fadeOut" while that animation is the current one; the end of an animation
    // acts only while the key still names it.
    std::optional<QString> currentAnimationKey() const { return currentAnimationKey_; }
    void setCurrentAnimationKey(std::optional<QString> key) { currentAnimationKey_ = std::move(key); }
    // Seconds since 1970 at the first progress step of the current pinch, 0 when none.
    double pinStartTime() const { return pinStartTime_; }
    void setPinStartTime(double time) { pinStartTime_ = time; }

private:
    void orderIn();

    std::unique_ptr<QWidget> panel_;
    QPointer<LaunchpadViewController> launchpadVC_;
    WindowFadeState fadeState_ = WindowFadeState::idle;
    std::optional<QString> currentAnimationKey_;
    double pinStartTime_ = 0;
};

} // namespace ambrix

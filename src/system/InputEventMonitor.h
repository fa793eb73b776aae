#pragma once

#include "app/LogManager.h"
#include "app/SettingsEnums.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/input/EventTaps.h"
#include "system/TrackpadGesture.h"

#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace ambrix {

class AppState;

namespace platform {
class SessionEvents;
}

// The recogniser's state.
struct TrackpadGestureState {
    enum class Kind { tracking, idle, possible, ignored };
    Kind kind = Kind::idle;
    TrackpadGesture gesture = TrackpadGesture::pinchIn; // meaningful for tracking only

    static TrackpadGestureState idle() { return {}; }
    static TrackpadGestureState possible() { return {Kind::possible, TrackpadGesture::pinchIn}; }
    static TrackpadGestureState ignored() { return {Kind::ignored, TrackpadGesture::pinchIn}; }
    static TrackpadGestureState tracking(TrackpadGesture g) { return {Kind::tracking, g}; }

    bool isTracking() const { return kind == Kind::tracking; }
    friend bool operator==(const TrackpadGestureState& a, const TrackpadGestureState& b)
    {
        return a.kind == b.kind && (a.kind != Kind::tracking || a.gesture == b.gesture);
    }
};

struct TouchSnapshot {
    QPointF position;
    bool operator==(const TouchSnapshot&) const = default;
};

struct GestureConfig {
    TrackpadType trackpadType = TrackpadType::off;
    double lockThreshold = 0.035;
    double movementThreshold = 0.06;
    double maxPinchDistance = 0.2;

    // Finger counts that arm the recogniser, and the largest count followed.
    static QList<int> allowedFingerCounts(TrackpadType type);
    static int maxFingerCount(TrackpadType type);
};

// Opens the launcher from the touchpad and the keyboard without the application being active.
//
// Two taps (see platform::EventTaps): the gesture tap feeds the pinch recogniser; the key tap
// catches F4 (toggling the launcher) and the Dock's gesture events (taken over or left to the
// system). The taps follow the settings, are stopped while the system sleeps, the session is
// switched away or the screens sleep, and are rebuilt 2.0 s after the last wake. Main thread only;
// the operations are virtual so that tests can record the calls.
class InputEventMonitor {
public:
    static constexpr double maxProgressStep = 0.05;
    static constexpr double wakeRebuildDelay = 2.0;

    static InputEventMonitor& shared();

    InputEventMonitor();
    virtual ~InputEventMonitor();
    InputEventMonitor(const InputEventMonitor&) = delete;
    InputEventMonitor& operator=(const InputEventMonitor&) = delete;

    virtual void startMonitoring();
    virtual void stopMonitoring();
    bool isMonitoring() const { return keyTap_ || gestureTap_; }

    // Called from the taps when a pinch is recognised, moves on (progress 0 to 1) and ends.
    std::function<void(TrackpadGesture)> onGestureBegan;
    std::function<void(TrackpadGesture, double progress)> onGestureProgress;
    std::function<void(TrackpadGesture, double progress)> onGestureCompleted;

    // --- What it uses; each replaceable for tests ---
    // The taps (the system's unless set), the settings, the file log, the Dock's Exposé state,
    // the launcher's visibility (0…1) and visibility, the launcher toggle and hide, the
    // touchpad's own four-finger pinch setting and the show-desktop request.
    platform::EventTaps* taps = nullptr;
    platform::SessionEvents* sessionEvents = nullptr;
    AppState* state = nullptr;
    std::function<void(const QString& message, LogLevel level)> log;
    std::function<QString()> exposeState;
    std::function<double()> visibleAlpha;
    std::function<bool()> launcherVisible;
    std::function<void()> toggleLauncher;
    std::function<void()> dismissLauncher;
    std::function<std::optional<QVariant>()> fourFingerPinchSetting;
    std::function<void()> leaveShowDesktop;

    // --- System observers (public: the session's signals call them, and so do tests) ---
    virtual void registerSystemObservers();
    virtual void suspendListeners(const QString& reason);
    virtual void resumeListeners(const QString& reason, double delay);
    virtual void recreateListeners(const QString& reason);
    virtual void handleScreenLocked();
    virtual void handleScreenUnlocked();
    virtual void scheduleTapRebuild(const QString& reason);
    virtual void startListeners();
    virtual void stopListeners();

    // --- The taps' handlers: true swallows the event ---
    bool handleKeyTapEvent(const platform::KeyTapEvent& event);
    void handleGestureTapEvent(const platform::GestureTapEvent& event);
    virtual bool handleSystemGesture(const platform::KeyTapEvent& event);
    virtual void handleCustomGesture(const platform::GestureTapEvent& event);

    // --- The recogniser's pieces ---
    std::optional<std::pair<QList<TouchSnapshot>, QList<TouchSnapshot>>> matchTouches(const QList<TouchSnapshot>& previous,
                                                                                    const QList<TouchSnapshot>& current) const;
    static std::optional<QList<TouchSnapshot>> bestTouchSubset(const QList<TouchSnapshot>& larger,
                                                              const QList<TouchSnapshot>& smaller);
    static std::pair<QPointF, double> centroidAndSpread(const QList<TouchSnapshot>& touches);
    void resetGestureState();
    void endSystemGesture();
    bool readFourFingerPinchSetting();

    // --- State, for tests and the rules above ---
    const GestureConfig& config() const { return config_; }
    TrackpadGestureState gestureState() const { return gestureState_; }
    double lastProgress() const { return lastProgress_; }
    bool systemBreak() const { return systemBreak_; }
    std::optional<TrackpadGesture> systemGesture() const { return systemGesture_; }
    bool isScreenLocked() const { return isScreenLocked_; }
    bool hasPendingWakeRebuild() const { return pendingWakeRebuildWorkItem_ != nullptr; }
    bool hasPendingDisabledTapRebuild() const { return pendingDisabledTapRebuildWorkItem_ != nullptr; }
    bool hasKeyTap() const { return keyTap_; }
    bool hasGestureTap() const { return gestureTap_; }

private:
    platform::EventTaps& activeTaps() const;
    bool isTrusted() const;
    TrackpadType trackpadSetting() const;
    bool f4Setting() const;
    void writeLog(const QString& message, LogLevel level);
    void rebuildDisabledTaps(const QString& reason);
    void hideLauncherForDockGesture();
    bool stateRule(const platform::KeyTapEvent& event);
    void lockDirection();
    void sendProgress(TrackpadGesture gesture);
    void cancelPendingRebuilds();

    GestureConfig config_;
    bool keyTap_ = false;
    bool gestureTap_ = false;
    QList<QMetaObject::Connection> wakeObservers_;
    bool isScreenLocked_ = false;
    platform::WorkItemPtr pendingWakeRebuildWorkItem_;
    platform::WorkItemPtr pendingDisabledTapRebuildWorkItem_;

    TrackpadGestureState gestureState_;
    QList<TouchSnapshot> previousTouches_;
    double spreadDistance_ = 0;
    double movementDistance_ = 0;
    QPointF movementVector_;
    double lastProgress_ = 0;
    bool gestureValid_ = false;
    std::optional<TrackpadGesture> systemGesture_;
    std::optional<TrackpadGesture> desktopGesture_;
    bool systemBreak_ = false;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ambrix

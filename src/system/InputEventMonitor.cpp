/*
 * Keeps a gesture tap and a key tap alive through platform::EventTaps while the process is trusted
 * and either the trackpad gesture setting or the F4 shortcut is on. startMonitoring re-reads trust
 * and settings and rebuilds the taps. The key tap's handler toggles the launcher on a bare F4 and
 * routes dock-gesture events by the trackpad setting; either handler stops both taps when trust is
 * gone and rebuilds or re-enables a tap the system disabled. Session events suspend the taps on
 * sleep or resign and rebuild them after wakeRebuildDelay, and the lock flag mutes both features.
 * Every deferred callback holds a weak copy of alive_ and does nothing once the monitor is
 * destroyed.
 */
#include "system/InputEventMonitor.h"

#include "app/AppState.h"
#include "app/LauncherWindow.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/KeyChord.h"
#include "platform/system/SessionEvents.h"
#include "platform/ui/DockWindows.h"
#include "system/DockFunctions.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

namespace ambrix {

namespace {

bool onMainThread()
{
    // With no application object yet, every thread counts as main, so calls run directly.
    return QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A number as a floating-point value prints: "2.0", "0.5".
QString doubleText(double value)
{
    // Integral values below 1e15 go through qint64, which holds them exactly; fractional, larger
    // and non-finite values fall to the 17-significant-digit form.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
    }
    return QString::number(value, 'g', 17);
}

} // namespace

InputEventMonitor& InputEventMonitor::shared()
{
    static auto* monitor = new InputEventMonitor;
    return *monitor;
}

InputEventMonitor::InputEventMonitor()
{
    // Each hook defaults to the live application and may be replaced. The launcher hooks check
    // isInstalled first, so before the window exists the alpha reads 0, the launcher counts as
    // hidden, and toggling or dismissing does nothing.
    exposeState = [] { return DockFunctions::dockExposeState(); };
    visibleAlpha = [] { return LauncherWindow::isInstalled() ? LauncherWindow::shared().visibleAlpha() : 0.0; };
    launcherVisible = [] { return LauncherWindow::isInstalled() && LauncherWindow::shared().isVisible(); };
    toggleLauncher = [] {
        if (LauncherWindow::isInstalled()) {
            LauncherWindow::shared().toggleLauncher();
        }
    };
    dismissLauncher = [] {
        if (LauncherWindow::isInstalled()) {
            LauncherWindow::shared().dismissLauncher(nullptr);
        }
    };
    fourFingerPinchSetting = [] {
        return platform::UserDefaults::domain(QStringLiteral("com.apple.AppleMultitouchTrackpad"))
            .object(QStringLiteral("TrackpadFourFingerPinchGesture"));
    };
    leaveShowDesktop = [] { platform::DockWindows::current().requestShowingDesktop(false); };
}

InputEventMonitor::~InputEventMonitor()
{
    *alive_ = false;
    for (const QMetaObject::Connection& connection : std::as_const(wakeObservers_)) {
        QObject::disconnect(connection);
    }
    cancelPendingRebuilds();
    // Only tears down when this monitor created a tap.
    if (keyTap_ || gestureTap_) {
        platform::EventTaps& t = activeTaps();
        t.destroyKeyTap();
        t.destroyGestureTap();
    }
}

platform::EventTaps& InputEventMonitor::activeTaps() const
{
    // Returns the injected taps when set, else the system's; every create, destroy and trust check
    // in this file goes through here.
    return taps != nullptr ? *taps : platform::EventTaps::current();
}

bool InputEventMonitor::isTrusted() const
{
    return activeTaps().isTrusted();
}

TrackpadType InputEventMonitor::trackpadSetting() const
{
    return (state != nullptr ? *state : AppState::shared()).trackpadGesture();
}

bool InputEventMonitor::f4Setting() const
{
    return (state != nullptr ? *state : AppState::shared()).enableF4Shortcut();
}

void InputEventMonitor::writeLog(const QString& message, LogLevel level)
{
    if (log) {
        log(message, level);
    } else {
        LogManager::shared().log(message, level);
    }
}

void InputEventMonitor::cancelPendingRebuilds()
{
    platform::cancelAndReset(pendingWakeRebuildWorkItem_);
    platform::cancelAndReset(pendingDisabledTapRebuildWorkItem_);
}

void InputEventMonitor::startMonitoring()
{
    // Callers may be off the main thread; the call is reposted to main and skipped if the monitor
    // is gone by then.
    if (!onMainThread()) {
        platform::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                startMonitoring();
            }
        });
        return;
    }
    // Observers are registered only once; pending rebuilds are cancelled because this call already
    // does what they would.
    registerSystemObservers();
    cancelPendingRebuilds();
    const bool trusted = isTrusted();
    const TrackpadType trackpad = trackpadSetting();
    const bool f4 = f4Setting();
    // The taps are always torn down first, so a settings change takes effect by calling this
    // again. Example: trusted, gestures off and F4 on rebuilds with the key tap alone.
    stopListeners();
    if (trusted && (trackpad != TrackpadType::off || f4)) {
        startListeners();
    }
}

void InputEventMonitor::stopMonitoring()
{
    if (!onMainThread()) {
        platform::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                stopMonitoring();
            }
        });
        return;
    }
    cancelPendingRebuilds();
    stopListeners();
}

void InputEventMonitor::startListeners()
{
    const TrackpadType trackpad = trackpadSetting();
    config_.trackpadType = trackpad;
    const bool trusted = isTrusted();
    const bool f4 = f4Setting();
    if (keyTap_ || gestureTap_) {
        writeLog(QStringLiteral("Trackpad listeners already exist. Recreating to match current configuration."),
                 LogLevel::warning);
        stopListeners();
    }
    // Example: trackpad three with F4 off listens for dock gestures only; trackpad off with F4 on
    // listens for key-downs only.
    const std::uint32_t keyMask = (trackpad != TrackpadType::off ? platform::EventTaps::dockGestureMask : 0u)
        | (f4 ? platform::EventTaps::keyDownMask : 0u);
    writeLog(QStringLiteral("Trackpad listeners creating. trusted:%1; gesture:%2; F4:%3")
                 .arg(boolText(trusted))
                 .arg(rawValue(trackpad))
                 .arg(boolText(f4)),
             LogLevel::info);
    platform::EventTaps& t = activeTaps();
    const std::weak_ptr<bool> alive = alive_;
    if (trackpad != TrackpadType::off) {
        const bool created = t.createGestureTap(platform::EventTaps::gestureMask, [this, alive](const platform::GestureTapEvent& e) {
            if (alive.lock()) {
                handleGestureTapEvent(e);
            }
        });
        // A failed gesture tap aborts before the key tap is made, leaving no tap at all.
        if (!created) {
            writeLog(QStringLiteral("Gesture tap create failed."), LogLevel::error);
            if (f4) {
                // The key tap is not made either: say so, or F4 would stop working unexplained.
                writeLog(QStringLiteral("Key tap not created: F4 stays off until the taps are rebuilt."), LogLevel::error);
            }
            stopListeners();
            return;
        }
        // The flags are set only after a tap was created, so stopListeners destroys only what
        // exists.
        gestureTap_ = true;
    }
    // Made whenever either feature is on, since dock-gesture events also arrive through the key
    // tap.
    if (trackpad != TrackpadType::off || f4) {
        const bool created = t.createKeyTap(keyMask, [this, alive](const platform::KeyTapEvent& e) {
            return alive.lock() ? handleKeyTapEvent(e) : false;
        });
        if (!created) {
            writeLog(QStringLiteral("Key tap create failed"), LogLevel::error);
            // Also tears down the gesture tap made above, so a partial pair never stays.
            stopListeners();
            return;
        }
        keyTap_ = true;
    }
    writeLog(QStringLiteral("Trackpad listeners started."), LogLevel::info);
}

void InputEventMonitor::stopListeners()
{
    // With nothing to stop, the gesture state is left as it is.
    if (!keyTap_ && !gestureTap_) {
        writeLog(QStringLiteral("Trackpad listeners stop skipped."), LogLevel::info);
        return;
    }
    writeLog(QStringLiteral("Trackpad listeners stopping."), LogLevel::info);
    platform::EventTaps& t = activeTaps();
    if (keyTap_) {
        t.destroyKeyTap();
        keyTap_ = false;
    }
    if (gestureTap_) {
        t.destroyGestureTap();
        gestureTap_ = false;
    }
    writeLog(QStringLiteral("Trackpad listeners stopped."), LogLevel::info);
    // Reset after teardown so a half-tracked gesture does not carry over to new taps.
    resetGestureState();
}

void InputEventMonitor::handleGestureTapEvent(const platform::GestureTapEvent& event)
{
    // A revoked permission stops both taps instead of handling the event; they come back only
    // through a later start, resume or rebuild.
    if (!isTrusted()) {
        writeLog(QStringLiteral("Accessibility permission is not granted. eventType:%1").arg(event.type), LogLevel::warning);
        stopListeners();
        return;
    }
    if (event.type == platform::TapEventType::tapDisabledByTimeout
        || event.type == platform::TapEventType::tapDisabledByUserInput) {
        writeLog(QStringLiteral("Gesture tap disabled by system: %1").arg(event.type), LogLevel::warning);
        scheduleTapRebuild(QStringLiteral("gesture:%1").arg(event.type));
        return;
    }
    handleCustomGesture(event);
}

bool InputEventMonitor::handleKeyTapEvent(const platform::KeyTapEvent& event)
{
    if (!isTrusted()) {
        writeLog(QStringLiteral("Accessibility permission is not granted. eventType:%1").arg(event.type), LogLevel::warning);
        stopListeners();
        return false;
    }
    if (event.type == platform::TapEventType::tapDisabledByTimeout
        || event.type == platform::TapEventType::tapDisabledByUserInput) {
        writeLog(QStringLiteral("Key disabled by system: %1").arg(event.type), LogLevel::warning);
        // A timeout rebuilds both taps; a disable by user input only re-enables the key tap in
        // place and clears the gesture state.
        if (event.type == platform::TapEventType::tapDisabledByTimeout) {
            scheduleTapRebuild(QStringLiteral("key:%1").arg(platform::TapEventType::tapDisabledByTimeout));
        } else {
            if (keyTap_) {
                activeTaps().enableKeyTap();
            }
            resetGestureState();
        }
        return false;
    }
    if (event.type == platform::TapEventType::keyDown) {
        // F4 alone; with a modifier it belongs to someone else (Alt+F4 closes windows).
        const bool isF4 = event.key == Qt::Key_F4 && (event.modifiers & platform::KeyChord::chordModifiers) == Qt::NoModifier;
        if (!isF4) {
            return false;
        }
        // While the screen is locked, F4 still answers true but toggles nothing.
        if (isScreenLocked_) {
            return true;
        }
        // Posted to the main queue so the tap handler returns at once; the toggle runs later,
        // provided the monitor and the hook still exist.
        platform::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && toggleLauncher) {
                toggleLauncher();
            }
        });
        return true;
    }
    if (event.type == platform::TapEventType::dockGesture) {
        if (isScreenLocked_) {
            return true;
        }
        const TrackpadType trackpad = trackpadSetting();
        // Routing for momentumPhase 8: setting four goes to handleSystemGesture and three to
        // stateRule; off or five answers false while idle and otherwise goes to
        // handleSystemGesture. momentumPhase 4 goes to stateRule under any setting, and any other
        // value answers false.
        if (event.momentumPhase == 8) {
            switch (trackpad) {
            case TrackpadType::four: return handleSystemGesture(event);
            case TrackpadType::three: return stateRule(event);
            case TrackpadType::off:
            case TrackpadType::five:
                if (gestureState_ == TrackpadGestureState::idle()) {
                    return false;
                }
                return handleSystemGesture(event);
            }
        }
        if (event.momentumPhase == 4) {
            return stateRule(event);
        }
        return false;
    }
    return false;
}

bool InputEventMonitor::stateRule(const platform::KeyTapEvent& event)
{
    // While a gesture is being tracked the event answers true; a gesture that is only possible is
    // dropped before the phase is looked at.
    if (gestureState_.isTracking()) {
        return true;
    }
    if (gestureState_.kind == TrackpadGestureState::Kind::possible) {
        resetGestureState();
    }
    // Only the beginning phase hides the launcher, and that is posted to main; the event itself
    // answers false.
    if (event.phase & platform::GesturePhase::began) {
        platform::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                hideLauncherForDockGesture();
            }
        });
    }
    return false;
}

void InputEventMonitor::hideLauncherForDockGesture()
{
    // Each hook is checked for being set, so a test may leave either one empty.
    if (launcherVisible && launcherVisible() && dismissLauncher) {
        dismissLauncher();
    }
}

void InputEventMonitor::registerSystemObservers()
{
    // A non-empty list means registration already ran; startMonitoring calls this on every start,
    // so the guard keeps one connection per signal.
    if (!wakeObservers_.isEmpty()) {
        return;
    }
    platform::SessionEvents& events = sessionEvents != nullptr ? *sessionEvents : platform::SessionEvents::shared();
    using E = platform::SessionEvents;
    const std::weak_ptr<bool> alive = alive_;
    // Wraps each action so it runs only while alive_ still has an owner.
    auto guarded = [this, alive](auto action) {
        return [this, alive, action] {
            if (alive.lock()) {
                action(this);
            }
        };
    };
    // Three pairs map to suspend and resume: resign/active, sleep/wake and screens sleep/wake.
    // Lock and unlock only set the flag and leave the taps running.
    wakeObservers_ = {
        QObject::connect(&events, &E::sessionDidBecomeActive,
                         guarded([](InputEventMonitor* m) { m->resumeListeners(QStringLiteral("sessionDidBecomeActive"), wakeRebuildDelay); })),
        QObject::connect(&events, &E::sessionDidResignActive,
                         guarded([](InputEventMonitor* m) { m->suspendListeners(QStringLiteral("sessionDidResignActive")); })),
        QObject::connect(&events, &E::didWake,
                         guarded([](InputEventMonitor* m) { m->resumeListeners(QStringLiteral("didWake"), wakeRebuildDelay); })),
        QObject::connect(&events, &E::willSleep,
                         guarded([](InputEventMonitor* m) { m->suspendListeners(QStringLiteral("willSleep")); })),
        QObject::connect(&events, &E::screensDidWake,
                         guarded([](InputEventMonitor* m) { m->resumeListeners(QStringLiteral("screensDidWake"), wakeRebuildDelay); })),
        QObject::connect(&events, &E::screensDidSleep,
                         guarded([](InputEventMonitor* m) { m->suspendListeners(QStringLiteral("screensDidSleep")); })),
        QObject::connect(&events, &E::screenLocked, guarded([](InputEventMonitor* m) { m->handleScreenLocked(); })),
        QObject::connect(&events, &E::screenUnlocked, guarded([](InputEventMonitor* m) { m->handleScreenUnlocked(); })),
    };
    writeLog(QStringLiteral("Notification observers registered"), LogLevel::info);
}

void InputEventMonitor::suspendListeners(const QString& reason)
{
    writeLog(QStringLiteral("System suspend. notification:%1. Stopping listener.").arg(reason), LogLevel::info);
    // Cancelling first keeps a wake rebuild queued earlier from recreating the taps during sleep.
    cancelPendingRebuilds();
    stopListeners();
}

void InputEventMonitor::resumeListeners(const QString& reason, double delay)
{
    writeLog(QStringLiteral("System resume. reason:%1. Rebuilding after %2s.").arg(reason, doubleText(delay)), LogLevel::info);
    // Each resume tears down and reschedules, so a burst such as didWake then screensDidWake keeps
    // only the newest item in pendingWakeRebuildWorkItem_, timed from the last event.
    resetGestureState();
    cancelPendingRebuilds();
    stopListeners();
    pendingWakeRebuildWorkItem_ = platform::DispatchWorkItem::make([this, reason, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            recreateListeners(reason);
        }
    });
    platform::DispatchQueue::main().asyncAfter(delay, pendingWakeRebuildWorkItem_);
}

void InputEventMonitor::recreateListeners(const QString& reason)
{
    // The slot is cleared first so later resumes and cancels see nothing pending.
    pendingWakeRebuildWorkItem_.reset();
    // Trust and settings are read again since they may have changed while asleep; startListeners
    // is called directly and stops any old taps itself.
    const bool trusted = isTrusted();
    const TrackpadType trackpad = trackpadSetting();
    const bool f4 = f4Setting();
    if (!trusted || (trackpad == TrackpadType::off && !f4)) {
        writeLog(QStringLiteral("Skip recreating listener. reason:%1; trusted:%2; gesture:%3; F4:%4")
                     .arg(reason, boolText(trusted))
                     .arg(rawValue(trackpad))
                     .arg(boolText(f4)),
                 LogLevel::info);
        stopListeners();
        return;
    }
    writeLog(QStringLiteral("Recreating listener. reason:%1").arg(reason), LogLevel::info);
    startListeners();
}

void InputEventMonitor::handleScreenLocked()
{
    // handleKeyTapEvent reads this flag: while it is set, F4 and dock-gesture events answer true
    // without acting.
    isScreenLocked_ = true;
    writeLog(QStringLiteral("Screen locked."), LogLevel::info);
}

void InputEventMonitor::handleScreenUnlocked()
{
    isScreenLocked_ = false;
    writeLog(QStringLiteral("Screen unlocked."), LogLevel::info);
}

void InputEventMonitor::scheduleTapRebuild(const QString& reason)
{
    // Tap handlers may run off the main thread, so the request is reposted to main.
    if (!onMainThread()) {
        platform::DispatchQueue::main().async([this, reason, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) {
                scheduleTapRebuild(reason);
            }
        });
        return;
    }
    // Requests coalesce: while one rebuild is pending, later requests and their reasons are
    // dropped.
    if (pendingDisabledTapRebuildWorkItem_) {
        return;
    }
    pendingDisabledTapRebuildWorkItem_ = platform::DispatchWorkItem::make([this, reason, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            rebuildDisabledTaps(reason);
        }
    });
    // Posted without delay, so the rebuild runs after the current tap handler has returned.
    platform::DispatchQueue::main().async(pendingDisabledTapRebuildWorkItem_);
}

void InputEventMonitor::rebuildDisabledTaps(const QString& reason)
{
    // Cleared first so the cancelPendingRebuilds inside startMonitoring does not touch this
    // running item, and so a new disable can schedule another rebuild.
    pendingDisabledTapRebuildWorkItem_.reset();
    writeLog(QStringLiteral("Rebuilding disabled event taps. reason:%1").arg(reason), LogLevel::info);
    // Goes through startMonitoring so trust and settings are checked anew and both taps are
    // rebuilt together.
    startMonitoring();
}

} // namespace ambrix

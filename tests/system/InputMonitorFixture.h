/*
 * A test fixture that wires an InputEventMonitor to fakes: fake event taps, a per-test settings
 * domain with its AppState, and a SessionEvents that tests trigger by hand. Every callback the
 * monitor uses is a lambda that reads or writes fixture fields. A test therefore sets expose,
 * alpha or fourFingerPinch beforehand, and afterwards checks toggles, dismissals, the logged lines
 * and the call strings.
 */
#pragma once

#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/EventTaps.h"
#include "platform/system/SessionEvents.h"
#include "support/TestSupport.h"
#include "system/DockFunctions.h"
#include "system/InputEventMonitor.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace ambrix::test {

// An input monitor over fake taps, settings of its own, a session that tests signal by hand and a
// launcher that only counts.
class InputMonitorTest : public ::testing::Test {
protected:
    InputMonitorTest()
    {
        // A running number gives every test its own settings domain, so values stored by one test
        // are not seen by the next.
        static int counter = 0;
        defaults = std::make_unique<platform::UserDefaults>(QStringLiteral("test.input.%1").arg(++counter));
        // The state is built on the defaults, so the defaults must exist first.
        state = std::make_unique<AppState>(*defaults);
        monitor.taps = &taps;
        monitor.state = state.get();
        monitor.sessionEvents = &session;
        monitor.log = [this](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
        monitor.exposeState = [this] { return expose; };
        monitor.visibleAlpha = [this] { return alpha; };
        // Visibility follows alpha, so setting alpha above 0 makes the launcher count as shown.
        monitor.launcherVisible = [this] { return alpha > 0; };
        monitor.toggleLauncher = [this] { ++toggles; };
        monitor.dismissLauncher = [this] { ++dismissals; };
        monitor.fourFingerPinchSetting = [this] { return fourFingerPinch; };
        monitor.leaveShowDesktop = [this] { calls.append(QStringLiteral("leaveShowDesktop")); };
        monitor.onGestureBegan = [this](TrackpadGesture g) { calls.append(QStringLiteral("began:%1").arg(name(g))); };
        monitor.onGestureProgress = [this](TrackpadGesture g, double p) {
            // Progress is written with two decimals; for example, pinch-in at 0.5 gives
            // progress:in:0.50.
            calls.append(QStringLiteral("progress:%1:%2").arg(name(g)).arg(p, 0, 'f', 2));
        };
        monitor.onGestureCompleted = [this](TrackpadGesture g, double p) {
            calls.append(QStringLiteral("completed:%1:%2").arg(name(g)).arg(p, 0, 'f', 2));
        };
    }

    static QString name(TrackpadGesture g) { return g == TrackpadGesture::pinchIn ? QStringLiteral("in") : QStringLiteral("out"); }

    void configure(TrackpadType trackpad, bool f4)
    {
        state->setTrackpadGesture(trackpad);
        state->setEnableF4Shortcut(f4);
    }

    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<AppState> state;
    platform::FakeEventTaps taps;
    platform::SessionEvents session;
    InputEventMonitor monitor;
    QStringList lines;
    QStringList calls;
    QString expose = DockFunctions::exposeExit;
    double alpha = 0.0;
    int toggles = 0;
    int dismissals = 0;
    std::optional<QVariant> fourFingerPinch = QVariant(0);
};

} // namespace ambrix::test

/*
 * Runs the real monitor against the X server with the real event taps, sending keys through
 * xdotool to a focused Qt window that records what reaches it. The first test checks three things:
 * plain F4 toggles the launcher once and is kept from the window, Alt+F4 and other keys pass
 * through, and after stopMonitoring() F4 reaches the window again. The second test checks that the
 * four-finger setting makes both taps and that stopping ends monitoring.
 */
#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/input/EventTaps.h"
#include "platform/system/SessionEvents.h"
#include "support/TestSupport.h"
#include "system/InputEventMonitor.h"

#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

// Records every key press that reaches this window as its key sequence text, such as "F4",
// "Alt+F4" or "A".
class KeyRecorder : public QWidget {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.append(QKeySequence(event->keyCombination()).toString());
    }
};

// True only when xdotool could be run and exited with status 0.
bool sendKeys(const QString& keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}

TEST(InputEventMonitorX11Test, F4TogglesOnceAndNeverReachesTheFocusedWindowWhileAltF4DoesNotTrigger)
{
    platform::UserDefaults defaults(QStringLiteral("test.input.x11"));
    AppState state(defaults);
    state.setTrackpadGesture(TrackpadType::off);
    state.setEnableF4Shortcut(true);
    platform::SessionEvents session;

    InputEventMonitor monitor;
    monitor.state = &state;
    monitor.sessionEvents = &session;
    QStringList lines;
    monitor.log = [&](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
    int toggles = 0;
    monitor.toggleLauncher = [&] { ++toggles; };

    // The taps need the platform to report permission, so without it the test stops here instead
    // of failing later for an unclear reason.
    ASSERT_TRUE(platform::EventTaps::current().isTrusted());
    monitor.startMonitoring();
    // On failure, the captured log lines are printed to show why no key tap was made.
    ASSERT_TRUE(monitor.hasKeyTap()) << lines.join(QLatin1Char('\n')).toStdString();

    KeyRecorder window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    // xdotool sends keys to whichever window has focus, so the window must be active before any
    // key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(sendKeys(QStringLiteral("F4")));
    EXPECT_TRUE(test::waitUntil([&] { return toggles == 1; }, 5000));
    // Alt+F4 and a plain key reach the window; F4 never did.
    ASSERT_TRUE(sendKeys(QStringLiteral("alt+F4")));
    ASSERT_TRUE(sendKeys(QStringLiteral("a")));
    // The plain "a" is sent last and serves as a marker. Once its press arrives as "A", the toggle
    // count and the recorded keys are checked.
    EXPECT_TRUE(test::waitUntil([&] { return window.keys.contains(QStringLiteral("A")); }, 5000));
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(window.keys.contains(QStringLiteral("Alt+F4"))) << window.keys.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(window.keys.contains(QStringLiteral("F4")));

    // Stopped: F4 is the focused window's again.
    monitor.stopMonitoring();
    ASSERT_TRUE(sendKeys(QStringLiteral("F4")));
    EXPECT_TRUE(test::waitUntil([&] { return window.keys.contains(QStringLiteral("F4")); }, 5000));
    EXPECT_EQ(toggles, 1);
}

TEST(InputEventMonitorX11Test, TheGestureTapFollowsPinchesOnTheRootWindow)
{
    // Xvfb offers XInput 2.4, so both taps are made; the pinches themselves need a touchpad.
    platform::UserDefaults defaults(QStringLiteral("test.input.x11.gesture"));
    AppState state(defaults);
    state.setTrackpadGesture(TrackpadType::four);
    state.setEnableF4Shortcut(false);
    platform::SessionEvents session;
    InputEventMonitor monitor;
    monitor.state = &state;
    monitor.sessionEvents = &session;
    QStringList lines;
    monitor.log = [&](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
    monitor.startMonitoring();
    EXPECT_TRUE(monitor.hasGestureTap()) << lines.join(QLatin1Char('\n')).toStdString();
    // The key tap is made here too, even though the F4 setting is off.
    EXPECT_TRUE(monitor.hasKeyTap());
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
}

} // namespace
} // namespace ambrix

/*
 * Checks SessionEvents against a live session bus and checks its mapping of logind session ids. In
 * the first test, a separate connection emits ScreenSaver ActiveChanged signals, and the test
 * watches that they reach screensDidSleep and screensDidWake in order. The second test needs no
 * bus and pins how ids are escaped into object paths.
 */
#include "platform/system/SessionEvents.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

namespace ambrix::platform {
namespace {

TEST(SessionEventsDbusTest, TheScreenSaverTurningOnAndOffSleepsAndWakesTheScreens)
{
    SessionEvents events;
    ASSERT_TRUE(events.connectBuses());
    QStringList seen;
    QObject::connect(&events, &SessionEvents::screensDidSleep, [&] { seen.append(QStringLiteral("sleep")); });
    QObject::connect(&events, &SessionEvents::screensDidWake, [&] { seen.append(QStringLiteral("wake")); });

    // Another program on the bus plays the screen saver.
    QDBusConnection saver = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("saver"));
    // The signals go out on a second, named connection, so they reach the events object as another
    // program's would.
    ASSERT_TRUE(saver.isConnected());
    // True and then false, so the expected order is sleep and then wake.
    for (const bool active : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("ActiveChanged"));
        signal << active;
        ASSERT_TRUE(saver.send(signal));
    }
    // Delivery is asynchronous through the event loop, so the test waits, with 5000 as its limit,
    // until both signals have been counted.
    EXPECT_TRUE(test::waitUntil([&] { return seen.size() == 2; }, 5000));
    EXPECT_EQ(seen, QStringList({QStringLiteral("sleep"), QStringLiteral("wake")}));
    // Dropping the named connection frees the name "saver" for any later test.
    QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
}

TEST(SessionEventsDbusTest, SessionIdsBecomeLogindObjectPaths)
{
    // A leading digit is escaped as "_" plus its hex code ("2" becomes "_32"), while letters and
    // later digits stay as they are.
    EXPECT_EQ(SessionEvents::sessionObjectPath(QStringLiteral("2")), QStringLiteral("/org/freedesktop/login1/session/_32"));
    EXPECT_EQ(SessionEvents::sessionObjectPath(QStringLiteral("c12")), QStringLiteral("/org/freedesktop/login1/session/c12"));
    // A "-" is escaped as "_2d", and an empty id becomes a lone "_".
    EXPECT_EQ(SessionEvents::sessionObjectPath(QStringLiteral("a-b")), QStringLiteral("/org/freedesktop/login1/session/a_2db"));
    EXPECT_EQ(SessionEvents::sessionObjectPath(QString()), QStringLiteral("/org/freedesktop/login1/session/_"));
}

} // namespace
} // namespace ambrix::platform

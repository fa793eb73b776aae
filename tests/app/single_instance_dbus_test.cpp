/*
 * Tests how a start claims a D-Bus service name to decide whether it runs alone or hands over to
 * an earlier start. Each SingleInstance gets a service name and its own named bus connection, as a
 * separate program would. claim() returns primary for the first holder, secondary for later ones,
 * or standalone when the bus is unreachable. A secondary's claim raises the primary's onReopen
 * callback. That callback is only counted after draining the main queue. Service names carry the
 * process id and a counter, so tests and concurrent runs never share a name.
 */
#include "platform/system/SingleInstance.h"
#include "support/TestSupport.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

using ambrix::platform::SingleInstance;
namespace test = ambrix::test;

namespace {

// Each "process" gets its own connection to the session bus, as two programs would.
QDBusConnection connectionNamed(const QString& name)
{
    // Qt returns the existing connection when a name is reused, so each distinct name here is what
    // keeps the instances on separate connections.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

QString uniqueServiceName()
{
    // The process id plus a counter that grows on every call makes each test's name unique, both
    // within this run and against other test processes on the same bus.
    static int counter = 0;
    return QStringLiteral("app.veltrano.AmbrixTest%1.n%2").arg(::getpid()).arg(++counter);
}

} // namespace

TEST(SingleInstance, ASecondStartHandsAReopenToTheFirst)
{
    // Only the first test checks the bus, so a run outside dbus-run-session fails with a readable
    // hint rather than a puzzling role mismatch.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const QString service = uniqueServiceName();

    SingleInstance first(service, connectionNamed(QStringLiteral("first")));
    int reopens = 0;
    // The handler is installed before claim() so a reopen sent by any later start cannot be
    // missed.
    first.onReopen = [&reopens] { ++reopens; };
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);

    SingleInstance second(service, connectionNamed(QStringLiteral("second")));
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    // reopenDelivered reports, on the secondary's side, that its reopen request went out to the
    // holder of the name.
    EXPECT_TRUE(second.reopenDelivered());

    // The primary learns of the reopen through the event loop, so reopens is only checked after
    // the queue is drained.
    test::drainMainQueue();
    EXPECT_EQ(reopens, 1);

    // Every further start is also secondary and adds one more reopen: 1 becomes 2.
    SingleInstance third(service, connectionNamed(QStringLiteral("third")));
    EXPECT_EQ(third.claim(), SingleInstance::Role::secondary);
    test::drainMainQueue();
    EXPECT_EQ(reopens, 2);
}

TEST(SingleInstance, TheNameIsFreeAgainOnceTheFirstInstanceIsGone)
{
    const QString service = uniqueServiceName();
    {
        // The first instance's connection dies with it at the end of this scope, which releases
        // the service name.
        SingleInstance first(service, connectionNamed(QStringLiteral("gone-first")));
        ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    }
    SingleInstance next(service, connectionNamed(QStringLiteral("gone-next")));
    // With the name free, a new start becomes primary instead of handing over.
    EXPECT_EQ(next.claim(), SingleInstance::Role::primary);
}

TEST(SingleInstance, WithoutASessionBusEveryStartRunsOnItsOwn)
{
    // The address points at a socket path that does not exist, so the connection is never
    // established.
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/ambrix-bus"), QStringLiteral("none"));
    ASSERT_FALSE(none.isConnected());
    SingleInstance instance(QStringLiteral("app.veltrano.Ambrix"), none);
    // An unconnected bus yields standalone, so the app still runs rather than waiting for a
    // primary.
    EXPECT_EQ(instance.claim(), SingleInstance::Role::standalone);
}

TEST(SingleInstance, TheObjectPathFollowsTheServiceName)
{
    // The path is the service name with every dot turned into a slash and a leading slash added:
    // three parts give three path segments.
    EXPECT_EQ(SingleInstance::objectPath(QStringLiteral("app.veltrano.Ambrix")), QStringLiteral("/app/veltrano/Ambrix"));
}

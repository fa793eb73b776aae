// Runs on a private session bus. A stand-in portal answers from a thread of its own, as the real
// one answers from its own process, so that the appearance's blocking first question is served.
// A portal that answers late answers when the manual clock says, so no test races the wall clock:
// a prompt answer is never near the (generous) timeout, and a late one cannot come before the
// appearance has stopped waiting for it.
#include "platform/system/Appearance.h"

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace ambrix::platform;

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// What the stand-in portal knows and how it behaves.
struct PortalScript {
    std::atomic<int> scheme{1};
    std::atomic<bool> hasReadOne{true};
    // How many of the first questions are answered late: 0.6 s of the manual clock after they came.
    std::atomic<int> lateAnswers{0};
    std::atomic<int> calls{0};
};

class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    FakeSettingsPortal(PortalScript& script, QDBusConnection bus) : script_(script), bus_(bus) {}

public slots:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key, const QDBusMessage& message)
    {
        if (!script_.hasReadOne) {
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                               QStringLiteral("no such method")));
            message.setDelayedReply(true);
            return {};
        }
        return answer(nameSpace, key, message, QVariant(static_cast<uint>(script_.scheme.load())));
    }

    // The older method wraps the value in one more variant.
    QDBusVariant Read(const QString& nameSpace, const QString& key, const QDBusMessage& message)
    {
        return answer(nameSpace, key, message,
                      QVariant::fromValue(QDBusVariant(QVariant(static_cast<uint>(script_.scheme.load())))));
    }

private:
    QDBusVariant answer(const QString& nameSpace, const QString& key, const QDBusMessage& message, const QVariant& value)
    {
        ++script_.calls;
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                               QStringLiteral("unknown setting")));
            message.setDelayedReply(true);
            return {};
        }
        if (script_.lateAnswers.fetch_sub(1) > 0) {
            // A portal that is still starting up answers late.
            message.setDelayedReply(true);
            QDBusMessage reply = message.createReply(QVariant::fromValue(QDBusVariant(value)));
            QDBusConnection bus = bus_;
            ambrix::test::manualClock().schedule(0.6, [bus, reply]() mutable { bus.send(reply); });
            return {};
        }
        return QDBusVariant(value);
    }

    PortalScript& script_;
    QDBusConnection bus_;
};

// Long enough that a loaded machine never misses a prompt answer; a prompt answer never waits it out.
constexpr int kPromptTimeoutMs = 30000;

// The stand-in portal under a service name of its own, on its own connection and thread.
class PortalAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        ++counter;
        service = QStringLiteral("app.veltrano.AmbrixTest.Portal%1").arg(counter);
        connectionName = QStringLiteral("fake-portal-%1").arg(counter);
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName));
        ASSERT_TRUE(bus->isConnected()) << "needs a session bus (dbus-run-session)";
        thread.start();
        portal = new FakeSettingsPortal(script, *bus);
        portal->moveToThread(&thread);
        ASSERT_TRUE(bus->registerObject(kPath, portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus->registerService(service));
    }

    void TearDown() override
    {
        bus->unregisterService(service);
        bus->unregisterObject(kPath);
        QMetaObject::invokeMethod(portal, &QObject::deleteLater);
        thread.quit();
        thread.wait();
        bus.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    void emitChange(uint scheme)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        bus->send(signal);
    }

    PortalScript script;
    QString service;
    QString connectionName;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    FakeSettingsPortal* portal = nullptr;
};

// A light window colour, so that "dark" can only come from the portal.
class LightPalette {
public:
    LightPalette() : saved_(QGuiApplication::palette())
    {
        QPalette palette = saved_;
        palette.setColor(QPalette::Window, QColor(240, 240, 240));
        QGuiApplication::setPalette(palette);
    }
    ~LightPalette() { QGuiApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

} // namespace

TEST_F(PortalAppearanceTest, ThePortalsSchemeDecidesAndIsAskedOnce)
{
    LightPalette light;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service, kPromptTimeoutMs);
    EXPECT_EQ(appearance.portalScheme(), ColorScheme::dark);
    EXPECT_TRUE(appearance.isDark());
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(script.calls.load(), 1);
}

TEST_F(PortalAppearanceTest, NoPreferenceLeavesItToThePalette)
{
    LightPalette light;
    script.scheme = 0;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service, kPromptTimeoutMs);
    EXPECT_EQ(appearance.portalScheme(), ColorScheme::noPreference);
    EXPECT_TRUE(appearance.isLight());
}

TEST_F(PortalAppearanceTest, AnOlderPortalIsReadThroughRead)
{
    LightPalette light;
    script.hasReadOne = false;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service, kPromptTimeoutMs);
    EXPECT_EQ(appearance.portalScheme(), ColorScheme::dark);
}

TEST_F(PortalAppearanceTest, AnAbsentPortalLeavesItToThePalette)
{
    LightPalette light;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service + QStringLiteral(".Missing"), kPromptTimeoutMs);
    EXPECT_EQ(appearance.portalScheme(), std::nullopt);
    EXPECT_TRUE(appearance.isLight());
}

TEST_F(PortalAppearanceTest, APortalTooSlowForTheFirstQuestionAnswersItAgainInTheBackground)
{
    LightPalette light;
    script.lateAnswers = 1;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service, 50);
    QSignalSpy changed(&appearance, &Appearance::changed);
    // The first answer cannot come before the clock moves, so the short wait always runs out.
    EXPECT_TRUE(appearance.isLight()) << "the palette answers while the portal is slow";
    // The question asked again in the background is answered once the portal is up.
    ASSERT_TRUE(ambrix::test::waitUntil([&] { return appearance.portalScheme() == ColorScheme::dark; }));
    EXPECT_TRUE(appearance.isDark());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(script.calls.load(), 2);
    // The first answer, come at last, changes nothing.
    ambrix::test::advance(0.6);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(PortalAppearanceTest, FollowsThePortalsChangeSignal)
{
    LightPalette light;
    PortalAppearance appearance(QDBusConnection::sessionBus(), service, kPromptTimeoutMs);
    ASSERT_TRUE(appearance.isDark());
    QSignalSpy changed(&appearance, &Appearance::changed);
    emitChange(2);
    ASSERT_TRUE(ambrix::test::waitUntil([&] { return changed.count() == 1; }));
    EXPECT_TRUE(appearance.isLight());
    EXPECT_EQ(script.calls.load(), 1) << "a change is taken from the signal, not asked again";
}

#include "appearance_dbus_test.moc"

// The plug-in on a private session bus: "Ambrix.AppIconChanged" posted by the owner of the
// application's bus name makes it redraw from the stored choice; a stand-in desktop portal drives
// the light-or-dark form of an automatic icon theme.
#include "DockTileBundle.h"

#include "platform/system/DistributedNotification.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace ambrix;
using namespace ambrix::test;
namespace notification = ambrix::platform::DistributedNotification;

namespace {

// Counts the notifications that reach this process from any sender.
class Marker : public QObject {
    Q_OBJECT

public:
    int received = 0;

public slots:
    void notice() { ++received; }
};

// A desktop portal's settings that answer from a thread of their own, as the real portal answers
// from its own process.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> scheme{1};

public slots:
    QDBusVariant Read(const QString& nameSpace, const QString& key)
    {
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant());
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme.load()))));
    }
};

class DockTileBusTest : public DockTileTest {
protected:
    void SetUp() override
    {
        DockTileTest::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a session bus (dbus-run-session)";
        static int counter = 0;
        posterName = QStringLiteral("docktile-poster-%1").arg(++counter);
        poster = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, posterName));
        ASSERT_TRUE(poster->registerService(notification::posterService()));
        // Heard from any sender, to know when a post has been delivered in this process.
        ASSERT_TRUE(notification::addObserver(&marker, SLOT(notice()), notification::appIconChanged(),
                                              QDBusConnection::sessionBus(), QString()));
        bundle().putImages(sixImages());
    }

    void TearDown() override
    {
        notification::removeObserver(&marker, SLOT(notice()), notification::appIconChanged(),
                                     QDBusConnection::sessionBus(), QString());
        poster->unregisterService(notification::posterService());
        poster.reset();
        QDBusConnection::disconnectFromBus(posterName);
        DockTileTest::TearDown();
    }

    // Posts from `bus` and returns once the post reached this process and was handled.
    void postAndDeliver(QDBusConnection bus)
    {
        const int before = marker.received;
        ASSERT_TRUE(notification::post(notification::appIconChanged(), bus));
        ASSERT_TRUE(waitUntil([&] { return marker.received > before; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString shown(const platform::DockTile& tile) { return DockTileBundle::shownImage(tile, allNames()); }

    QString posterName;
    std::unique_ptr<QDBusConnection> poster;
    Marker marker;
};

TEST_F(DockTileBusTest, ANotificationRedrawsFromTheChangedDefaultsFile)
{
    DockTileBundle::setAppIcon(QVariant(1));
    auto tile = bundle().host().serve();
    ASSERT_EQ(shown(*tile), QStringLiteral("BrandLight"));
    ASSERT_EQ(tile->displayCount(), 2);

    DockTileBundle::setAppIcon(QVariant(4));
    postAndDeliver(*poster);
    EXPECT_EQ(shown(*tile), QStringLiteral("RocketLight"));
    EXPECT_EQ(tile->displayCount(), 3);

    DockTileBundle::setAppIcon(QVariant(0));
    postAndDeliver(*poster);
    EXPECT_TRUE(tile->contentImage().isNull());
    EXPECT_EQ(tile->displayCount(), 4);
}

TEST_F(DockTileBusTest, ANotificationAfterTheTileWasTakenBackDoesNothing)
{
    DockTileBundle::setAppIcon(QVariant(2));
    auto tile = bundle().host().serve();
    ASSERT_EQ(shown(*tile), QStringLiteral("ClassicLight"));
    plugIn().setDockTile(nullptr);

    DockTileBundle::setAppIcon(QVariant(4));
    postAndDeliver(*poster);
    EXPECT_EQ(shown(*tile), QStringLiteral("ClassicLight"));
    EXPECT_EQ(tile->displayCount(), 2);

    // A later tile is served again.
    auto next = bundle().host().serve();
    EXPECT_EQ(shown(*next), QStringLiteral("RocketLight"));
}

TEST_F(DockTileBusTest, ASecondTileReplacesTheFirstsSubscriptions)
{
    DockTileBundle::setAppIcon(QVariant(1));
    auto first = bundle().host().serve();
    auto second = bundle().host().serve();
    ASSERT_EQ(first->displayCount(), 2);
    ASSERT_EQ(second->displayCount(), 2);

    DockTileBundle::setAppIcon(QVariant(2));
    postAndDeliver(*poster);
    // The current tile is drawn once; the earlier one is left alone.
    EXPECT_EQ(second->displayCount(), 3);
    EXPECT_EQ(shown(*second), QStringLiteral("ClassicLight"));
    EXPECT_EQ(first->displayCount(), 2);
    EXPECT_EQ(shown(*first), QStringLiteral("BrandLight"));
}

TEST_F(DockTileBusTest, OnlyTheApplicationsConnectionIsHeard)
{
    DockTileBundle::setAppIcon(QVariant(1));
    auto tile = bundle().host().serve();

    DockTileBundle::setAppIcon(QVariant(4));
    // This process's own connection does not own the application's name.
    postAndDeliver(QDBusConnection::sessionBus());
    EXPECT_EQ(shown(*tile), QStringLiteral("BrandLight"));
    EXPECT_EQ(tile->displayCount(), 2);

    postAndDeliver(*poster);
    EXPECT_EQ(shown(*tile), QStringLiteral("RocketLight"));
}

TEST_F(DockTileBusTest, TheDesktopPortalDecidesAnAutomaticTheme)
{
    const QString portalName = QStringLiteral("docktile-portal");
    QDBusConnection portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, portalName);
    QThread thread;
    thread.start();
    auto* portal = new FakeSettingsPortal;
    portal->scheme = 1; // dark
    portal->moveToThread(&thread);
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    ASSERT_TRUE(portalBus.registerObject(path, portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    auto changeScheme = [&](uint scheme) {
        portal->scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        portalBus.send(signal);
    };

    DockTileBundle::setAppIcon(QVariant(4));
    DockTileBundle::setIconTheme(QVariant(QStringLiteral("RegularAutomatic")));
    // Whether or not the plug-in asked the portal before, the change signal brings it up to date.
    changeScheme(1);
    auto tile = bundle().host().serve();
    EXPECT_TRUE(waitUntil([&] { return shown(*tile) == QStringLiteral("RocketDark"); }));

    changeScheme(2);
    EXPECT_TRUE(waitUntil([&] { return shown(*tile) == QStringLiteral("RocketLight"); }));

    // With no theme chosen the light form stays, whatever the portal says.
    DockTileBundle::setIconTheme(std::nullopt);
    changeScheme(1);
    const int before = marker.received;
    ASSERT_TRUE(notification::post(notification::appIconChanged(), *poster));
    ASSERT_TRUE(waitUntil([&] { return marker.received > before; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(*tile), QStringLiteral("RocketLight"));

    bundle().host().stop();
    portalBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    portalBus.unregisterObject(path);
    QMetaObject::invokeMethod(portal, &QObject::deleteLater);
    thread.quit();
    thread.wait();
    QDBusConnection::disconnectFromBus(portalName);
}

} // namespace

#include "notification_dbus_test.moc"

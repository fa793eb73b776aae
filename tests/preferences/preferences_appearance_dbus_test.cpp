// The preferences take the desktop's light or dark colours from the desktop portal and follow its
// changes while open. A stand-in portal serves the colour scheme from a thread and connection of
// its own on the private session bus, as the real one serves it from its own process.
#include "app/AppearancePalette.h"
#include "platform/system/Appearance.h"
#include "preferences/PreferencesViewController.h"
#include "preferences/PreferencesWindowController.h"
#include "support/TestSupport.h"
#include "support/ViewGrab.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLabel>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>

using namespace ambrix;

namespace {

// kPath and kInterface are shared by the exported portal object and by the SettingChanged signal
// in emitChange, so reads and change notices both come from the same path and interface.
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Q_CLASSINFO gives the D-Bus interface name under which registerObject exports the public slots.
// ReadOne ignores its namespace and key and answers every read with the current shared scheme
// value.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Holds a reference rather than a copy. The fixture's later writes to scheme, from emitChange
    // or a test body, are what the next ReadOne returns. The fixture's atomic must therefore
    // outlive this object.
    explicit FakeSettingsPortal(std::atomic<uint>& scheme) : scheme_(scheme) {}

public slots:
    // The value may be read on the portal's thread while the test thread writes it, which is why
    // it is an atomic load.
    QDBusVariant ReadOne(const QString&, const QString&) { return QDBusVariant(QVariant(scheme_.load())); }

private:
    std::atomic<uint>& scheme_;
};

// QColor::lightness runs from 0 to 255, so anything below 128 counts as a dark background. The
// light palette's 240 grey reads as not dark.
bool darkWindow(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

// At or above 128 counts as light text. The light palette's 20 grey text reads false, while a dark
// scheme's text should read true.
bool lightText(const QWidget& widget)
{
    return widget.palette().color(QPalette::WindowText).lightness() >= 128;
}

class PreferencesAppearance : public ::testing::Test {
protected:
    // The portal connection and service must exist before PortalAppearance is created against the
    // service name. The light palette is also set before the appearance is installed.
    void SetUp() override
    {
        // The counter gives each test in one run its own service and connection name, so
        // successive tests register distinct names on the same bus.
        static int counter = 0;
        ++counter;
        service = QStringLiteral("app.veltrano.AmbrixTest.PreferencesPortal%1").arg(counter);
        connectionName = QStringLiteral("preferences-portal-%1").arg(counter);
        // The portal is served over its own named connection, while PortalAppearance reads through
        // QDBusConnection::sessionBus(). Each ReadOne therefore crosses the bus between two
        // connections.
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName));
        ASSERT_TRUE(bus->isConnected()) << "needs a session bus (dbus-run-session)";
        // The portal is created without a parent because moveToThread only moves parentless
        // objects. The thread is started before the object is moved onto it.
        thread.start();
        portal = new FakeSettingsPortal(scheme);
        portal->moveToThread(&thread);
        ASSERT_TRUE(bus->registerObject(kPath, portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus->registerService(service));

        // The platform's own palette is light, so that dark can only come from the portal.
        saved = QApplication::palette();
        QPalette light = saved;
        light.setColor(QPalette::Window, QColor(240, 240, 240));
        light.setColor(QPalette::WindowText, QColor(20, 20, 20));
        QApplication::setPalette(light);
        appearance = std::make_unique<platform::PortalAppearance>(QDBusConnection::sessionBus(), service, 30000);
        // TearDown installs nullptr before resetting the unique_ptr, so platform::Appearance is
        // not left holding the destroyed object.
        platform::Appearance::install(appearance.get());

        // Each tab's page is a plain label at least 200 pixels high, so the tests look only at the
        // window's colours.
        controller.pageFactory = [](int index) {
            auto* page = new QLabel(QStringLiteral("Page %1").arg(index));
            page->setMinimumHeight(200);
            return page;
        };
    }

    // TearDown undoes SetUp in reverse. It closes the window and runs its deferred deletes, then
    // stops palette following and uninstalls the appearance before destroying it. Next it restores
    // the saved palette and takes the portal off the bus, and only then deletes the portal and
    // ends its thread.
    void TearDown() override
    {
        controller.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        AppearancePalette::stopFollowing();
        platform::Appearance::install(nullptr);
        appearance.reset();
        QApplication::setPalette(saved);
        bus->unregisterService(service);
        bus->unregisterObject(kPath);
        // deleteLater is queued on the portal's thread ahead of quit(), so the object is destroyed
        // on the thread it lives on before that thread exits and wait() returns.
        QMetaObject::invokeMethod(portal, &QObject::deleteLater);
        thread.quit();
        thread.wait();
        // The QDBusConnection handle is released before disconnectFromBus closes the named
        // connection.
        bus.reset();
        QDBusConnection::disconnectFromBus(connectionName);
    }

    // The scheme is stored before the signal is sent, so any ReadOne prompted by the change sees
    // the same value that the signal carries.
    void emitChange(uint value)
    {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(value));
        bus->send(signal);
    }

    // This starts at 1, which the first test expects to open a dark window. The changes table
    // treats 2 as light and 0 as no preference.
    std::atomic<uint> scheme{1};
    QString service;
    QString connectionName;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    FakeSettingsPortal* portal = nullptr;
    QPalette saved;
    std::unique_ptr<platform::PortalAppearance> appearance;
    // Declared after the thread and the appearance, so it is destroyed before them.
    PreferencesWindowController controller;
};

} // namespace

TEST_F(PreferencesAppearance, ThePreferencesOpenDarkOnADarkDesktopAndFollowItsChanges)
{
    // With the initial scheme of 1, the window and the Interface tab's text must already be
    // dark-scheme on first show.
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(darkWindow(*window));
    EXPECT_TRUE(lightText(*window));
    auto* tab = window->findChild<QToolButton*>(QStringLiteral("PreferencesTab_Interface"));
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(lightText(*tab));
    test::saveGrab(*window, QStringLiteral("preferences-dark"));

    // The desktop turns light, dark again, then gives up its preference: the platform's own
    // (light) palette comes back rather than the dark one staying.
    const struct {
        uint scheme;
        bool dark;
    } changes[] = {{2, false}, {1, true}, {0, false}};
    for (const auto& change : changes) {
        emitChange(change.scheme);
        // The signal reaches PortalAppearance asynchronously, so this waits for the window's
        // colour. The text checks that follow do not wait; they expect the palette to have changed
        // as a whole.
        EXPECT_TRUE(test::waitUntil([&] { return darkWindow(*window) == change.dark; })) << change.scheme;
        EXPECT_EQ(lightText(*window), change.dark) << change.scheme;
        // The tab symbols are redrawn in the new colours.
        EXPECT_EQ(lightText(*tab), change.dark) << change.scheme;
    }
}

TEST_F(PreferencesAppearance, ALightDesktopKeepsThePlatformsPalette)
{
    // Set before show, so the first read already returns light. The window colour must then equal
    // the light palette set in SetUp.
    scheme = 2;
    const QPalette before = QApplication::palette();
    controller.show();
    ASSERT_NE(controller.window(), nullptr);
    EXPECT_FALSE(darkWindow(*controller.window()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
}

#include "preferences_appearance_dbus_test.moc"

/*
 * Tests PortalAppearance and the installed Appearance without any session bus. schemeFromValue is
 * checked against a table of raw portal values. A connection to a socket that cannot exist shows
 * the palette deciding when no portal can answer. An installed FakeAppearance shows
 * Appearance::current() following it, with changed firing only on a real change.
 */
#include "platform/system/Appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ambrix::platform;

namespace {

// Sets the application palette's window colour for the life of the object.
class PaletteScope {
public:
    // The palette is saved before it is changed so that the destructor can put it back, and a
    // scope leaves no colour behind for the next block or test.
    explicit PaletteScope(const QColor& window) : saved_(QGuiApplication::palette())
    {
        QPalette palette = saved_;
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
    }
    ~PaletteScope() { QGuiApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

QDBusConnection noBus()
{
    // The socket path cannot exist, so this connection never connects and no portal question can
    // be answered; the named connection is removed at the end of the test that uses it.
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/ambrix-no-bus"),
                                         QStringLiteral("ambrix-no-bus"));
}

} // namespace

TEST(AppearanceTest, ReadsThePortalsValueUnwrappingVariants)
{
    struct Case {
        const char* what;
        QVariant value;
        std::optional<ColorScheme> expected;
    };
    // Plain codes 0, 1 and 2 map to the three schemes, the doubly wrapped value from the older
    // Read is unwrapped twice, and a signed 2 counts like an unsigned one; 3, a text and an empty
    // QVariant give nullopt.
    const Case cases[] = {
        {"dark", QVariant::fromValue(QDBusVariant(1u)), ColorScheme::dark},
        {"light", QVariant::fromValue(QDBusVariant(2u)), ColorScheme::light},
        {"no preference", QVariant::fromValue(QDBusVariant(0u)), ColorScheme::noPreference},
        {"doubly wrapped (older Read)", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u)))),
         ColorScheme::dark},
        {"a signed number", QVariant::fromValue(QDBusVariant(2)), ColorScheme::light},
        {"unknown number", QVariant::fromValue(QDBusVariant(3u)), std::nullopt},
        {"a text is no number", QVariant::fromValue(QDBusVariant(QStringLiteral("1"))), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PortalAppearance::schemeFromValue(c.value), c.expected);
    }
}

TEST(AppearanceTest, WithoutAPortalThePaletteDecides)
{
    // With no bus, portalScheme stays nullopt, so isDark and isLight follow whichever palette is
    // in force when they are asked.
    PortalAppearance appearance(noBus(), QStringLiteral("org.freedesktop.portal.Desktop"), 100);
    {
        PaletteScope dark(QColor(30, 30, 30));
        EXPECT_TRUE(appearance.isDark());
        EXPECT_EQ(appearance.portalScheme(), std::nullopt);
    }
    {
        PaletteScope light(QColor(240, 240, 240));
        EXPECT_TRUE(appearance.isLight());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("ambrix-no-bus"));
}

TEST(AppearanceTest, AnInstalledAppearanceAnswersForTheSystem)
{
    FakeAppearance fake(true);
    QSignalSpy changed(&fake, &Appearance::changed);
    Appearance::install(&fake);
    EXPECT_TRUE(Appearance::current().isDark());
    // Setting the same value twice checks that changed fires only when the value really changes,
    // so the count stays at 1.
    fake.setDark(false);
    fake.setDark(false);
    EXPECT_TRUE(Appearance::current().isLight());
    EXPECT_EQ(changed.count(), 1);
    // Uninstalling matters because the fake lives on this test's stack, and a later call to
    // current() would otherwise reach a destroyed object.
    Appearance::install(nullptr);
}

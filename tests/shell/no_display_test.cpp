// When the program refuses to start for want of a display: only where Qt would look for an X11
// display and none is named (Qt itself aborts there, leaving a core file).
#include "shell/AmbrixApplication.h"

#include <gtest/gtest.h>

using namespace ambrix;

TEST(NoDisplay, RefusedOnlyWhereQtWouldLookForAnX11DisplayAndNoneIsNamed)
{
    const QString none;
    struct Case {
        QStringList arguments;
        QString platform;
        QString display;
        QString waylandDisplay;
        bool lacks;
    };
    const QStringList plain{QStringLiteral("Ambrix")};
    const Case cases[] = {
        {plain, none, none, none, true},
        {plain, QStringLiteral("xcb"), none, none, true},
        {plain, none, QStringLiteral("  "), none, true},
        {{QStringLiteral("Ambrix"), QStringLiteral("--launched-at-login")}, none, none, none, true},
        {plain, none, QStringLiteral(":0"), none, false},
        {plain, none, none, QStringLiteral("wayland-1"), false},
        {plain, QStringLiteral("offscreen"), none, none, false},
        {plain, QStringLiteral("wayland"), none, none, false},
        {plain, QStringLiteral("xcb;offscreen"), none, none, false},
        {{QStringLiteral("Ambrix"), QStringLiteral("-platform"), QStringLiteral("offscreen")}, none, none, none, false},
        {{QStringLiteral("Ambrix"), QStringLiteral("--platform"), QStringLiteral("vnc")}, none, none, none, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AmbrixApplication::lacksDisplay(c.arguments, c.platform, c.display, c.waylandDisplay), c.lacks)
            << c.arguments.join(u' ').toStdString() << " QT_QPA_PLATFORM=" << c.platform.toStdString()
            << " DISPLAY=" << c.display.toStdString() << " WAYLAND_DISPLAY=" << c.waylandDisplay.toStdString();
    }
}

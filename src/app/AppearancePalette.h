#pragma once

#include <QPalette>

namespace ambrix::platform {
class Appearance;
}

namespace ambrix {

// Gives the application's standard windows (the preferences, the guide's controls, alerts, file
// choosers, the uninstaller) the light or dark colours of the desktop's colour scheme, as the
// desktop portal says it, and follows its changes: Qt's own palette on this platform knows
// nothing of the portal. The launcher draws its own colours and is not concerned. Main thread.
class AppearancePalette {
public:
    AppearancePalette() = delete;

    // Applies the palette of `appearance`'s verdict now and at each of its changes; another call
    // with the same appearance changes nothing. The system's appearance unless given another.
    static void follow();
    static void follow(platform::Appearance& appearance);
    // Stops following and gives the application back the palette it had (for tests).
    static void stopFollowing();

    // Whether the palette should be dark: the portal's scheme when it names one; with no
    // preference, what the platform's own palette (`platformIsDark`) is. Another appearance (a
    // test's) says it itself.
    static bool wantsDark(const platform::Appearance& appearance, bool platformIsDark);
    // The palette for a verdict: the platform's own when it already is of that kind, else the
    // style's light one or this dark one.
    static QPalette paletteFor(bool dark, const QPalette& platform);
    static QPalette darkPalette();
    static bool isDark(const QPalette& palette);
};

} // namespace ambrix

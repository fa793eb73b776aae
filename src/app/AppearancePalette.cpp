/*
 * Keeps the application palette in step with one platform::Appearance. follow stores that
 * appearance in a process-wide optional, together with the palette Qt had at the first follow, and
 * connects its changed signal to apply. apply asks wantsDark for a verdict, picks a palette with
 * paletteFor and installs it only when it differs from the current one. A later follow of another
 * appearance moves the connection but keeps that first palette, which stopFollowing puts back.
 */
#include "app/AppearancePalette.h"

#include "platform/system/Appearance.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>

#include <optional>

namespace ambrix {

namespace {

struct Following {
    // Becomes null when the appearance is destroyed, which makes apply return early.
    QPointer<platform::Appearance> appearance;
    QMetaObject::Connection changes;
    // The palette from before this class applied any of its own; wantsDark and paletteFor judge
    // against it.
    QPalette platform;
};

std::optional<Following>& following()
{
    static std::optional<Following> state;
    return state;
}

void apply()
{
    auto& state = following();
    if (!state || !state->appearance) {
        return;
    }
    const bool dark = AppearancePalette::wantsDark(*state->appearance, AppearancePalette::isDark(state->platform));
    const QPalette palette = AppearancePalette::paletteFor(dark, state->platform);
    // Skipping an equal palette avoids a needless application-wide palette change when the verdict
    // has not moved.
    if (palette != QApplication::palette()) {
        QApplication::setPalette(palette);
    }
}

} // namespace

void AppearancePalette::follow()
{
    follow(platform::Appearance::current());
}

void AppearancePalette::follow(platform::Appearance& appearance)
{
    auto& state = following();
    // Without a QApplication there is neither a palette to set nor a context object for the
    // connection.
    if (!qApp || (state && state->appearance == &appearance)) {
        return;
    }
    // Another appearance (a test's, or the first one gone) takes over; the platform's palette
    // stays the one found first.
    const QPalette platform = state ? state->platform : QApplication::palette();
    if (state) {
        QObject::disconnect(state->changes);
    }
    state = Following{&appearance, {}, platform};
    // qApp is the context, so the connection ends with the application. The lambda captures
    // nothing and reads the current state on each change.
    state->changes = QObject::connect(&appearance, &platform::Appearance::changed, qApp, [] { apply(); });
    // Applies the current verdict at once instead of waiting for the first change.
    apply();
}

void AppearancePalette::stopFollowing()
{
    auto& state = following();
    if (!state) {
        return;
    }
    QObject::disconnect(state->changes);
    // Copied first, because reset destroys the state that holds it.
    const QPalette platform = state->platform;
    state.reset();
    QApplication::setPalette(platform);
}

bool AppearancePalette::wantsDark(const platform::Appearance& appearance, bool platformIsDark)
{
    // The portal appearance answers "no preference" with the application's palette, which is
    // this class's own once it has been applied: the platform's palette decides instead, or a
    // desktop once dark would stay dark.
    if (const auto* portal = dynamic_cast<const platform::PortalAppearance*>(&appearance)) {
        // An empty scheme from the portal counts as no preference.
        switch (portal->portalScheme().value_or(platform::ColorScheme::noPreference)) {
        case platform::ColorScheme::dark: return true;
        case platform::ColorScheme::light: return false;
        case platform::ColorScheme::noPreference: return platformIsDark;
        }
    }
    return appearance.isDark();
}

bool AppearancePalette::isDark(const QPalette& palette)
{
    // Lightness runs 0–255. The darkPalette window (0x2B, 0x2C, 0x30) has lightness (0x30 + 0x2B)
    // / 2 = 45 and counts as dark, while (0xEF, 0xEF, 0xEF) has 239 and does not.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette AppearancePalette::paletteFor(bool dark, const QPalette& platform)
{
    if (isDark(platform) == dark) {
        return platform;
    }
    if (dark) {
        return darkPalette();
    }
    // With no style, the palette is generated from one button colour of lightness 239, so isDark
    // of the result is false.
    return QApplication::style() ? QApplication::style()->standardPalette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
}

QPalette AppearancePalette::darkPalette()
{
    const QColor window(0x2B, 0x2C, 0x30);
    const QColor base(0x1E, 0x1F, 0x22);
    const QColor text(0xEE, 0xEE, 0xF0);
    const QColor disabledText(0x80, 0x81, 0x86);
    const QColor button(0x3A, 0x3B, 0x40);
    const QColor highlight(0x35, 0x74, 0xE0);
    QPalette palette;
    // All three groups get the same colours, except that the disabled group takes disabledText for
    // text roles, the window colour as base and a highlight of its own.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::Base, disabled ? window : base);
        palette.setColor(group, QPalette::AlternateBase, QColor(0x27, 0x28, 0x2C));
        palette.setColor(group, QPalette::Text, disabled ? disabledText : text);
        palette.setColor(group, QPalette::PlaceholderText, QColor(0x92, 0x93, 0x98));
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::BrightText, QColor(0xFF, 0x6B, 0x6B));
        palette.setColor(group, QPalette::Light, QColor(0x52, 0x53, 0x59));
        palette.setColor(group, QPalette::Midlight, QColor(0x45, 0x46, 0x4C));
        palette.setColor(group, QPalette::Mid, QColor(0x33, 0x34, 0x39));
        palette.setColor(group, QPalette::Dark, QColor(0x18, 0x19, 0x1C));
        palette.setColor(group, QPalette::Shadow, QColor(0x0A, 0x0A, 0x0C));
        palette.setColor(group, QPalette::Highlight, disabled ? QColor(0x4A, 0x4B, 0x50) : highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(0x6C, 0xA8, 0xFF));
        palette.setColor(group, QPalette::LinkVisited, QColor(0xB0, 0x8C, 0xF0));
        palette.setColor(group, QPalette::ToolTipBase, QColor(0x3A, 0x3B, 0x40));
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

} // namespace ambrix

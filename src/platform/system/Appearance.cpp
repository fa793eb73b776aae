/*
 * Decides whether the application looks dark: an installed appearance answers if there is one,
 * else a shared PortalAppearance created on first use. PortalAppearance asks the portal once, at
 * the first question, with a timeout. On a timeout it answers from the palette and takes the
 * portal's late reply when it comes. Portal change signals, connected at construction, update the
 * stored scheme and emit changed() only when it differs.
 */
#include "platform/system/Appearance.h"

#include <QGuiApplication>
#include <QPalette>

#include <atomic>

namespace ambrix::platform {

namespace {

// Null means current() falls back to the shared portal appearance.
std::atomic<Appearance*> installedAppearance{nullptr};

} // namespace

// --- Appearance ---

Appearance& Appearance::current()
{
    if (Appearance* appearance = installedAppearance.load()) {
        return *appearance;
    }
    return PortalAppearance::shared();
}

void Appearance::install(Appearance* appearance)
{
    installedAppearance.store(appearance);
}

bool Appearance::paletteIsDark()
{
    if (!qGuiApp) {
        return false;
    }
    // Lightness runs from 0 to 255, so a window colour of lightness 40 counts as dark and one of
    // 200 as light.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

// --- PortalAppearance ---

PortalAppearance::PortalAppearance(const QDBusConnection& bus, const QString& service, int timeoutMs, QObject* parent)
    : Appearance(parent), bus_(bus), service_(service), timeoutMs_(timeoutMs)
{
    // Connected before any read, so changes are followed even before the first question.
    PortalColorScheme::connectChanges(bus_, service_, this, SLOT(onSettingChanged(QDBusMessage)));
}

PortalAppearance& PortalAppearance::shared()
{
    // Created on first use, with no parent, and never deleted.
    static auto* instance = new PortalAppearance;
    return *instance;
}

bool PortalAppearance::isDark() const
{
    // A missing answer counts as no preference, so both cases fall to the palette.
    switch (portalScheme().value_or(ColorScheme::noPreference)) {
    case ColorScheme::dark: return true;
    case ColorScheme::light: return false;
    case ColorScheme::noPreference: break;
    }
    return paletteIsDark();
}

std::optional<ColorScheme> PortalAppearance::portalScheme() const
{
    readOnce();
    return scheme_;
}

std::optional<ColorScheme> PortalAppearance::schemeFromValue(const QVariant& value)
{
    return PortalColorScheme::fromValue(value);
}

void PortalAppearance::readOnce() const
{
    if (asked_) {
        return;
    }
    // Set before the read, so a failed or timed-out read is never repeated; later questions return
    // scheme_ as it stands.
    asked_ = true;
    const PortalColorScheme::Answer answer = PortalColorScheme::read(bus_, service_, timeoutMs_);
    // A read that did not time out is final even when its scheme is empty.
    if (!answer.timedOut) {
        scheme_ = answer.scheme;
        return;
    }
    // The portal may still be starting: let it answer when it can.
    auto* self = const_cast<PortalAppearance*>(this);
    PortalColorScheme::readLater(bus_, service_, self,
                                 [self](std::optional<ColorScheme> scheme) { self->setScheme(scheme); });
}

void PortalAppearance::setScheme(std::optional<ColorScheme> scheme) const
{
    // An equal answer emits nothing, so listeners hear only real changes.
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    emit const_cast<PortalAppearance*>(this)->changed();
}

void PortalAppearance::onSettingChanged(const QDBusMessage& message)
{
    std::optional<ColorScheme> scheme;
    if (!PortalColorScheme::isChange(message, &scheme)) {
        return;
    }
    // A change counts as an answer, so readOnce() will not wait on the portal after one.
    asked_ = true;
    setScheme(scheme);
}

// --- FakeAppearance ---

void FakeAppearance::setDark(bool dark)
{
    if (dark == dark_) {
        return;
    }
    dark_ = dark;
    emit changed();
}

} // namespace ambrix::platform

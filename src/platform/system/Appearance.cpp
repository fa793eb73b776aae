#include "platform/system/Appearance.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#include <atomic>

namespace ambrix::platform {

namespace {

std::atomic<Appearance*> installedAppearance{nullptr};

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

QDBusMessage settingsCall(const QString& service, const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPortalPath, kSettingsInterface, method);
    message << kAppearanceNamespace << kColorSchemeKey;
    return message;
}

bool isUnknownMethod(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
}

std::optional<ColorScheme> schemeFromReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return PortalAppearance::schemeFromValue(reply.arguments().first());
}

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
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

// --- PortalAppearance ---

PortalAppearance::PortalAppearance(const QDBusConnection& bus, const QString& service, int timeoutMs, QObject* parent)
    : Appearance(parent), bus_(bus), service_(service), timeoutMs_(timeoutMs)
{
    if (bus_.isConnected()) {
        bus_.connect(service_, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

PortalAppearance& PortalAppearance::shared()
{
    static auto* instance = new PortalAppearance;
    return *instance;
}

bool PortalAppearance::isDark() const
{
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
    QVariant inner = value;
    // The older Read method wraps the value in one more variant than ReadOne does.
    for (int depth = 0; depth < 4 && inner.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    }
    qlonglong raw = -1;
    switch (inner.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: raw = inner.toLongLong(); break;
    default: return std::nullopt;
    }
    switch (raw) {
    case 0: return ColorScheme::noPreference;
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return std::nullopt;
    }
}

void PortalAppearance::readOnce() const
{
    if (asked_) {
        return;
    }
    asked_ = true;
    if (!bus_.isConnected()) {
        return;
    }
    QDBusMessage reply = bus_.call(settingsCall(service_, QStringLiteral("ReadOne")), QDBus::Block, timeoutMs_);
    if (isUnknownMethod(reply)) {
        reply = bus_.call(settingsCall(service_, QStringLiteral("Read")), QDBus::Block, timeoutMs_);
    }
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))) {
        // The portal may still be starting: let it answer when it can.
        readInBackground();
        return;
    }
    scheme_ = schemeFromReply(reply);
}

void PortalAppearance::readInBackground() const
{
    auto* self = const_cast<PortalAppearance*>(this);
    QPointer<PortalAppearance> guard(self);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(settingsCall(service_, QStringLiteral("ReadOne"))), self);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, self, [guard, watcher] {
        watcher->deleteLater();
        if (!guard) {
            return;
        }
        const QDBusMessage reply = watcher->reply();
        if (isUnknownMethod(reply)) {
            auto* legacy = new QDBusPendingCallWatcher(
                guard->bus_.asyncCall(settingsCall(guard->service_, QStringLiteral("Read"))), guard.data());
            QObject::connect(legacy, &QDBusPendingCallWatcher::finished, guard.data(), [guard, legacy] {
                legacy->deleteLater();
                if (guard) {
                    guard->setScheme(schemeFromReply(legacy->reply()));
                }
            });
            return;
        }
        guard->setScheme(schemeFromReply(reply));
    });
}

void PortalAppearance::setScheme(std::optional<ColorScheme> scheme) const
{
    if (scheme == scheme_) {
        return;
    }
    scheme_ = scheme;
    emit const_cast<PortalAppearance*>(this)->changed();
}

void PortalAppearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != kAppearanceNamespace || key != kColorSchemeKey) {
        return;
    }
    asked_ = true;
    setScheme(schemeFromValue(QVariant::fromValue(value)));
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

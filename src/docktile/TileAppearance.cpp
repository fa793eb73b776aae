#include "docktile/TileAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

namespace ambrix {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

QDBusMessage readColorScheme()
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    message << kAppearanceNamespace << kColorSchemeKey;
    return message;
}

// The scheme in a value as the bus delivers it: "Read" wraps it in one more variant than the
// change signal does.
std::optional<uint> schemeFromValue(QVariant value)
{
    for (int depth = 0; depth < 4 && value.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: break;
    default: return std::nullopt;
    }
    const qlonglong scheme = value.toLongLong();
    if (scheme < 0 || scheme > 2) {
        return std::nullopt;
    }
    return static_cast<uint>(scheme);
}

std::optional<uint> schemeFromReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return schemeFromValue(reply.arguments().first());
}

bool paletteIsDark()
{
    if (!qGuiApp) {
        return false;
    }
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

} // namespace

TileAppearance::TileAppearance(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Only the portal's own connection is heard. The slot takes the whole message: it needs no
        // conversion of the arguments to types of this library's own registration.
        bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                    QStringLiteral("ssv"), this, SLOT(onSettingChanged(QDBusMessage)));
    }
    if (qGuiApp) {
        qGuiApp->installEventFilter(this);
    }
}

bool TileAppearance::isDark() const
{
    askPortalOnce();
    if (scheme_ == 1u) {
        return true;
    }
    if (scheme_ == 2u) {
        return false;
    }
    return paletteIsDark();
}

bool TileAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange) {
        emit changed();
    }
    return QObject::eventFilter(watched, event);
}

void TileAppearance::onSettingChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kAppearanceNamespace ||
        arguments[1].toString() != kColorSchemeKey) {
        return;
    }
    asked_ = true;
    scheme_ = schemeFromValue(arguments[2]);
    emit changed();
}

void TileAppearance::askPortalOnce() const
{
    if (asked_) {
        return;
    }
    asked_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    const QDBusMessage reply = bus.call(readColorScheme(), QDBus::Block, kPortalTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage &&
        (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))) {
        // A portal that is still starting answers later; until then the palette decides.
        askPortalLater();
        return;
    }
    scheme_ = schemeFromReply(reply);
}

void TileAppearance::askPortalLater() const
{
    auto* self = const_cast<TileAppearance*>(this);
    QPointer<TileAppearance> guard(self);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(readColorScheme()), self);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, self, [guard, watcher] {
        watcher->deleteLater();
        if (!guard) {
            return;
        }
        const std::optional<uint> scheme = schemeFromReply(watcher->reply());
        if (scheme != guard->scheme_) {
            guard->scheme_ = scheme;
            emit guard->changed();
        }
    });
}

} // namespace ambrix

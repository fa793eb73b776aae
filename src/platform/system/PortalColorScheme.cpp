/*
 * Reads the appearance color-scheme setting from the desktop portal's Settings interface over
 * D-Bus. `read` asks synchronously, and `readLater` does the same through QDBusPendingCallWatcher.
 * Both ask with ReadOne and fall back to the older Read when the portal answers UnknownMethod.
 * Every reply goes through fromReply into fromValue, which unwraps variants and maps 0, 1 and 2 to
 * a scheme. connectChanges subscribes a receiver to SettingChanged, and isChange filters those
 * signals down to the colour-scheme key.
 */
#include "platform/system/PortalColorScheme.h"

#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>

namespace ambrix::platform::PortalColorScheme {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");

QDBusMessage settingsCall(const QString& service, const QString& method)
{
    // ReadOne and Read take the same two string arguments, namespace then key, so one builder
    // serves both.
    QDBusMessage message = QDBusMessage::createMethodCall(service, kPortalPath, kSettingsInterface, method);
    message << kAppearanceNamespace << kColorSchemeKey;
    return message;
}

bool isError(const QDBusMessage& reply, QLatin1String name)
{
    return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == name;
}

bool isUnknownMethod(const QDBusMessage& reply)
{
    return isError(reply, QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"));
}

// Runs `method` in the background and hands its reply to `done` on `context`'s thread.
void callLater(const QDBusConnection& bus, const QString& service, const QString& method, QObject* context,
               std::function<void(const QDBusMessage& reply)> done)
{
    // The watcher is a child of `context`, so it is deleted with the context, and the `finished`
    // connection is dropped with it too.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(settingsCall(service, method)), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         // deleteLater only deletes in a later event-loop turn, so the reply can
                         // still be read from the watcher in the next line.
                         watcher->deleteLater();
                         done(watcher->reply());
                     });
}

} // namespace

std::optional<ColorScheme> fromValue(const QVariant& value)
{
    QVariant inner = value;
    // "Read" wraps the value in one more variant than "ReadOne" and the change signal do.
    for (int depth = 0; depth < 4 && inner.typeId() == qMetaTypeId<QDBusVariant>(); ++depth) {
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    }
    switch (inner.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::ULongLong:
    case QMetaType::LongLong: break;
    // Only integer types are accepted; a double or a string gives none even when it holds a valid
    // number.
    default: return std::nullopt;
    }
    switch (inner.toLongLong()) {
    case 0: return ColorScheme::noPreference;
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    // Values such as 3 or -1 name no scheme.
    default: return std::nullopt;
    }
}

std::optional<ColorScheme> fromReply(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return fromValue(reply.arguments().first());
}

Answer read(const QDBusConnection& bus, const QString& service, int timeoutMs)
{
    if (!bus.isConnected()) {
        // A disconnected bus gives no scheme and no time-out, so callers do not retry.
        return {};
    }
    QDBusMessage reply = bus.call(settingsCall(service, kReadOne), QDBus::Block, timeoutMs);
    if (isUnknownMethod(reply)) {
        // The fallback Read uses its own full `timeoutMs`, so a read can wait up to twice that
        // long.
        reply = bus.call(settingsCall(service, kRead), QDBus::Block, timeoutMs);
    }
    if (isError(reply, QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        || isError(reply, QLatin1String("org.freedesktop.DBus.Error.Timeout"))) {
        // Only these two errors mark a time-out; any other error gives no scheme with timedOut
        // false.
        return {std::nullopt, true};
    }
    return {fromReply(reply), false};
}

void readLater(const QDBusConnection& bus, const QString& service, QObject* context,
               std::function<void(std::optional<ColorScheme> scheme)> done)
{
    QPointer<QObject> guard(context);
    callLater(bus, service, kReadOne, context, [bus, service, guard, done](const QDBusMessage& reply) {
        // The guard stops `done` from running if the context is destroyed between the reply and
        // this handler.
        if (!guard) {
            return;
        }
        if (!isUnknownMethod(reply)) {
            done(fromReply(reply));
            return;
        }
        // The fallback call uses the same context, so it is cancelled in the same way if the
        // context goes away.
        callLater(bus, service, kRead, guard.data(), [done](const QDBusMessage& legacy) { done(fromReply(legacy)); });
    });
}

bool connectChanges(const QDBusConnection& bus, const QString& service, QObject* receiver, const char* slot)
{
    QDBusConnection connection(bus);
    // "ssv" matches the signal's namespace, key and variant value, so only that signature reaches
    // the slot.
    return connection.isConnected()
        && connection.connect(service, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                              QStringLiteral("ssv"), receiver, slot);
}

bool isChange(const QDBusMessage& message, std::optional<ColorScheme>* scheme)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kAppearanceNamespace
        || arguments[1].toString() != kColorSchemeKey) {
        return false;
    }
    // A null `scheme` lets a caller test only whether the message concerns the colour scheme.
    if (scheme) {
        *scheme = fromValue(arguments[2]);
    }
    return true;
}

} // namespace ambrix::platform::PortalColorScheme

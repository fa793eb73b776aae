#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace ambrix::platform {

// The desktop's colour-scheme preference as the freedesktop portal names it.
enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

// Reading "color-scheme" of the "org.freedesktop.appearance" settings from the desktop portal on
// the session bus (1 dark, 2 light, 0 no preference). The application and the Dock tile plug-in
// both build this file, so it uses nothing but Qt.
namespace PortalColorScheme {

inline const QString desktopService = QStringLiteral("org.freedesktop.portal.Desktop");

// A portal value (as it comes over the bus, possibly wrapped in variants) as a scheme; none for a
// value of another type or out of range.
std::optional<ColorScheme> fromValue(const QVariant& value);
// The scheme in the reply of a read; none for an error or an empty reply.
std::optional<ColorScheme> fromReply(const QDBusMessage& reply);

// What a read that waited gives.
struct Answer {
    std::optional<ColorScheme> scheme;
    // The portal did not answer in time (it may still be starting): ask again with readLater.
    bool timedOut = false;
};
// Asks the portal now, waiting at most `timeoutMs` for each call: "ReadOne", then the older
// "Read" when the portal does not know the first.
Answer read(const QDBusConnection& bus, const QString& service, int timeoutMs);
// The same question in the background: `done` gets the answer in a later turn of `context`'s
// thread, and never once `context` is gone.
void readLater(const QDBusConnection& bus, const QString& service, QObject* context,
               std::function<void(std::optional<ColorScheme> scheme)> done);

// Connects the portal's "SettingChanged" signal to `slot` of `receiver`, a slot that takes the
// whole QDBusMessage (so no argument type needs a registration of its own). False when the bus is
// not connected or the connection failed.
bool connectChanges(const QDBusConnection& bus, const QString& service, QObject* receiver, const char* slot);
// Whether a "SettingChanged" message is about the colour scheme; its new value is then `scheme`
// (none for a value that names no scheme).
bool isChange(const QDBusMessage& message, std::optional<ColorScheme>* scheme);

} // namespace PortalColorScheme

} // namespace ambrix::platform

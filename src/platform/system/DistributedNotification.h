#pragma once

// Notifications between processes of the same user, carried as one session-bus signal whose
// argument is the notification's name. Header-only on purpose: the application posts with it and
// the Dock tile plug-in, which shares no code with the application at run time, receives with its
// own compiled copy.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>

namespace ambrix::platform::DistributedNotification {

// The application chose another icon variant; observers redraw from the "AppIcon" key of the
// shared suite. Posted with no object and no user info.
inline QString appIconChanged()
{
    return QStringLiteral("Ambrix.AppIconChanged");
}

// The signal's address. Only its argument (the name) differs between notifications, so the bus
// delivers an observer just the names it asked for.
inline QString objectPath()
{
    return QStringLiteral("/app/veltrano/Ambrix/DistributedNotification");
}
inline QString interfaceName()
{
    return QStringLiteral("app.veltrano.Ambrix.DistributedNotification");
}
inline QString signalName()
{
    return QStringLiteral("Posted");
}
// The bus name of the application that posts the notifications; observers accept the signal only
// from the connection that owns it, so another process of the session cannot fake one.
inline QString posterService()
{
    return QStringLiteral("app.veltrano.Ambrix");
}

// Sends `name` on `bus`. Returns whether the bus took the signal.
inline bool post(const QString& name, QDBusConnection bus = QDBusConnection::sessionBus())
{
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(), interfaceName(), signalName());
    signal << name;
    return bus.send(signal);
}

// Calls `slot` of `receiver` (a slot without arguments, given with SLOT()) for each `name` that the
// owner of `sender` posts. Observing the same name with the same slot twice adds nothing.
inline bool addObserver(QObject* receiver, const char* slot, const QString& name,
                        QDBusConnection bus = QDBusConnection::sessionBus(), const QString& sender = posterService())
{
    if (!bus.isConnected()) {
        return false;
    }
    return bus.connect(sender, objectPath(), interfaceName(), signalName(), QStringList{name}, QStringLiteral("s"),
                       receiver, slot);
}

inline bool removeObserver(QObject* receiver, const char* slot, const QString& name,
                           QDBusConnection bus = QDBusConnection::sessionBus(), const QString& sender = posterService())
{
    if (!bus.isConnected()) {
        return false;
    }
    return bus.disconnect(sender, objectPath(), interfaceName(), signalName(), QStringList{name}, QStringLiteral("s"),
                          receiver, slot);
}

} // namespace ambrix::platform::DistributedNotification

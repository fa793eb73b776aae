/*
 * Turns logind and screen-saver D-Bus signals into the Qt signals of SessionEvents. The shared
 * instance connects once, when it is created. connectBuses subscribes private slots on the system
 * bus: sleep, plus this session's lock, unlock and property changes when XDG_SESSION_ID names the
 * session. On the session bus it subscribes the screen saver. Each slot turns its bus argument
 * into one of two signals, and Active changes are also filtered through active_.
 */
#include "platform/system/SessionEvents.h"

#include <QDBusConnection>

namespace ambrix::platform {

namespace {
const QString login1 = QStringLiteral("org.freedesktop.login1");
}

SessionEvents& SessionEvents::shared()
{
    // Created on the heap and never destroyed, so it stays valid through shutdown; if the first
    // connection fails, shared() does not retry it.
    static auto* events = [] {
        auto* created = new SessionEvents;
        created->connectBuses();
        return created;
    }();
    return *events;
}

SessionEvents::SessionEvents(QObject* parent) : QObject(parent) {}

QString SessionEvents::sessionObjectPath(const QString& sessionId)
{
    // Object paths allow letters, digits and "_": anything else, and a leading digit, is written
    // as "_" and two hexadecimal digits.
    QString label;
    // Works on UTF-8 bytes, so a non-ASCII character becomes several escapes. For example "c-1"
    // becomes "c_2d1", and an empty id becomes "_".
    const QByteArray bytes = sessionId.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        // A digit is kept only after the first byte, since a path element may not start with one.
        if (letter || (digit && i > 0)) {
            label += QLatin1Char(c);
        } else {
            label += QStringLiteral("_%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0'));
        }
    }
    if (label.isEmpty()) {
        label = QStringLiteral("_");
    }
    return QStringLiteral("/org/freedesktop/login1/session/") + label;
}

bool SessionEvents::connectBuses()
{
    // Once any bus was reached, later calls do nothing, which keeps the slots from being connected
    // twice; after a total failure a later call tries again.
    if (connected_) {
        return true;
    }
    bool any = false;
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        any = true;
        system.connect(login1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
        // Without XDG_SESSION_ID this session's lock and Active events cannot be addressed, so
        // only sleep is heard on the system bus.
        const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
        if (!sessionId.isEmpty()) {
            const QString path = sessionObjectPath(sessionId);
            const QString session = QStringLiteral("org.freedesktop.login1.Session");
            system.connect(login1, path, session, QStringLiteral("Lock"), this, SLOT(sessionLocked()));
            system.connect(login1, path, session, QStringLiteral("Unlock"), this, SLOT(sessionUnlocked()));
            system.connect(login1, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(sessionPropertiesChanged(QString, QVariantMap, QStringList)));
        }
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        any = true;
        // From whichever screen saver the desktop runs, at its usual path.
        session.connect(QString(), QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
        // Both paths are subscribed with an empty service name, so a sender on either path is
        // heard.
        session.connect(QString(), QStringLiteral("/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
                        QStringLiteral("ActiveChanged"), this, SLOT(screenSaverActiveChanged(bool)));
    }
    connected_ = any;
    return any;
}

void SessionEvents::prepareForSleep(bool start)
{
    if (start) {
        emit willSleep();
    } else {
        emit didWake();
    }
}

void SessionEvents::screenSaverActiveChanged(bool active)
{
    if (active) {
        emit screensDidSleep();
    } else {
        emit screensDidWake();
    }
}

void SessionEvents::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != QLatin1String("org.freedesktop.login1.Session") || !changed.contains(QStringLiteral("Active"))) {
        return;
    }
    // Compared with the last known state so that a repeated report of the same value emits
    // nothing; active_ starts at -1, so the first report always emits.
    const int active = changed.value(QStringLiteral("Active")).toBool() ? 1 : 0;
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active == 1) {
        emit sessionDidBecomeActive();
    } else {
        emit sessionDidResignActive();
    }
}

void SessionEvents::sessionLocked()
{
    emit screenLocked();
}

void SessionEvents::sessionUnlocked()
{
    emit screenUnlocked();
}

} // namespace ambrix::platform

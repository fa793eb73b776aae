#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace ambrix::platform {

// What the session tells about sleeping, waking, switching users and locking the screen, on the
// main thread:
// - willSleep / didWake: logind's PrepareForSleep on the system bus;
// - sessionDidResignActive / sessionDidBecomeActive: the "Active" property of this login session
//   (another user's session took the seat, or this one got it back);
// - screenLocked / screenUnlocked: this session's Lock and Unlock signals;
// - screensDidSleep / screensDidWake: the screen saver turning on and off
//   (org.freedesktop.ScreenSaver.ActiveChanged on the session bus).
// A bus that is missing only means that its events never come.
class SessionEvents : public QObject {
    Q_OBJECT

public:
    // Connected to the buses on first use.
    static SessionEvents& shared();

    explicit SessionEvents(QObject* parent = nullptr);

    // Listens on the system and session buses; false when neither could be reached.
    bool connectBuses();

    // logind's object path of a session id ("2" → "/org/freedesktop/login1/session/_32").
    static QString sessionObjectPath(const QString& sessionId);

signals:
    void willSleep();
    void didWake();
    void sessionDidResignActive();
    void sessionDidBecomeActive();
    void screenLocked();
    void screenUnlocked();
    void screensDidSleep();
    void screensDidWake();

private slots:
    void prepareForSleep(bool start);
    void screenSaverActiveChanged(bool active);
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void sessionLocked();
    void sessionUnlocked();

private:
    bool connected_ = false;
    int active_ = -1; // unknown until the first change
};

} // namespace ambrix::platform

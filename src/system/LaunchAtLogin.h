#pragma once

#include "app/LogManager.h"

#include <QCheckBox>
#include <QObject>
#include <QPointer>

#include <functional>

namespace ambrix {

namespace platform {
class LoginItemService;
}

// Starting the launcher when the user logs in (an XDG autostart entry on Linux that starts the
// program with the login-launch argument, so that it builds the launcher hidden).
namespace LaunchAtLogin {

// The login item in use: an autostart entry for this executable unless a test installed another.
platform::LoginItemService& service();
// Installs a login item (not owned); nullptr restores the system's.
void installService(platform::LoginItemService* service);

// The argument the login item starts the program with, so that it builds the launcher hidden.
QString launchArgument();

// Whether the login item is registered and enabled; read from the system on every call.
bool isEnabled();

// The one object views bind to. It keeps no state: reading asks the system, writing registers
// or unregisters. Main thread only.
class Observable : public QObject {
    Q_OBJECT

public:
    static Observable& shared();

    bool isEnabled() const;
    // Announces the change, then registers (unregistering first when enabled already) or
    // unregisters. A failure is logged ("Failed to enable launch at login: …") and reaches no
    // caller; the next read shows the real state.
    void setEnabled(bool enabled);

    // Where the log lines go (the file log unless replaced).
    std::function<void(const QString& message, LogLevel level)> log;

signals:
    // Sent before every write, so that bound views read the state again afterwards.
    void willChange();
    void changed();
};

// A switch bound to an observable's state.
class Toggle : public QCheckBox {
    Q_OBJECT

public:
    Toggle(const QString& label, Observable& observable, QWidget* parent = nullptr);

private:
    void refresh();

    QPointer<Observable> observable_;
};

} // namespace LaunchAtLogin

} // namespace ambrix

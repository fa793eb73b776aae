#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

namespace ambrix::platform {

// One running instance per session. The first instance owns a well-known name on the session
// bus and serves a Reopen method there; a later start calls Reopen on it instead of running.
// Without a session bus every start runs on its own.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        primary,    // this process owns the name and serves Reopen
        secondary,  // another process owns it; see reopenDelivered()
        standalone, // no session bus: run normally
    };

    // The interface of the served object, whatever the bus name.
    static const QString interfaceName;

    // `serviceName` is the bus name ("app.veltrano.Ambrix"); the object path is derived from it
    // ("/app/veltrano/Ambrix").
    explicit SingleInstance(const QString& serviceName, QDBusConnection connection = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Claims the name, or forwards a reopen to its owner.
    Role claim();
    // For a secondary: whether the owner answered the Reopen call.
    bool reopenDelivered() const { return reopenDelivered_; }

    static QString objectPath(const QString& serviceName);

    // Runs on the main thread, in a later turn than the call that asked for it.
    std::function<void()> onReopen;

private:
    friend class SingleInstanceAdaptor;
    void receiveReopen();
    bool forwardReopen();

    QString serviceName_;
    QDBusConnection connection_;
    Role role_ = Role::standalone;
    bool reopenDelivered_ = false;
    bool objectRegistered_ = false;
};

} // namespace ambrix::platform

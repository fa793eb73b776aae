#include "platform/system/SingleInstance.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QPointer>

namespace ambrix::platform {

const QString SingleInstance::interfaceName = QStringLiteral("app.veltrano.Ambrix");

// The object served on the bus; its one method is Reopen.
class SingleInstanceAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.veltrano.Ambrix")

public:
    explicit SingleInstanceAdaptor(SingleInstance* owner) : QObject(owner), owner_(owner) {}

public slots:
    void Reopen() { owner_->receiveReopen(); }

private:
    SingleInstance* owner_;
};

SingleInstance::SingleInstance(const QString& serviceName, QDBusConnection connection, QObject* parent)
    : QObject(parent), serviceName_(serviceName), connection_(std::move(connection))
{
}

SingleInstance::~SingleInstance()
{
    if (role_ == Role::primary && connection_.isConnected()) {
        connection_.unregisterService(serviceName_);
    }
    if (objectRegistered_ && connection_.isConnected()) {
        connection_.unregisterObject(objectPath(serviceName_));
    }
}

QString SingleInstance::objectPath(const QString& serviceName)
{
    return QLatin1Char('/') + QString(serviceName).replace(QLatin1Char('.'), QLatin1Char('/'));
}

SingleInstance::Role SingleInstance::claim()
{
    if (!connection_.isConnected()) {
        return role_ = Role::standalone;
    }
    // The object goes up before the name, so that whoever sees the name can call it.
    if (!objectRegistered_) {
        auto* adaptor = new SingleInstanceAdaptor(this);
        objectRegistered_ =
            connection_.registerObject(objectPath(serviceName_), adaptor, QDBusConnection::ExportAllSlots);
    }
    // Two attempts: the owner may quit between our failed claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (objectRegistered_ && connection_.registerService(serviceName_)) {
            return role_ = Role::primary;
        }
        if (forwardReopen()) {
            reopenDelivered_ = true;
            return role_ = Role::secondary;
        }
        QDBusConnectionInterface* bus = connection_.interface();
        if (bus && bus->isServiceRegistered(serviceName_).value()) {
            break;
        }
    }
    reopenDelivered_ = false;
    return role_ = Role::secondary;
}

bool SingleInstance::forwardReopen()
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, objectPath(serviceName_), interfaceName,
                                                       QStringLiteral("Reopen"));
    const QDBusMessage reply = connection_.call(call, QDBus::BlockWithGui);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::receiveReopen()
{
    // Answer the caller first; the reopen itself runs in a turn of its own.
    QPointer<SingleInstance> weakSelf(this);
    DispatchQueue::main().async([weakSelf] {
        if (weakSelf && weakSelf->onReopen) {
            weakSelf->onReopen();
        }
    });
}

} // namespace ambrix::platform

#include "SingleInstance.moc"

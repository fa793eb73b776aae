#pragma once

#include "platform/system/FeedTransport.h"

#include <QObject>

class QNetworkAccessManager;

namespace ambrix::network {

// The feed transport over Qt's network access: the root object of the module ambrix-network,
// which alone of the program links the network libraries.
class NetworkFeedTransport final : public QObject, public platform::FeedTransport {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID AMBRIX_FEED_TRANSPORT_IID)
    Q_INTERFACES(ambrix::platform::FeedTransport)

public:
    explicit NetworkFeedTransport(QObject* parent = nullptr);
    ~NetworkFeedTransport() override;

    std::unique_ptr<platform::FeedRequest> get(const QUrl& url, qint64 maximumSize, Completion completion) override;

private:
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace ambrix::network

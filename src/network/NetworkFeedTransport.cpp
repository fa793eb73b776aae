#include "network/NetworkFeedTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace ambrix::network {

namespace {

using platform::FeedRequest;
using platform::FeedResponse;
using platform::FeedTransport;

QString tooLargeError(qint64 maximumSize)
{
    return QStringLiteral("the feed is larger than %1 bytes").arg(maximumSize);
}

// What the reply brought once it finished.
FeedResponse responseOf(QNetworkReply* reply, qint64 maximumSize, bool tooLarge)
{
    FeedResponse response;
    if (tooLarge) {
        response.error = tooLargeError(maximumSize);
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = reply->errorString();
        if (response.error.isEmpty()) {
            response.error = QStringLiteral("network error %1").arg(int(reply->error()));
        }
    } else {
        response.body = reply->read(maximumSize + 1);
        if (response.body.size() > maximumSize) {
            response.body.clear();
            response.error = tooLargeError(maximumSize);
        }
    }
    return response;
}

class NetworkFeedRequest final : public FeedRequest {
public:
    NetworkFeedRequest(QNetworkReply* reply, qint64 maximumSize, FeedTransport::Completion completion)
        : reply_(reply), state_(std::make_shared<State>())
    {
        // A feed is small: a body past the limit ends the request rather than filling memory.
        readyRead_ = QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maximumSize, state = state_] {
            if (reply->bytesAvailable() > maximumSize && reply->isRunning()) {
                state->tooLarge = true;
                reply->abort();
            }
        });
        // Qt reports a reply's end from the event loop, never inside get(), so the completion
        // never runs inside the call either.
        finished_ = QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [reply, maximumSize, state = state_, done = std::move(completion)]() mutable {
                if (!done) {
                    return;
                }
                // The request's owner may destroy it inside the completion: nothing here is
                // touched after the call.
                auto report = std::move(done);
                done = nullptr;
                const FeedResponse response = responseOf(reply, maximumSize, state->tooLarge);
                reply->deleteLater();
                report(response);
            });
    }

    ~NetworkFeedRequest() override
    {
        if (reply_) {
            // Abandoned: no report.
            QObject::disconnect(readyRead_);
            QObject::disconnect(finished_);
            if (reply_->isRunning()) {
                reply_->abort();
            }
            reply_->deleteLater();
        }
    }

    void abort() override
    {
        if (reply_ && reply_->isRunning()) {
            reply_->abort();
        }
    }

private:
    struct State {
        bool tooLarge = false;
    };

    QPointer<QNetworkReply> reply_;
    std::shared_ptr<State> state_;
    QMetaObject::Connection readyRead_;
    QMetaObject::Connection finished_;
};

} // namespace

NetworkFeedTransport::NetworkFeedTransport(QObject* parent) : QObject(parent) {}

NetworkFeedTransport::~NetworkFeedTransport() = default;

std::unique_ptr<FeedRequest> NetworkFeedTransport::get(const QUrl& url, qint64 maximumSize, Completion completion)
{
    if (!network_) {
        network_ = new QNetworkAccessManager(this);
    }
    QNetworkRequest request(url);
    // Redirects may not leave https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    request.setRawHeader("Accept", "application/json");
    return std::make_unique<NetworkFeedRequest>(network_->get(request), maximumSize, std::move(completion));
}

} // namespace ambrix::network

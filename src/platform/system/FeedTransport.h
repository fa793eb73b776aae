#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace ambrix::platform {

// What one feed request brought: the whole body, or an error (a technical text, for the log).
struct FeedResponse {
    QByteArray body;
    QString error;

    bool succeeded() const { return error.isEmpty(); }
};

// One GET under way. Destroying it abandons the request without any report.
class FeedRequest {
public:
    virtual ~FeedRequest() = default;
    // Ends the request now: its completion reports an error (inside this call) unless it has
    // already reported.
    virtual void abort() = 0;
};

// How the updater fetches its feed. The implementation lives in a module of its own that the
// updater loads on its first check (the module's root object implements this), so that the
// program does not load the network libraries at every start. Main thread only.
class FeedTransport {
public:
    using Completion = std::function<void(const FeedResponse& response)>;

    // Redirects followed before the request fails.
    static constexpr int maximumRedirects = 5;

    virtual ~FeedTransport() = default;

    // Starts a GET of `url` that asks for JSON ("Accept: application/json") and follows at most
    // `maximumRedirects` redirects, none of them to a less safe scheme (https never goes to
    // http). A body of more than `maximumSize` bytes ends the request with an error as soon as
    // it arrives. `completion` runs once, on the main thread and never inside this call; the
    // request may be destroyed inside it.
    virtual std::unique_ptr<FeedRequest> get(const QUrl& url, qint64 maximumSize, Completion completion) = 0;
};

} // namespace ambrix::platform

#define AMBRIX_FEED_TRANSPORT_IID "app.veltrano.Ambrix.FeedTransport/1.0"
Q_DECLARE_INTERFACE(ambrix::platform::FeedTransport, AMBRIX_FEED_TRANSPORT_IID)

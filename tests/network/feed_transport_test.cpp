/*
 * Tests the feed transport's GET against a throwaway HTTP server on the loopback. FeedServer
 * answers each complete request head with a canned response, and get() collects every FeedResponse
 * into an Outcome; the tests then wait on the main queue for a report. They check that a report
 * comes once, never inside get() itself, with a body only on success, and that abort reports at
 * once even when the completion destroys the request.
 */
#include "network/NetworkFeedTransport.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace ambrix;
using network::NetworkFeedTransport;
using platform::FeedRequest;
using platform::FeedResponse;

namespace {

// A plain-HTTP server on the loopback: to every request it writes `response`, then closes the
// connection or keeps it open. It keeps each request's head.
class FeedServer {
public:
    FeedServer(QByteArray response, bool closeAfterResponse) : response_(std::move(response))
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, closeAfterResponse] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // Each connection gets its own head buffer, shared by the lambda's copies; bytes
                // are gathered until the head ends with an empty line, and any arriving after that
                // are ignored so the response goes out once per connection.
                auto head = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head, closeAfterResponse] {
                    if (head->endsWith("\r\n\r\n")) {
                        return;
                    }
                    head->append(socket->readAll());
                    if (!head->endsWith("\r\n\r\n")) {
                        return;
                    }
                    requests.push_back(*head);
                    socket->write(response_);
                    // Leaving the socket open lets a case check that the client stops by itself
                    // once the size limit is passed.
                    if (closeAfterResponse) {
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        // With no port given, listen takes any free one, which url() reads back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort())); }

    std::vector<QByteArray> requests;

private:
    QTcpServer server_;
    QByteArray response_;
};

// Content-Length is written as given, so a case can announce more bytes than it sends or than the
// limit allows.
QByteArray head(const char* status, qint64 contentLength)
{
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
        QByteArray::number(contentLength) + "\r\n\r\n";
}

struct Outcome {
    std::vector<FeedResponse> reports;
};

std::unique_ptr<FeedRequest> get(NetworkFeedTransport& transport, const QUrl& url, qint64 maximumSize,
                                 Outcome& outcome)
{
    return transport.get(url, maximumSize, [&outcome](const FeedResponse& response) {
        outcome.reports.push_back(response);
    });
}

} // namespace

TEST(NetworkFeedTransport, DeliversTheBodyOrAnErrorOnce)
{
    const QByteArray feed = R"({"version":"151","displayVersion":"1.5.1","url":"https://dl.veltrano.example/a"})";
    struct Case {
        const char* name;
        QByteArray response;
        bool close;
        qint64 maximumSize;
        std::optional<QByteArray> body; // none: an error
    };
    const Case cases[] = {
        {"whole feed", head("200 OK", feed.size()) + feed, true, 1024, feed},
        {"feed at the limit", head("200 OK", feed.size()) + feed, true, feed.size(), feed},
        {"not found", head("404 Not Found", 9) + "not found", true, 1024, std::nullopt},
        // The server keeps sending (it announced more): the request ends as the limit is passed,
        // without waiting for the rest.
        {"over the limit", head("200 OK", 1 << 20) + QByteArray(4096, 'x'), false, 1024, std::nullopt},
        {"closed before the announced end", head("200 OK", 1000) + QByteArray(10, 'x'), true, 1024, std::nullopt},
        {"closed without an answer", QByteArray(), true, 1024, std::nullopt},
    };
    // One transport serves every case, each with a fresh server and outcome.
    NetworkFeedTransport transport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer server(c.response, c.close);
        Outcome outcome;
        auto request = get(transport, server.url(), c.maximumSize, outcome);
        // The report must come later from the main queue, so nothing is there straight after get()
        // returns.
        EXPECT_TRUE(outcome.reports.empty()) << "reported inside get()";
        ASSERT_TRUE(test::waitUntil([&] { return !outcome.reports.empty(); }));
        // (A connection closed without an answer is tried once more.)
        ASSERT_FALSE(server.requests.empty());
        EXPECT_TRUE(server.requests.front().contains("\r\nAccept: application/json\r\n"))
            << server.requests.front().toStdString();
        const FeedResponse& response = outcome.reports.front();
        // A body exactly maximumSize long still succeeds, so the limit is inclusive.
        if (c.body) {
            EXPECT_TRUE(response.succeeded()) << response.error.toStdString();
            EXPECT_EQ(response.body, *c.body);
        } else {
            EXPECT_FALSE(response.succeeded());
            EXPECT_TRUE(response.body.isEmpty());
        }
        // Destroying the request after its report and draining the queue must not yield a second
        // report.
        request.reset();
        test::drainMainQueue();
        EXPECT_EQ(outcome.reports.size(), 1u);
    }
}

TEST(NetworkFeedTransport, AbortReportsAnErrorAtOnceAndTheRequestMayGoInsideItsCompletion)
{
    // The server reads the request and never answers.
    FeedServer server(QByteArray(), false);
    NetworkFeedTransport transport;
    std::unique_ptr<FeedRequest> request;
    std::vector<FeedResponse> reports;
    // The completion destroys the very request it belongs to, which the transport must survive.
    request = transport.get(server.url(), 1024, [&](const FeedResponse& response) {
        reports.push_back(response);
        request.reset();
    });
    ASSERT_TRUE(test::waitUntil([&] { return !server.requests.empty(); }));
    ASSERT_TRUE(reports.empty());

    // abort reports synchronously: the failure is there with no wait, and the pointer is already
    // null because the completion reset it.
    request->abort();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports.front().succeeded());
    EXPECT_EQ(request, nullptr);
    test::drainMainQueue();
    EXPECT_EQ(reports.size(), 1u);
}

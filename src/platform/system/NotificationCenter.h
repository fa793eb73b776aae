#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace ambrix::platform {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// An in-process notification centre. Posting is allowed from any thread; every observer runs on
// the main thread: at once when the post comes from the main thread, else in a later main-queue
// turn. An observer lives as long as its context object and can be removed with its token.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's default centre, apart from any private one the application keeps.
    static NotificationCenter& defaultCenter();

    // An empty name observes every notification of this centre.
    Token addObserver(const QString& name, QObject* context, Handler handler);
    void removeObserver(Token token);
    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

private:
    struct Entry {
        Token token;
        QString name;
        QPointer<QObject> context;
        bool hasContext;
        std::shared_ptr<Handler> handler;
    };
    void deliver(const Notification& notification);

    std::mutex mutex_;
    std::vector<Entry> entries_;
    Token nextToken_ = 1;
};

} // namespace ambrix::platform

/*
 * Dispatches named notifications in process to registered handlers. Each observer is kept in a
 * mutex-guarded list with its token, name filter, optional context guard and shared handler. post
 * moves delivery onto the main thread, either directly or through the main queue. deliver takes a
 * snapshot of the matching handlers under the lock and calls them after releasing it, so a handler
 * may add or remove observers without deadlocking.
 */
#include "platform/system/NotificationCenter.h"

#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>

namespace ambrix::platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // The centre is created on first use and never deleted.
    static auto* center = new NotificationCenter();
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and only increase, so no two observers share one.
    const Token token = nextToken_++;
    entries_.push_back(Entry{token, name, QPointer<QObject>(context), context != nullptr,
                             std::make_shared<Handler>(std::move(handler))});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [token](const Entry& entry) { return entry.token == token; });
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo)
{
    Notification notification{name, object, userInfo};
    if (DispatchQueue::main().isCurrent()) {
        deliver(notification);
        return;
    }
    // The notification is captured by value, since the caller's arguments may be gone by the time
    // the main queue runs the block.
    DispatchQueue::main().async([this, notification] { deliver(notification); });
}

void NotificationCenter::deliver(const Notification& notification)
{
    // The context is checked again per handler, because an earlier handler in the same delivery
    // may destroy it. `hasContext` separates an observer registered without a context, which never
    // expires, from one whose context was destroyed.
    std::vector<std::pair<QPointer<QObject>, std::pair<bool, std::shared_ptr<Handler>>>> targets;
    {
        std::lock_guard lock(mutex_);
        // Observers whose context went away are dropped here.
        std::erase_if(entries_, [](const Entry& entry) { return entry.hasContext && !entry.context; });
        for (const Entry& entry : entries_) {
            if (entry.name.isEmpty() || entry.name == notification.name) {
                targets.push_back({entry.context, {entry.hasContext, entry.handler}});
            }
        }
    }
    for (const auto& [context, target] : targets) {
        if (target.first && !context) {
            continue;
        }
        (*target.second)(notification);
    }
}

} // namespace ambrix::platform

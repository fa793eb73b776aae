#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace ambrix::platform {

// A unit of work that can be cancelled before it runs. Delayed work is kept in one member of
// this type; scheduling new work cancels the pending item first.
class DispatchWorkItem {
public:
    explicit DispatchWorkItem(std::function<void()> work);

    static std::shared_ptr<DispatchWorkItem> make(std::function<void()> work);

    // Runs the work unless cancelled. Each item runs at most once.
    void perform();
    void cancel();
    bool isCancelled() const;

private:
    std::function<void()> work_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> performed_{false};
};

using WorkItemPtr = std::shared_ptr<DispatchWorkItem>;

// Cancels a pending item (if any) and forgets it.
inline void cancelAndReset(WorkItemPtr& item)
{
    if (item) {
        item->cancel();
        item.reset();
    }
}

enum class QualityOfService { userInteractive, userInitiated, utility, background, standard };

// FIFO queues in the sense of the launcher's rules: the main queue (the Qt event loop of the
// main thread), named serial queues (one worker thread each) and the shared global queues.
class DispatchQueue {
public:
    // A new serial queue with its own worker thread, which runs below the thread that makes it
    // as far as `qos` says (user-initiated work 5 nice steps, utility 10, background 15).
    explicit DispatchQueue(const QString& label, QualityOfService qos = QualityOfService::standard);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    static DispatchQueue& main();
    static DispatchQueue& global(QualityOfService qos = QualityOfService::standard);

    QString label() const;
    // True when called from work running on this queue (always false for global queues).
    bool isCurrent() const;

    void async(std::function<void()> work);
    void async(const WorkItemPtr& item);
    // Runs after `delay` seconds of the current Clock.
    void asyncAfter(double delay, std::function<void()> work);
    void asyncAfter(double delay, const WorkItemPtr& item);
    // Runs the work and waits for it. On the queue itself the work runs inline.
    void sync(const std::function<void()>& work);

    // Runs `work` once for each index below `iterations`, spread over the calling thread and up
    // to one helper thread per further core, and returns when all have run. The calls may run at
    // the same time: each must touch only what its own index names. The helpers are started by
    // the first call that wants them and kept for the life of the process; they run the work
    // where the caller stands with the scheduler. Any thread may call, several at once (each
    // waits for its own indices only), and so may the work itself.
    static void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& work);

    struct Impl;

private:
    enum class Kind { main, serial, global };
    DispatchQueue(Kind kind, const QString& label, QualityOfService qos);

    std::shared_ptr<Impl> impl_;
};

// Tokens for asynchronous results that can be overtaken: a result carries the token it was
// started with and is dropped when a newer request has been made since.
class RequestTokenSource {
public:
    std::uint64_t next() { return ++current_; }
    std::uint64_t current() const { return current_.load(); }
    bool isCurrent(std::uint64_t token) const { return token == current_.load(); }
    void invalidate() { ++current_; }

private:
    std::atomic<std::uint64_t> current_{0};
};

} // namespace ambrix::platform

/*
 * Picks the clock in use and implements two clocks. `current()` returns an installed clock, or
 * else a system clock made on first use. The system clock reads wall and monotonic time and defers
 * work with Qt single-shot timers on the application's thread. The manual clock keeps wall time,
 * media time and a time-ordered queue of work under one mutex, and runs due work only inside
 * `advance()`.
 */
#include "platform/dispatch/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <limits>
#include <vector>

namespace ambrix::platform {

namespace {
// Release on install and acquire on read, so a clock installed on one thread is seen fully built
// by another thread.
std::atomic<Clock*> installedClock{nullptr};

SystemClock& systemClock()
{
    // Never deleted, so it outlives other statics that may still ask for the time while the
    // process exits.
    static SystemClock* clock = new SystemClock;
    return *clock;
}
} // namespace

QDateTime Clock::currentDateTime() const
{
    // For example, now() of 1800000000.5 gives 1800000000500 ms; the cast drops any part below a
    // millisecond.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now() * 1000.0));
}

Clock& Clock::current()
{
    Clock* clock = installedClock.load(std::memory_order_acquire);
    return clock ? *clock : systemClock();
}

void Clock::install(Clock* clock)
{
    installedClock.store(clock, std::memory_order_release);
}

double SystemClock::now() const
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double SystemClock::mediaTime() const
{
    // The timer starts on the first call, so media time counts from the first mediaTime() call.
    static QElapsedTimer* timer = [] {
        auto* t = new QElapsedTimer;
        t->start();
        return t;
    }();
    return static_cast<double>(timer->nsecsElapsed()) / 1e9;
}

void SystemClock::schedule(double delay, std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    // Not a number, or nothing to wait for: the next turn. Anything beyond a timer's range
    // (about 24 days) waits as long as a timer can.
    constexpr double maxMs = std::numeric_limits<int>::max();
    const double wantedMs = delay * 1000.0 + 0.5;
    // For example, a delay of 0.0014 s gives 1.9, which becomes 1 ms. NaN or a negative delay
    // fails `delay > 0` and gives 0.
    const int ms = !(delay > 0) ? 0 : wantedMs >= maxMs ? std::numeric_limits<int>::max() : static_cast<int>(wantedMs);
    auto start = [ms, work = std::move(work), app]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, app, std::move(work));
    };
    if (QThread::currentThread() == app->thread()) {
        start();
    } else {
        QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
    }
}

ManualClock::ManualClock(double start) : now_(start) {}

double ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

double ManualClock::mediaTime() const
{
    std::lock_guard lock(mutex_);
    return media_;
}

void ManualClock::schedule(double delay, std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    const double due = now_ + (delay > 0 ? delay : 0); // NaN counts as no wait
    // The sequence number breaks ties, so items due at the same time run in the order they were
    // scheduled.
    pending_.emplace(std::make_pair(due, sequence_++), std::move(work));
}

void ManualClock::advance(double seconds)
{
    double target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + (seconds > 0 ? seconds : 0);
    }
    // The target is fixed first, so work that the running work schedules within the target also
    // runs in this call. The mutex is released around each item, so the item may schedule more
    // work or read the time.
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            auto first = pending_.begin();
            if (first == pending_.end() || first->first.first > target) {
                media_ += target - now_;
                now_ = target;
                return;
            }
            media_ += first->first.first - now_;
            now_ = first->first.first;
            work = std::move(first->second);
            pending_.erase(first);
        }
        if (work) {
            work();
        }
    }
}

void ManualClock::setNow(double secondsSince1970)
{
    std::lock_guard lock(mutex_);
    // Keep pending work at the same distance from "now".
    std::multimap<std::pair<double, std::uint64_t>, std::function<void()>> moved;
    for (auto& [key, work] : pending_) {
        // For example, with now at 100 and an item due at 105, setNow(200) makes it due at 205.
        moved.emplace(std::make_pair(key.first - now_ + secondsSince1970, key.second), std::move(work));
    }
    pending_ = std::move(moved);
    now_ = secondsSince1970;
}

std::size_t ManualClock::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

} // namespace ambrix::platform

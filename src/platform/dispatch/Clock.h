#pragma once

#include <QDateTime>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ambrix::platform {

// The one source of time for every rule that waits: delays, debounces, animations, day changes.
// Production code uses the system clock; tests install a ManualClock and step it by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Wall time in seconds since 1970 (what a Date would hold).
    virtual double now() const = 0;
    // Monotonic seconds for animations and frame pacing.
    virtual double mediaTime() const = 0;
    // Runs `work` on the main thread once `delay` seconds have passed (0 or less: at the next turn).
    // May be called from any thread.
    virtual void schedule(double delay, std::function<void()> work) = 0;

    QDateTime currentDateTime() const;

    // The clock in use. Never null: the system clock unless another was installed.
    static Clock& current();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    double now() const override;
    double mediaTime() const override;
    void schedule(double delay, std::function<void()> work) override;
};

// A clock that only moves when told to. Scheduled work runs inside advance(), on the calling
// (main) thread, in time order, with now() set to each item's due time while it runs.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'800'000'000.0);

    double now() const override;
    double mediaTime() const override;
    void schedule(double delay, std::function<void()> work) override;

    void advance(double seconds);
    // Sets the wall time without running anything (for day changes and file ages).
    void setNow(double secondsSince1970);
    std::size_t pendingCount() const;

private:
    mutable std::mutex mutex_;
    double now_;
    double media_ = 1000.0;
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<double, std::uint64_t>, std::function<void()>> pending_;
};

} // namespace ambrix::platform

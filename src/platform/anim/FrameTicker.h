#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace ambrix::platform {

// The frame rates an animation or a ticker asks for, in frames per second. Zeros mean "no
// preference" (the default rate).
struct FrameRateRange {
    double minimum = 0.0;
    double maximum = 0.0;
    double preferred = 0.0;

    static constexpr double defaultRate = 60.0;

    // The rate a ticker runs at: the preferred rate kept inside minimum…maximum; without a
    // preferred rate the maximum; without any the default rate.
    double effectiveRate() const;

    bool operator==(const FrameRateRange&) const = default;
};

// Calls its subscribers once per frame, like a display link, with the frame's media time. It
// schedules each frame through Clock::current().schedule(1 / rate), so a ManualClock steps it by
// hand, and it runs only while someone subscribes: after the last subscriber leaves, at most the
// one frame already scheduled is still pending, and it schedules nothing more.
//
// Main thread only. A subscriber may subscribe or unsubscribe anyone (itself included) from its
// callback; one that subscribes during a frame is first called on the next frame.
class FrameTicker {
public:
    using Callback = std::function<void(double mediaTime)>;
    using SubscriptionId = quint64;

    explicit FrameTicker(const FrameRateRange& range = {});
    ~FrameTicker();
    FrameTicker(const FrameTicker&) = delete;
    FrameTicker& operator=(const FrameTicker&) = delete;

    // The process-wide ticker for the rate of `range`, created on first use and never released.
    // Layers share these, so all animations at one rate advance on the same frames.
    static FrameTicker& shared(const FrameRateRange& range = {});

    SubscriptionId subscribe(Callback callback);
    void unsubscribe(SubscriptionId id);
    bool isSubscribed(SubscriptionId id) const;
    int subscriberCount() const;
    // Whether anyone subscribes (frames keep coming).
    bool isRunning() const;

    double frameInterval() const;
    // Frames delivered so far.
    quint64 frameCount() const;

private:
    struct State;
    static void scheduleNext(const std::shared_ptr<State>& state);
    static void tick(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

} // namespace ambrix::platform

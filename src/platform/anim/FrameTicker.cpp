#include "platform/anim/FrameTicker.h"

#include "platform/dispatch/Clock.h"

#include <algorithm>
#include <map>
#include <vector>

namespace ambrix::platform {

double FrameRateRange::effectiveRate() const
{
    double high = maximum > 0.0 ? maximum : 0.0;
    double low = minimum > 0.0 ? minimum : 0.0;
    if (high > 0.0 && low > high) {
        low = high;
    }
    double rate = preferred > 0.0 ? preferred : high;
    if (rate <= 0.0) {
        rate = std::max(low, defaultRate);
        return high > 0.0 ? std::min(rate, high) : rate;
    }
    rate = std::max(rate, low);
    if (high > 0.0) {
        rate = std::min(rate, high);
    }
    return rate;
}

struct FrameTicker::State {
    FrameRateRange range;
    std::map<SubscriptionId, Callback> subscribers;
    SubscriptionId nextId = 1;
    bool scheduled = false;
    quint64 frames = 0;
};

FrameTicker::FrameTicker(const FrameRateRange& range) : state_(std::make_shared<State>())
{
    state_->range = range;
}

FrameTicker::~FrameTicker() = default;

FrameTicker& FrameTicker::shared(const FrameRateRange& range)
{
    static auto* tickers = new std::map<double, FrameTicker*>;
    const double rate = range.effectiveRate();
    auto it = tickers->find(rate);
    if (it == tickers->end()) {
        it = tickers->emplace(rate, new FrameTicker(FrameRateRange{rate, rate, rate})).first;
    }
    return *it->second;
}

FrameTicker::SubscriptionId FrameTicker::subscribe(Callback callback)
{
    const SubscriptionId id = state_->nextId++;
    state_->subscribers.emplace(id, std::move(callback));
    scheduleNext(state_);
    return id;
}

void FrameTicker::unsubscribe(SubscriptionId id)
{
    state_->subscribers.erase(id);
}

bool FrameTicker::isSubscribed(SubscriptionId id) const
{
    return state_->subscribers.count(id) != 0;
}

int FrameTicker::subscriberCount() const
{
    return static_cast<int>(state_->subscribers.size());
}

bool FrameTicker::isRunning() const
{
    return !state_->subscribers.empty();
}

FrameRateRange FrameTicker::frameRateRange() const
{
    return state_->range;
}

void FrameTicker::setFrameRateRange(const FrameRateRange& range)
{
    state_->range = range;
}

double FrameTicker::frameInterval() const
{
    return 1.0 / state_->range.effectiveRate();
}

quint64 FrameTicker::frameCount() const
{
    return state_->frames;
}

void FrameTicker::scheduleNext(const std::shared_ptr<State>& state)
{
    if (state->scheduled) {
        return;
    }
    state->scheduled = true;
    std::weak_ptr<State> weak = state;
    Clock::current().schedule(1.0 / state->range.effectiveRate(), [weak] {
        if (auto strong = weak.lock()) {
            tick(strong);
        }
    });
}

void FrameTicker::tick(const std::shared_ptr<State>& state)
{
    state->scheduled = false;
    if (state->subscribers.empty()) {
        return;
    }
    ++state->frames;
    const double time = Clock::current().mediaTime();
    std::vector<SubscriptionId> ids;
    ids.reserve(state->subscribers.size());
    for (const auto& entry : state->subscribers) {
        ids.push_back(entry.first);
    }
    for (SubscriptionId id : ids) {
        const auto it = state->subscribers.find(id);
        if (it == state->subscribers.end()) {
            continue;
        }
        // A copy: the callback may unsubscribe itself, which destroys the stored one.
        const Callback callback = it->second;
        if (callback) {
            callback(time);
        }
    }
    if (!state->subscribers.empty()) {
        scheduleNext(state);
    }
}

} // namespace ambrix::platform

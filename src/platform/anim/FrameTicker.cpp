#include "platform/anim/FrameTicker.h"

#include "platform/dispatch/Clock.h"

#include <algorithm>
#include <iterator>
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
    struct Entry {
        SubscriptionId id = 0;
        Callback callback;
        bool live = true;
    };

    FrameRateRange range;
    // In ascending id order, which is the order of subscription. A frame calls them in place, so
    // while one is delivered nothing here moves: a subscriber that leaves is only marked gone
    // (its callback may be the one running) and one that joins waits in `joining`.
    std::vector<Entry> entries;
    std::vector<Entry> joining;
    int liveCount = 0;
    std::size_t goneCount = 0;
    int delivering = 0;
    SubscriptionId nextId = 1;
    bool scheduled = false;
    quint64 frames = 0;

    Entry* find(SubscriptionId id)
    {
        const auto it = std::lower_bound(entries.begin(), entries.end(), id,
                                         [](const Entry& entry, SubscriptionId value) { return entry.id < value; });
        if (it != entries.end() && it->id == id) {
            return &*it;
        }
        for (Entry& entry : joining) {
            if (entry.id == id) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Drops the entries marked gone and takes in the ones that joined; only between frames.
    void settle()
    {
        if (delivering > 0) {
            return;
        }
        if (goneCount > 0) {
            std::erase_if(entries, [](const Entry& entry) { return !entry.live; });
            std::erase_if(joining, [](const Entry& entry) { return !entry.live; });
            goneCount = 0;
        }
        if (!joining.empty()) {
            std::move(joining.begin(), joining.end(), std::back_inserter(entries));
            joining.clear();
        }
    }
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
    std::vector<State::Entry>& list = state_->delivering > 0 ? state_->joining : state_->entries;
    list.push_back(State::Entry{id, std::move(callback), true});
    ++state_->liveCount;
    scheduleNext(state_);
    return id;
}

void FrameTicker::unsubscribe(SubscriptionId id)
{
    State::Entry* entry = state_->find(id);
    if (!entry || !entry->live) {
        return;
    }
    entry->live = false;
    --state_->liveCount;
    ++state_->goneCount;
    if (state_->delivering == 0) {
        // Its captures go now, as they would with the entry.
        entry->callback = nullptr;
        // Many leave at once when a page of animations ends: drop them together.
        if (state_->goneCount * 2 > state_->entries.size()) {
            state_->settle();
        }
    }
}

bool FrameTicker::isSubscribed(SubscriptionId id) const
{
    const State::Entry* entry = state_->find(id);
    return entry && entry->live;
}

int FrameTicker::subscriberCount() const
{
    return state_->liveCount;
}

bool FrameTicker::isRunning() const
{
    return state_->liveCount > 0;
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
    if (state->liveCount == 0) {
        return;
    }
    ++state->frames;
    const double time = Clock::current().mediaTime();
    // Those subscribed when the frame began; ones that join meanwhile wait for the next frame.
    const std::size_t count = state->entries.size();
    ++state->delivering;
    for (std::size_t i = 0; i < count; ++i) {
        State::Entry& entry = state->entries[i];
        if (entry.live && entry.callback) {
            entry.callback(time);
        }
    }
    --state->delivering;
    state->settle();
    if (state->liveCount > 0) {
        scheduleNext(state);
    }
}

} // namespace ambrix::platform

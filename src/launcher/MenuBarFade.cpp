#include "launcher/MenuBarFade.h"

#include "platform/dispatch/Clock.h"

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {
double clampUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

MenuBarFade::MenuBarFade(Setter setter) : setter_(std::move(setter)) {}

MenuBarFade::~MenuBarFade()
{
    stop();
}

void MenuBarFade::animate(double from, double to, double duration)
{
    stop();
    from = clampUnit(from);
    to = clampUnit(to);
    if (duration <= shortestDuration || std::abs(to - from) < smallestChange) {
        lastAlpha_ = to;
        apply(to);
        return;
    }
    run_ = Run{platform::Clock::current().mediaTime(), duration, from, to, 0};
    scheduleTick();
}

void MenuBarFade::setAlphaDirectly(double alpha)
{
    apply(alpha);
}

void MenuBarFade::stop()
{
    platform::cancelAndReset(timer_);
    run_.reset();
}

void MenuBarFade::scheduleTick()
{
    // Each tick is due at a whole number of intervals after the start, so the pace does not
    // drift with the time each tick takes.
    ++run_->ticks;
    const double due = run_->start + run_->ticks * tickInterval;
    const double delay = std::max(0.0, due - platform::Clock::current().mediaTime());
    timer_ = platform::DispatchWorkItem::make([this] { tick(); });
    platform::DispatchQueue::main().asyncAfter(delay, timer_);
}

void MenuBarFade::tick()
{
    timer_.reset();
    if (!run_) {
        return;
    }
    const Run run = *run_;
    const double t = clampUnit((platform::Clock::current().mediaTime() - run.start) / run.duration);
    const double alpha = clampUnit(run.from + (run.to - run.from) * t);
    if (t >= 1.0) {
        run_.reset();
        lastAlpha_ = run.to;
        apply(run.to);
        return;
    }
    if (std::abs(alpha - lastAlpha_) >= smallestChange) {
        lastAlpha_ = alpha;
        apply(alpha);
    }
    scheduleTick();
}

void MenuBarFade::apply(double alpha)
{
    if (setter_) {
        setter_(alpha);
    }
}

} // namespace ambrix

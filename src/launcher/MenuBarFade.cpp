/*
 * Runs one fade at a time: animate clamps both ends and either applies the target at once or
 * records a Run and makes a fresh ticker whose frames call step. Step interpolates linearly from
 * the Run's start time and, at the end, stops the fade and applies the exact target. Stop drops
 * the ticker and the Run together, so a later frame finds no Run.
 */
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
    // Stopping first lets a new fade replace the running one, even when it is applied at once
    // below.
    stop();
    from = clampUnit(from);
    to = clampUnit(to);
    // For example, a duration of 0.05 s, or a fade from 0.5 to 0.505, takes this path.
    if (duration <= shortestDuration || std::abs(to - from) < smallestChange) {
        lastAlpha_ = to;
        apply(to);
        return;
    }
    run_ = Run{platform::Clock::current().mediaTime(), duration, from, to};
    ticker_ = std::make_unique<platform::FrameTicker>(
        platform::FrameRateRange{framesPerSecond, framesPerSecond, framesPerSecond});
    ticker_->subscribe([this](double mediaTime) { step(mediaTime); });
}

void MenuBarFade::setAlphaDirectly(double alpha)
{
    apply(alpha);
}

void MenuBarFade::stop()
{
    ticker_.reset();
    run_.reset();
}

void MenuBarFade::step(double mediaTime)
{
    if (!run_) {
        return;
    }
    // Copied because stop below resets run_ while its values are still needed.
    const Run run = *run_;
    // For example, start 10.0, duration 0.25 and a frame at 10.1 give t = 0.4, so a fade from 1 to
    // 0 gives alpha 0.6.
    const double t = clampUnit((mediaTime - run.start) / run.duration);
    const double alpha = clampUnit(run.from + (run.to - run.from) * t);
    if (t >= 1.0) {
        // Ends the ticker from inside its own frame: it keeps itself alive until the frame is over.
        stop();
        lastAlpha_ = run.to;
        apply(run.to);
        return;
    }
    if (std::abs(alpha - lastAlpha_) >= smallestChange) {
        lastAlpha_ = alpha;
        apply(alpha);
    }
}

void MenuBarFade::apply(double alpha)
{
    if (setter_) {
        setter_(alpha);
    }
}

} // namespace ambrix

#include "platform/anim/Animation.h"

#include <cmath>

namespace ambrix::platform {

double Animation::duration() const
{
    return duration_ > 0.0 ? duration_ : defaultDuration();
}

double Animation::activeDuration() const
{
    const double repeats = repeatCount_ > 0.0 ? repeatCount_ : 1.0;
    return duration() * (autoreverses_ ? 2.0 : 1.0) * repeats;
}

bool Animation::hasEnded(double elapsed) const
{
    const double active = activeDuration();
    return std::isfinite(active) && elapsed - beginOffset_ >= active;
}

bool Animation::applyAt(double elapsed, LayerState& state, const LayerState& model) const
{
    const double d = duration();
    const double period = d * (autoreverses_ ? 2.0 : 1.0);
    const double active = activeDuration();
    const double t = elapsed - beginOffset_;

    double inPeriod;
    if (t < 0.0) {
        if (fillMode_ != FillMode::backwards && fillMode_ != FillMode::both) {
            return false;
        }
        inPeriod = 0.0;
    } else if (std::isfinite(active) && t >= active) {
        // The last instant still belongs to the animation, so a group that ends together with
        // its children shows their end values.
        if (t > active && fillMode_ != FillMode::forwards && fillMode_ != FillMode::both) {
            return false;
        }
        // The end of the last cycle, not the start of the next one.
        const double cycles = active / period;
        const double fraction = cycles - std::floor(cycles);
        inPeriod = fraction > 1e-12 ? fraction * period : period;
    } else {
        inPeriod = std::isfinite(period) ? std::fmod(t, period) : t;
    }

    double time = inPeriod;
    if (autoreverses_ && time > d) {
        time = 2.0 * d - time;
    }
    if (usesTimingFunction() && !timing_.isLinear() && std::isfinite(d) && d > 0.0) {
        time = timing_.value(time / d) * d;
    }
    applyCycle(time, state, model);
    return true;
}

} // namespace ambrix::platform

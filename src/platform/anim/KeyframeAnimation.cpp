/*
 * Takes the cycle's progress, clamped to 0…1, and finds the stretch between two neighbouring
 * values and the progress within that stretch. It uses the key times when they are usable, and
 * equal stretches otherwise. It then shapes the local progress by the stretch's timing function
 * and writes the blend.
 */
#include "platform/anim/KeyframeAnimation.h"

#include "platform/anim/Interpolation.h"

#include <algorithm>

namespace ambrix::platform {

KeyframeAnimation::KeyframeAnimation(const QString& keyPath) : keyPath_(keyPath) {}

std::unique_ptr<Animation> KeyframeAnimation::clone() const
{
    return std::make_unique<KeyframeAnimation>(*this);
}

bool KeyframeAnimation::keyTimesUsable() const
{
    if (keyTimes_.size() != values_.size() || keyTimes_.empty()) {
        return false;
    }
    if (keyTimes_.front() != 0.0 || keyTimes_.back() != 1.0) {
        return false;
    }
    return std::is_sorted(keyTimes_.begin(), keyTimes_.end());
}

void KeyframeAnimation::applyCycle(double time, LayerState& state, const LayerState& model) const
{
    (void)model;
    if (values_.empty()) {
        return;
    }
    if (values_.size() == 1) {
        state.setValue(keyPath_, values_.front());
        return;
    }
    const double d = duration();
    const double p = std::clamp(d > 0.0 ? time / d : 1.0, 0.0, 1.0);
    const std::size_t stretches = values_.size() - 1;

    std::size_t i = 0;
    double local = 0.0;
    if (keyTimesUsable()) {
        // Example: with key times 0, 0.2, 1 at p = 0.5, i becomes 1 and local = (0.5 − 0.2) / 0.8
        // = 0.375.
        while (i + 1 < stretches && p >= keyTimes_[i + 1]) {
            ++i;
        }
        const double span = keyTimes_[i + 1] - keyTimes_[i];
        // A repeated key time gives a zero span, and that stretch counts as done.
        local = span > 0.0 ? (p - keyTimes_[i]) / span : 1.0;
    } else {
        const double scaled = p * static_cast<double>(stretches);
        // Example: with 3 values at p = 0.75, scaled is 1.5, giving stretch 1 with local 0.5. At p
        // = 1, scaled is 2, which clamps to stretch 1 with local 1.
        i = std::min(static_cast<std::size_t>(scaled), stretches - 1);
        local = scaled - static_cast<double>(i);
    }
    if (timingFunctions_.size() == stretches) {
        local = timingFunctions_[i].value(local);
    }
    state.setValue(keyPath_, interpolation::interpolate(values_[i], values_[i + 1], local));
}

} // namespace ambrix::platform

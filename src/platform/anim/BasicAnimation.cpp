/*
 * Resolves a missing from value once, from the presentation. Each cycle then interpolates between
 * from and to at progressAt(time), by default time / duration, and fills either missing end from
 * the model.
 */
#include "platform/anim/BasicAnimation.h"

#include "platform/anim/Interpolation.h"

namespace ambrix::platform {

BasicAnimation::BasicAnimation(const QString& keyPath) : keyPath_(keyPath) {}

std::unique_ptr<Animation> BasicAnimation::clone() const
{
    return std::make_unique<BasicAnimation>(*this);
}

void BasicAnimation::resolve(const LayerState& presented)
{
    if (!from_.isValid()) {
        resolvedFrom_ = presented.value(keyPath_);
    }
}

double BasicAnimation::progressAt(double time) const
{
    const double d = duration();
    // Example: 0.3 s into a 1.2 s cycle gives 0.25. A zero duration jumps straight to the end.
    return d > 0.0 ? time / d : 1.0;
}

void BasicAnimation::applyCycle(double time, LayerState& state, const LayerState& model) const
{
    const AnimationValue to = to_.isValid() ? to_ : model.value(keyPath_);
    AnimationValue from = effectiveFromValue();
    if (!from.isValid()) {
        from = model.value(keyPath_);
    }
    state.setValue(keyPath_, interpolation::interpolate(from, to, progressAt(time)));
}

} // namespace ambrix::platform

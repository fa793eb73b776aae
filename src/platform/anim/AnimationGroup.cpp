/*
 * Owns clones of its child animations and copies them deeply on copy and assignment. It forwards
 * the layer's calls to them: resolve hands the group's duration down before each child resolves,
 * and applyCycle applies every child at the same group time, in the order they were added.
 */
#include "platform/anim/AnimationGroup.h"

#include <algorithm>

namespace ambrix::platform {

AnimationGroup::AnimationGroup(const AnimationGroup& other) : Animation(other)
{
    for (const auto& child : other.children_) {
        children_.push_back(child->clone());
    }
}

AnimationGroup& AnimationGroup::operator=(const AnimationGroup& other)
{
    if (this != &other) {
        Animation::operator=(other);
        children_.clear();
        for (const auto& child : other.children_) {
            children_.push_back(child->clone());
        }
    }
    return *this;
}

std::unique_ptr<Animation> AnimationGroup::clone() const
{
    return std::make_unique<AnimationGroup>(*this);
}

void AnimationGroup::addAnimation(const Animation& animation)
{
    children_.push_back(animation.clone());
}

void AnimationGroup::resolve(const LayerState& presented)
{
    for (const auto& child : children_) {
        if (hasOwnDuration() && !child->hasOwnDuration()) {
            child->setDuration(duration());
        }
        child->resolve(presented);
    }
}

double AnimationGroup::defaultDuration() const
{
    double end = 0.0;
    for (const auto& child : children_) {
        // Example: a child at offset 0.5 s that is active for 1 s ends at 1.5 s. An empty group,
        // or one whose children all end at 0, falls back to the base default.
        end = std::max(end, child->beginOffset() + child->activeDuration());
    }
    return end > 0.0 ? end : Animation::defaultDuration();
}

void AnimationGroup::applyCycle(double time, LayerState& state, const LayerState& model) const
{
    for (const auto& child : children_) {
        child->applyAt(time, state, model);
    }
}

} // namespace ambrix::platform

#pragma once

#include "platform/anim/Animation.h"

#include <memory>
#include <vector>

namespace ambrix::platform {

// Runs its children together on one layer. The children's times count from the group's start
// (their begin offsets included), each child shows what its own timing and fill mode say, and
// nothing runs past the group's duration. Without a duration of its own the group lasts until its
// last child ends; with one, children without their own duration take the group's when the group
// is added to a layer.
//
// The group is one animation for its layer: one key, one completion. The children's own
// completions are not called.
class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;
    AnimationGroup(const AnimationGroup& other);
    AnimationGroup& operator=(const AnimationGroup& other);
    std::unique_ptr<Animation> clone() const override;

    // Adds a copy of `animation`.
    void addAnimation(const Animation& animation);
    int animationCount() const { return static_cast<int>(children_.size()); }
    const Animation& animationAt(int index) const { return *children_.at(static_cast<std::size_t>(index)); }

    void resolve(const LayerState& presented) override;

protected:
    double defaultDuration() const override;
    void applyCycle(double time, LayerState& state, const LayerState& model) const override;

private:
    std::vector<std::unique_ptr<Animation>> children_;
};

} // namespace ambrix::platform

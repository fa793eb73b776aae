#pragma once

#include "platform/anim/Animation.h"
#include "platform/anim/AnimationValue.h"

namespace ambrix::platform {

// Moves one property (a key path, see LayerState) from a value to another along the timing
// function.
//
// Without a from value it starts from the value presented at the moment it is added to a layer —
// so a new animation that replaces a running one under the same key continues from where the
// layer is seen. Without a to value it ends at the layer's model value (read on every frame).
class BasicAnimation : public Animation {
public:
    explicit BasicAnimation(const QString& keyPath = QString());
    std::unique_ptr<Animation> clone() const override;

    const QString& keyPath() const { return keyPath_; }
    void setKeyPath(const QString& keyPath) { keyPath_ = keyPath; }
    const AnimationValue& fromValue() const { return from_; }
    void setFromValue(const AnimationValue& value) { from_ = value; }
    const AnimationValue& toValue() const { return to_; }
    void setToValue(const AnimationValue& value) { to_ = value; }

    // The from value in use: the given one, or the one taken from the presentation when added.
    const AnimationValue& effectiveFromValue() const { return from_.isValid() ? from_ : resolvedFrom_; }

    void resolve(const LayerState& presented) override;

protected:
    void applyCycle(double time, LayerState& state, const LayerState& model) const override;
    // The share of the change shown `time` seconds into the cycle (may leave 0…1 to overshoot).
    virtual double progressAt(double time) const;

private:
    QString keyPath_;
    AnimationValue from_;
    AnimationValue to_;
    AnimationValue resolvedFrom_;
};

} // namespace ambrix::platform

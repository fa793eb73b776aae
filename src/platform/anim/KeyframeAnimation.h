#pragma once

#include "platform/anim/Animation.h"
#include "platform/anim/AnimationValue.h"

#include <vector>

namespace ambrix::platform {

// Moves one property through a list of values within each cycle. Without key times the values
// are spread evenly over the cycle; with them (one per value, rising from 0 to 1) value i is
// reached at keyTimes[i] × duration. Each stretch between two values may have its own timing
// function; the animation's own timing function shapes the cycle as a whole.
class KeyframeAnimation : public Animation {
public:
    explicit KeyframeAnimation(const QString& keyPath = QString());
    std::unique_ptr<Animation> clone() const override;

    const QString& keyPath() const { return keyPath_; }
    void setKeyPath(const QString& keyPath) { keyPath_ = keyPath; }
    const std::vector<AnimationValue>& values() const { return values_; }
    void setValues(std::vector<AnimationValue> values) { values_ = std::move(values); }
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    // Ignored unless there is one per value, rising, from 0 to 1.
    void setKeyTimes(std::vector<double> keyTimes) { keyTimes_ = std::move(keyTimes); }
    // One per stretch (values − 1); otherwise every stretch is linear.
    void setTimingFunctions(std::vector<TimingFunction> functions) { timingFunctions_ = std::move(functions); }

protected:
    void applyCycle(double time, LayerState& state, const LayerState& model) const override;

private:
    bool keyTimesUsable() const;

    QString keyPath_;
    std::vector<AnimationValue> values_;
    std::vector<double> keyTimes_;
    std::vector<TimingFunction> timingFunctions_;
};

} // namespace ambrix::platform

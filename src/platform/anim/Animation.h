#pragma once

#include "platform/anim/FrameTicker.h"
#include "platform/anim/LayerState.h"
#include "platform/anim/TimingFunction.h"

#include <QString>

#include <functional>
#include <limits>
#include <memory>

namespace ambrix::platform {

// What an animation shows outside its active time.
enum class FillMode {
    removed,   // the model value before it starts and after it ends
    forwards,  // its last value after it ends (as long as it stays on the layer)
    backwards, // its first value during its begin offset
    both,
};

// The timing shared by every animation, and its completion.
//
// Time: an animation starts when it is added to a layer (or when its group starts), waits
// `beginOffset` seconds, then runs cycles of `duration` seconds — each played forwards and, with
// `autoreverses`, backwards again — `repeatCount` times (infinity: for ever). The timing function
// shapes each cycle. A duration of 0 or less means the animation's default duration (0.25 s for
// most kinds; see the subclasses).
//
// An animation is a value: adding it to a layer copies it, so one instance may be configured once
// and added to several layers.
class Animation {
public:
    using Completion = std::function<void(bool finished)>;
    static constexpr double infinity = std::numeric_limits<double>::infinity();

    virtual ~Animation() = default;
    virtual std::unique_ptr<Animation> clone() const = 0;

    double duration() const;
    void setDuration(double seconds) { duration_ = seconds; }
    // Whether a duration above 0 was set (rather than the default being used).
    bool hasOwnDuration() const { return duration_ > 0.0; }
    double beginOffset() const { return beginOffset_; }
    void setBeginOffset(double seconds) { beginOffset_ = seconds; }
    double repeatCount() const { return repeatCount_; }
    // 0 or less plays once; Animation::infinity repeats for ever (the animation never finishes).
    void setRepeatCount(double count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool on) { autoreverses_ = on; }
    const TimingFunction& timingFunction() const { return timing_; }
    void setTimingFunction(const TimingFunction& timing) { timing_ = timing; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }
    // Whether the layer drops the animation when it finishes (default true). One that stays keeps
    // its key and, with a forwards fill, holds its last value until it is removed.
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const FrameRateRange& preferredFrameRateRange() const { return frameRateRange_; }
    void setPreferredFrameRateRange(const FrameRateRange& range) { frameRateRange_ = range; }

    // Runs once on the main queue: with true when the animation finished, with false when it was
    // removed or replaced first (or its layer went away).
    const Completion& completion() const { return completion_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // Time from the start of the active part to its end: duration × repeats (× 2 when reversing).
    double activeDuration() const;
    // Whether the animation has ended `elapsed` seconds after it started.
    bool hasEnded(double elapsed) const;

    // Writes the animation's values at `elapsed` seconds after its start into `state`. `model`
    // holds the layer's model values (the target of an animation without a to value). Returns
    // false when the animation shows nothing at that time (see FillMode).
    bool applyAt(double elapsed, LayerState& state, const LayerState& model) const;

    // Called when the animation is added to a layer: fills in the values it takes from the
    // presentation at that moment (from values that were left out).
    virtual void resolve(const LayerState& presented) { (void)presented; }

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;

    virtual double defaultDuration() const { return 0.25; }
    // Whether the timing function shapes the cycle (a spring keeps its own pace).
    virtual bool usesTimingFunction() const { return true; }
    // Writes the values at `time` seconds into one cycle (0…duration, already shaped by the
    // timing function).
    virtual void applyCycle(double time, LayerState& state, const LayerState& model) const = 0;

private:
    double duration_ = 0.0;
    double beginOffset_ = 0.0;
    double repeatCount_ = 1.0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    FillMode fillMode_ = FillMode::removed;
    TimingFunction timing_;
    FrameRateRange frameRateRange_;
    Completion completion_;
};

} // namespace ambrix::platform

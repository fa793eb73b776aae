#pragma once

#include "platform/anim/BasicAnimation.h"

namespace ambrix::platform {

// A basic animation whose value follows a damped spring: a mass on a spring with the given
// stiffness and damping, released at the from value with `initialVelocity` (in lengths of the
// whole change per second, positive towards the target), pulled to the to value. The value is
// the exact solution of m·x″ + c·x′ + k·x = 0, so an under-damped spring overshoots and swings,
// a critically or over-damped one creeps in without passing the target (when released at rest).
//
// The timing function does not shape a spring. Its default duration is its settling duration.
class SpringAnimation : public BasicAnimation {
public:
    explicit SpringAnimation(const QString& keyPath = QString());
    std::unique_ptr<Animation> clone() const override;

    double mass() const { return mass_; }
    void setMass(double mass);
    double stiffness() const { return stiffness_; }
    void setStiffness(double stiffness);
    double damping() const { return damping_; }
    void setDamping(double damping);
    double initialVelocity() const { return initialVelocity_; }
    void setInitialVelocity(double velocity);

    // Seconds until the spring stays within 0.1 % of the change from its target for good
    // (at most 60 s; 0 for a spring without mass or stiffness, which jumps to its target).
    double settlingDuration() const;

    // The share of the change covered `time` seconds after release (1 − displacement).
    double springProgress(double time) const;

    // Damping ratio ζ = c / (2·√(k·m)): below 1 under-damped, 1 critical, above 1 over-damped.
    double dampingRatio() const;

protected:
    double defaultDuration() const override;
    bool usesTimingFunction() const override { return false; }
    double progressAt(double time) const override;

private:
    double displacement(double time) const;
    double computeSettlingDuration() const;

    double mass_ = 1.0;
    double stiffness_ = 100.0;
    double damping_ = 10.0;
    double initialVelocity_ = 0.0;
    mutable double settling_ = -1.0; // computed on first use after a change
};

} // namespace ambrix::platform

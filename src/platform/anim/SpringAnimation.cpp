/*
 * Drives a basic animation by the closed-form displacement of a damped spring instead of a timing
 * curve. Its default duration is the settling time, which is found by scanning that displacement.
 * Every setter resets the cached `settling_` to −1, so the next settlingDuration() recomputes it.
 * computeSettlingDuration() pairs an analytic decaying bound with a 1 ms scan, so the scan can
 * stop once the spring can no longer leave the threshold.
 */
#include "platform/anim/SpringAnimation.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace ambrix::platform {

namespace {
// The threshold is 0.1 % of the change. The cap is 60 s, which at a 1 ms step is at most about
// 60,000 samples.
constexpr double settleThreshold = 1e-3;
constexpr double maximumSettling = 60.0;
constexpr double settleStep = 1e-3;
} // namespace

SpringAnimation::SpringAnimation(const QString& keyPath) : BasicAnimation(keyPath) {}

std::unique_ptr<Animation> SpringAnimation::clone() const
{
    return std::make_unique<SpringAnimation>(*this);
}

void SpringAnimation::setMass(double mass)
{
    mass_ = mass;
    // A negative value marks the cached settling time as stale.
    settling_ = -1.0;
}

void SpringAnimation::setStiffness(double stiffness)
{
    stiffness_ = stiffness;
    settling_ = -1.0;
}

void SpringAnimation::setDamping(double damping)
{
    damping_ = damping;
    settling_ = -1.0;
}

void SpringAnimation::setInitialVelocity(double velocity)
{
    initialVelocity_ = velocity;
    settling_ = -1.0;
}

double SpringAnimation::dampingRatio() const
{
    if (mass_ <= 0.0 || stiffness_ <= 0.0) {
        return 0.0;
    }
    // Negative damping counts as zero. The defaults m = 1, k = 100, c = 10 give 10 / (2·10) = 0.5.
    return std::max(damping_, 0.0) / (2.0 * std::sqrt(stiffness_ * mass_));
}

double SpringAnimation::displacement(double t) const
{
    // x(0) = 1 (the whole change still to go), x′(0) = −v0; the value is to − (to − from)·x(t).
    if (mass_ <= 0.0 || stiffness_ <= 0.0 || !(t > 0.0)) {
        // A spring without mass or stiffness is already at its target (0). For t ≤ 0, or t that is
        // NaN, which the negated comparison catches, nothing is covered yet (1).
        return (mass_ <= 0.0 || stiffness_ <= 0.0) ? 0.0 : 1.0;
    }
    const double w0 = std::sqrt(stiffness_ / mass_);
    const double zeta = dampingRatio();
    const double v = -initialVelocity_;
    // Critical damping is matched within a tolerance of 1e-9.
    if (std::abs(zeta - 1.0) < 1e-9) {
        return (1.0 + (v + w0) * t) * std::exp(-w0 * t);
    }
    if (zeta < 1.0) {
        // With the defaults, w0 = 10 and ζ = 0.5, so wd ≈ 8.66 and b ≈ 0.577.
        const double wd = w0 * std::sqrt(1.0 - zeta * zeta);
        const double b = (v + zeta * w0) / wd;
        return std::exp(-zeta * w0 * t) * (std::cos(wd * t) + b * std::sin(wd * t));
    }
    const double root = std::sqrt(zeta * zeta - 1.0);
    const double r1 = -w0 * (zeta - root); // the slow decay
    const double r2 = -w0 * (zeta + root); // the fast decay
    // c1 + c2 = 1 meets x(0) = 1, and c1·r1 + c2·r2 = v meets the initial slope.
    const double c2 = (v - r1) / (r2 - r1);
    const double c1 = 1.0 - c2;
    return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

double SpringAnimation::springProgress(double time) const
{
    return 1.0 - displacement(time);
}

double SpringAnimation::computeSettlingDuration() const
{
    if (mass_ <= 0.0 || stiffness_ <= 0.0) {
        return 0.0;
    }
    const double w0 = std::sqrt(stiffness_ / mass_);
    const double zeta = dampingRatio();
    const double v = -initialVelocity_;

    // An upper bound of |x(t)| that only falls from `from` on: once it is below the threshold
    // the spring has settled for good. Scan x itself up to there for the last time it was out.
    std::function<double(double)> bound;
    double from = 0.0;
    if (std::abs(zeta - 1.0) < 1e-9) {
        const double b = std::abs(v + w0);
        bound = [w0, b](double t) { return (1.0 + b * t) * std::exp(-w0 * t); };
        // The critical bound (1 + b·t)·e^(−w0·t) rises until t = 1/w0 − 1/b and falls after that,
        // so a value below the threshold only counts past that point. The other two bounds fall
        // from t = 0.
        from = b > 0.0 ? std::max(0.0, 1.0 / w0 - 1.0 / b) : 0.0;
    } else if (zeta < 1.0) {
        const double wd = w0 * std::sqrt(1.0 - zeta * zeta);
        // √(1 + b²) bounds cos + b·sin. With the defaults this is ≈ 1.155, and the bound drops
        // under 1e-3 at about t ≈ 1.41 s.
        const double amplitude = std::hypot(1.0, (v + zeta * w0) / wd);
        bound = [amplitude, zeta, w0](double t) { return amplitude * std::exp(-zeta * w0 * t); };
    } else {
        const double root = std::sqrt(zeta * zeta - 1.0);
        const double r1 = -w0 * (zeta - root);
        const double r2 = -w0 * (zeta + root);
        const double c2 = (v - r1) / (r2 - r1);
        const double c1 = 1.0 - c2;
        bound = [=](double t) { return std::abs(c1) * std::exp(r1 * t) + std::abs(c2) * std::exp(r2 * t); };
    }

    double lastOut = 0.0;
    bool everOut = false;
    // Records the last sample outside the threshold and stops once the bound guarantees the spring
    // stays inside.
    for (double t = 0.0; t <= maximumSettling; t += settleStep) {
        if (std::abs(displacement(t)) >= settleThreshold) {
            lastOut = t;
            everOut = true;
        }
        if (t >= from && bound(t) < settleThreshold) {
            break;
        }
    }
    // One step is added after the last sample that was out, and the result is capped at 60 s.
    return everOut ? std::min(lastOut + settleStep, maximumSettling) : 0.0;
}

double SpringAnimation::settlingDuration() const
{
    // Lazy cache. `settling_` is mutable so that this const getter can fill it.
    if (settling_ < 0.0) {
        settling_ = computeSettlingDuration();
    }
    return settling_;
}

double SpringAnimation::defaultDuration() const
{
    const double settling = settlingDuration();
    // A zero settling time, from a spring without mass or stiffness, falls back to the base
    // default.
    return settling > 0.0 ? settling : Animation::defaultDuration();
}

double SpringAnimation::progressAt(double time) const
{
    // An under-damped spring gives progress above 1 while it overshoots.
    return springProgress(time);
}

} // namespace ambrix::platform

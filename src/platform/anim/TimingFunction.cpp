#include "platform/anim/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ambrix::platform {

namespace {

// One coordinate of the cubic Bézier with end points 0 and 1 and control values p1, p2.
double bezier(double s, double p1, double p2)
{
    const double u = 1.0 - s;
    return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
}

double bezierSlope(double s, double p1, double p2)
{
    const double u = 1.0 - s;
    return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
}

} // namespace

TimingFunction::TimingFunction(double x1, double y1, double x2, double y2)
    : x1_(std::clamp(x1, 0.0, 1.0)), y1_(y1), x2_(std::clamp(x2, 0.0, 1.0)), y2_(y2)
{
}

TimingFunction TimingFunction::linear()
{
    return TimingFunction();
}

TimingFunction TimingFunction::easeIn()
{
    return TimingFunction(0.42, 0.0, 1.0, 1.0);
}

TimingFunction TimingFunction::easeOut()
{
    return TimingFunction(0.0, 0.0, 0.58, 1.0);
}

TimingFunction TimingFunction::easeInEaseOut()
{
    return TimingFunction(0.42, 0.0, 0.58, 1.0);
}

TimingFunction TimingFunction::defaultCurve()
{
    return TimingFunction(0.25, 0.1, 0.25, 1.0);
}

bool TimingFunction::isLinear() const
{
    return x1_ == y1_ && x2_ == y2_;
}

double TimingFunction::value(double t) const
{
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    if (isLinear()) {
        return t;
    }
    // Find the curve parameter s with x(s) = t: Newton's method from s = t, which converges in a
    // few steps for these curves, with bisection as the fallback where the slope flattens.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, x1_, x2_) - t;
        if (std::abs(error) < 1e-9) {
            return bezier(s, y1_, y2_);
        }
        const double slope = bezierSlope(s, x1_, x2_);
        if (std::abs(slope) < 1e-7) {
            break;
        }
        s -= error / slope;
        if (s < 0.0 || s > 1.0) {
            break;
        }
    }
    double low = 0.0;
    double high = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, x1_, x2_);
        if (std::abs(x - t) < 1e-9) {
            break;
        }
        if (x < t) {
            low = s;
        } else {
            high = s;
        }
        s = 0.5 * (low + high);
    }
    return bezier(s, y1_, y2_);
}

} // namespace ambrix::platform

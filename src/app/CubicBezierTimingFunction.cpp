#include "app/CubicBezierTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

// One coordinate of the curve with end points 0 and 1: B(s) = 3(1-s)²s·p1 + 3(1-s)s²·p2 + s³.
double bezier(double s, double p1, double p2)
{
    const double a = 1.0 - 3.0 * p2 + 3.0 * p1;
    const double b = 3.0 * p2 - 6.0 * p1;
    const double c = 3.0 * p1;
    return ((a * s + b) * s + c) * s;
}

double bezierSlope(double s, double p1, double p2)
{
    const double a = 1.0 - 3.0 * p2 + 3.0 * p1;
    const double b = 3.0 * p2 - 6.0 * p1;
    const double c = 3.0 * p1;
    return (3.0 * a * s + 2.0 * b) * s + c;
}

} // namespace

double CubicBezierTimingFunction::evaluate(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0.0 || t == 1.0) {
        return t;
    }
    // Find the curve parameter whose x is t: Newton steps first, bisection when the slope is flat.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(s, c1x_, c2x_) - t;
        if (std::abs(error) < 1e-7) {
            return bezier(s, c1y_, c2y_);
        }
        const double slope = bezierSlope(s, c1x_, c2x_);
        if (std::abs(slope) < 1e-6) {
            break;
        }
        s -= error / slope;
    }
    double low = 0.0;
    double high = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(s, c1x_, c2x_);
        if (std::abs(x - t) < 1e-7) {
            break;
        }
        if (x < t) {
            low = s;
        } else {
            high = s;
        }
        s = (low + high) / 2.0;
    }
    return bezier(s, c1y_, c2y_);
}

} // namespace ambrix

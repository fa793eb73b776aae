#pragma once

#include <QPointF>

namespace ambrix {

// A timing curve from (0,0) to (1,1) shaped by two control points, the way media timing
// functions are defined. evaluate() maps the elapsed fraction of an animation to the fraction
// of its value change.
class CubicBezierTimingFunction {
public:
    constexpr CubicBezierTimingFunction(double c1x, double c1y, double c2x, double c2y)
        : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y)
    {
    }

    static constexpr CubicBezierTimingFunction linear() { return {0.0, 0.0, 1.0, 1.0}; }
    static constexpr CubicBezierTimingFunction easeIn() { return {0.42, 0.0, 1.0, 1.0}; }
    static constexpr CubicBezierTimingFunction easeOut() { return {0.0, 0.0, 0.58, 1.0}; }
    static constexpr CubicBezierTimingFunction easeInEaseOut() { return {0.42, 0.0, 0.58, 1.0}; }

    QPointF controlPoint1() const { return {c1x_, c1y_}; }
    QPointF controlPoint2() const { return {c2x_, c2y_}; }

    // The progress for a time fraction `t`; `t` is clamped to [0, 1].
    double evaluate(double t) const;

    friend constexpr bool operator==(const CubicBezierTimingFunction&, const CubicBezierTimingFunction&) = default;

private:
    double c1x_;
    double c1y_;
    double c2x_;
    double c2y_;
};

} // namespace ambrix

#pragma once

#include <QPointF>

namespace ambrix::platform {

// The pace of an animation: a cubic Bézier curve from (0, 0) to (1, 1) with two control points.
// value(t) maps the elapsed fraction of the animation (the curve's x) to the fraction of the
// change shown (its y). Control points with y outside 0…1 overshoot.
class TimingFunction {
public:
    // Linear.
    TimingFunction() = default;
    // Control points (x1, y1) and (x2, y2); x1 and x2 are clamped to 0…1 so that the curve is a
    // function of time.
    TimingFunction(double x1, double y1, double x2, double y2);

    static TimingFunction linear();
    static TimingFunction easeIn();
    static TimingFunction easeOut();
    static TimingFunction easeInEaseOut();
    // The gentle curve used for changes that animate without an explicit animation.
    static TimingFunction defaultCurve();

    // y for a given x in 0…1 (x outside that range is clamped).
    double value(double t) const;
    double operator()(double t) const { return value(t); }

    QPointF controlPoint1() const { return QPointF(x1_, y1_); }
    QPointF controlPoint2() const { return QPointF(x2_, y2_); }
    bool isLinear() const;

    bool operator==(const TimingFunction&) const = default;

private:
    double x1_ = 0.0;
    double y1_ = 0.0;
    double x2_ = 1.0;
    double y2_ = 1.0;
};

} // namespace ambrix::platform

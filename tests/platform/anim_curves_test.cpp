// The pure parts of the animation model: timing curves, springs, interpolation, transforms and
// key paths. None of these need a clock.
#include "platform/anim/Interpolation.h"
#include "platform/anim/KeyframeAnimation.h"
#include "platform/anim/LayerState.h"
#include "platform/anim/LayerTransform.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/TimingFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ambrix::platform;

namespace {

struct CurveCase {
    const char* name;
    TimingFunction curve;
    double x1, y1, x2, y2;
};

// One coordinate of a cubic Bézier whose end points are 0 and 1, with control coordinates p1 and
// p2, at parameter s. Because the start is 0 and the end is 1, the end points leave only the s³
// term. For example, s = 0.5, p1 = 0.42, p2 = 1 gives 0.1575 + 0.375 + 0.125 = 0.6575.
double bezier(double s, double p1, double p2)
{
    const double u = 1.0 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}

} // namespace

TEST(TimingFunctionTest, FollowsItsBezierCurve)
{
    // The named curves are checked against the control points listed beside them. The two custom
    // curves test the edges: one has y outside 0…1, so its value overshoots, and the other is
    // steep in the middle.
    const CurveCase cases[] = {
        {"linear", TimingFunction::linear(), 0.0, 0.0, 1.0, 1.0},
        {"easeIn", TimingFunction::easeIn(), 0.42, 0.0, 1.0, 1.0},
        {"easeOut", TimingFunction::easeOut(), 0.0, 0.0, 0.58, 1.0},
        {"easeInEaseOut", TimingFunction::easeInEaseOut(), 0.42, 0.0, 0.58, 1.0},
        {"default", TimingFunction::defaultCurve(), 0.25, 0.1, 0.25, 1.0},
        {"overshooting", TimingFunction(0.68, -0.55, 0.27, 1.55), 0.68, -0.55, 0.27, 1.55},
        {"steep", TimingFunction(0.9, 0.0, 0.1, 1.0), 0.9, 0.0, 0.1, 1.0},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.curve.value(0.0), 0.0);
        EXPECT_EQ(c.curve.value(1.0), 1.0);
        // Times before 0 and after 1 give the end values, not an extrapolation of the curve.
        EXPECT_EQ(c.curve.value(-0.5), 0.0);
        EXPECT_EQ(c.curve.value(1.5), 1.0);
        // Points computed straight from the curve's parameter must be met.
        for (double s = 0.05; s < 1.0; s += 0.05) {
            // x and y taken at the same s give one point of the curve. value(x) has to invert x(s)
            // to recover s and then return y(s) to within 1e-6.
            const double x = bezier(s, c.x1, c.x2);
            const double y = bezier(s, c.y1, c.y2);
            EXPECT_NEAR(c.curve.value(x), y, 1e-6) << "at s = " << s;
        }
    }
}

TEST(TimingFunctionTest, KnownValues)
{
    // The control points (0.42, 0) and (0.58, 1) are symmetric about the centre, so the value at
    // half time is exactly one half.
    EXPECT_NEAR(TimingFunction::easeInEaseOut().value(0.5), 0.5, 1e-9);
    EXPECT_NEAR(TimingFunction::linear().value(0.3), 0.3, 1e-12);
    // Ease-in lags and ease-out leads by the same amount (the curves mirror each other).
    const double in = TimingFunction::easeIn().value(0.5);
    const double out = TimingFunction::easeOut().value(0.5);
    EXPECT_NEAR(in, 0.3153, 1e-3);
    // easeOut's control points are easeIn's mirrored through (0.5, 0.5), so their values at 0.5
    // add up to 1.
    EXPECT_NEAR(in + out, 1.0, 1e-9);
    // The default curve is far ahead of linear at half time, at about 0.8.
    EXPECT_NEAR(TimingFunction::defaultCurve().value(0.5), 0.8024, 1e-3);
    // Symmetric curve: f(t) + f(1 − t) = 1.
    for (double t = 0.1; t < 1.0; t += 0.1) {
        // Each t is paired with 1 − t, so an accumulated rounding error in the loop variable
        // cannot break the symmetry being tested.
        EXPECT_NEAR(TimingFunction::easeInEaseOut().value(t) + TimingFunction::easeInEaseOut().value(1 - t), 1.0, 1e-9);
    }
    // Control points outside 0…1 in x are clamped so the curve stays a function of time.
    EXPECT_EQ(TimingFunction(-1, 0, 2, 1).controlPoint1().x(), 0.0);
    // Clamping affects only x; the y values of the control points are kept, which is what lets
    // curves overshoot.
    EXPECT_EQ(TimingFunction(-1, 0, 2, 1).controlPoint2().x(), 1.0);
}

namespace {

// The spring's displacement by numeric integration (RK4) of m·x″ + c·x′ + k·x = 0.
double integrateSpring(double m, double k, double c, double v0, double until)
{
    // The spring starts one unit from its target, so springProgress is 1 − x. A positive initial
    // velocity moves toward the target, so it enters as a negative rate of change of the
    // displacement.
    double x = 1.0;
    double v = -v0;
    // The small step keeps the numeric reference close enough to the closed-form solution to
    // compare the two within 1e-6.
    const double h = 1e-5;
    auto accel = [&](double xx, double vv) { return (-k * xx - c * vv) / m; };
    // The bound stops half a step short of `until`, so rounding in t neither adds nor drops a last
    // step. An `until` of 0 takes no step and returns the starting displacement of 1.
    for (double t = 0.0; t < until - h / 2; t += h) {
        // These are the four Runge–Kutta stages for the position (…x) and the velocity (…v), each
        // evaluated from the previous stage's estimate.
        const double k1x = v, k1v = accel(x, v);
        const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
        const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
        const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
        x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

struct SpringCase {
    const char* name;
    double mass, stiffness, damping, velocity;
};

// The key path plays no part in the spring's formulas; it is needed only to construct the
// animation.
SpringAnimation makeSpring(const SpringCase& c)
{
    SpringAnimation spring(QStringLiteral("position.x"));
    spring.setMass(c.mass);
    spring.setStiffness(c.stiffness);
    spring.setDamping(c.damping);
    spring.setInitialVelocity(c.velocity);
    return spring;
}

// With damping ratio ζ = c / (2√(m·k)) the cases are 32 / (2√520) ≈ 0.70, 6 / 20 = 0.3, 20 / 20 =
// 1, 1 / (2√0.08) ≈ 1.77 and 40 / (2√50) ≈ 2.83. Each regime is covered both released at rest and
// thrown.
const SpringCase springCases[] = {
    {"under-damped", 1.0, 520.0, 32.0, 0.0},
    {"under-damped, thrown", 1.0, 100.0, 6.0, 3.0},
    {"critically damped", 1.0, 100.0, 20.0, 0.0},
    {"critically damped, thrown back", 1.0, 100.0, 20.0, -4.0},
    {"over-damped (page spring)", 0.02, 4.0, 1.0, 0.0},
    {"over-damped, thrown", 1.0, 50.0, 40.0, 2.0},
};

} // namespace

TEST(SpringAnimationTest, SolutionMatchesTheEquationOfMotion)
{
    for (const SpringCase& c : springCases) {
        SCOPED_TRACE(c.name);
        const SpringAnimation spring = makeSpring(c);
        for (double t : {0.0, 0.01, 0.05, 0.1, 0.2, 0.35, 0.6}) {
            // The closed-form displacement is compared with the integrated one at several times,
            // including t = 0, where both must be 1.
            EXPECT_NEAR(1.0 - spring.springProgress(t), integrateSpring(c.mass, c.stiffness, c.damping, c.velocity, t), 1e-6)
                << "at t = " << t;
        }
    }
}

TEST(SpringAnimationTest, SettlesWithinItsSettlingDuration)
{
    for (const SpringCase& c : springCases) {
        SCOPED_TRACE(c.name);
        const SpringAnimation spring = makeSpring(c);
        const double settle = spring.settlingDuration();
        // A positive but finite settling time rules out degenerate results for springs that do
        // move.
        ASSERT_GT(settle, 0.0);
        EXPECT_LT(settle, 10.0);
        // Its default duration is its settling duration.
        EXPECT_DOUBLE_EQ(spring.duration(), settle);
        // Still out of the 0.1 % band shortly before, and inside it from there on.
        double worstBefore = 0.0;
        // The last 3 ms before the settling time are scanned in 0.1 ms steps. The error must still
        // reach the 1e-3 band there, which shows the settling time is not much later than needed.
        for (double t = std::max(0.0, settle - 0.003); t <= settle; t += 0.0001) {
            worstBefore = std::max(worstBefore, std::abs(1.0 - spring.springProgress(t)));
        }
        EXPECT_GE(worstBefore, 0.99e-3);
        // For five seconds after settling, every sample must stay within the band, including the
        // later swings of an under-damped spring.
        for (double t = settle; t < settle + 5.0; t += 0.001) {
            ASSERT_LT(std::abs(1.0 - spring.springProgress(t)), 1e-3) << "at t = " << t;
        }
    }
}

TEST(SpringAnimationTest, OvershootOnlyWhenUnderDamped)
{
    // The peak of the progress is sampled every millisecond up to the settling time. A value above
    // 1 means the spring passed its target.
    auto peak = [](const SpringAnimation& spring) {
        double most = 0.0;
        for (double t = 0.0; t < spring.settlingDuration(); t += 0.001) {
            most = std::max(most, spring.springProgress(t));
        }
        return most;
    };
    const SpringAnimation under = makeSpring({"", 1.0, 520.0, 32.0, 0.0});
    EXPECT_LT(under.dampingRatio(), 1.0);
    // ζ ≈ 0.70 must overshoot by more than 1 %.
    EXPECT_GT(peak(under), 1.01);

    const SpringAnimation critical = makeSpring({"", 1.0, 100.0, 20.0, 0.0});
    EXPECT_NEAR(critical.dampingRatio(), 1.0, 1e-12);
    EXPECT_LE(peak(critical), 1.0);
    // Released at rest it only ever approaches the target.
    double last = 0.0;
    for (double t = 0.0; t < critical.settlingDuration(); t += 0.001) {
        const double p = critical.springProgress(t);
        // The 1e-12 slack allows for rounding only; any real step backward fails.
        ASSERT_GE(p, last - 1e-12);
        last = p;
    }

    const SpringAnimation over = makeSpring({"", 0.02, 4.0, 1.0, 0.0});
    EXPECT_GT(over.dampingRatio(), 1.0);
    EXPECT_LE(peak(over), 1.0);
}

TEST(SpringAnimationTest, SpringWithoutMassOrStiffnessJumpsToItsTarget)
{
    SpringAnimation spring(QStringLiteral("opacity"));
    spring.setStiffness(0.0);
    // With zero stiffness there is nothing to integrate, so the spring counts as settled at once
    // and is at its target from t = 0.
    EXPECT_EQ(spring.settlingDuration(), 0.0);
    EXPECT_EQ(spring.springProgress(0.0), 1.0);
    spring.setStiffness(100.0);
    spring.setMass(-1.0);
    // Negative mass is treated like zero stiffness: the progress is already 1 at any time.
    EXPECT_EQ(spring.springProgress(0.1), 1.0);
    // Its duration falls back to the ordinary default rather than 0.
    EXPECT_EQ(spring.duration(), 0.25);
}

TEST(InterpolationTest, ValuesOfEachKind)
{
    using namespace interpolation;
    EXPECT_DOUBLE_EQ(lerp(2.0, 4.0, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(lerp(0.0, 1.0, 1.2), 1.2); // overshoot extrapolates
    EXPECT_EQ(lerp(QPointF(0, 10), QPointF(10, 0), 0.5), QPointF(5, 5));
    EXPECT_EQ(lerp(QSizeF(8, 8), QSizeF(10, 12), 0.5), QSizeF(9, 10));
    // Each of x, y, width and height is blended separately: (0+10)/2 = 5, (0+20)/2 = 10, (10+30)/2
    // = 20 and (10+40)/2 = 25.
    EXPECT_EQ(lerp(QRectF(0, 0, 10, 10), QRectF(10, 20, 30, 40), 0.5), QRectF(5, 10, 20, 25));
    const QColor mid = lerp(QColor(0, 0, 0), QColor(255, 255, 255), 0.5);
    EXPECT_NEAR(mid.redF(), 0.5, 0.01);
    // Colours stay valid when a spring overshoots, and "no colour" fades as transparent.
    EXPECT_EQ(lerp(QColor(0, 0, 0), QColor(255, 0, 0), 1.5).red(), 255);
    // An invalid colour is taken as the other colour with zero alpha. Halfway, the result keeps
    // red at 255 and has half alpha.
    const QColor fadingIn = lerp(QColor(), QColor(255, 0, 0), 0.5);
    EXPECT_EQ(fadingIn.red(), 255);
    EXPECT_NEAR(fadingIn.alphaF(), 0.5, 0.01);

    // Transforms blend component by component: a scale of 0.5 toward 1 gives 0.75, and a rotation
    // of 0 toward 1 gives 0.5.
    const LayerTransform t = lerp(LayerTransform::scaling(0.5), LayerTransform::rotated(1.0), 0.5);
    EXPECT_DOUBLE_EQ(t.scaleX, 0.75);
    EXPECT_DOUBLE_EQ(t.rotation, 0.5);

    // Mixed and missing values.
    EXPECT_EQ(interpolate(AnimationValue(), 3.0, 0.2), AnimationValue(3.0));
    // Values of different kinds cannot be blended, so the start value holds until the progress
    // reaches 1 and then switches to the end value.
    EXPECT_EQ(interpolate(1.0, QPointF(1, 1), 0.5), AnimationValue(1.0));
    EXPECT_EQ(interpolate(1.0, QPointF(1, 1), 1.0), AnimationValue(QPointF(1, 1)));
}

TEST(LayerTransformTest, MatrixRoundTripAndTurnAboutAPoint)
{
    LayerTransform t;
    t.translation = QPointF(5, -3);
    t.scaleX = 2.0;
    t.scaleY = 0.5;
    t.rotation = 0.7;
    // Splitting the matrix back into translation, scale and rotation must give the original parts
    // to within 1e-12.
    const LayerTransform back = LayerTransform::fromMatrix(t.toMatrix());
    EXPECT_NEAR(back.translation.x(), 5, 1e-12);
    EXPECT_NEAR(back.translation.y(), -3, 1e-12);
    EXPECT_NEAR(back.scaleX, 2.0, 1e-12);
    EXPECT_NEAR(back.scaleY, 0.5, 1e-12);
    EXPECT_NEAR(back.rotation, 0.7, 1e-12);
    // Scale, then turn, then move.
    const QPointF p = t.toMatrix().map(QPointF(1, 0));
    EXPECT_NEAR(p.x(), 5 + 2 * std::cos(0.7), 1e-12);
    EXPECT_NEAR(p.y(), -3 + 2 * std::sin(0.7), 1e-12);

    // A turn about a centre keeps the centre still and moves others around it.
    const LayerTransform turn = LayerTransform::rotated(std::numbers::pi / 2, QPointF(50, 40));
    const QTransform m = turn.toMatrix();
    EXPECT_NEAR(m.map(QPointF(50, 40)).x(), 50, 1e-9);
    EXPECT_NEAR(m.map(QPointF(50, 40)).y(), 40, 1e-9);
    // (60, 40) lies 10 to the right of the centre, and a quarter turn carries it to 10 along y, at
    // (50, 50).
    EXPECT_NEAR(m.map(QPointF(60, 40)).x(), 50, 1e-9);
    EXPECT_NEAR(m.map(QPointF(60, 40)).y(), 50, 1e-9);

    // A mirrored axis survives the split.
    EXPECT_NEAR(LayerTransform::fromMatrix(QTransform(1, 0, 0, -1, 0, 0)).scaleY, -1.0, 1e-12);
}

TEST(LayerStateTest, KeyPathsReachEachPart)
{
    LayerState s;
    s.bounds = QRectF(0, 0, 100, 50);
    s.position = QPointF(200, 100);
    // A dotted key path changes one component and leaves the rest alone: y stays 100.
    EXPECT_TRUE(s.setValue(QStringLiteral("position.x"), 210.0));
    EXPECT_EQ(s.position, QPointF(210, 100));
    // transform.scale sets both axes together.
    EXPECT_TRUE(s.setValue(QStringLiteral("transform.scale"), 1.05));
    EXPECT_DOUBLE_EQ(s.transform.scaleX, 1.05);
    EXPECT_DOUBLE_EQ(s.transform.scaleY, 1.05);
    EXPECT_TRUE(s.setValue(QStringLiteral("transform.rotation.z"), 0.1));
    EXPECT_TRUE(s.setValue(QStringLiteral("transform.translation.y"), -1.2));
    EXPECT_EQ(s.value(QStringLiteral("transform.rotation")), AnimationValue(0.1));
    EXPECT_EQ(s.value(QStringLiteral("transform.translation")), AnimationValue(QPointF(0, -1.2)));
    // bounds.size replaces the size and keeps the origin.
    EXPECT_TRUE(s.setValue(QStringLiteral("bounds.size"), QSizeF(8, 10)));
    EXPECT_EQ(s.bounds, QRectF(0, 0, 8, 10));
    EXPECT_EQ(s.value(QStringLiteral("bounds.size.height")), AnimationValue(10.0));

    // Wrong types are refused and leave the state alone.
    EXPECT_FALSE(s.setValue(QStringLiteral("opacity"), QPointF(1, 1)));
    EXPECT_FALSE(s.setValue(QStringLiteral("transform"), 2.0));
    EXPECT_DOUBLE_EQ(s.opacity, 1.0);

    // Unknown key paths are the owner's own properties.
    EXPECT_FALSE(s.value(QStringLiteral("glow")).isValid());
    EXPECT_TRUE(s.setValue(QStringLiteral("glow"), 0.4));
    EXPECT_EQ(s.value(QStringLiteral("glow")), AnimationValue(0.4));
}

TEST(LayerStateTest, FrameAndPaintMatrixFollowTheAnchor)
{
    LayerState s;
    s.anchorPoint = QPointF(0.5, 0.5);
    // Setting the frame places the position at the anchor within it: 10 + 0.5·100 = 60 and 20 +
    // 0.5·50 = 45.
    s.setFrame(QRectF(10, 20, 100, 50));
    EXPECT_EQ(s.position, QPointF(60, 45));
    EXPECT_EQ(s.frame(), QRectF(10, 20, 100, 50));
    // Identity transform: the bounds land on the frame.
    EXPECT_EQ(s.mappedBounds(), QRectF(10, 20, 100, 50));
    // Scaling about the centre keeps the centre.
    s.transform = LayerTransform::scaling(2.0);
    // Scaling by 2 about (60, 45) gives 200 × 100, so the left edge is 60 − 100 = −40 and the top
    // is 45 − 50 = −5.
    EXPECT_EQ(s.mappedBounds(), QRectF(-40, -5, 200, 100));
    // With the anchor at the top-left corner the corner stays put.
    s.transform = LayerTransform::scaling(0.5);
    s.anchorPoint = QPointF(0, 0);
    s.position = QPointF(10, 20);
    // With the anchor at the top-left corner, the 100 × 50 bounds shrink to 50 × 25 and stay at
    // the position (10, 20).
    EXPECT_EQ(s.mappedBounds(), QRectF(10, 20, 50, 25));
}

TEST(KeyframeAnimationTest, ValuesSpreadOverTheCycle)
{
    LayerState model;
    KeyframeAnimation frames(QStringLiteral("position.y"));
    frames.setValues({0.0, 10.0, 30.0});
    frames.setDuration(1.0);
    // Each sample starts from a fresh copy of the model, so one sample cannot affect the next.
    auto at = [&](double t) {
        LayerState s = model;
        frames.applyAt(t, s, model);
        return s.position.y();
    };
    // Without key times, the three values sit at 0, 0.5 and 1 of the cycle. So 0.25 lies halfway
    // between 0 and 10, and 0.75 lies halfway between 10 and 30.
    EXPECT_DOUBLE_EQ(at(0.25), 5.0);
    EXPECT_DOUBLE_EQ(at(0.5), 10.0);
    EXPECT_DOUBLE_EQ(at(0.75), 20.0);
    frames.setKeyTimes({0.0, 0.8, 1.0});
    // With key times 0, 0.8 and 1, t = 0.4 is half of the first segment (5), and 0.9 is half of
    // the second segment (20).
    EXPECT_DOUBLE_EQ(at(0.4), 5.0);
    EXPECT_DOUBLE_EQ(at(0.9), 20.0);
    // Key times that do not fit are ignored.
    frames.setKeyTimes({0.0, 1.0});
    // Two key times for three values do not fit, so the values fall back to even spacing.
    EXPECT_DOUBLE_EQ(at(0.25), 5.0);
    frames.setKeyTimes({});
    frames.setTimingFunctions({TimingFunction::easeIn(), TimingFunction::easeOut()});
    // Each segment gets its own curve. t = 0.25 is local time 0.5 in the first segment, eased by
    // easeIn and scaled to the range 0…10.
    EXPECT_NEAR(at(0.25), 10.0 * TimingFunction::easeIn().value(0.5), 1e-9);
}

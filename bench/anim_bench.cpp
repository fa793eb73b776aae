// A view asks its layers for their presentation on every paint, and every jiggling cell of a
// page holds two endless animations, so evaluating a layer's animations is paid per cell per
// frame. These measure that evaluation and the curve and spring math under it.
#include "platform/anim/AnimationGroup.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/KeyframeAnimation.h"
#include "platform/anim/Layer.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/TimingFunction.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix::platform;

void BM_TimingFunctionValue(benchmark::State& state)
{
    const TimingFunction curve = TimingFunction::easeInEaseOut();
    double t = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.value(t));
        t += 0.001;
        if (t > 1.0) {
            t = 0.0;
        }
    }
}
BENCHMARK(BM_TimingFunctionValue);

void BM_SpringSettlingDuration(benchmark::State& state)
{
    for (auto _ : state) {
        SpringAnimation spring(QStringLiteral("position.x"));
        spring.setMass(0.02);
        spring.setStiffness(4.0);
        spring.setDamping(1.0);
        benchmark::DoNotOptimize(spring.settlingDuration());
    }
}
BENCHMARK(BM_SpringSettlingDuration);

// One jiggling cell: a rotation and a bounce, each endless and reversing, plus a fade group.
void BM_LayerPresentation(benchmark::State& state)
{
    Layer layer;
    layer.setBounds(QRectF(0, 0, 120, 140));
    KeyframeAnimation rotation(QStringLiteral("transform.rotation"));
    rotation.setValues({-0.027, 0.027});
    rotation.setDuration(0.11);
    rotation.setAutoreverses(true);
    rotation.setRepeatCount(Animation::infinity);
    rotation.setTimingFunction(TimingFunction::easeInEaseOut());
    layer.add(rotation, QStringLiteral("jiggle.rotation"));
    KeyframeAnimation bounce(QStringLiteral("transform.translation.y"));
    bounce.setValues({1.1, -1.1});
    bounce.setDuration(0.13);
    bounce.setAutoreverses(true);
    bounce.setRepeatCount(Animation::infinity);
    layer.add(bounce, QStringLiteral("jiggle.bounce"));
    BasicAnimation scale(QStringLiteral("transform.scale"));
    scale.setToValue(1.0);
    BasicAnimation opacity(QStringLiteral("opacity"));
    opacity.setToValue(1.0);
    AnimationGroup group;
    group.addAnimation(scale);
    group.addAnimation(opacity);
    group.setDuration(1000.0);
    layer.add(group, QStringLiteral("scaleIn"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(layer.presentation());
    }
}
BENCHMARK(BM_LayerPresentation);

} // namespace

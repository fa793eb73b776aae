#pragma once

#include "app/LaunchpadConfig.h"
#include "platform/anim/LayerState.h"
#include "platform/anim/TimingFunction.h"

#include <QPainter>

#include <algorithm>

namespace ambrix::CellAnimation {

// The shared ease-in-ease-out curve of the icon animations, as the animation model's type.
inline platform::TimingFunction sharedTimingFunction()
{
    const auto& curve = LaunchpadConfig::timingFunction();
    return platform::TimingFunction(curve.controlPoint1().x(), curve.controlPoint1().y(), curve.controlPoint2().x(),
                                    curve.controlPoint2().y());
}

// Sets the painter up to draw in a layer's own (bounds) coordinates with its presented transform,
// and multiplies its presented opacity in. Pair with save() and restore().
inline void applyLayer(QPainter& painter, const platform::LayerState& state)
{
    painter.setTransform(state.matrixToParent(), true);
    painter.setOpacity(painter.opacity() * std::clamp(state.opacity, 0.0, 1.0));
}

} // namespace ambrix::CellAnimation

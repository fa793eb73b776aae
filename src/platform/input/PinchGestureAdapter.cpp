#include "platform/input/PinchGestureAdapter.h"

#include <cmath>
#include <numbers>

namespace ambrix::platform {

GestureTapEvent PinchGestureAdapter::convert(Stage stage, int fingers, double scale, double deltaX, double deltaY,
                                             bool cancelled)
{
    GestureTapEvent event;
    if (stage == Stage::begin) {
        centre_ = QPointF(0.5, 0.5);
    }
    if (stage == Stage::end) {
        // The fingers are lifted: no touching touch is left.
        event.phase = cancelled ? GesturePhase::cancelled : GesturePhase::ended;
        return event;
    }
    event.phase = stage == Stage::begin ? GesturePhase::began : GesturePhase::changed;
    // y grows downwards on the screen and upwards on the touchpad.
    centre_ += QPointF(deltaX / pixelsPerUnit, -deltaY / pixelsPerUnit);
    const double radius = baseRadius * (std::isfinite(scale) && scale > 0 ? scale : 1.0);
    for (int i = 0; i < fingers; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / fingers;
        event.touches.append(centre_ + QPointF(radius * std::cos(angle), radius * std::sin(angle)));
    }
    return event;
}

} // namespace ambrix::platform

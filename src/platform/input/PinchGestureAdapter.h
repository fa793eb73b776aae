#pragma once

#include "platform/input/EventTaps.h"

namespace ambrix::platform {

// Turns the window system's pinch gestures (a finger count, a scale relative to the start and
// movement deltas, as XInput 2.4 reports them) into the touch sets that the launcher's pinch
// recogniser follows: the fingers sit evenly on a circle around a centre that moves with the
// deltas, with a radius that follows the scale.
class PinchGestureAdapter {
public:
    // The circle's radius at scale 1 (normalized touchpad units), and how many pixels of
    // movement make one normalized unit.
    static constexpr double baseRadius = 0.25;
    static constexpr double pixelsPerUnit = 1000.0;

    enum class Stage { begin, update, end };

    // One window-system event. `scale` is relative to the gesture's start; the deltas are the
    // centre's movement in pixels since the last event.
    GestureTapEvent convert(Stage stage, int fingers, double scale, double deltaX, double deltaY, bool cancelled);

private:
    QPointF centre_{0.5, 0.5};
};

} // namespace ambrix::platform

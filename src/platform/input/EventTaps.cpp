/*
 * Makes the process's one EventTaps from the X11 taps and implements the test fake: a create call
 * stores the mask and handler and counts the tap unless its fail flag is set, a destroy call
 * clears both, and the send calls pass an event to the stored handler.
 */
#include "platform/input/EventTaps.h"

namespace ambrix::platform {

EventTaps& EventTaps::current()
{
    // The instance is released from its unique_ptr, so it outlives every caller and lasts until
    // the process ends.
    static EventTaps* system = makeX11EventTaps().release();
    return *system;
}

bool FakeEventTaps::createGestureTap(std::uint32_t mask, GestureHandler handler)
{
    if (failGestureTap) {
        return false;
    }
    gestureMask = mask;
    gestureHandler_ = std::move(handler);
    ++tapsCreated;
    return true;
}

void FakeEventTaps::destroyGestureTap()
{
    gestureHandler_ = nullptr;
    gestureMask = 0;
}

bool FakeEventTaps::createKeyTap(std::uint32_t mask, KeyHandler handler)
{
    if (failKeyTap) {
        return false;
    }
    keyMask = mask;
    keyHandler_ = std::move(handler);
    ++tapsCreated;
    return true;
}

void FakeEventTaps::destroyKeyTap()
{
    keyHandler_ = nullptr;
    keyMask = 0;
}

bool FakeEventTaps::sendKey(const KeyTapEvent& event) const
{
    // A copy: the handler may destroy the tap.
    const KeyHandler handler = keyHandler_;
    return handler ? handler(event) : false;
}

void FakeEventTaps::sendGesture(const GestureTapEvent& event) const
{
    const GestureHandler handler = gestureHandler_;
    if (handler) {
        handler(event);
    }
}

} // namespace ambrix::platform

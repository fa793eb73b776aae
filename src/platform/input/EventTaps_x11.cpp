// The launcher's event taps on X11: a grab of F4 for the key tap, XInput 2.4 pinch gestures on
// the root window for the gesture tap.
#include "platform/input/EventTaps.h"
#include "platform/input/GlobalHotKeys.h"
#include "platform/input/PinchGestureAdapter.h"
#include "platform/input/XInputSession_p.h"

#include <QGuiApplication>

namespace ambrix::platform {

namespace {

class X11EventTaps final : public EventTaps {
public:
    bool isTrusted() const override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            return false;
        }
        if (!probe_) {
            probe_ = std::make_unique<x11::XInputSession>(2, 2);
        }
        return probe_->isOpen();
    }

    bool createGestureTap(std::uint32_t mask, GestureHandler handler) override
    {
        destroyGestureTap();
        if (!(mask & gestureMask) || !isTrusted()) {
            return false;
        }
        auto session = std::make_unique<x11::XInputSession>(2, 4);
        // XInput 2.4's pinch events, by their event numbers (27 to 29).
        constexpr std::uint32_t pinchEvents = (1u << XCB_INPUT_GESTURE_PINCH_BEGIN) | (1u << XCB_INPUT_GESTURE_PINCH_UPDATE)
            | (1u << XCB_INPUT_GESTURE_PINCH_END);
        if (!session->isOpen() || !session->select(pinchEvents)) {
            return false;
        }
        gestureHandler_ = std::move(handler);
        session->onEvent = [this](std::uint16_t type, const xcb_ge_generic_event_t* event) { receiveGesture(type, event); };
        gestureSession_ = std::move(session);
        return true;
    }

    void destroyGestureTap() override
    {
        gestureSession_.reset();
        gestureHandler_ = nullptr;
    }

    bool createKeyTap(std::uint32_t mask, KeyHandler handler) override
    {
        destroyKeyTap();
        if (!isTrusted()) {
            return false;
        }
        keyHandler_ = std::move(handler);
        if (mask & keyDownMask) {
            keys_ = std::make_unique<GlobalHotKeys>(makeX11HotKeyBackend());
            // F4 alone, with Caps Lock and Num Lock in any state; another program holding it
            // (or the launcher's own shortcut set to F4) makes the tap fail.
            if (keys_->registerHotKey(KeyChord(Qt::Key_F4, Qt::NoModifier)) == 0) {
                destroyKeyTap();
                return false;
            }
            QObject::connect(keys_.get(), &GlobalHotKeys::pressed, keys_.get(), [this](int, bool autoRepeat) {
                // A held key toggles once.
                if (!autoRepeat && keyHandler_) {
                    KeyTapEvent event;
                    event.type = TapEventType::keyDown;
                    event.key = Qt::Key_F4;
                    const KeyHandler handler = keyHandler_;
                    handler(event);
                }
            });
        }
        // The Dock's gesture events have no counterpart here: that part of the mask taps nothing.
        return true;
    }

    void destroyKeyTap() override
    {
        keys_.reset();
        keyHandler_ = nullptr;
    }

    void enableKeyTap() override {}

private:
    void receiveGesture(std::uint16_t type, const xcb_ge_generic_event_t* generic)
    {
        PinchGestureAdapter::Stage stage;
        switch (type) {
        case XCB_INPUT_GESTURE_PINCH_BEGIN: stage = PinchGestureAdapter::Stage::begin; break;
        case XCB_INPUT_GESTURE_PINCH_UPDATE: stage = PinchGestureAdapter::Stage::update; break;
        case XCB_INPUT_GESTURE_PINCH_END: stage = PinchGestureAdapter::Stage::end; break;
        default: return;
        }
        const auto* event = reinterpret_cast<const xcb_input_gesture_pinch_begin_event_t*>(generic);
        const bool cancelled = (event->flags & XCB_INPUT_GESTURE_PINCH_EVENT_FLAGS_GESTURE_PINCH_CANCELLED) != 0;
        const GestureTapEvent tapEvent
            = adapter_.convert(stage, static_cast<int>(event->detail), x11::fromFixed1616(event->scale),
                               x11::fromFixed1616(event->delta_x), x11::fromFixed1616(event->delta_y), cancelled);
        if (gestureHandler_) {
            const GestureHandler handler = gestureHandler_;
            handler(tapEvent);
        }
    }

    mutable std::unique_ptr<x11::XInputSession> probe_;
    std::unique_ptr<x11::XInputSession> gestureSession_;
    std::unique_ptr<GlobalHotKeys> keys_;
    GestureHandler gestureHandler_;
    KeyHandler keyHandler_;
    PinchGestureAdapter adapter_;
};

} // namespace

std::unique_ptr<EventTaps> makeX11EventTaps()
{
    return std::make_unique<X11EventTaps>();
}

} // namespace ambrix::platform

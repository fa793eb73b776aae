// Global pointer events on X11 through XInput 2 raw events on the root window.
#include "platform/input/PointerMonitor.h"
#include "platform/input/XInputSession_p.h"

#include <cstdlib>

namespace ambrix::platform {

namespace {

class X11PointerMonitor final : public PointerMonitor {
public:
    // The session is opened asking for XInput 2.2, and each event it hands over goes to receive.
    X11PointerMonitor()
        : session_(2, 2)
    {
        session_.onEvent = [this](std::uint16_t type, const xcb_ge_generic_event_t* event) { receive(type, event); };
    }

    int add(PointerEventKind kind, Handler handler) override
    {
        // Without an open session no kind can be reported, so every handler is refused.
        if (!session_.isOpen()) {
            return 0;
        }
        const int token = handlers_.add(kind, std::move(handler));
        // If the server refuses the widened mask, the handler is taken out again. The mask then
        // equals the one still selected, so the second call sends nothing and the monitor is left
        // as it was.
        if (!updateSelection()) {
            handlers_.remove(token);
            updateSelection();
            return 0;
        }
        return token;
    }

    void remove(int token) override
    {
        handlers_.remove(token);
        // A failed narrowing keeps the old mask, so events may still arrive and find no handler.
        updateSelection();
    }

    Qt::MouseButtons pressedButtons() const override
    {
        if (!session_.isOpen()) {
            return Qt::NoButton;
        }
        xcb_connection_t* conn = session_.connection();
        // This is a round trip to the server: the core pointer's state mask shows the buttons held
        // now, wherever the pointer is.
        xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(conn, xcb_query_pointer(conn, session_.root()), nullptr);
        if (pointer == nullptr) {
            return Qt::NoButton;
        }
        // Buttons 4 and 5 are the wheel, whose press and release come together.
        Qt::MouseButtons buttons;
        buttons.setFlag(Qt::LeftButton, (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_1) != 0);
        buttons.setFlag(Qt::MiddleButton, (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_2) != 0);
        buttons.setFlag(Qt::RightButton, (pointer->mask & XCB_KEY_BUT_MASK_BUTTON_3) != 0);
        std::free(pointer);
        return buttons;
    }

private:
    bool updateSelection()
    {
        // Both button kinds share one raw event type and are told apart in receive. One motion
        // handler plus one left handler selects both bits.
        std::uint32_t mask = 0;
        if (handlers_.has(PointerEventKind::motion)) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
        }
        if (handlers_.has(PointerEventKind::leftButtonDown) || handlers_.has(PointerEventKind::rightButtonDown)) {
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        }
        // selected_ changes only after the server accepted a mask, so an unchanged mask needs no
        // request.
        if (mask == selected_) {
            return true;
        }
        if (!session_.select(mask)) {
            return false;
        }
        selected_ = mask;
        return true;
    }

    void receive(std::uint16_t type, const xcb_ge_generic_event_t* event)
    {
        if (type == XCB_INPUT_RAW_MOTION) {
            handlers_.fire(PointerEventKind::motion);
        } else if (type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
            // Buttons 4 to 7 are the wheel.
            if (press->detail == 1) {
                handlers_.fire(PointerEventKind::leftButtonDown);
            } else if (press->detail == 3) {
                handlers_.fire(PointerEventKind::rightButtonDown);
            }
        }
    }

    x11::XInputSession session_;
    PointerHandlers handlers_;
    std::uint32_t selected_ = 0;
};

} // namespace

std::unique_ptr<PointerMonitor> makeX11PointerMonitor()
{
    return std::make_unique<X11PointerMonitor>();
}

} // namespace ambrix::platform

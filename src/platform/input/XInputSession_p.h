#pragma once

// A connection of its own to the X server for XInput 2 events selected on the root window, read
// on the main thread. Included only by the *_x11.cpp files of this folder.

#include <QString>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace ambrix::platform::x11 {

class XInputSession {
public:
    // Connects to $DISPLAY and asks for XInput `major`.`minor`; isOpen() tells whether both worked.
    XInputSession(int major, int minor);
    ~XInputSession();
    XInputSession(const XInputSession&) = delete;
    XInputSession& operator=(const XInputSession&) = delete;

    bool isOpen() const { return connection_ != nullptr && error_.isEmpty(); }
    QString error() const { return error_; }

    // Selects `mask` (XCB_INPUT_XI_EVENT_MASK_* bits) for all master devices on the root window,
    // replacing the previous selection. False when the server refuses it.
    bool select(std::uint32_t mask);

    // Called with every XInput event read (event_type and the whole event).
    std::function<void(std::uint16_t eventType, const xcb_ge_generic_event_t* event)> onEvent;

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

private:
    void readEvents();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::uint8_t opcode_ = 0;
    int serverMajor_ = 0;
    int serverMinor_ = 0;
    QString error_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// A 16.16 fixed-point value as a double.
inline double fromFixed1616(std::int32_t value)
{
    return static_cast<double>(value) / 65536.0;
}

} // namespace ambrix::platform::x11

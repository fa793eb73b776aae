#pragma once

// Another X client for the *_x11 tests: its own connection to the display, on which a test plays
// the window manager, a panel or a desktop (windows, properties, pixmaps, selections). What it
// made goes when it goes.

#include <QRect>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ambrix::test {

class XcbClient {
public:
    // Connects to $DISPLAY and works on its screen; ok() says whether that worked.
    XcbClient();
    // Destroys the windows and frees the pixmaps it made, deletes the properties it set on the
    // root window, waits for the server to have done so and disconnects.
    ~XcbClient();
    XcbClient(const XcbClient&) = delete;
    XcbClient& operator=(const XcbClient&) = delete;

    bool ok() const { return screen_ != nullptr; }
    xcb_connection_t* connection() const { return conn_; }
    xcb_screen_t* screen() const { return screen_; }
    // The number of the display's screen (the n of _NET_WM_CM_Sn).
    int screenNumber() const { return screenNumber_; }
    xcb_window_t root() const { return screen_ ? screen_->root : xcb_window_t(XCB_WINDOW_NONE); }

    xcb_atom_t atom(const char* name);
    // A round trip: every request sent before has been handled when it returns.
    void sync();

    // A window at `rect` of its parent (the root when none), mapped unless asked otherwise.
    xcb_window_t createWindow(const QRect& rect, xcb_window_t parent = XCB_WINDOW_NONE, bool mapped = true,
                              uint16_t windowClass = XCB_WINDOW_CLASS_INPUT_OUTPUT);
    void mapWindow(xcb_window_t window);
    void destroyWindow(xcb_window_t window);
    // Destroys every window it made.
    void destroyWindows();

    // Replaces a property of 32-bit values; on the root window, it is deleted again at the end.
    void setProperty(xcb_window_t window, const char* property, xcb_atom_t type, const std::vector<uint32_t>& values);
    void deleteProperty(xcb_window_t window, const char* property);
    // The 32-bit values of a property (at most 64), empty when it is not set.
    std::vector<uint32_t> property(xcb_window_t window, const char* property,
                                   xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY);

    // Sends a client message of 32-bit values about `window` to `destination`, for the clients
    // that listen there with `eventMask` (none: the destination's owner only), and waits until the
    // server has passed it on.
    void sendClientMessage(xcb_window_t destination, uint32_t eventMask, xcb_window_t window, const char* type,
                           const std::array<uint32_t, 5>& data);

    // A pixmap of the root's depth filled with `rgb`.
    xcb_pixmap_t createPixmap(const QSize& size, uint32_t rgb);
    void fill(xcb_drawable_t drawable, const QRect& rect, uint32_t rgb);

private:
    int screenNumber_ = 0;
    xcb_connection_t* conn_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::vector<xcb_window_t> windows_;
    std::vector<xcb_pixmap_t> pixmaps_;
    std::vector<xcb_atom_t> rootProperties_;
};

} // namespace ambrix::test

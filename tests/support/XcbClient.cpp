/*
 * Owns a second connection to the X display, on which tests play other clients. Every window,
 * pixmap and root-window property it creates is recorded, and the destructor undoes them in one
 * batch before disconnecting. Almost every request is followed by sync(), a round trip, so when a
 * method returns the server has carried it out. The code under test, on its own connection, can
 * then observe the result.
 */
#include "support/XcbClient.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ambrix::test {

// screenNumber_ is declared before conn_, so its default is set first and xcb_connect then writes
// the display's screen number into it.
XcbClient::XcbClient() : conn_(xcb_connect(nullptr, &screenNumber_))
{
    if (xcb_connection_has_error(conn_) != 0) {
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    // Steps the iterator to that screen. If the display lists fewer screens, screen_ stays null
    // and ok() is false.
    for (int i = 0; i < screenNumber_ && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    screen_ = screens.rem > 0 ? screens.data : nullptr;
}

XcbClient::~XcbClient()
{
    // Cleanup requests are sent only when a screen was found; the connection is disconnected in
    // either case.
    if (ok()) {
        for (const xcb_atom_t property : rootProperties_) {
            xcb_delete_property(conn_, root(), property);
        }
        for (const xcb_window_t window : windows_) {
            xcb_destroy_window(conn_, window);
        }
        for (const xcb_pixmap_t pixmap : pixmaps_) {
            xcb_free_pixmap(conn_, pixmap);
        }
        sync();
    }
    xcb_disconnect(conn_);
}

xcb_atom_t XcbClient::atom(const char* name)
{
    // With only_if_exists set to 0 the server creates the atom when it is new. A failed reply
    // yields XCB_ATOM_NONE.
    auto* reply = xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                        nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void XcbClient::sync()
{
    // The reply to GetInputFocus can only arrive after every earlier request is handled; its
    // content is discarded.
    std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
}

xcb_window_t XcbClient::createWindow(const QRect& rect, xcb_window_t parent, bool mapped, uint16_t windowClass)
{
    const xcb_window_t window = xcb_generate_id(conn_);
    // Depth and visual are copied from the parent, with border width 0 and no attributes. The
    // rect's values are cast to the protocol's 16-bit fields.
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, parent == XCB_WINDOW_NONE ? root() : parent,
                      static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                      static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height()), 0, windowClass,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    if (mapped) {
        xcb_map_window(conn_, window);
    }
    // Recorded so that the destructor or destroyWindows removes it.
    windows_.push_back(window);
    sync();
    return window;
}

void XcbClient::mapWindow(xcb_window_t window)
{
    xcb_map_window(conn_, window);
    sync();
}

void XcbClient::destroyWindows()
{
    for (const xcb_window_t window : windows_) {
        xcb_destroy_window(conn_, window);
    }
    windows_.clear();
    sync();
}

void XcbClient::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(conn_, window);
    // Dropped from the list so the destructor does not send a second destroy for it.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    sync();
}

void XcbClient::setProperty(xcb_window_t window, const char* property, xcb_atom_t type,
                            const std::vector<uint32_t>& values)
{
    const xcb_atom_t name = atom(property);
    // Format 32 with the element count as length, replacing any earlier value.
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, window, name, type, 32, static_cast<uint32_t>(values.size()),
                        values.data());
    // Each root property name is recorded once, so the destructor deletes it once.
    if (window == root() && std::find(rootProperties_.begin(), rootProperties_.end(), name) == rootProperties_.end()) {
        rootProperties_.push_back(name);
    }
    sync();
}

void XcbClient::deleteProperty(xcb_window_t window, const char* property)
{
    xcb_delete_property(conn_, window, atom(property));
    sync();
}

std::vector<uint32_t> XcbClient::property(xcb_window_t window, const char* property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    // Offset 0 and length 64, in 32-bit units, cap the result at 64 values.
    auto* reply = xcb_get_property_reply(conn_, xcb_get_property(conn_, 0, window, atom(property), type, 0, 64), nullptr);
    // Only format-32 values are read; other formats or a missing property give an empty list. The
    // value length is in bytes, hence the division by 4.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void XcbClient::sendClientMessage(xcb_window_t destination, uint32_t eventMask, xcb_window_t window, const char* type,
                                  const std::array<uint32_t, 5>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(conn_, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
    sync();
}

xcb_pixmap_t XcbClient::createPixmap(const QSize& size, uint32_t rgb)
{
    const xcb_pixmap_t pixmap = xcb_generate_id(conn_);
    // Uses screen_ without a check, so it requires ok().
    xcb_create_pixmap(conn_, screen_->root_depth, pixmap, root(), static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
    pixmaps_.push_back(pixmap);
    fill(pixmap, QRect(QPoint(0, 0), size), rgb);
    return pixmap;
}

void XcbClient::fill(xcb_drawable_t drawable, const QRect& rect, uint32_t rgb)
{
    // A graphics context is made just for this fill, with rgb as its foreground pixel, and is
    // freed right after.
    const xcb_gcontext_t gc = xcb_generate_id(conn_);
    const uint32_t values[] = {rgb};
    xcb_create_gc(conn_, gc, drawable, XCB_GC_FOREGROUND, values);
    const xcb_rectangle_t area{static_cast<int16_t>(rect.x()), static_cast<int16_t>(rect.y()),
                               static_cast<uint16_t>(rect.width()), static_cast<uint16_t>(rect.height())};
    xcb_poly_fill_rectangle(conn_, drawable, gc, 1, &area);
    xcb_free_gc(conn_, gc);
    sync();
}

} // namespace ambrix::test

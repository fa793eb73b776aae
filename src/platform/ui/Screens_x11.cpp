/*
 * Answers two X11 questions for the screen code: which RandR output carries a given name, and
 * where the window manager's active window lies on the root. Both use Qt's connection and give
 * none whenever the connection, the extension or any reply is missing. Requests are sent before
 * their replies are awaited, so each lookup waits on the server about once rather than once per
 * request.
 */
#include "platform/ui/X11Backend_p.h"
#include "platform/ui/X11Support_p.h"

#include <xcb/randr.h>

#include <QRect>

#include <vector>

namespace ambrix::platform::x11 {

std::optional<quint32> randrOutputId(const QString& outputName)
{
    xcb_connection_t* conn = connection();
    const xcb_window_t root = rootWindow();
    if (!conn || root == XCB_WINDOW_NONE || outputName.isEmpty()) {
        return std::nullopt;
    }
    // Presence comes from xcb's cached extension data, checked before any RandR request is sent.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(conn, &xcb_randr_id);
    if (!extension || !extension->present) {
        return std::nullopt;
    }
    // The cached resources: asking for them does not make the server probe the outputs again.
    auto resources = adopt(xcb_randr_get_screen_resources_current_reply(
        conn, xcb_randr_get_screen_resources_current(conn, root), nullptr));
    if (!resources) {
        return std::nullopt;
    }
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    // Every output-info request goes out first, tied to the configuration timestamp, and the
    // replies are read in a second pass.
    cookies.reserve(count);
    for (int i = 0; i < count; ++i) {
        cookies.push_back(xcb_randr_get_output_info(conn, outputs[i], resources->config_timestamp));
    }
    const QByteArray wanted = outputName.toUtf8();
    std::optional<quint32> found;
    for (int i = 0; i < count; ++i) {
        auto info = adopt(xcb_randr_get_output_info_reply(conn, cookies[i], nullptr));
        // After a match the loop keeps going so every remaining reply is still fetched and freed.
        if (found || !info) {
            continue;
        }
        // The name is not NUL-terminated, so exactly `length` bytes are compared against the UTF-8
        // of the wanted name.
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        const int length = xcb_randr_get_output_info_name_length(info.get());
        if (QByteArray(name, length) == wanted) {
            found = outputs[i];
        }
    }
    return found;
}

std::optional<QRect> activeWindowFrame()
{
    xcb_connection_t* conn = connection();
    xcb_ewmh_connection_t* atoms = ewmh();
    const xcb_window_t root = rootWindow();
    if (!conn || !atoms || root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    xcb_window_t active = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(atoms, xcb_ewmh_get_active_window(atoms, screenNumber()), &active, nullptr)
        || active == XCB_WINDOW_NONE || active == root) {
        return std::nullopt;
    }
    // The property may name a window that is gone or hidden (a window manager updates it late).
    const auto attributesCookie = xcb_get_window_attributes(conn, active);
    const auto geometryCookie = xcb_get_geometry(conn, active);
    const auto positionCookie = xcb_translate_coordinates(conn, active, root, 0, 0);
    auto attributes = adopt(xcb_get_window_attributes_reply(conn, attributesCookie, nullptr));
    auto geometry = adopt(xcb_get_geometry_reply(conn, geometryCookie, nullptr));
    auto position = adopt(xcb_translate_coordinates_reply(conn, positionCookie, nullptr));
    // VIEWABLE requires the window and all its ancestors to be mapped, so a withdrawn or unmapped
    // window gives none.
    if (!attributes || !geometry || !position || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    // The client window lies inside its frame, so its origin is read relative to the root.
    return QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
}

} // namespace ambrix::platform::x11

// Dock windows and show desktop on X11, over Qt's own connection.
#include "platform/ui/DockWindows.h"
#include "platform/ui/X11Support_p.h"

#include <algorithm>
#include <vector>

namespace ambrix::platform {

namespace {

class X11DockWindows final : public DockWindows {
public:
    QList<QRect> dockWindowFrames() const override
    {
        QList<QRect> frames;
        xcb_ewmh_connection_t* atoms = x11::ewmh();
        const xcb_window_t root = x11::rootWindow();
        if (atoms == nullptr || root == XCB_WINDOW_NONE) {
            return frames;
        }
        xcb_connection_t* conn = atoms->connection;
        std::vector<xcb_window_t> windows;
        xcb_ewmh_get_windows_reply_t clients;
        if (xcb_ewmh_get_client_list_reply(atoms, xcb_ewmh_get_client_list(atoms, x11::screenNumber()), &clients, nullptr)) {
            windows.assign(clients.windows, clients.windows + clients.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&clients);
        }
        if (auto tree = x11::adopt(xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr))) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                if (std::find(windows.begin(), windows.end(), children[i]) == windows.end()) {
                    windows.push_back(children[i]);
                }
            }
        }
        std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
        std::vector<xcb_get_property_cookie_t> typeCookies;
        for (const xcb_window_t window : windows) {
            attributeCookies.push_back(xcb_get_window_attributes(conn, window));
            typeCookies.push_back(xcb_ewmh_get_wm_window_type(atoms, window));
        }
        for (std::size_t i = 0; i < windows.size(); ++i) {
            auto attributes = x11::adopt(xcb_get_window_attributes_reply(conn, attributeCookies[i], nullptr));
            bool isDock = false;
            xcb_ewmh_get_atoms_reply_t types;
            if (xcb_ewmh_get_wm_window_type_reply(atoms, typeCookies[i], &types, nullptr)) {
                isDock = std::find(types.atoms, types.atoms + types.atoms_len, atoms->_NET_WM_WINDOW_TYPE_DOCK)
                    != types.atoms + types.atoms_len;
                xcb_ewmh_get_atoms_reply_wipe(&types);
            }
            if (!isDock || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                continue;
            }
            auto geometry = x11::adopt(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, windows[i]), nullptr));
            auto position
                = x11::adopt(xcb_translate_coordinates_reply(conn, xcb_translate_coordinates(conn, windows[i], root, 0, 0), nullptr));
            if (geometry && position) {
                frames.append(QRect(position->dst_x, position->dst_y, geometry->width, geometry->height));
            }
        }
        return frames;
    }

    bool isShowingDesktop() const override
    {
        xcb_ewmh_connection_t* atoms = x11::ewmh();
        if (atoms == nullptr) {
            return false;
        }
        std::uint32_t showing = 0;
        if (!xcb_ewmh_get_showing_desktop_reply(atoms, xcb_ewmh_get_showing_desktop(atoms, x11::screenNumber()), &showing,
                                                nullptr)) {
            return false;
        }
        return showing != 0;
    }

    void requestShowingDesktop(bool show) override
    {
        xcb_ewmh_connection_t* atoms = x11::ewmh();
        if (atoms == nullptr) {
            return;
        }
        xcb_ewmh_request_change_showing_desktop(atoms, x11::screenNumber(), show ? 1 : 0);
        xcb_flush(atoms->connection);
    }
};

} // namespace

DockWindows& systemDockWindows()
{
    static auto* windows = new X11DockWindows;
    return *windows;
}

} // namespace ambrix::platform

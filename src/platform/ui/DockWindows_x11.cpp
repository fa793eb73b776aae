// Dock windows and show desktop on X11, over Qt's own connection.
#include "platform/ui/DockWindows.h"
#include "platform/ui/X11Support_p.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace ambrix::platform {

namespace {

// Whether a client window has the dock type; none when it names no type at all (a window
// manager's frame, or a window inside a client).
std::optional<bool> hasDockType(xcb_ewmh_connection_t* atoms, xcb_window_t window)
{
    // The reply fails when the window has no type property, which gives none so the caller looks
    // one level deeper.
    xcb_ewmh_get_atoms_reply_t types;
    if (!xcb_ewmh_get_wm_window_type_reply(atoms, xcb_ewmh_get_wm_window_type(atoms, window), &types, nullptr)) {
        return std::nullopt;
    }
    const bool isDock = std::find(types.atoms, types.atoms + types.atoms_len, atoms->_NET_WM_WINDOW_TYPE_DOCK)
        != types.atoms + types.atoms_len;
    // Frees the atom array of a successful reply; the failure branch above has nothing to free.
    xcb_ewmh_get_atoms_reply_wipe(&types);
    return isDock;
}

// The X windows of this application that exist now.
std::set<xcb_window_t> ownWindows()
{
    std::set<xcb_window_t> windows;
    const QWindowList all = QGuiApplication::allWindows();
    for (const QWindow* window : all) {
        // Only widgets that already have a platform window are listed, so that winId() never
        // creates a native window just to be compared.
        if (window->handle() != nullptr) {
            windows.insert(static_cast<xcb_window_t>(window->winId()));
        }
    }
    return windows;
}

class X11DockWindows final : public DockWindows {
public:
    bool isPointerOverDockWindow() const override
    {
        xcb_ewmh_connection_t* atoms = x11::ewmh();
        const xcb_window_t root = x11::rootWindow();
        // Without an EWMH connection or a root there is nothing to query, and the pointer counts
        // as over no dock.
        if (atoms == nullptr || root == XCB_WINDOW_NONE) {
            return false;
        }
        xcb_connection_t* conn = atoms->connection;
        const std::set<xcb_window_t> own = ownWindows();
        // The top-level window under the pointer, then down through a window manager's frame to
        // the client inside it. Only viewable windows take the pointer, so the one found is shown.
        xcb_window_t window = root;
        // Each query asks a window which child holds the pointer, so at most three levels are
        // walked: root, top-level frame, client, and any deeper window after that reads as no
        // dock.
        for (int level = 0; level < 3; ++level) {
            auto pointer = x11::adopt(xcb_query_pointer_reply(conn, xcb_query_pointer(conn, window), nullptr));
            // A pointer on another screen, or over no child window, is over no dock.
            if (!pointer || pointer->same_screen == 0 || pointer->child == XCB_WINDOW_NONE) {
                return false;
            }
            window = pointer->child;
            // Our own window stops the walk, even where a dock lies beneath it.
            if (own.count(window) > 0) {
                return false;
            }
            // A window that names a type answers the question; one without a type is descended
            // into on the next pass.
            if (const std::optional<bool> isDock = hasDockType(atoms, window)) {
                return *isDock;
            }
        }
        return false;
    }

    QList<QRect> dockWindowFrames() const override
    {
        QList<QRect> frames;
        xcb_ewmh_connection_t* atoms = x11::ewmh();
        const xcb_window_t root = x11::rootWindow();
        if (atoms == nullptr || root == XCB_WINDOW_NONE) {
            return frames;
        }
        xcb_connection_t* conn = atoms->connection;
        // Candidates are the EWMH client list plus the root's direct children, so a dock missing
        // from the client list is still examined.
        std::vector<xcb_window_t> windows;
        xcb_ewmh_get_windows_reply_t clients;
        if (xcb_ewmh_get_client_list_reply(atoms, xcb_ewmh_get_client_list(atoms, x11::screenNumber()), &clients, nullptr)) {
            windows.assign(clients.windows, clients.windows + clients.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&clients);
        }
        if (auto tree = x11::adopt(xcb_query_tree_reply(conn, xcb_query_tree(conn, root), nullptr))) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                // A linear search keeps each window only once; the cost grows with the square of
                // the window count.
                if (std::find(windows.begin(), windows.end(), children[i]) == windows.end()) {
                    windows.push_back(children[i]);
                }
            }
        }
        std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
        std::vector<xcb_get_property_cookie_t> typeCookies;
        // Every request goes out before any reply is awaited, so the round trips overlap instead
        // of running one after another.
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
            // Skipped are windows that are not docks, whose attributes could not be read, and
            // those not viewable (unmapped, or under an unmapped parent).
            if (!isDock || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
                continue;
            }
            // Geometry gives the size; translating the window's (0, 0) to the root gives its
            // absolute position. Both are asked only for visible docks.
            auto geometry = x11::adopt(xcb_get_geometry_reply(conn, xcb_get_geometry(conn, windows[i]), nullptr));
            auto position
                = x11::adopt(xcb_translate_coordinates_reply(conn, xcb_translate_coordinates(conn, windows[i], root, 0, 0), nullptr));
            if (geometry && position) {
                // A dock whose origin translates to (0, 1040) with size 1920×40 yields QRect(0,
                // 1040, 1920, 40).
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
        // A failed read counts as show desktop being off.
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
        // Sends the EWMH client message to the root; no reply is expected.
        xcb_ewmh_request_change_showing_desktop(atoms, x11::screenNumber(), show ? 1 : 0);
        // Without the flush the request could sit in the connection's buffer until some later
        // round trip.
        xcb_flush(atoms->connection);
    }
};

} // namespace

DockWindows& systemDockWindows()
{
    // Created on first use and never deleted, so it remains valid during static destruction.
    static auto* windows = new X11DockWindows;
    return *windows;
}

} // namespace ambrix::platform

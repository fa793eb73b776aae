/*
 * Finds the Dock on X11 by scanning candidate windows for a mapped window typed as a dock and
 * reading its root-relative rectangle and struts. readDock sends attribute and window-type
 * requests for every candidate before reading any reply, then lets readDockWindow judge each one.
 * The first match is kept unless it sits at the top and a panel on another edge turns up. The
 * chosen rectangle is finally converted from root pixels into Qt units relative to the first
 * ordered screen.
 */
#include "platform/ui/DockInfo.h"
#include "platform/ui/Screens.h"
#include "platform/ui/X11Backend_p.h"
#include "platform/ui/X11Support_p.h"

#include <QRect>
#include <QScreen>

#include <algorithm>
#include <vector>

namespace ambrix::platform::x11 {

namespace {

// One dock window as read from the server, before conversion to Qt units; orientation uses
// DockReport's codes.
struct DockWindow {
    QRect rect;  // in the root window's pixels
    int orientation = 0;
    bool autoHides = false;
};

// Managed clients (when a window manager keeps _NET_CLIENT_LIST) first, then the root's direct
// children, so that a dock window is found with or without a window manager.
std::vector<xcb_window_t> candidateWindows(xcb_ewmh_connection_t* atoms, xcb_window_t root)
{
    xcb_connection_t* conn = atoms->connection;
    const xcb_get_property_cookie_t clientsCookie = xcb_ewmh_get_client_list(atoms, screenNumber());
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(conn, root);
    std::vector<xcb_window_t> windows;
    xcb_ewmh_get_windows_reply_t clients;
    // Without a window manager this reply fails and only the root's children are used.
    if (xcb_ewmh_get_client_list_reply(atoms, clientsCookie, &clients, nullptr)) {
        windows.assign(clients.windows, clients.windows + clients.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    if (auto tree = adopt(xcb_query_tree_reply(conn, treeCookie, nullptr))) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            // Children already listed as clients are skipped, so no window is read twice.
            if (std::find(windows.begin(), windows.end(), children[i]) == windows.end()) {
                windows.push_back(children[i]);
            }
        }
    }
    return windows;
}

// Ties go in the order bottom, left, right, top: struts of 0, 0, 30, 30 give 2, and all zero gives
// 0, meaning no reserved edge.
int orientationFromStruts(quint32 left, quint32 right, quint32 top, quint32 bottom)
{
    const quint32 largest = std::max({left, right, top, bottom});
    if (largest == 0) {
        return 0;
    }
    if (bottom == largest) {
        return 2;
    }
    if (left == largest) {
        return 3;
    }
    if (right == largest) {
        return 4;
    }
    return 1;
}

// The native (X) rectangles of Qt's screens: Qt keeps a screen's origin in native pixels and
// scales only its size.
std::vector<QRect> nativeScreenRects()
{
    std::vector<QRect> rects;
    for (QScreen* screen : SystemScreens::orderedScreens()) {
        const QRect geometry = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // A screen at 1920,0 sized 960x540 at ratio 2 yields the native rectangle 1920,0
        // 1920x1080.
        rects.emplace_back(geometry.topLeft(), (QSizeF(geometry.size()) * ratio).toSize());
    }
    return rects;
}

// The edge of a panel that reserves no space: the screen edge it lies along, judged on the
// screen that holds its centre (else the first it overlaps).
int orientationFromGeometry(const QRect& rect)
{
    const std::vector<QRect> screens = nativeScreenRects();
    const QRect* home = nullptr;
    for (const QRect& screen : screens) {
        if (screen.contains(rect.center())) {
            home = &screen;
            break;
        }
    }
    // Checked only when no screen holds the centre; once home is set the test fails, so the first
    // overlapping screen is kept.
    for (const QRect& screen : screens) {
        if (!home && screen.intersects(rect)) {
            home = &screen;
        }
    }
    if (!home || rect.isEmpty()) {
        return 0;
    }
    // A panel at least as wide as tall lies along the top or bottom, the nearer edge winning and
    // ties going to the bottom; a taller one goes left or right, ties to the left.
    if (rect.width() >= rect.height()) {
        const int topGap = std::abs(rect.top() - home->top());
        const int bottomGap = std::abs(home->bottom() - rect.bottom());
        return topGap < bottomGap ? 1 : 2;
    }
    const int leftGap = std::abs(rect.left() - home->left());
    const int rightGap = std::abs(home->right() - rect.right());
    return rightGap < leftGap ? 4 : 3;
}

std::optional<DockWindow> readDockWindow(xcb_ewmh_connection_t* atoms, xcb_window_t root, xcb_window_t window,
                                         xcb_get_window_attributes_cookie_t attributesCookie,
                                         xcb_get_property_cookie_t typeCookie)
{
    xcb_connection_t* conn = atoms->connection;
    bool isDock = false;
    xcb_ewmh_get_atoms_reply_t types;
    if (xcb_ewmh_get_wm_window_type_reply(atoms, typeCookie, &types, nullptr)) {
        isDock = std::find(types.atoms, types.atoms + types.atoms_len, atoms->_NET_WM_WINDOW_TYPE_DOCK) !=
                 types.atoms + types.atoms_len;
        xcb_ewmh_get_atoms_reply_wipe(&types);
    }
    auto attributes = adopt(xcb_get_window_attributes_reply(conn, attributesCookie, nullptr));
    // Both replies are read before this return; unmapped dock windows are ignored, while
    // unviewable ones still count.
    if (!isDock || !attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        return std::nullopt;
    }

    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(conn, window);
    const xcb_translate_coordinates_cookie_t positionCookie = xcb_translate_coordinates(conn, window, root, 0, 0);
    const xcb_get_property_cookie_t partialCookie = xcb_ewmh_get_wm_strut_partial(atoms, window);
    const xcb_get_property_cookie_t strutCookie = xcb_ewmh_get_wm_strut(atoms, window);
    auto geometry = adopt(xcb_get_geometry_reply(conn, geometryCookie, nullptr));
    auto position = adopt(xcb_translate_coordinates_reply(conn, positionCookie, nullptr));
    xcb_ewmh_wm_strut_partial_t partial{};
    const bool hasPartial = xcb_ewmh_get_wm_strut_partial_reply(atoms, partialCookie, &partial, nullptr) != 0;
    xcb_ewmh_get_extents_reply_t strut{};
    const bool hasStrut = xcb_ewmh_get_wm_strut_reply(atoms, strutCookie, &strut, nullptr) != 0;
    if (!geometry || !position) {
        return std::nullopt;
    }

    DockWindow dock;
    // Translating the window's origin to the root gives its desktop position, since the geometry's
    // own x and y are relative to its parent.
    dock.rect = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
    if (hasPartial) {
        dock.orientation = orientationFromStruts(partial.left, partial.right, partial.top, partial.bottom);
    } else if (hasStrut) {
        dock.orientation = orientationFromStruts(strut.left, strut.right, strut.top, strut.bottom);
    }
    // Reserving no space is read as hiding: a 1920x48 panel at y 1032 on a 1920x1080 screen has
    // topGap 1032 and bottomGap 0, so orientation 2.
    if (dock.orientation == 0) {
        dock.autoHides = true;
        dock.orientation = orientationFromGeometry(dock.rect);
    }
    return dock;
}

} // namespace

std::optional<DockReport> readDock()
{
    xcb_ewmh_connection_t* atoms = ewmh();
    const xcb_window_t root = rootWindow();
    if (!atoms || root == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    xcb_connection_t* conn = atoms->connection;
    const std::vector<xcb_window_t> windows = candidateWindows(atoms, root);

    // Every request goes out before the first reply is awaited.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_property_cookie_t> typeCookies;
    attributeCookies.reserve(windows.size());
    typeCookies.reserve(windows.size());
    for (xcb_window_t window : windows) {
        attributeCookies.push_back(xcb_get_window_attributes(conn, window));
        typeCookies.push_back(xcb_ewmh_get_wm_window_type(atoms, window));
    }
    std::optional<DockWindow> chosen;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        auto dock = readDockWindow(atoms, root, windows[i], attributeCookies[i], typeCookies[i]);
        if (!dock) {
            continue;
        }
        // A top panel only stands in until a panel on another edge turns up.
        if (!chosen || (chosen->orientation == 1 && dock->orientation != 1)) {
            chosen = dock;
        }
    }
    // No mapped dock window gives nullopt, which SystemDockInfo turns into an empty report.
    if (!chosen) {
        return std::nullopt;
    }

    // Root pixels → Qt's units, relative to the main display's top-left corner.
    const QList<QScreen*> screens = SystemScreens::orderedScreens();
    QPointF origin;
    double ratio = 1.0;
    // Without screens the root origin and a ratio of 1 are kept, leaving the rectangle in root
    // pixels.
    if (!screens.isEmpty()) {
        origin = screens.first()->geometry().topLeft();
        ratio = screens.first()->devicePixelRatio();
    }
    const QRectF native(chosen->rect);
    DockReport report;
    report.autoHides = chosen->autoHides;
    report.orientation = chosen->orientation;
    // With the first screen at native 0,0 and ratio 2, a panel at 0,2112 sized 3840x48 becomes
    // 0,1056 sized 1920x24.
    report.rect = QRectF((native.topLeft() - origin) / ratio, native.size() / ratio);
    return report;
}

} // namespace ambrix::platform::x11

/*
 * Sets _NET_WM_STATE atoms and the _NET_WM_DESKTOP value of a Qt window over Qt's X connection.
 * Each change first makes sure the native window exists, then checks whether it is mapped: a
 * mapped window is changed by a request to the window manager, an unmapped one by writing the
 * property directly so the window manager finds it when the window is mapped. Every change ends
 * with a flush so it reaches the server without waiting for the event loop.
 */
#include "platform/ui/X11Backend_p.h"
#include "platform/ui/X11Support_p.h"

#include <QByteArray>
#include <QHash>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace ambrix::platform::x11 {

namespace {

// The EWMH _NET_WM_DESKTOP value for a window shown on every desktop.
constexpr quint32 kAllDesktops = 0xFFFFFFFF;

// The native window, created when it does not exist yet.
xcb_window_t nativeWindow(QWindow* window)
{
    return static_cast<xcb_window_t>(window->winId());
}

bool isMapped(xcb_connection_t* conn, xcb_window_t window)
{
    // A failed reply counts as unmapped, so the property path is taken; UNVIEWABLE counts as
    // mapped.
    auto attributes = adopt(xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr));
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::vector<xcb_atom_t> readWmState(xcb_ewmh_connection_t* atoms, xcb_window_t window)
{
    std::vector<xcb_atom_t> states;
    xcb_ewmh_get_atoms_reply_t reply;
    // An absent property or failed reply leaves the list empty; the wipe frees the reply's atom
    // array.
    if (xcb_ewmh_get_wm_state_reply(atoms, xcb_ewmh_get_wm_state(atoms, window), &reply, nullptr)) {
        states.assign(reply.atoms, reply.atoms + reply.atoms_len);
        xcb_ewmh_get_atoms_reply_wipe(&reply);
    }
    return states;
}

void writeWmState(xcb_ewmh_connection_t* atoms, xcb_window_t window, std::vector<xcb_atom_t> states)
{
    // With no states left the property is deleted rather than written with no atoms.
    if (states.empty()) {
        xcb_delete_property(atoms->connection, window, atoms->_NET_WM_STATE);
    } else {
        xcb_ewmh_set_wm_state(atoms, window, static_cast<uint32_t>(states.size()), states.data());
    }
}

void changeStates(QWindow* window, xcb_atom_t first, xcb_atom_t second, bool on)
{
    xcb_ewmh_connection_t* atoms = ewmh();
    if (!atoms || !window || first == XCB_ATOM_NONE) {
        return;
    }
    xcb_connection_t* conn = atoms->connection;
    const xcb_window_t id = nativeWindow(window);
    // Only `first` must be a real atom; `second` may be XCB_ATOM_NONE, which the property edit
    // below skips.
    if (isMapped(conn, id)) {
        // A mapped window's state belongs to the window manager: ask it.
        xcb_ewmh_request_change_wm_state(atoms, screenNumber(), id, on ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                         first, second, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    } else {
        std::vector<xcb_atom_t> states = readWmState(atoms, id);
        for (const xcb_atom_t atom : {first, second}) {
            if (atom == XCB_ATOM_NONE) {
                continue;
            }
            const auto it = std::find(states.begin(), states.end(), atom);
            // Adding an atom already present or removing one that is absent changes nothing; only
            // the first occurrence is erased.
            if (on && it == states.end()) {
                states.push_back(atom);
            } else if (!on && it != states.end()) {
                states.erase(it);
            }
        }
        writeWmState(atoms, id, std::move(states));
    }
    xcb_flush(conn);
}

void moveToDesktop(QWindow* window, quint32 desktop)
{
    xcb_ewmh_connection_t* atoms = ewmh();
    if (!atoms || !window) {
        return;
    }
    xcb_connection_t* conn = atoms->connection;
    const xcb_window_t id = nativeWindow(window);
    if (isMapped(conn, id)) {
        xcb_ewmh_request_change_wm_desktop(atoms, screenNumber(), id, desktop, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    } else {
        xcb_ewmh_set_wm_desktop(atoms, id, desktop);
    }
    xcb_flush(conn);
}

} // namespace

void changeNetWmState(QWindow* window, const char* first, const char* second, bool on)
{
    xcb_connection_t* conn = connection();
    if (!conn || !first) {
        return;
    }
    // A null second name becomes XCB_ATOM_NONE, so only one state changes.
    changeStates(window, internAtom(conn, first), second ? internAtom(conn, second) : xcb_atom_t(XCB_ATOM_NONE), on);
}

void leaveAllDesktops(QWindow* window)
{
    xcb_ewmh_connection_t* atoms = ewmh();
    if (!atoms || !window) {
        return;
    }
    // Sticky is cleared first; the desktop is moved only when it reads exactly kAllDesktops, so a
    // window already on one desktop stays there.
    changeStates(window, atoms->_NET_WM_STATE_STICKY, XCB_ATOM_NONE, false);
    uint32_t desktop = 0;
    const xcb_window_t id = nativeWindow(window);
    if (!xcb_ewmh_get_wm_desktop_reply(atoms, xcb_ewmh_get_wm_desktop(atoms, id), &desktop, nullptr) ||
        desktop != kAllDesktops) {
        return;
    }
    uint32_t current = 0;
    if (!xcb_ewmh_get_current_desktop_reply(atoms, xcb_ewmh_get_current_desktop(atoms, screenNumber()), &current,
                                            nullptr)) {
        // When the current desktop cannot be read the window goes to desktop 0.
        current = 0;
    }
    moveToDesktop(window, current);
}

void joinAllDesktops(QWindow* window)
{
    xcb_ewmh_connection_t* atoms = ewmh();
    if (!atoms || !window) {
        return;
    }
    // Both the sticky state and the all-desktops value are set, the reverse of leaveAllDesktops.
    changeStates(window, atoms->_NET_WM_STATE_STICKY, XCB_ATOM_NONE, true);
    moveToDesktop(window, kAllDesktops);
}

} // namespace ambrix::platform::x11

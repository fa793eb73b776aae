#pragma once

// Shared xcb plumbing of the platform layer's *_x11.cpp files; included by nothing else.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>

namespace ambrix::platform::x11 {

// Qt's own connection while Qt runs on X11, else null.
xcb_connection_t* connection();
// The EWMH atoms and screens of Qt's connection, interned once; null without X11.
xcb_ewmh_connection_t* ewmh();
// The X screen number that Qt's connection uses by default, and its root window.
int screenNumber();
xcb_window_t rootWindow();

// A connection of its own to the default display (for grabs and event selections that must not
// go through Qt's), with the root window of its default screen. Null when there is none, with
// the reason in `error`.
xcb_connection_t* openOwnConnection(xcb_window_t* root, const char** error);

// The atom of `name` on the connection's server (XCB_ATOM_NONE when the request fails). Atoms
// belong to the server, so the answers are remembered for the process.
xcb_atom_t internAtom(xcb_connection_t* conn, const char* name);

// Owns one xcb reply.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> adopt(T* reply)
{
    return Reply<T>(reply, &std::free);
}

} // namespace ambrix::platform::x11

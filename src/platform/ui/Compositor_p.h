#pragma once

// The X11 side of Compositor.h; included by nothing outside this folder.

namespace ambrix::platform::x11 {

// Whether a client owns _NET_WM_CM_S<n> for Qt's default screen; false without X11.
bool compositingManagerRunning();

} // namespace ambrix::platform::x11

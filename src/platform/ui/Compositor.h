#pragma once

namespace ambrix::platform {

// Whether translucent windows are blended with what lies below them. On X11 that needs a
// compositing manager, which announces itself by owning the selection _NET_WM_CM_S<screen>;
// without one, a window's alpha and its opacity are ignored and transparent pixels show black.
// Other platforms (Wayland, the offscreen platform of the tests) always composite.
//
// Asked again at each call: a compositing manager may start or stop while the program runs.
// Main thread only.
bool isCompositingActive();

} // namespace ambrix::platform

#pragma once

class QWindow;

namespace ambrix::platform {

// Window levels as the launcher names them. X11 has no numbered levels: a window at or above
// kKeepAboveWindowLevel is kept above other windows (_NET_WM_STATE_ABOVE), every other level is
// an ordinary window.
inline constexpr int kNormalWindowLevel = 0;
inline constexpr int kKeepAboveWindowLevel = 19;

// Sets the window's level (through Qt's stays-on-top hint, which the window manager sees as
// _NET_WM_STATE_ABOVE). Works on shown and hidden windows alike.
void setWindowLevel(QWindow* window, int level);
// The level Qt currently keeps the window at: kKeepAboveWindowLevel or kNormalWindowLevel.
int windowLevel(const QWindow* window);

// Keeps the window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER).
// Creates the native window when it does not exist yet. Does nothing off X11.
void setSkipsTaskbarAndPager(QWindow* window, bool skip);

// Whether the window shows on every virtual desktop. Off, it is neither sticky nor assigned to
// all desktops, so it belongs to the desktop that was current. Does nothing off X11.
void setOnAllDesktops(QWindow* window, bool onAll);

} // namespace ambrix::platform

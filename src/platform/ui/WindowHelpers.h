#pragma once

#include "platform/ui/WindowLevel.h"

class QWindow;

namespace ambrix::platform {

// Levels live in platform/ui/WindowLevel.h.

// Keeps the window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER).
// Creates the native window when it does not exist yet. Does nothing off X11.
void setSkipsTaskbarAndPager(QWindow* window, bool skip);

// Whether the window shows on every virtual desktop. Off, it is neither sticky nor assigned to
// all desktops, so it belongs to the desktop that was current. Does nothing off X11.
void setOnAllDesktops(QWindow* window, bool onAll);

} // namespace ambrix::platform

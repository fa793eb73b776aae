#pragma once

#include "platform/ui/WindowLevel.h"

class QWidget;
class QWindow;

namespace ambrix::platform {

// Levels live in platform/ui/WindowLevel.h.

// Keeps the window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER).
// Creates the native window when it does not exist yet. Does nothing off X11.
void setSkipsTaskbarAndPager(QWindow* window, bool skip);

// Whether the window shows on every virtual desktop. Off, it is neither sticky nor assigned to
// all desktops, so it belongs to the desktop that was current. Does nothing off X11.
void setOnAllDesktops(QWindow* window, bool onAll);

// Makes the backing store of a top-level widget with a native window at the widget's size now,
// and has the memory of its picture brought in on a worker thread: the first paint after the
// show then writes into memory that is there, instead of faulting in each page of a full-screen
// picture on the main thread (tens of milliseconds on some machines). No pixel is written. The
// picture's memory is held from then on, as after any paint: meant for a window about to be
// shown. Does nothing for a widget without a backing store or without a size.
void prepareBackingStore(QWidget* window);

} // namespace ambrix::platform

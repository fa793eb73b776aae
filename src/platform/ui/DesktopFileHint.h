#pragma once

#include <QString>

class QWindow;

namespace ambrix::platform {

// Names the desktop entry of the application on each of its top-level windows, so that
// taskbars, docks and window switchers match the windows with the entry (its name and icon)
// whatever the windows' class: _GTK_APPLICATION_ID and _KDE_NET_WM_DESKTOP_FILE, the desktop
// file's name without ".desktop". Qt names the entry only to the session bus, not to the window
// manager. Does nothing off X11. Main thread only.
class DesktopFileHint {
public:
    DesktopFileHint() = delete;

    // Tags every top-level window as its native window is made, from now on, and those that
    // already have one. Calling it again changes the name for later windows.
    static void tagWindows(const QString& desktopFileName);
    // Tags one window now (making its native window).
    static void tag(QWindow* window, const QString& desktopFileName);
};

} // namespace ambrix::platform

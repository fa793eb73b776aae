/*
 * Holds the dock hit test shared by every dock-window set and a global slot that current() prefers
 * over the system set.
 */
#include "platform/ui/DockWindows.h"

namespace ambrix::platform {

namespace {
// Unowned; install(nullptr) clears it, and current() reads it on every call.
DockWindows* installed = nullptr;
}

bool DockWindows::isInsideDockWindow(const QPoint& point) const
{
    const QList<QRect> frames = dockWindowFrames();
    for (const QRect& frame : frames) {
        if (frame.contains(point)) {
            return true;
        }
    }
    return false;
}

DockWindows& DockWindows::current()
{
    return installed != nullptr ? *installed : systemDockWindows();
}

void DockWindows::install(DockWindows* windows)
{
    installed = windows;
}

} // namespace ambrix::platform

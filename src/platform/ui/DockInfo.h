#pragma once

#include <QRectF>

namespace ambrix::platform {

// What the launcher asks of the Dock.
struct DockReport {
    bool autoHides = false;
    // 0 none, 1 top, 2 bottom, 3 left, 4 right.
    int orientation = 0;
    // With the origin at the top-left corner of the main display, y growing downwards.
    QRectF rect;

    bool operator==(const DockReport&) const = default;
};

// The Dock: on X11, the panel that the desktop marks as a dock window. Without X11, or with no
// such window, there is no Dock (orientation 0, empty rectangle).
//
// On X11 the panel is a window of type _NET_WM_WINDOW_TYPE_DOCK. Its struts (_NET_WM_STRUT_PARTIAL,
// else _NET_WM_STRUT) name the edge it reserves; its own geometry gives the rectangle, as the
// reserved strip may be wider than the panel. A dock window that reserves no space floats over
// other windows, as a hiding panel does, so it counts as hiding itself; its edge is then the
// screen edge it lies along. With several dock windows, one on the bottom, left or right edge is
// preferred, as a panel at the top plays the part of a menu bar rather than of the Dock.
class DockInfo {
public:
    virtual ~DockInfo() = default;

    virtual DockReport read() const = 0;

    // The Dock in use: the installed one, else the system's.
    static DockInfo& current();
    // Installs a Dock (not owned); nullptr restores the system's.
    static void install(DockInfo* dock);
};

class SystemDockInfo final : public DockInfo {
public:
    DockReport read() const override;
    static SystemDockInfo& shared();
};

// A Dock that reports what it is told, for tests and for systems without one.
class EmulatedDockInfo final : public DockInfo {
public:
    EmulatedDockInfo() = default;
    explicit EmulatedDockInfo(const DockReport& report) : report_(report) {}

    DockReport read() const override { return report_; }
    void setReport(const DockReport& report) { report_ = report; }

private:
    DockReport report_;
};

} // namespace ambrix::platform

#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace ambrix::platform {

// What the desktop shows of the Dock and of "show desktop": the dock-type windows on screen and
// the window manager's show-desktop mode.
//
// On X11: windows of type _NET_WM_WINDOW_TYPE_DOCK that are mapped, and the root window's
// _NET_SHOWING_DESKTOP, changed by the client message that EWMH defines for it. Without X11 there
// are no dock windows and show desktop is never active.
class DockWindows {
public:
    virtual ~DockWindows() = default;

    // The frames of the visible dock windows, in Qt's global coordinates.
    virtual QList<QRect> dockWindowFrames() const = 0;
    virtual bool isShowingDesktop() const = 0;
    // Asks the window manager to enter or leave show-desktop mode.
    virtual void requestShowingDesktop(bool show) = 0;

    // Whether `point` (Qt's global coordinates) lies inside a visible dock window.
    bool isInsideDockWindow(const QPoint& point) const;
    // Whether the window under the pointer, the one a press there reaches, is a visible dock
    // window of another program. This application's own windows never count, even where they
    // cover a dock window (the full-screen launcher does).
    virtual bool isPointerOverDockWindow() const = 0;

    static DockWindows& current();
    // Installs a set (not owned); nullptr restores the system's.
    static void install(DockWindows* windows);
};

// The X11 set (empty without an X11 display).
DockWindows& systemDockWindows();

// A set described by hand, for tests.
class FakeDockWindows final : public DockWindows {
public:
    QList<QRect> dockWindowFrames() const override
    {
        ++queries;
        return frames;
    }
    bool isPointerOverDockWindow() const override
    {
        ++queries;
        return pointerOverDock;
    }
    bool isShowingDesktop() const override { return showingDesktop; }
    void requestShowingDesktop(bool show) override
    {
        requests.append(show);
        showingDesktop = show;
    }

    QList<QRect> frames;
    bool pointerOverDock = false;
    bool showingDesktop = false;
    QList<bool> requests;
    // How often the windows were looked at (frames or the window under the pointer).
    mutable int queries = 0;
};

} // namespace ambrix::platform

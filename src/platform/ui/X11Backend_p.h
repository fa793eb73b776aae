#pragma once

// The X11 side of the ui facility, kept apart so that the public headers carry no xcb types and
// another backend can be added beside it. Implemented in the *_x11.cpp files of this folder. Every
// function is a no-op (or gives none) when Qt does not run on X11. Main thread only.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <optional>

class QWindow;

namespace ambrix::platform {
struct DockReport;
}

namespace ambrix::platform::x11 {

// Whether Qt runs on X11 and its connection can be used.
bool isAvailable();

// Sends what Qt's connection has buffered (a painted window's picture among it) to the server
// now rather than when the event loop next waits.
void flush();

// The id of the RandR output named `outputName`; none without RandR or such an output.
std::optional<quint32> randrOutputId(const QString& outputName);

// The window the user works in, as the window manager names it in the root's _NET_ACTIVE_WINDOW,
// in the root window's pixels; none without such a window or when it is not shown.
std::optional<QRect> activeWindowFrame();

// The Dock as told by the dock-type windows of the X server; none when there is no such window.
std::optional<DockReport> readDock();

// Adds or removes up to two _NET_WM_STATE atoms (by name) of the window: by a request to the
// window manager while the window is mapped, by editing the property while it is not (Qt keeps
// atoms it does not manage when it maps the window).
void changeNetWmState(QWindow* window, const char* first, const char* second, bool on);

// Takes the window off "all desktops": clears the sticky state and moves a window set to every
// desktop onto the current one.
void leaveAllDesktops(QWindow* window);
// Puts the window on every desktop.
void joinAllDesktops(QWindow* window);

// Replaces a UTF8_STRING property of the window (making its native window).
void setUtf8Property(QWindow* window, const char* property, const QByteArray& value);

} // namespace ambrix::platform::x11

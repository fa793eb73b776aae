#pragma once

class QWidget;

namespace ambrix::platform {

// Window levels in the launcher's terms: 0 is the normal level; a higher level floats above
// every window of a lower one. The launcher panel sits at 19 or 1000, the windows that must stay
// above it at 1001.
namespace WindowLevel {
constexpr int normal = 0;
constexpr int launcherBelowDock = 19;
constexpr int launcherFullScreen = 1000;
constexpr int aboveLauncher = 1001;
} // namespace WindowLevel

// Sets the level of a top-level window. On X11 a level above normal keeps the window above
// ordinary windows (_NET_WM_STATE_ABOVE) without re-creating it; the number itself is kept on
// the widget so that windowLevel() reads it back. A null widget is ignored.
void setWindowLevel(QWidget* window, int level);
// The level last set, or WindowLevel::normal.
int windowLevel(const QWidget* window);

} // namespace ambrix::platform

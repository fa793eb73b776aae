#pragma once

class QWidget;
class QWindow;

namespace ambrix::platform {

// Window levels in the launcher's terms: 0 is the normal level; a higher level floats above
// every window of a lower one. The launcher panel sits at 19 or 1000, the windows that must stay
// above it at 1001. X11 has no numbered levels: a window at or above kKeepAboveWindowLevel is
// kept above ordinary windows (_NET_WM_STATE_ABOVE), any other level is an ordinary window. The
// number itself is remembered on the window so that windowLevel() reads it back.
namespace WindowLevel {
constexpr int normal = 0;
constexpr int launcherBelowDock = 19;
constexpr int launcherFullScreen = 1000;
constexpr int aboveLauncher = 1001;
} // namespace WindowLevel

inline constexpr int kNormalWindowLevel = WindowLevel::normal;
inline constexpr int kKeepAboveWindowLevel = WindowLevel::launcherBelowDock;

// Works on shown and hidden windows alike, without re-creating a shown one. Null is ignored.
void setWindowLevel(QWindow* window, int level);
void setWindowLevel(QWidget* window, int level);
// The level last set, or normal.
int windowLevel(const QWindow* window);
int windowLevel(const QWidget* window);

} // namespace ambrix::platform

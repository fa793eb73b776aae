#pragma once

namespace ambrix::platform {

// The system menu bar's alpha, which the launcher lowers while it covers the screen.
//
// Linux desktops have no system-wide menu bar that an application may dim: the panels of the
// desktop belong to its shell, and the launcher covers them at its window level instead. So on
// Linux setMenuBarAlpha does nothing; the launcher still runs its menu-bar fade (its timing is
// part of every show and hide), it only has nothing to apply it to.
// Sets the alpha (0 … 1) at once.
void setMenuBarAlpha(double alpha);

} // namespace ambrix::platform

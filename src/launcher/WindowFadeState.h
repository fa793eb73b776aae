#pragma once

namespace ambrix {

// Which animation of the launcher panel is running.
enum class WindowFadeState { idle = 0, fadingIn = 1, fadingOut = 2 };

} // namespace ambrix

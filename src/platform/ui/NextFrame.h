#pragma once

#include <functional>

class QWidget;

namespace ambrix::platform {

// Runs `work` once on the main queue after `window` has next been painted where it can be seen
// (the turn after an update request or an expose while the window is exposed, once the picture
// has been sent to the window system), or after `timeout` seconds on the clock when no such paint
// comes first (a window that stays hidden). Meant for work that must not stand before a picture
// the user waits for. Nothing runs once the window is gone. Main thread only.
void afterNextFrame(QWidget* window, double timeout, std::function<void()> work);

} // namespace ambrix::platform

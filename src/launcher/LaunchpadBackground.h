#pragma once

class QWidget;

namespace ambrix {

// What the launcher window needs of the view behind the grid (the wallpaper or the glass): a
// view to put into the panel under the grid, and a refresh. The window controller refreshes it
// synchronously before every show and at the start of a pinch-in, so the first frame already
// shows the current picture.
class LaunchpadBackground {
public:
    virtual ~LaunchpadBackground() = default;

    // Lives in the panel, under the grid, as long as the background does.
    virtual QWidget* view() const = 0;
    // With `synchronous` the new picture is in place when the call returns; otherwise it may
    // arrive later and cross-fade.
    virtual void refreshBackground(bool synchronous) = 0;
};

} // namespace ambrix

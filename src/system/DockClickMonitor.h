#pragma once

#include <QPointF>

#include <memory>
#include <optional>

namespace ambrix {

namespace platform {
class PointerMonitor;
}

// Hides the launcher when the user clicks another application's tile in the Dock while the
// launcher is shown, so that the application opening is not covered. A click on the launcher's
// own Dock icon is left to the application's reopen handling.
//
// It follows left-button presses anywhere on the screen (raw button presses on X11); each press
// is examined on a later turn of the main queue. Main thread only.
class DockClickMonitor {
public:
    static DockClickMonitor& shared();

    DockClickMonitor();
    ~DockClickMonitor();
    DockClickMonitor(const DockClickMonitor&) = delete;
    DockClickMonitor& operator=(const DockClickMonitor&) = delete;

    // Installs the global left-button monitor; does nothing when it is installed. When the
    // system offers no global presses nothing is installed and the next start tries again.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return token_ != 0; }

    // The check for one press at the pointer's current position: only while the launcher is
    // shown, and only when the press reached a dock panel (not the launcher covering one).
    void handleGlobalMouseDown();

    // The pointer events (the system's unless set).
    platform::PointerMonitor* pointerEvents = nullptr;

    // The pointer's position (y-up) in the global coordinates of the Dock (top-left origin of the
    // main display); none when it lies on no screen.
    static std::optional<QPointF> dockScreenPoint(const QPointF& yUpPoint);

private:
    platform::PointerMonitor* installedOn_ = nullptr;
    int token_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ambrix

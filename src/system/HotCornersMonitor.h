#pragma once

#include "app/LogManager.h"
#include "app/SettingsEnums.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

namespace ambrix {

namespace platform {
class PointerMonitor;
class UserDefaults;
} // namespace platform

// Watches the pointer and calls back when it reaches the chosen corner of a screen.
//
// One corner per screen, left out where it touches another screen. A corner fires once per
// entry, and two triggers of one corner are at least 0.2 s apart; dragging into a corner is no
// entry. Pointer motion comes from the global pointer monitor (raw motion on X11), else from
// polling the pointer. Main thread only; the operations are virtual so that tests can record
// the calls.
class HotCornersMonitor {
public:
    static constexpr double debounceInterval = 0.2;

    struct CornerInfo {
        HotCorner corner = HotCorner::off;
        QPointF point;
        QString screenID;
    };
    struct ScreenConfig {
        QRectF frame;
        QString screenID;
        QList<CornerInfo> corners;
    };

    static HotCornersMonitor& shared();

    HotCornersMonitor();
    virtual ~HotCornersMonitor();
    HotCornersMonitor(const HotCornersMonitor&) = delete;
    HotCornersMonitor& operator=(const HotCornersMonitor&) = delete;

    virtual void setMonitoredCorner(HotCorner corner);

    // reloadScreens, then installMonitors.
    virtual void startMonitoring();
    // removeMonitors; the targets and the corners' state are kept.
    virtual void stopMonitoring();
    virtual void handleScreensChanged();
    // A corner chosen in the settings: stops watching, then, unless the choice is off, watches
    // `corner` on the current screens.
    void applyCorner(HotCorner corner);
    // One target per screen for the monitored corner, from the current screens (y-up frames);
    // a corner lying inside or on the border of another screen is left out.
    virtual void reloadScreens();
    virtual void installMonitors();
    virtual void removeMonitors();
    // The hit test and debounce for one pointer position (y-up). Only plain moves enter a
    // corner: while a mouse button is held (a drag) the pointer may leave a corner but does not
    // enter one, so a drag that ends in the corner fires on the first plain move after it.
    virtual void handleMouseLocation(const QPointF& point);
    virtual void triggerCorner(const CornerInfo& corner);

    bool isMonitoring() const { return monitorToken_ != 0; }
    const QList<ScreenConfig>& screenConfigs() const { return screenConfigs_; }

    // Called on the main thread when the pointer reaches the monitored corner.
    std::function<void()> onTriggered;
    // Where the log lines go (the file log unless replaced).
    std::function<void(const QString& message, LogLevel level)> log;
    // The pointer events to follow (the system's unless replaced) and the fallback used when
    // they offer no motion (polling unless replaced).
    platform::PointerMonitor* pointerEvents = nullptr;
    platform::PointerMonitor* fallbackPointerEvents = nullptr;

    // The corner's point of a screen frame (y-up).
    static QPointF cornerPoint(HotCorner corner, const QRectF& frame);
    // Whether a pointer at `pointer` is at `corner`. The pointer names a pixel whose lower-left
    // corner is `pointer`: it is at the corner when it lies less than 1 point from it, or when
    // its pixel's far side touches it. Without that second half the last column and the top row
    // of a screen (where a pointer stops, one pixel short of the frame's edge) never count.
    static bool pointerTouchesCorner(const QPointF& pointer, const QPointF& corner);
    // "screen_<index>-<corner raw value>".
    static QString cornerKey(const CornerInfo& corner);

private:
    HotCorner monitoredCorner_ = HotCorner::topRight;
    QList<ScreenConfig> screenConfigs_;
    QHash<QString, double> lastTriggerTime_;
    QHash<QString, bool> isCornerActive_;
    platform::PointerMonitor* installedOn_ = nullptr;
    int monitorToken_ = 0;
};

// Whether the Dock's own hot-corner setting in `dockDomain` leaves `corner` free: its
// "wvous-…-corner" key holds no number, or its modifier is not 0, or its action is 1 (none).
bool isCornerFreeInDock(HotCorner corner, const platform::UserDefaults& dockDomain);

} // namespace ambrix

#pragma once

#include "app/SettingsEnums.h"

#include <functional>

namespace ambrix {

// Watches the pointer for the monitored corner of each screen.
//
// Stand-in: it keeps the corner, its running state and the trigger callback; pointer tracking
// is not built yet. Its operations are virtual so that tests can record the calls made on it.
class HotCornersMonitor {
public:
    static HotCornersMonitor& shared();

    HotCornersMonitor() = default;
    virtual ~HotCornersMonitor() = default;
    HotCornersMonitor(const HotCornersMonitor&) = delete;
    HotCornersMonitor& operator=(const HotCornersMonitor&) = delete;

    HotCorner monitoredCorner() const { return monitoredCorner_; }
    virtual void setMonitoredCorner(HotCorner corner);

    virtual void reloadScreens();
    virtual void handleScreensChanged();
    virtual void startMonitoring();
    virtual void stopMonitoring();
    bool isMonitoring() const { return monitoring_; }

    // Called on the main thread when the pointer reaches the monitored corner.
    std::function<void()> onTriggered;

private:
    HotCorner monitoredCorner_ = HotCorner::off;
    bool monitoring_ = false;
};

} // namespace ambrix

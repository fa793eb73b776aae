#include "system/HotCornersMonitor.h"

namespace ambrix {

HotCornersMonitor& HotCornersMonitor::shared()
{
    static auto* monitor = new HotCornersMonitor;
    return *monitor;
}

void HotCornersMonitor::setMonitoredCorner(HotCorner corner)
{
    monitoredCorner_ = corner;
}

void HotCornersMonitor::reloadScreens() {}

void HotCornersMonitor::handleScreensChanged()
{
    reloadScreens();
}

void HotCornersMonitor::startMonitoring()
{
    reloadScreens();
    monitoring_ = true;
}

void HotCornersMonitor::stopMonitoring()
{
    monitoring_ = false;
}

} // namespace ambrix

#include "system/FinderMonitor.h"

namespace ambrix {

FinderMonitor& FinderMonitor::shared()
{
    static auto* monitor = new FinderMonitor;
    return *monitor;
}

void FinderMonitor::startMonitoring()
{
    monitoring_ = true;
}

void FinderMonitor::stopMonitoring()
{
    monitoring_ = false;
}

} // namespace ambrix

#include "system/InputEventMonitor.h"

namespace ambrix {

InputEventMonitor& InputEventMonitor::shared()
{
    static auto* monitor = new InputEventMonitor;
    return *monitor;
}

void InputEventMonitor::startMonitoring()
{
    monitoring_ = true;
}

void InputEventMonitor::stopMonitoring()
{
    monitoring_ = false;
}

} // namespace ambrix

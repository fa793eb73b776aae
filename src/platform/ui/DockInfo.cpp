/*
 * Picks which DockInfo answers: the one installed through an atomic pointer, else a process-wide
 * SystemDockInfo that reads the X11 dock and reports an empty DockReport when none is found.
 */
#include "platform/ui/DockInfo.h"

#include "platform/ui/X11Backend_p.h"

#include <atomic>

namespace ambrix::platform {

namespace {

std::atomic<DockInfo*> installedDock{nullptr};

} // namespace

DockInfo& DockInfo::current()
{
    if (DockInfo* dock = installedDock.load()) {
        return *dock;
    }
    return SystemDockInfo::shared();
}

void DockInfo::install(DockInfo* dock)
{
    installedDock.store(dock);
}

SystemDockInfo& SystemDockInfo::shared()
{
    static auto* instance = new SystemDockInfo;
    return *instance;
}

DockReport SystemDockInfo::read() const
{
    return x11::readDock().value_or(DockReport{});
}

} // namespace ambrix::platform

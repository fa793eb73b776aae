/*
 * Dismisses a shown launcher when a left-button press lands on a dock panel's item other than the
 * launcher's own. startMonitoring registers one global press handler that only queues
 * handleGlobalMouseDown on the main queue. That check then tests, in order, the launcher's
 * visibility, the panel under the pointer and the item at the pointer.
 */
#include "system/DockClickMonitor.h"

#include "app/Bundle.h"
#include "app/LauncherWindow.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/input/PointerMonitor.h"
#include "platform/ui/DockWindows.h"
#include "platform/ui/Screens.h"
#include "system/DockFunctions.h"

namespace ambrix {

DockClickMonitor& DockClickMonitor::shared()
{
    static auto* monitor = new DockClickMonitor;
    return *monitor;
}

DockClickMonitor::DockClickMonitor() = default;

DockClickMonitor::~DockClickMonitor()
{
    *alive_ = false;
    stopMonitoring();
}

void DockClickMonitor::startMonitoring()
{
    if (token_ != 0) {
        return;
    }
    platform::PointerMonitor& events = pointerEvents != nullptr ? *pointerEvents : platform::PointerMonitor::current();
    // The handler holds only a weak reference to alive_, which dies with the monitor, so a press
    // queued before destruction does nothing.
    token_ = events.add(platform::PointerEventKind::leftButtonDown, [this, alive = std::weak_ptr<bool>(alive_)] {
        platform::DispatchQueue::main().async([this, alive] {
            if (alive.lock()) {
                handleGlobalMouseDown();
            }
        });
    });
    // A zero token means the monitor refused the handler: nothing is recorded, and the next
    // startMonitoring tries again.
    installedOn_ = token_ != 0 ? &events : nullptr;
}

void DockClickMonitor::stopMonitoring()
{
    // The token is removed from the monitor that issued it, even if pointerEvents has been changed
    // since.
    if (installedOn_ != nullptr && token_ != 0) {
        installedOn_->remove(token_);
    }
    installedOn_ = nullptr;
    token_ = 0;
}

std::optional<QPointF> DockClickMonitor::dockScreenPoint(const QPointF& yUpPoint)
{
    const platform::Screens& screens = platform::Screens::current();
    const QList<platform::ScreenInfo> list = screens.screens();
    for (const platform::ScreenInfo& screen : list) {
        if (platform::frameContainsPoint(screen.frame, yUpPoint)) {
            return QPointF(screens.coordinates().pixelToTopLeft(yUpPoint));
        }
    }
    return std::nullopt;
}

void DockClickMonitor::handleGlobalMouseDown()
{
    // Every press anywhere comes here: while the launcher is hidden nothing is looked up.
    if (!LauncherWindow::isInstalled() || !LauncherWindow::shared().isVisible()) {
        return;
    }
    // A press on the launcher itself (which may cover a panel) or on any other window than the
    // panel is no Dock click, whatever lies beneath it.
    if (!platform::DockWindows::current().isPointerOverDockWindow()) {
        return;
    }
    const std::optional<QPointF> point = dockScreenPoint(platform::Screens::current().mouseLocation());
    if (!point) {
        return;
    }
    const std::optional<DockFunctions::DockItemInfo> item = DockFunctions::dockItemAtPoint(*point);
    if (!item) {
        return;
    }
    const std::optional<QString> own = Bundle::main().bundleIdentifier();
    // dockItemAtPoint gives no identifier for any panel item, so this comparison fails and the
    // launcher is dismissed. Only a missing own identifier keeps the launcher open.
    if (!own || item->bundleIdentifier == own) {
        return;
    }
    LauncherWindow::shared().dismissLauncher(nullptr);
}

} // namespace ambrix

/*
 * Turns pointer motion into corner triggers. reloadScreens builds one target per screen for the
 * monitored corner, and installMonitors subscribes a motion handler that reads the current pointer
 * location. handleMouseLocation hit-tests that location against every target, skips drags,
 * debounces and ends in triggerCorner, which calls onTriggered. The per-corner state in
 * isCornerActive_ and lastTriggerTime_ is keyed by cornerKey and survives a reload. installedOn_
 * and monitorToken_ remember which monitor holds the subscription, so it is removed from that same
 * one.
 */
#include "system/HotCornersMonitor.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Clock.h"
#include "platform/input/PointerMonitor.h"
#include "platform/ui/Screens.h"

#include <QVariant>

#include <cmath>
#include <optional>

namespace ambrix {

HotCornersMonitor& HotCornersMonitor::shared()
{
    // Allocated once and never deleted, so the shared monitor lives until the process ends.
    static auto* monitor = new HotCornersMonitor;
    return *monitor;
}

HotCornersMonitor::HotCornersMonitor() = default;

HotCornersMonitor::~HotCornersMonitor()
{
    if (installedOn_ != nullptr && monitorToken_ != 0) {
        installedOn_->remove(monitorToken_);
    }
}

void HotCornersMonitor::setMonitoredCorner(HotCorner corner)
{
    monitoredCorner_ = corner;
}

void HotCornersMonitor::startMonitoring()
{
    reloadScreens();
    installMonitors();
}

void HotCornersMonitor::applyCorner(HotCorner corner)
{
    // Stopping first drops the old subscription, so choosing off leaves nothing installed and the
    // previously stored corner unchanged.
    stopMonitoring();
    if (corner == HotCorner::off) {
        return;
    }
    setMonitoredCorner(corner);
    reloadScreens();
    startMonitoring();
}

void HotCornersMonitor::stopMonitoring()
{
    removeMonitors();
}

void HotCornersMonitor::handleScreensChanged()
{
    reloadScreens();
}

QPointF HotCornersMonitor::cornerPoint(HotCorner corner, const QRectF& frame)
{
    // Example with y-up frames: for a frame at (0, 0) of size 1440×900, topRight is (1440, 900)
    // and bottomLeft is (0, 0).
    switch (corner) {
    case HotCorner::topLeft: return {frame.left(), frame.bottom()};
    case HotCorner::topRight: return {frame.right(), frame.bottom()};
    case HotCorner::bottomLeft: return {frame.left(), frame.top()};
    case HotCorner::bottomRight: return {frame.right(), frame.top()};
    case HotCorner::off: break;
    }
    return {0, 0};
}

void HotCornersMonitor::reloadScreens()
{
    // y-up frames: QRectF's top() is the lower edge and bottom() the upper one.
    screenConfigs_.clear();
    const QList<platform::ScreenInfo> screens = platform::Screens::current().screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRectF frame = screens.at(i).frame;
        const QPointF point = cornerPoint(monitoredCorner_, frame);
        bool touchesOther = false;
        for (qsizetype j = 0; j < screens.size() && !touchesOther; ++j) {
            const QRectF other = screens.at(j).frame;
            // Bounds are inclusive, so a shared edge counts: with A at (0, 0, 1440×900) and B at
            // (1440, 0, 1920×1080), A's top-right point (1440, 900) lies on B's left edge and A
            // gets no target.
            touchesOther = j != i && other.left() <= point.x() && point.x() <= other.right() && other.top() <= point.y()
                && point.y() <= other.bottom();
        }
        if (touchesOther) {
            continue;
        }
        // The id uses the screen's index in the list, skipped screens included, so the ids and the
        // hashes keyed by them follow the order in which screens are reported.
        const QString id = QStringLiteral("screen_%1").arg(i);
        screenConfigs_.append({frame, id, {CornerInfo{monitoredCorner_, point, id}}});
    }
}

void HotCornersMonitor::installMonitors()
{
    removeMonitors();
    // The handler ignores the event's contents and reads the pointer position itself, so both the
    // primary source and the fallback feed the same path.
    auto handler = [this] { handleMouseLocation(platform::Screens::current().mouseLocation()); };
    platform::PointerMonitor& events = pointerEvents != nullptr ? *pointerEvents : platform::PointerMonitor::current();
    monitorToken_ = events.add(platform::PointerEventKind::motion, handler);
    // A token of 0 means the source refused the subscription; only then is the failure logged and
    // the fallback tried.
    if (monitorToken_ != 0) {
        installedOn_ = &events;
        return;
    }
    const QString line = QStringLiteral("HotCorner Error");
    if (log) {
        log(line, LogLevel::error);
    } else {
        LogManager::shared().log(line, LogLevel::error);
    }
    static platform::PollingPointerMonitor* polling = new platform::PollingPointerMonitor;
    platform::PointerMonitor& fallback = fallbackPointerEvents != nullptr ? *fallbackPointerEvents : *polling;
    monitorToken_ = fallback.add(platform::PointerEventKind::motion, handler);
    // If the fallback refuses as well, installedOn_ stays null and isMonitoring reports false.
    installedOn_ = monitorToken_ != 0 ? &fallback : nullptr;
}

void HotCornersMonitor::removeMonitors()
{
    if (installedOn_ != nullptr && monitorToken_ != 0) {
        installedOn_->remove(monitorToken_);
    }
    installedOn_ = nullptr;
    monitorToken_ = 0;
}

bool HotCornersMonitor::pointerTouchesCorner(const QPointF& pointer, const QPointF& corner)
{
    const double dx = corner.x() - pointer.x();
    const double dy = corner.y() - pointer.y();
    // The window is half-open, (-1, 1] on each axis: with the corner at (1440, 900), a pointer at
    // (1439, 899) gives dx = dy = 1 and counts, while (1441, 901) gives -1 and does not.
    return dx > -1.0 && dx <= 1.0 && dy > -1.0 && dy <= 1.0;
}

QString HotCornersMonitor::cornerKey(const CornerInfo& corner)
{
    return corner.screenID + QLatin1Char('-') + QString::number(rawValue(corner.corner));
}

void HotCornersMonitor::handleMouseLocation(const QPointF& point)
{
    // Motion events carry no buttons: they are asked of the pointer's source, and only at a corner.
    std::optional<bool> dragging;
    for (const ScreenConfig& config : std::as_const(screenConfigs_)) {
        for (const CornerInfo& corner : config.corners) {
            const QString key = cornerKey(corner);
            if (pointerTouchesCorner(point, corner.point)) {
                // Already inside: staying in the corner does not fire again until the pointer has
                // left it.
                if (isCornerActive_.value(key, false)) {
                    continue;
                }
                if (!dragging) {
                    dragging = installedOn_ != nullptr && installedOn_->pressedButtons() != Qt::NoButton;
                }
                // Skipped without marking the corner active, which is why a later plain move still
                // inside the corner is treated as the entry.
                if (*dragging) {
                    // A window, a file or a selection dragged into the corner: not an entry.
                    continue;
                }
                const double now = platform::Clock::current().now();
                const auto last = lastTriggerTime_.constFind(key);
                // Example: a trigger at t = 10.0, then a leave and a return at 10.15, gives 0.15 <
                // 0.2, so nothing fires, yet the corner is marked active below; the pointer must
                // leave and come back at 10.2 or later.
                if (last == lastTriggerTime_.constEnd() || now - *last >= debounceInterval) {
                    lastTriggerTime_.insert(key, now);
                    triggerCorner(corner);
                }
                isCornerActive_.insert(key, true);
            } else if (isCornerActive_.value(key, false)) {
                isCornerActive_.insert(key, false);
            }
        }
    }
}

void HotCornersMonitor::triggerCorner(const CornerInfo&)
{
    if (onTriggered) {
        onTriggered();
    }
}

namespace {

std::optional<double> numberValue(const platform::UserDefaults& domain, const QString& key)
{
    const std::optional<QVariant> value = domain.object(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value->toDouble();
    default: return std::nullopt;
    }
}

} // namespace

bool isCornerFreeInDock(HotCorner corner, const platform::UserDefaults& dockDomain)
{
    QString prefix;
    switch (corner) {
    case HotCorner::topLeft: prefix = QStringLiteral("wvous-tl"); break;
    case HotCorner::topRight: prefix = QStringLiteral("wvous-tr"); break;
    case HotCorner::bottomLeft: prefix = QStringLiteral("wvous-bl"); break;
    case HotCorner::bottomRight: prefix = QStringLiteral("wvous-br"); break;
    case HotCorner::off: break;
    }
    // Example: an action of 2 with no modifier key reads the modifier as 0 and returns false; the
    // same action with any nonzero modifier returns true.
    const std::optional<double> action = numberValue(dockDomain, prefix + QStringLiteral("-corner"));
    if (!action) {
        return true;
    }
    const double modifier = numberValue(dockDomain, prefix + QStringLiteral("-modifier")).value_or(0.0);
    return modifier != 0.0 || *action == 1.0;
}

} // namespace ambrix

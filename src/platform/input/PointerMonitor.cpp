/*
 * Picks the process-wide pointer monitor and implements the shared handler registry together with
 * the polling and fake monitors. PointerHandlers keeps each handler under a token with its event
 * kind, and monitors add to it and fire it when an event arrives. The polling monitor runs a timer
 * only while handlers exist. On each tick it fires motion only when the cursor has moved since the
 * last tick.
 */
#include "platform/input/PointerMonitor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

namespace ambrix::platform {

PointerMonitor& PointerMonitor::current()
{
    // Only an X11 session offers global pointer events (under Wayland, X11 clients see only what
    // happens over X11 windows).
    static PointerMonitor* system = [] () -> PointerMonitor* {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            return makeX11PointerMonitor().release();
        }
        auto* none = new FakePointerMonitor;
        none->setAvailable(false);
        return none;
    }();
    return *system;
}

int PointerHandlers::add(PointerEventKind kind, PointerMonitor::Handler handler)
{
    // Tokens start at 1 and only grow, so 0 stays free to mean refusal and a removed token is not
    // handed out again.
    const int token = next_++;
    handlers_.emplace(token, std::make_pair(kind, std::move(handler)));
    return token;
}

void PointerHandlers::remove(int token)
{
    handlers_.erase(token);
}

bool PointerHandlers::has(PointerEventKind kind) const
{
    for (const auto& [token, entry] : handlers_) {
        if (entry.first == kind) {
            return true;
        }
    }
    return false;
}

void PointerHandlers::fire(PointerEventKind kind) const
{
    // A handler may add or remove handlers: call a copy of the matching ones.
    std::vector<PointerMonitor::Handler> matching;
    for (const auto& [token, entry] : handlers_) {
        if (entry.first == kind && entry.second) {
            matching.push_back(entry.second);
        }
    }
    for (const auto& handler : matching) {
        handler();
    }
}

PollingPointerMonitor::PollingPointerMonitor(int intervalMs) : intervalMs_(intervalMs) {}

PollingPointerMonitor::~PollingPointerMonitor() = default;

int PollingPointerMonitor::add(PointerEventKind kind, Handler handler)
{
    // Polling can only notice movement, so button kinds are refused with 0.
    if (kind != PointerEventKind::motion) {
        return 0;
    }
    const int token = handlers_.add(kind, std::move(handler));
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(intervalMs_);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { poll(); });
    }
    timer_->start();
    return token;
}

void PollingPointerMonitor::remove(int token)
{
    handlers_.remove(token);
    if (handlers_.isEmpty() && timer_) {
        timer_->stop();
        // Forgetting the position makes the first poll after a later add fire motion even if the
        // pointer has not moved.
        havePosition_ = false;
    }
}

Qt::MouseButtons PollingPointerMonitor::pressedButtons() const
{
    return QGuiApplication::mouseButtons();
}

void PollingPointerMonitor::poll()
{
    const QPoint position = QCursor::pos();
    if (havePosition_ && position.x() == lastX_ && position.y() == lastY_) {
        return;
    }
    havePosition_ = true;
    lastX_ = position.x();
    lastY_ = position.y();
    handlers_.fire(PointerEventKind::motion);
}

int FakePointerMonitor::add(PointerEventKind kind, Handler handler)
{
    return available_ ? handlers_.add(kind, std::move(handler)) : 0;
}

} // namespace ambrix::platform

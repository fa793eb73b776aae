#include "platform/ui/NextFrame.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/X11Backend_p.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace ambrix::platform {

namespace {

// Watches the window's paints and lets the work run a turn after the first that reaches the
// screen, or at the timeout; whichever comes first runs it. A window is painted on an update
// request, or on its first expose; a paint before the window system has exposed the window (a
// window just mapped) shows nothing, so it does not count.
class NextFrameWatcher final : public QObject {
public:
    NextFrameWatcher(QWidget* window, std::function<void()> work) : QObject(window), window_(window)
    {
        item_ = DispatchWorkItem::make(std::move(work));
        window->installEventFilter(this);
        if (QWindow* handle = window->windowHandle()) {
            handle->installEventFilter(this);
        }
    }

    const WorkItemPtr& item() const { return item_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool paints = (watched == window_ && event->type() == QEvent::UpdateRequest)
                            || (event->type() == QEvent::Expose && window_ && watched == window_->windowHandle());
        if (!paints || !window_) {
            return false;
        }
        // The handle may have been made after this watcher: its expose is watched from now on.
        if (QWindow* handle = window_->windowHandle()) {
            handle->installEventFilter(this);
            if (!handle->isExposed()) {
                return false;
            }
        } else {
            return false;
        }
        window_->removeEventFilter(this);
        window_->windowHandle()->removeEventFilter(this);
        // Queued behind the paint that this event is about to make. The picture goes to the
        // screen before the work: the event loop would send it only once it next waits.
        DispatchQueue::main().async([item = item_, window = window_] {
            if (window) {
                x11::flush();
                item->perform();
            }
        });
        deleteLater();
        return false;
    }

private:
    QPointer<QWidget> window_;
    WorkItemPtr item_;
};

} // namespace

void afterNextFrame(QWidget* window, double timeout, std::function<void()> work)
{
    if (!window) {
        return;
    }
    auto* watcher = new NextFrameWatcher(window, std::move(work));
    // The item runs at most once: the timeout does nothing once the paint has run it.
    const WorkItemPtr item = watcher->item();
    QPointer<QWidget> weakWindow(window);
    QPointer<NextFrameWatcher> weakWatcher(watcher);
    DispatchQueue::main().asyncAfter(timeout, [item, weakWindow, weakWatcher] {
        delete weakWatcher.data();
        if (weakWindow) {
            item->perform();
        }
    });
}

} // namespace ambrix::platform

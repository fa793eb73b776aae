#include "platform/ui/NextFrame.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QEvent>

#include <memory>

namespace ambrix::platform {

namespace {

// Watches the window's update requests (what paints a top-level window's backing store) and
// lets the work run a turn after the first, or at the timeout. Whichever comes first runs it.
class NextFrameWatcher final : public QObject {
public:
    NextFrameWatcher(QWidget* window, std::function<void()> work) : QObject(window), window_(window)
    {
        item_ = DispatchWorkItem::make(std::move(work));
        window->installEventFilter(this);
    }

    const WorkItemPtr& item() const { return item_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::UpdateRequest) {
            window_->removeEventFilter(this);
            // Queued behind the paint that this request is about to make.
            DispatchQueue::main().async([item = item_, window = window_] {
                if (window) {
                    item->perform();
                }
            });
            deleteLater();
        }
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

#include "platform/ui/WindowHelpers.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/X11Backend_p.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

namespace ambrix::platform {

namespace {

// A window manager drops a window's _NET_WM_STATE when the window is withdrawn, so a hidden and
// shown again window would lose what was set on it. The keeper, a child of the window, applies
// the wanted states again each time the window is about to be mapped (Qt sends the show event
// before it maps the native window).
class WindowStateKeeper final : public QObject {
public:
    explicit WindowStateKeeper(QWindow* window) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("ambrix-window-state-keeper"));
        window->installEventFilter(this);
    }

    static WindowStateKeeper* of(QWindow* window)
    {
        auto* existing = window->findChild<QObject*>(QStringLiteral("ambrix-window-state-keeper"),
                                                     Qt::FindDirectChildrenOnly);
        if (auto* keeper = dynamic_cast<WindowStateKeeper*>(existing)) {
            return keeper;
        }
        return new WindowStateKeeper(window);
    }

    void setSkipsTaskbarAndPager(bool skip)
    {
        skipsTaskbar_ = skip;
        applySkip();
    }

    void setOnAllDesktops(bool onAll)
    {
        onAllDesktops_ = onAll;
        applyDesktops();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Show) {
            applySkip();
            applyDesktops();
        }
        return false;
    }

private:
    void applySkip()
    {
        if (skipsTaskbar_) {
            x11::changeNetWmState(window_, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", *skipsTaskbar_);
        }
    }

    void applyDesktops()
    {
        if (!onAllDesktops_) {
            return;
        }
        if (*onAllDesktops_) {
            x11::joinAllDesktops(window_);
        } else {
            x11::leaveAllDesktops(window_);
        }
    }

    QWindow* window_;
    std::optional<bool> skipsTaskbar_;
    std::optional<bool> onAllDesktops_;
};

} // namespace

void setSkipsTaskbarAndPager(QWindow* window, bool skip)
{
    if (!window || !x11::isAvailable()) {
        return;
    }
    WindowStateKeeper::of(window)->setSkipsTaskbarAndPager(skip);
}

void setOnAllDesktops(QWindow* window, bool onAll)
{
    if (!window || !x11::isAvailable()) {
        return;
    }
    WindowStateKeeper::of(window)->setOnAllDesktops(onAll);
}

void prepareBackingStore(QWidget* window)
{
    QBackingStore* store = window && window->isWindow() ? window->backingStore() : nullptr;
    const QSize size = window ? window->size() : QSize();
    if (!store || size.isEmpty()) {
        return;
    }
    // The size that the widget's own repaints ask for, so that they keep this store's picture.
    store->resize(size);
    // An empty paint only to reach the picture: nothing in it is cleared or written.
    store->beginPaint(QRegion());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (image && !image->isNull()) {
        const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
        const auto end = begin + static_cast<std::uintptr_t>(image->sizeInBytes());
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = (begin + page - 1) / page * page;
        const std::uintptr_t last = end / page * page;
        if (last > first) {
            // Bringing the pages in writes no pixel, so it may run beside the main thread's work
            // and the first paint. Should the picture be replaced meanwhile, the call fails or
            // brings in the pages of whatever is mapped there now, without changing their content.
            DispatchQueue::global(QualityOfService::userInteractive).async([first, length = last - first] {
                ::madvise(reinterpret_cast<void*>(first), length, MADV_POPULATE_WRITE);
            });
        }
    }
    store->endPaint();
}

} // namespace ambrix::platform

#include "platform/ui/WindowHelpers.h"

#include "platform/ui/X11Backend_p.h"

#include <QEvent>
#include <QWindow>

#include <optional>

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

} // namespace ambrix::platform

/*
 * Tracks a drag's pointer. follow installs one application-wide filter that records each mouse
 * event's global position and left-button state, and reports moves made with the button held.
 * handOverIfOverDock starts a file-URL session once the pointer enters the Dock's rect, and from
 * then on position prefers the session's pointer. releaseSession defers the session's destruction
 * to a later main-queue turn.
 */
#include "grid/DragPointer.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QApplication>
#include <QMouseEvent>

namespace ambrix {

namespace {

// Hands every mouse event of the application to the drag, whichever widget it is for.
class MouseFilter final : public QObject {
public:
    explicit MouseFilter(std::function<void(QMouseEvent*)> onEvent) : onEvent_(std::move(onEvent)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            onEvent_(static_cast<QMouseEvent*>(event));
        }
        // Returning false lets each event still reach its own widget.
        return false;
    }

private:
    std::function<void(QMouseEvent*)> onEvent_;
};

} // namespace

DragPointer::~DragPointer()
{
    stopFollowing();
}

void DragPointer::follow(const QPointF& global, std::function<void(const QPointF&)> movedHeld)
{
    global_ = global;
    buttonHeld_ = true;
    movedHeld_ = std::move(movedHeld);
    // A second follow only updates the position and the callback, keeping the installed filter.
    if (filter_) {
        return;
    }
    filter_ = std::make_unique<MouseFilter>([this](QMouseEvent* mouse) {
        global_ = mouse->globalPosition();
        // The button state comes from every event, so a release over any widget shows up.
        buttonHeld_ = mouse->buttons().testFlag(Qt::LeftButton);
        if (mouse->type() == QEvent::MouseMove && buttonHeld_ && movedHeld_) {
            movedHeld_(global_);
        }
    });
    qApp->installEventFilter(filter_.get());
}

void DragPointer::stopFollowing()
{
    if (filter_) {
        qApp->removeEventFilter(filter_.get());
        filter_.reset();
    }
    movedHeld_ = {};
}

QPointF DragPointer::position() const
{
    return session_ ? session_->pointer().value_or(global_) : global_;
}

void DragPointer::handOverIfOverDock(QWidget* source, const QPointF& global, const QRectF& dockRect, const QUrl& appURL,
                                     const MakeSession& makeSession, SessionEnded ended)
{
    // The preview stays in the launcher window, which covers the screen: no overlay is needed
    // near the Dock here.
    if (session_ || appURL.isEmpty() || !dockRect.contains(global) || !makeSession) {
        return;
    }
    std::unique_ptr<platform::FileUrlDragSession> session = makeSession();
    if (!session) {
        return;
    }
    // The session is kept only when it starts; otherwise it is destroyed on return.
    if (session->start(source, appURL, std::move(ended))) {
        session_ = std::move(session);
    }
}

void DragPointer::releaseSession()
{
    if (session_) {
        // The empty block holds the last reference. The session dies when that block runs and is
        // discarded, after the current call returns, so a session ending through its own callback
        // is not destroyed beneath it.
        std::shared_ptr<platform::FileUrlDragSession> session(session_.release());
        platform::DispatchQueue::main().async([session] {});
    }
}

} // namespace ambrix

#pragma once

#include "platform/ui/FileUrlDrag.h"

#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace ambrix {

// Where a tile drag's pointer is and who carries it: the application's mouse events, whichever
// widget they are for (a cell taken out of the grid included), until the pointer reaches the
// Dock; from then a file-URL drag session that hands the application to whoever accepts drops.
// Main thread only.
class DragPointer {
public:
    using MakeSession = std::function<std::unique_ptr<platform::FileUrlDragSession>()>;
    using SessionEnded = std::function<void(platform::FileUrlDragOperation operation, const QPointF& globalPoint)>;

    DragPointer() = default;
    DragPointer(const DragPointer&) = delete;
    DragPointer& operator=(const DragPointer&) = delete;
    ~DragPointer();

    // Follows the mouse from `global` (Qt global coordinates), the button held. `movedHeld` runs
    // at each move made with the button held.
    void follow(const QPointF& global, std::function<void(const QPointF& global)> movedHeld);
    // Stops following the mouse events.
    void stopFollowing();

    // The pointer: the session's once it runs and knows it, else the last mouse event's.
    QPointF position() const;
    bool isButtonHeld() const { return buttonHeld_; }
    bool isHandingOver() const { return session_ != nullptr; }
    // The button is up (the hand-over ended).
    void buttonReleased() { buttonHeld_ = false; }

    // Starts handing `appURL` over once `global` lies in `dockRect` (one session per drag);
    // `ended` runs when the session ends.
    void handOverIfOverDock(QWidget* source, const QPointF& global, const QRectF& dockRect, const QUrl& appURL,
                            const MakeSession& makeSession, SessionEnded ended);
    // The drag ended: the session goes in a later turn (it may be the caller).
    void releaseSession();
    // The session goes now.
    void dropSession() { session_.reset(); }

private:
    QPointF global_;
    bool buttonHeld_ = false;
    std::function<void(const QPointF&)> movedHeld_;
    std::unique_ptr<QObject> filter_;
    std::unique_ptr<platform::FileUrlDragSession> session_;
};

} // namespace ambrix

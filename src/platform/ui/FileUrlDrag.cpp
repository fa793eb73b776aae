/*
 * Runs a file-URL drag through Qt's QDrag on a later main-queue turn, maps the drop action to
 * copy, link or none, and reports that result together with the cursor position. A shared alive
 * flag lets the queued task learn whether its session was destroyed, both before the drag starts
 * and after its nested loop returns. The fake session only stores the URL and the completion until
 * a test calls finish().
 */
#include "platform/ui/FileUrlDrag.h"

#include "platform/dispatch/DispatchQueue.h"

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace ambrix::platform {

namespace {

class SystemFileUrlDragSession final : public FileUrlDragSession {
public:
    // Queued tasks see the flag and return without touching this destroyed session.
    ~SystemFileUrlDragSession() override { *alive_ = false; }

    bool start(QWidget* source, const QUrl& fileUrl, Completion completion) override
    {
        // A null source, a drag already running, or a non-file URL is refused, and the completion
        // never runs.
        if (!source || active_ || !fileUrl.isLocalFile()) {
            return false;
        }
        active_ = true;
        QPointer<QWidget> weakSource(source);
        std::shared_ptr<bool> alive = alive_;
        // QDrag runs its own event loop; it starts in a later turn so that the caller finishes
        // the step it is in first.
        DispatchQueue::main().async([this, alive, weakSource, fileUrl, completion = std::move(completion)] {
            if (!*alive) {
                return;
            }
            FileUrlDragOperation operation = FileUrlDragOperation::none;
            // If the source was destroyed before this turn, no drag starts, yet the completion
            // still runs with none.
            if (weakSource) {
                auto* drag = new QDrag(weakSource.data());
                auto* mime = new QMimeData;
                // text/uri-list with the one bundle URL.
                mime->setUrls({fileUrl});
                drag->setMimeData(mime);
                // Copy and link only: a receiver that would move the bundle gets nothing.
                const Qt::DropAction done = drag->exec(offeredActions(), Qt::CopyAction);
                // A move or ignore action becomes none.
                if (done == Qt::CopyAction) {
                    operation = FileUrlDragOperation::copy;
                } else if (done == Qt::LinkAction) {
                    operation = FileUrlDragOperation::link;
                }
            }
            // The session may have been destroyed during exec()'s nested loop, in which case
            // active_ and the completion are left alone.
            if (!*alive) {
                return;
            }
            active_ = false;
            if (completion) {
                completion(operation, QCursor::pos());
            }
        });
        return true;
    }

    bool isActive() const override { return active_; }
    // Always has a value, read from the cursor, even when no drag is running.
    std::optional<QPointF> pointer() const override { return QPointF(QCursor::pos()); }

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool active_ = false;
};

} // namespace

std::unique_ptr<FileUrlDragSession> FileUrlDragSession::makeSystem()
{
    return std::make_unique<SystemFileUrlDragSession>();
}

bool FakeFileUrlDragSession::start(QWidget*, const QUrl& fileUrl, Completion completion)
{
    // A second start while active is refused and keeps the first completion.
    if (active_) {
        return false;
    }
    url_ = fileUrl;
    completion_ = std::move(completion);
    active_ = true;
    return true;
}

void FakeFileUrlDragSession::finish(FileUrlDragOperation operation, const QPointF& globalReleasePoint)
{
    if (!active_) {
        return;
    }
    // Cleared before the call so that the completion may start a new session. The moved-from
    // function is reset explicitly, because its state after a move is unspecified.
    active_ = false;
    Completion completion = std::move(completion_);
    completion_ = {};
    if (completion) {
        completion(operation, globalReleasePoint);
    }
}

} // namespace ambrix::platform

#pragma once

#include <QPointF>
#include <Qt>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ambrix::platform {

// What the receiver of a file-URL drag did with it.
enum class FileUrlDragOperation { none, copy, link };

// Hands one file URL (an application bundle) to whoever accepts drops while the pointer carries
// it: a dock panel, a file manager, a desktop. Only copy and link are ever offered, never move, so
// no receiver can move the bundle away. One session per drag; it ends once, with what the
// receiver did and where the pointer was released.
class FileUrlDragSession {
public:
    using Completion = std::function<void(FileUrlDragOperation operation, const QPointF& globalReleasePoint)>;

    virtual ~FileUrlDragSession() = default;

    // Starts the session from `source` (returns at once; the session runs in later main-queue
    // turns). False when it cannot start; the completion then never runs.
    virtual bool start(QWidget* source, const QUrl& fileUrl, Completion completion) = 0;
    virtual bool isActive() const = 0;
    // Where the pointer is while the session runs, when the session knows it better than the
    // application's own mouse events (which a system drag keeps to itself).
    virtual std::optional<QPointF> pointer() const { return std::nullopt; }

    // The actions offered to receivers: copy and link, never move, so that no file manager
    // moves the bundle away.
    static Qt::DropActions offeredActions() { return Qt::CopyAction | Qt::LinkAction; }

    // The system's session: Qt's drag and drop with one text/uri-list item.
    static std::unique_ptr<FileUrlDragSession> makeSystem();
};

// A session for tests: records what it was given and ends when the test says so.
class FakeFileUrlDragSession final : public FileUrlDragSession {
public:
    bool start(QWidget* source, const QUrl& fileUrl, Completion completion) override;
    bool isActive() const override { return active_; }

    // Ends the session as if the receiver did `operation` at `globalReleasePoint`.
    void finish(FileUrlDragOperation operation, const QPointF& globalReleasePoint = {});

    QUrl url() const { return url_; }

private:
    QUrl url_;
    Completion completion_;
    bool active_ = false;
};

} // namespace ambrix::platform

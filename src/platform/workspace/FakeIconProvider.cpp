/*
 * Counts every iconForFile call under one mutex and signals one condition variable, on which both
 * waitForRequests (woken by the count) and held calls (woken by release) wait.
 */
#include "platform/workspace/FakeIconProvider.h"

#include <chrono>

namespace ambrix::platform {

WorkspaceIcon FakeIconProvider::iconForFile(const QString& path, int /*minimumPixelLength*/)
{
    std::unique_lock lock(mutex_);
    // Counted before the hold, so a test sees the request arrive while its answer is still held
    // back.
    ++counts_[path];
    ++total_;
    changed_.notify_all();
    // Blocks while held_; release() clears it and wakes every waiting call.
    changed_.wait(lock, [this] { return !held_; });
    const auto found = icons_.constFind(path);
    if (found != icons_.constEnd()) {
        return *found;
    }
    // A path not in the table gets a 64-pixel grey square marked as a placeholder.
    return {solidImage(QColor(0x80, 0x80, 0x80), 64), true};
}

void FakeIconProvider::setIcon(const QString& path, const WorkspaceIcon& icon)
{
    std::lock_guard lock(mutex_);
    icons_.insert(path, icon);
}

QImage FakeIconProvider::solidImage(const QColor& color, int length)
{
    QImage image(length, length, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

int FakeIconProvider::requestCount(const QString& path) const
{
    std::lock_guard lock(mutex_);
    return counts_.value(path);
}

int FakeIconProvider::totalRequests() const
{
    std::lock_guard lock(mutex_);
    return total_;
}

void FakeIconProvider::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeIconProvider::release()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    changed_.notify_all();
}

bool FakeIconProvider::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    // False when the timeout passes first; the predicate is rechecked on each wakeup.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return total_ >= count; });
}

} // namespace ambrix::platform

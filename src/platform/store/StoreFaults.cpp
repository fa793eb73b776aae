/*
 * Keeps one armed-failure counter per point and an optional step observer, all under one mutex, so
 * a test thread can arm faults while the store thread consumes them.
 */
#include "platform/store/StoreFaults.h"

namespace ambrix::platform {

void StoreFaults::fail(Point point, int times)
{
    std::lock_guard lock(mutex_);
    // Zero or negative times arms nothing, and counts add up: fail(p, 2) twice leaves 4.
    armed_[static_cast<std::size_t>(point)] += times > 0 ? times : 0;
}

void StoreFaults::clear()
{
    std::lock_guard lock(mutex_);
    armed_.fill(0);
}

int StoreFaults::armed(Point point) const
{
    std::lock_guard lock(mutex_);
    return armed_[static_cast<std::size_t>(point)];
}

bool StoreFaults::consume(Point point)
{
    std::lock_guard lock(mutex_);
    int& count = armed_[static_cast<std::size_t>(point)];
    if (count <= 0) {
        return false;
    }
    --count;
    return true;
}

void StoreFaults::observeSteps(std::function<void(const QString& step)> observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void StoreFaults::step(const QString& name)
{
    // The observer is copied under the lock and called after the lock is released, so an observer
    // that arms a fault does not block on the mutex.
    std::function<void(const QString&)> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) {
        observer(name);
    }
}

} // namespace ambrix::platform

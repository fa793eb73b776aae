#pragma once

#include <QCoreApplication>
#include <QThread>

#include "platform/dispatch/DispatchQueue.h"

#include <memory>

namespace ambrix {

// Owns a main-thread model object: when the last reference goes away on another thread (a
// background load that built it and dropped it), the object is destroyed on the main queue.
template <typename T>
std::shared_ptr<T> makeMainThreadReleased(T* object)
{
    return std::shared_ptr<T>(object, [](T* doomed) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            delete doomed;
            return;
        }
        platform::DispatchQueue::main().async([doomed] { delete doomed; });
    });
}

} // namespace ambrix

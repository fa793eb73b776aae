#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ambrix::platform {

DispatchWorkItem::DispatchWorkItem(std::function<void()> work) : work_(std::move(work)) {}

std::shared_ptr<DispatchWorkItem> DispatchWorkItem::make(std::function<void()> work)
{
    return std::make_shared<DispatchWorkItem>(std::move(work));
}

void DispatchWorkItem::perform()
{
    if (cancelled_.load() || performed_.exchange(true)) {
        return;
    }
    if (work_) {
        work_();
    }
}

void DispatchWorkItem::cancel()
{
    cancelled_.store(true);
}

bool DispatchWorkItem::isCancelled() const
{
    return cancelled_.load();
}

namespace {
thread_local const DispatchQueue::Impl* currentSerialQueue = nullptr;

QThread::Priority threadPriority(QualityOfService qos)
{
    switch (qos) {
    case QualityOfService::userInteractive: return QThread::HighestPriority;
    case QualityOfService::userInitiated: return QThread::HighPriority;
    case QualityOfService::utility: return QThread::LowPriority;
    case QualityOfService::background: return QThread::LowestPriority;
    case QualityOfService::standard: break;
    }
    return QThread::NormalPriority;
}
} // namespace

struct DispatchQueue::Impl {
    Kind kind;
    QString label;
    QualityOfService qos;

    // Serial queues only.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread worker;

    void run()
    {
        currentSerialQueue = this;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty()) {
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    void enqueue(std::function<void()> work)
    {
        switch (kind) {
        case Kind::main:
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
            }
            return;
        case Kind::global: {
            const auto priority = threadPriority(qos);
            QThreadPool::globalInstance()->start([work = std::move(work), priority] {
                QThread::currentThread()->setPriority(priority);
                work();
            });
            return;
        }
        case Kind::serial: {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(work));
        }
            wake.notify_one();
            return;
        }
    }
};

DispatchQueue::DispatchQueue(const QString& label, QualityOfService qos) : DispatchQueue(Kind::serial, label, qos) {}

DispatchQueue::DispatchQueue(Kind kind, const QString& label, QualityOfService qos) : impl_(std::make_shared<Impl>())
{
    impl_->kind = kind;
    impl_->label = label;
    impl_->qos = qos;
    if (kind == Kind::serial) {
        // The worker keeps the state alive: a queue may be destroyed from work running on it.
        impl_->worker = std::thread([impl = impl_] { impl->run(); });
    }
}

DispatchQueue::~DispatchQueue()
{
    if (impl_->kind != Kind::serial) {
        return;
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_one();
    if (impl_->worker.get_id() == std::this_thread::get_id()) {
        impl_->worker.detach();
    } else if (impl_->worker.joinable()) {
        impl_->worker.join();
    }
}

DispatchQueue& DispatchQueue::main()
{
    static DispatchQueue* queue = new DispatchQueue(Kind::main, QStringLiteral("com.apple.main-thread"),
                                                    QualityOfService::userInteractive);
    return *queue;
}

DispatchQueue& DispatchQueue::global(QualityOfService qos)
{
    static DispatchQueue* queues[] = {
        new DispatchQueue(Kind::global, QStringLiteral("global.user-interactive"), QualityOfService::userInteractive),
        new DispatchQueue(Kind::global, QStringLiteral("global.user-initiated"), QualityOfService::userInitiated),
        new DispatchQueue(Kind::global, QStringLiteral("global.utility"), QualityOfService::utility),
        new DispatchQueue(Kind::global, QStringLiteral("global.background"), QualityOfService::background),
        new DispatchQueue(Kind::global, QStringLiteral("global.default"), QualityOfService::standard),
    };
    return *queues[static_cast<int>(qos)];
}

QString DispatchQueue::label() const
{
    return impl_->label;
}

bool DispatchQueue::isCurrent() const
{
    switch (impl_->kind) {
    case Kind::main: {
        QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }
    case Kind::serial: return currentSerialQueue == impl_.get();
    case Kind::global: return false;
    }
    return false;
}

void DispatchQueue::async(std::function<void()> work)
{
    impl_->enqueue(std::move(work));
}

void DispatchQueue::async(const WorkItemPtr& item)
{
    impl_->enqueue([item] { item->perform(); });
}

void DispatchQueue::asyncAfter(double delay, std::function<void()> work)
{
    if (impl_->kind == Kind::main) {
        Clock::current().schedule(delay, std::move(work));
        return;
    }
    std::weak_ptr<Impl> weak = impl_;
    Clock::current().schedule(delay, [weak, work = std::move(work)]() mutable {
        if (auto impl = weak.lock()) {
            impl->enqueue(std::move(work));
        }
    });
}

void DispatchQueue::asyncAfter(double delay, const WorkItemPtr& item)
{
    asyncAfter(delay, [item] { item->perform(); });
}

void DispatchQueue::sync(const std::function<void()>& work)
{
    if (isCurrent()) {
        work();
        return;
    }
    if (impl_->kind == Kind::main) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app) {
            QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
        }
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    impl_->enqueue([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void DispatchQueue::concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& work)
{
    const std::size_t threads =
        std::min<std::size_t>(iterations, std::max(1u, std::thread::hardware_concurrency()));
    std::atomic<std::size_t> next{0};
    const auto drain = [&] {
        for (std::size_t i = next++; i < iterations; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(drain);
    }
    drain();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace ambrix::platform

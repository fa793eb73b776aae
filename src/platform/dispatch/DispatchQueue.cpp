#include "platform/dispatch/DispatchQueue.h"

#include "platform/dispatch/Clock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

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

// How far below the thread that makes it a serial queue's thread runs.
int nicenessAbove(QualityOfService qos)
{
    switch (qos) {
    case QualityOfService::userInitiated: return 5;
    case QualityOfService::utility: return 10;
    case QualityOfService::background: return 15;
    case QualityOfService::userInteractive:
    case QualityOfService::standard: break;
    }
    return 0;
}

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
        // A serial queue has a thread of its own, so its quality of service is the thread's nice
        // value: work the user waits for behind the main thread, slow work further behind. The
        // icons decoded while a search places its tiles otherwise take the processors from the
        // main thread that places them.
        if (const int niceness = nicenessAbove(qos); niceness > 0) {
            const auto self = static_cast<id_t>(::gettid());
            errno = 0;
            const int current = ::getpriority(PRIO_PROCESS, self);
            if (errno == 0) {
                ::setpriority(PRIO_PROCESS, self, std::min(current + niceness, 19));
            }
        }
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

namespace {

// Where a thread stands with the scheduler: its policy, its priority within it and its nice
// value (per thread on Linux).
struct SchedulingPlace {
    int policy = SCHED_OTHER;
    int priority = 0;
    int nice = 0;

    bool operator==(const SchedulingPlace&) const = default;

    static SchedulingPlace ofCurrentThread()
    {
        SchedulingPlace place;
        sched_param param{};
        if (pthread_getschedparam(pthread_self(), &place.policy, &param) == 0) {
            place.priority = param.sched_priority;
        }
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
        place.nice = errno == 0 ? nice : 0;
        return place;
    }

    // Moves the current thread here. Raising a thread's priority back may need a privilege the
    // process lacks: the answer is false when the thread did not get here.
    bool applyToCurrentThread() const
    {
        sched_param param{};
        param.sched_priority = priority;
        pthread_setschedparam(pthread_self(), policy, &param);
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice);
        return ofCurrentThread() == *this;
    }
};

// One call of concurrentPerform: it lives on the caller's stack until the caller has run out of
// indices and every helper that joined it has left.
struct ConcurrentJob {
    ConcurrentJob(const std::function<void(std::size_t)>& work, std::size_t iterations, SchedulingPlace place)
        : work(work), iterations(iterations), place(place)
    {
    }

    const std::function<void(std::size_t)>& work;
    const std::size_t iterations;
    const SchedulingPlace place;
    std::atomic<std::size_t> next{0};
    // Guarded by the pool's mutex.
    int helpersInside = 0;
    std::condition_variable helpersLeft;

    bool hasUnclaimedIndices() const { return next.load() < iterations; }

    void drain()
    {
        for (std::size_t i = next++; i < iterations; i = next++) {
            work(i);
        }
    }
};

// The helper threads of concurrentPerform. They are started on first use, at most one per further
// core, and live until the process ends: making and ending threads on every call (a page of icons,
// a page of pictures) cost more than the work on a busy machine, and the main thread waited on
// the locks that thread starts and ends take (the memory map, the allocator's arenas, thread exit).
class HelperPool {
public:
    // Created by the first call that wants helpers; never destroyed, so that a call made while the
    // process ends (after the helpers were stopped) still finds it and runs on its caller.
    static HelperPool& instance()
    {
        static HelperPool* const pool = new HelperPool;
        static const StopAtExit stopAtExit{*pool};
        return *pool;
    }

    void perform(std::size_t iterations, const std::function<void(std::size_t)>& work)
    {
        ConcurrentJob job{work, iterations, SchedulingPlace::ofCurrentThread()};
        std::size_t wakeups = 0;
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                startHelpers(std::min(iterations, std::size_t(maxHelpers_ + 1)) - 1);
                jobs_.push_back(&job);
                wakeups = std::min<std::size_t>(iterations - 1, helpers_.size());
            }
        }
        for (std::size_t i = 0; i < wakeups; ++i) {
            wake_.notify_one();
        }
        // The caller takes part, so its call finishes even when every helper is busy elsewhere
        // (another caller's work, or the work that made this call).
        const auto leave = [&] {
            job.next.store(iterations); // after an exception: the rest is not started
            std::unique_lock lock(mutex_);
            std::erase(jobs_, &job);
            job.helpersLeft.wait(lock, [&] { return job.helpersInside == 0; });
        };
        try {
            job.drain();
        } catch (...) {
            leave();
            throw;
        }
        leave();
    }

private:
    struct StopAtExit {
        HelperPool& pool;
        ~StopAtExit() { pool.stop(); }
    };

    HelperPool() : maxHelpers_(std::max(1u, std::thread::hardware_concurrency()) - 1) {}

    // Under the mutex.
    void startHelpers(std::size_t wanted)
    {
        while (helpers_.size() < std::min(wanted, maxHelpers_)) {
            helpers_.emplace_back([this] { run(); });
        }
    }

    // Under the mutex: the oldest job with indices left that this helper can serve.
    ConcurrentJob* jobFor(const std::vector<SchedulingPlace>& unreachable) const
    {
        for (ConcurrentJob* job : jobs_) {
            if (job->hasUnclaimedIndices() && std::find(unreachable.begin(), unreachable.end(), job->place) == unreachable.end()) {
                return job;
            }
        }
        return nullptr;
    }

    void run()
    {
        SchedulingPlace place = SchedulingPlace::ofCurrentThread();
        // Places this thread could not move to: it leaves those callers' work to the others,
        // rather than have a caller wait on a thread the scheduler ranks below it.
        std::vector<SchedulingPlace> unreachable;
        std::unique_lock lock(mutex_);
        for (;;) {
            ConcurrentJob* job = nullptr;
            wake_.wait(lock, [&] { return stopping_ || (job = jobFor(unreachable)) != nullptr; });
            if (stopping_) {
                return;
            }
            ++job->helpersInside;
            lock.unlock();
            // The work runs where its caller stands with the scheduler, no higher and no lower.
            if (place != job->place) {
                if (!job->place.applyToCurrentThread()) {
                    unreachable.push_back(job->place);
                }
                place = SchedulingPlace::ofCurrentThread();
            }
            if (place == job->place) {
                job->drain();
            }
            lock.lock();
            if (--job->helpersInside == 0) {
                // Under the mutex: the caller cannot return, and its job go away, before this.
                job->helpersLeft.notify_all();
            }
        }
    }

    // At exit: the helpers end (each after the job it is in, whose caller drains the rest) and
    // later calls run on their callers alone.
    void stop()
    {
        std::vector<std::thread> helpers;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            helpers.swap(helpers_);
        }
        wake_.notify_all();
        for (std::thread& helper : helpers) {
            if (helper.get_id() == std::this_thread::get_id()) {
                helper.detach(); // the process ends from work on a helper
            } else {
                helper.join();
            }
        }
    }

    const std::size_t maxHelpers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<ConcurrentJob*> jobs_;
    std::vector<std::thread> helpers_;
    bool stopping_ = false;
};

} // namespace

void DispatchQueue::concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& work)
{
    if (iterations <= 1 || std::thread::hardware_concurrency() <= 1) {
        for (std::size_t i = 0; i < iterations; ++i) {
            work(i);
        }
        return;
    }
    HelperPool::instance().perform(iterations, work);
}

} // namespace ambrix::platform

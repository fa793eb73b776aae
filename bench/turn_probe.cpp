// Loaded into the program under test with LD_PRELOAD by bench/search-typing: measures how long
// the program's main thread keeps work waiting, turn by turn. With AMBRIX_TURN_PROBE set to a
// file, a thread of its own posts a small call to the application object every 2 ms and waits
// until the main thread has run it; each wait of 3 ms or more is written to the file as
// "<posted at, ms of CLOCK_MONOTONIC> <ms it waited>". A posted call is served between two turns
// of the event loop, as a key press or a paint is, so the longest wait in a stretch of time is
// the longest the main thread kept input waiting then; turns back to back, with input served
// between them, do not add up as a reading of the thread's processor time does.
// Nothing of the program is changed: the library only posts calls to its running event loop.
#include <QCoreApplication>
#include <QMetaObject>

#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

struct Probe {
    std::mutex mutex;
    std::condition_variable served;
    // Set by the application's clean-up: nothing is posted to it after that.
    bool stopping = false;
};

Probe& probe()
{
    // Never destroyed: the probe thread may still wait on it while the process ends.
    static auto* instance = new Probe;
    return *instance;
}

void stopProbing()
{
    const std::lock_guard lock(probe().mutex);
    probe().stopping = true;
    probe().served.notify_all();
}

void run(FILE* log)
{
    Probe& state = probe();
    // The application object comes with the program's start.
    while (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        const std::lock_guard lock(state.mutex);
        qAddPostRoutine(stopProbing);
    }
    for (;;) {
        auto servedAt = std::make_shared<std::atomic<double>>(0.0);
        double postedAt = 0;
        {
            std::unique_lock lock(state.mutex);
            if (state.stopping) {
                return;
            }
            postedAt = now();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [servedAt] {
                    servedAt->store(now());
                    const std::lock_guard served(probe().mutex);
                    probe().served.notify_all();
                },
                Qt::QueuedConnection);
            state.served.wait(lock, [&] { return state.stopping || servedAt->load() > 0; });
            if (state.stopping) {
                return;
            }
        }
        const double waited = servedAt->load() - postedAt;
        if (waited >= 3.0) {
            std::fprintf(log, "%.3f %.3f\n", postedAt, waited);
            std::fflush(log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

__attribute__((constructor)) void startProbe()
{
    const char* path = std::getenv("AMBRIX_TURN_PROBE");
    if (!path || !*path) {
        return;
    }
    FILE* log = std::fopen(path, "a");
    if (!log) {
        return;
    }
    std::thread(run, log).detach();
}

} // namespace

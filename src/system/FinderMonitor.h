#pragma once

#include <functional>

namespace ambrix {

// The application-folder watcher.
//
// Stand-in: it keeps only its running state and the change callback; the folder event stream
// is not built yet. Its operations are virtual so that tests can record the calls made on it.
class FinderMonitor {
public:
    static FinderMonitor& shared();

    FinderMonitor() = default;
    virtual ~FinderMonitor() = default;
    FinderMonitor(const FinderMonitor&) = delete;
    FinderMonitor& operator=(const FinderMonitor&) = delete;

    // Does nothing when already running.
    virtual void startMonitoring();
    virtual void stopMonitoring();
    bool isMonitoring() const { return monitoring_; }

    // Called on the main thread after the folders changed.
    std::function<void()> onChanged;

private:
    bool monitoring_ = false;
};

} // namespace ambrix

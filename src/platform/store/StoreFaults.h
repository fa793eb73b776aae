#pragma once

#include <QString>

#include <array>
#include <functional>
#include <mutex>

namespace ambrix::platform {

// Failures that tests can make the store suffer, each at one point and for a number of times.
// The store consumes one armed failure each time it passes the point. Thread-safe.
class StoreFaults {
public:
    enum class Point {
        // The file opens for reading only, as a write-protected file does.
        openReadOnly,
        // Preparing a statement fails.
        prepare,
        // Stepping a statement fails before SQLite runs it.
        step,
        // The COMMIT of a save fails; the transaction is rolled back as after a real failure.
        commit,
        // Writing the program's copy of the store fails as on a full disk.
        writeCopy,
        // Taking the program's copy of the store after a save fails as without memory.
        serialize,
        // Trading the program's copy with the file at the store's path fails as it does on a
        // file made immutable (EPERM).
        exchange,
    };

    // Arms `times` failures at `point` (in addition to those already armed).
    void fail(Point point, int times = 1);
    void clear();
    int armed(Point point) const;

    // Takes one armed failure at `point`; true when there was one.
    bool consume(Point point);

    // Called on the store thread at each step of putting the program's copy at the store's path,
    // so that a test can look at the files as a kill at that moment would leave them.
    void observeSteps(std::function<void(const QString& step)> observer);
    void step(const QString& name);

private:
    mutable std::mutex mutex_;
    std::array<int, 7> armed_{};
    std::function<void(const QString&)> observer_;
};

} // namespace ambrix::platform

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ambrix::platform {

// Watches folders and everything below them for changes (Linux: inotify), on the main thread.
// The walk that adds the watches below the roots may run on a thread of its own (see `Walk`).
//
// Every folder below a root is watched down to `maxDepth` levels, and folders that appear later
// are added as they appear. The same folder is never watched twice, so links and bind mounts
// that lead back into a watched tree cannot make the watch grow without end; symbolic links
// below a root are not followed at all. At most `maxWatches` folders are watched; past that,
// deeper folders are left out (a change inside them still shows on the watched levels above
// once it adds or removes an entry there).
//
// What changed is not reported: every batch of events, a queue overflow and a watch that the
// system dropped (a folder removed or unmounted) all count as one change.
class DirectoryWatcher : public QObject {
    Q_OBJECT

public:
    struct Limits {
        // Levels of folders below a root that are watched (0: the roots alone).
        int maxDepth;
        int maxWatches;
    };
    static constexpr Limits defaultLimits{4, 8192};

    // How start adds the watches below the roots.
    enum class Walk {
        // Before start returns.
        synchronous,
        // The roots before start returns, the levels below them on a thread of its own. Changes
        // of that time are kept by the system and reported once the walk has ended (on the main
        // queue); the walk ends with the same watches as a synchronous one. A stop, a new start
        // or the destruction ends a walk under way and waits for its thread.
        inBackground,
    };

    explicit DirectoryWatcher(Limits limits = defaultLimits, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    // Starts watching `roots` (folders that do not exist are passed over). False, and nothing is
    // watched, when the system refuses a watch descriptor or none of the roots could be watched.
    bool start(const QStringList& roots, Walk walk = Walk::synchronous);
    void stop();
    bool isRunning() const;
    // Whether a walk in the background is under way.
    bool isWalking() const;

    // The number of folders watched now (the roots alone while a walk is under way).
    int watchCount() const;

    // Called on the main thread after each batch of changes.
    std::function<void()> onChange;

    struct Impl;

private:
    void enableNotifier();

    std::unique_ptr<Impl> d_;
};

} // namespace ambrix::platform

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ambrix::platform {

// Watches folders and everything below them for changes (Linux: inotify), on the main thread.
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

    explicit DirectoryWatcher(Limits limits = defaultLimits, QObject* parent = nullptr);
    ~DirectoryWatcher() override;

    // Starts watching `roots` (folders that do not exist are passed over). False, and nothing is
    // watched, when the system refuses a watch descriptor or none of the roots could be watched.
    bool start(const QStringList& roots);
    void stop();
    bool isRunning() const;

    // The number of folders watched now.
    int watchCount() const;

    // Called on the main thread after each batch of changes.
    std::function<void()> onChange;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace ambrix::platform

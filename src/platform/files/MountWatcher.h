#pragma once

#include "platform/files/Mounts.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace ambrix::platform {

// Tells when volumes are mounted or unmounted: the kernel marks /proc/self/mountinfo when the
// mount table changes, and the table is then read again and compared with the last one.
// Main thread only.
class MountWatcher : public QObject {
    Q_OBJECT

public:
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

    // False when the mount table cannot be watched (no /proc).
    bool start();
    void stop();
    bool isRunning() const;

    // The mount points that appeared and disappeared between two tables, each sorted.
    struct Difference {
        QStringList mounted;
        QStringList unmounted;
    };
    static Difference compare(const MountTable& before, const MountTable& after);

    // Called on the main thread with the mount points that appeared or went away.
    std::function<void(const QStringList& mountPoints)> onMount;
    std::function<void(const QStringList& mountPoints)> onUnmount;

    // Reads the table again and reports what changed (what the notifier does).
    void tableChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace ambrix::platform

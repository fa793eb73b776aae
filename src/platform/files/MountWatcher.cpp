/*
 * Watches the process's mount table by keeping /proc/self/mountinfo open and listening for its
 * exceptional condition. start takes a first snapshot. Each notification drains the file and calls
 * tableChanged, which reads a fresh table, compares it with the stored one, keeps the new one and
 * passes the sorted differences to onMount and onUnmount. An open descriptor is what makes the
 * watcher count as running.
 */
#include "platform/files/MountWatcher.h"

#include <QSocketNotifier>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace ambrix::platform {

// fd is -1 while stopped; table is the snapshot that the next change is compared against.
struct MountWatcher::Impl {
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    MountTable table;
};

MountWatcher::MountWatcher(QObject* parent)
    : QObject(parent)
    , d_(std::make_unique<Impl>())
{
}

MountWatcher::~MountWatcher()
{
    stop();
}

bool MountWatcher::start()
{
    // A second start keeps the existing descriptor and snapshot.
    if (isRunning()) {
        return true;
    }
    d_->fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (d_->fd < 0) {
        return false;
    }
    d_->table = MountTable::current();
    // A change of the table shows as an exceptional condition (POLLPRI) on the open file.
    d_->notifier = std::make_unique<QSocketNotifier>(d_->fd, QSocketNotifier::Exception);
    connect(d_->notifier.get(), &QSocketNotifier::activated, this, [this] {
        // Reading the file to its end re-arms the condition.
        char buffer[4096];
        ::lseek(d_->fd, 0, SEEK_SET);
        // Reads until end of file or an error, discarding the text; the table is parsed afresh by
        // tableChanged.
        while (::read(d_->fd, buffer, sizeof buffer) > 0) {
        }
        tableChanged();
    });
    return true;
}

void MountWatcher::stop()
{
    // The notifier is dropped before its descriptor is closed.
    d_->notifier.reset();
    if (d_->fd >= 0) {
        ::close(d_->fd);
        d_->fd = -1;
    }
}

bool MountWatcher::isRunning() const
{
    return d_->fd >= 0;
}

MountWatcher::Difference MountWatcher::compare(const MountTable& before, const MountTable& after)
{
    Difference difference;
    for (const QString& point : after.mountPoints()) {
        if (!before.contains(point)) {
            difference.mounted.append(point);
        }
    }
    for (const QString& point : before.mountPoints()) {
        if (!after.contains(point)) {
            difference.unmounted.append(point);
        }
    }
    difference.mounted.sort();
    difference.unmounted.sort();
    return difference;
}

void MountWatcher::tableChanged()
{
    MountTable table = MountTable::current();
    // Compared before the stored table is replaced, so each change is reported against the
    // previous snapshot only.
    const Difference difference = compare(d_->table, table);
    d_->table = std::move(table);
    // Mounts are reported before unmounts; a callback runs only when it is set and its list is
    // non-empty.
    if (!difference.mounted.isEmpty() && onMount) {
        onMount(difference.mounted);
    }
    if (!difference.unmounted.isEmpty() && onUnmount) {
        onUnmount(difference.unmounted);
    }
}

} // namespace ambrix::platform

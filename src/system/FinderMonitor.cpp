#include "system/FinderMonitor.h"

#include "catalog/AppDirectory.h"
#include "catalog/ApplicationManager.h"
#include "platform/files/DirectoryWatcher.h"
#include "platform/files/MountWatcher.h"
#include "platform/files/Mounts.h"

#include <QFileInfo>

#include <algorithm>

namespace ambrix {

FinderMonitor& FinderMonitor::shared()
{
    static auto* monitor = new FinderMonitor;
    return *monitor;
}

FinderMonitor::FinderMonitor()
{
    appDirectoryPaths = [] {
        QStringList paths;
        const QList<AppDirectoryPath> folders = ApplicationManager::shared().enabledAppDirectoryPaths();
        for (const AppDirectoryPath& folder : folders) {
            paths.append(folder.fullPath());
        }
        return paths;
    };
}

FinderMonitor::~FinderMonitor()
{
    *alive_ = false;
    stopMonitoring();
}

QStringList FinderMonitor::existingFolders(const QStringList& paths)
{
    QStringList folders;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            folders.append(path);
        }
    }
    return folders;
}

bool FinderMonitor::isMonitoring() const
{
    return stream_ != nullptr;
}

bool FinderMonitor::isObservingVolumes() const
{
    return volumeObserver_ != nullptr;
}

void FinderMonitor::writeLog(const QString& message, LogLevel level)
{
    if (log) {
        log(message, level);
    } else {
        LogManager::shared().log(message, level);
    }
}

void FinderMonitor::startMonitoring()
{
    if (stream_) {
        return;
    }
    // Before the folders are known: a volume that brings the first folder must be seen.
    addVolumeObservers();
    folderPaths_ = appDirectoryPaths ? appDirectoryPaths() : QStringList();
    const QStringList paths = existingFolders(folderPaths_);
    if (paths.isEmpty()) {
        return;
    }
    auto stream = std::make_unique<platform::DirectoryWatcher>();
    stream->onChange = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) {
            scheduleRefresh();
        }
    };
    // The folders below the roots are walked on a thread of their own: a thousand bundles hold
    // some four thousand folders, whose walk would otherwise hold up the launcher's first show.
    if (!stream->start(paths, platform::DirectoryWatcher::Walk::inBackground)) {
        // Nothing to report: the next volume change or restart tries again.
        return;
    }
    stream_ = std::move(stream);
    watchedPaths_ = paths;
}

void FinderMonitor::stopMonitoring()
{
    platform::cancelAndReset(refreshWorkItem_);
    removeVolumeObservers();
    stream_.reset();
    watchedPaths_.clear();
}

void FinderMonitor::restartMonitoring()
{
    stopMonitoring();
    startMonitoring();
}

void FinderMonitor::addVolumeObservers()
{
    if (volumeObserver_) {
        return;
    }
    auto observer = std::make_unique<platform::MountWatcher>();
    const std::weak_ptr<bool> alive = alive_;
    observer->onMount = [this, alive](const QStringList& mountPoints) {
        if (alive.lock()) {
            handleVolumesChanged(mountPoints, {});
        }
    };
    observer->onUnmount = [this, alive](const QStringList& mountPoints) {
        if (alive.lock()) {
            handleVolumesChanged({}, mountPoints);
        }
    };
    // Without /proc there are no volume events to observe; the folders are still watched.
    observer->start();
    volumeObserver_ = std::move(observer);
}

void FinderMonitor::removeVolumeObservers()
{
    volumeObserver_.reset();
}

bool FinderMonitor::concernsApplications(const QString& mountPoint) const
{
    return platform::Mounts::isExternalVolume(mountPoint) || platform::Mounts::touchesFolders(mountPoint, folderPaths_);
}

void FinderMonitor::handleVolumesChanged(const QStringList& mounted, const QStringList& unmounted)
{
    // Containers, sandboxes and the system mount and unmount all the time, each a change of the
    // table; only volumes that may bring or take applications are worth a rescan.
    const auto any = [this](const QStringList& points) {
        return std::any_of(points.begin(), points.end(), [this](const QString& point) { return concernsApplications(point); });
    };
    if (any(mounted)) {
        handleVolumeMount();
    }
    if (any(unmounted)) {
        handleVolumeUnmount();
    }
}

void FinderMonitor::handleVolumeMount()
{
    writeLog(QStringLiteral("Volume Mount"), LogLevel::info);
    restartStream();
}

void FinderMonitor::handleVolumeUnmount()
{
    writeLog(QStringLiteral("Volume Unmount"), LogLevel::info);
    restartStream();
}

void FinderMonitor::restartStream()
{
    platform::cancelAndReset(refreshWorkItem_);
    stream_.reset();
    watchedPaths_.clear();
    startMonitoring();
    scheduleRefresh();
}

void FinderMonitor::scheduleRefresh()
{
    platform::DispatchQueue::main().async([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock()) {
            return;
        }
        platform::cancelAndReset(refreshWorkItem_);
        refreshWorkItem_ = platform::DispatchWorkItem::make([this, alive] {
            if (!alive.lock()) {
                return;
            }
            refreshWorkItem_.reset();
            if (onChanged) {
                onChanged();
            }
        });
        platform::DispatchQueue::main().asyncAfter(settleDelay, refreshWorkItem_);
    });
}

} // namespace ambrix

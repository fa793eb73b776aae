#pragma once

#include "app/LogManager.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ambrix {

namespace platform {
class DirectoryWatcher;
class MountWatcher;
} // namespace platform

// Notices changes in the folders that hold applications and asks for a rescan once they settle.
//
// It watches the enabled application folders (recursively), and volumes being mounted and
// unmounted at, above or inside those folders or under the external-volume roots. Changes are
// collected until none has come for 3.0 s; then `onChanged` runs once on the main thread. Such a
// volume change rebuilds the watch, since a folder may have appeared or gone with it. Main
// thread only. Its operations are virtual so that tests can record the calls.
class FinderMonitor {
public:
    static constexpr double settleDelay = 3.0;

    static FinderMonitor& shared();

    FinderMonitor();
    virtual ~FinderMonitor();
    FinderMonitor(const FinderMonitor&) = delete;
    FinderMonitor& operator=(const FinderMonitor&) = delete;

    // Does nothing when the folder watch already runs. Otherwise installs the volume observers
    // and watches the enabled folders that exist; with none, only the volumes are observed.
    virtual void startMonitoring();
    // Cancels a pending refresh, removes the volume observers and ends the folder watch.
    virtual void stopMonitoring();
    // Stop, then start: the folder list is read again. Schedules no refresh by itself.
    virtual void restartMonitoring();

    // Whether the folder watch runs, and whether the volumes are observed.
    bool isMonitoring() const;
    bool isObservingVolumes() const;
    bool hasPendingRefresh() const { return refreshWorkItem_ != nullptr; }
    // The folders being watched (empty while idle).
    QStringList watchedPaths() const { return watchedPaths_; }

    // Called on the main thread after the folders changed.
    std::function<void()> onChanged;

    // The enabled application folders as paths: a home-relative folder is the home folder's
    // path followed by its stored path, the others as stored. Those that do not exist (yet) are
    // watched only once a volume brings them. The first call creates the application manager,
    // which opens the store. Replaceable for tests.
    std::function<QStringList()> appDirectoryPaths;
    static QStringList existingFolders(const QStringList& paths);

    // Where the monitor's log lines go (the file log unless replaced).
    std::function<void(const QString& message, LogLevel level)> log;

    // What the volume observer reports: the mount points that appeared and went. Only those
    // that concern applications count; the others pass without a word.
    void handleVolumesChanged(const QStringList& mounted, const QStringList& unmounted);
    // Whether a volume mounted or unmounted at `mountPoint` may bring or take applications: it
    // is at, above or inside an application folder (existing or not), or an external volume
    // (under "/media", "/run/media", "/mnt" or "/Volumes").
    bool concernsApplications(const QString& mountPoint) const;
    // A volume that concerns applications was mounted or unmounted: logged, and the watch
    // rebuilt with a refresh to follow.
    void handleVolumeMount();
    void handleVolumeUnmount();
    // Any change seen in the watched folders.
    void scheduleRefresh();

private:
    void addVolumeObservers();
    void removeVolumeObservers();
    void restartStream();
    void writeLog(const QString& message, LogLevel level);

    std::unique_ptr<platform::DirectoryWatcher> stream_;
    std::unique_ptr<platform::MountWatcher> volumeObserver_;
    platform::WorkItemPtr refreshWorkItem_;
    QStringList watchedPaths_;
    // The application folders read at the last start, whether or not they exist.
    QStringList folderPaths_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ambrix

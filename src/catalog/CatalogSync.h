#pragma once

#include "app/SettingsEnums.h"
#include "catalog/ApplicationScanner.h"
#include "catalog/LaunchpadApp.h"
#include "platform/store/StoreContext.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ambrix {

class ApplicationSources;
struct AppEntity;

namespace platform {
class Store;
class StoreTransaction;
} // namespace platform

// The sync: brings the store in line with a scan (the first fill of an empty store, the
// incremental sync of a filled one) and runs scan and sync one after another, away from the main
// thread. Without a store a run syncs nothing; completions still run.
class CatalogSync {
public:
    // Applications the first fill sends to the folder "Other", and those it never sends there.
    static const QStringList blocklistAppsId;
    static const QStringList allowlistAppsId;

    CatalogSync(std::shared_ptr<platform::Store> container, ApplicationSources& sources);
    CatalogSync(const CatalogSync&) = delete;
    CatalogSync& operator=(const CatalogSync&) = delete;

    // Scans the enabled folders on the global user-initiated queue, syncs the result into the
    // store on a "syncContext" context, then calls the completion on the main thread. Runs never
    // overlap: a call made while one runs joins the one run queued behind it (its backup flag
    // is kept), and each caller's completion runs once, after a run that started after its call.
    // A scan that could not read the folders the user added syncs nothing. Safe on any thread;
    // the sync must outlive the runs it starts.
    void scanAndSync(bool fromBackup, std::function<void()> completion = {});
    // How many runs have finished (their completions queued) so far.
    quint64 finishedScanRuns() const;
    // For a quit: no run starts any more, and the running sync gives up at its next step with
    // nothing of it saved, so that the process need not wait for a long sync to end. Completions
    // are still queued. Safe on any thread; it cannot be undone.
    void stop();
    bool isStopped() const;

    // The sync of one scan into the store, inside a unit of a "syncContext" context.
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const ApplicationScanner::ScanResult& scan);
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned);
    // An empty store: every application becomes a row; the system's own are sorted into the
    // folders "Utilities", "Other" and "Games"; groups are numbered page by page.
    static void fillInitialStore(platform::StoreTransaction& unit, const QList<LaunchpadAppPtr>& scanned, int capacity);
    // "Utilities", "Games", "Other" or none, for an application under a system folder.
    static std::optional<QString> defaultFolderName(const LaunchpadApp& app);
    // Matches the stored rows to the scan, updates and removes them, and places new
    // applications; then asks for icon refreshes. Rows under an unmounted volume or one of
    // `unreadableFolders` are kept; nothing is synced when the external folders cannot be read.
    void syncIncrementally(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned,
                           QList<AppEntity> rows, int capacity, BrowsingStyleType browsingStyle,
                           const QStringList& unreadableFolders = {});
    // Writes the scanned values that differ into the row (in memory and in the store); true
    // when the version, build, name or URL changed (the icon may have changed).
    static bool updateStoredApp(platform::StoreTransaction& unit, AppEntity& entity, const LaunchpadApp& app);
    // Removes the rows and, for each that is a single cell that no other row names, its group, in
    // the unit's one transaction: each costs the same whatever the size of its folder, so removing
    // every application of a large folder stays linear. Stops at the first error, which it returns.
    static platform::StoreError deleteStoredApps(const QList<AppEntity>& entities, platform::StoreTransaction& unit);

private:
    // Runs of scanAndSync, one at a time.
    struct ScanQueue {
        struct Request {
            bool fromBackup = false;
            std::vector<std::function<void()>> completions;
        };
        std::mutex mutex;
        bool running = false;
        std::optional<Request> pending;
        quint64 finishedRuns = 0;
        std::atomic<bool> stopped = false;
    };
    void runScans(ScanQueue::Request request);
    platform::StoreContext newBackgroundContext() const;

    std::shared_ptr<platform::Store> container_;
    ApplicationSources& sources_;
    // Where what the scans read of the bundles is kept between starts.
    const QString bundleInfoFile_;
    std::shared_ptr<ScanQueue> scanQueue_ = std::make_shared<ScanQueue>();
};

} // namespace ambrix

#pragma once

#include "catalog/AppDirectory.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "platform/store/StoreContext.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ambrix {

struct AppEntity;

namespace platform {
class Store;
class StoreTransaction;
} // namespace platform

// Where a new single-application cell goes.
struct GroupPlacement {
    qint64 page = 0;
    qint64 order = 0;

    bool operator==(const GroupPlacement&) const = default;
};

// What a layout load gives the display model. `ok` false means the store could not be read
// (no store, a failed fetch, a failed save of the repairs): `groups` is then empty and says
// nothing about the arrangement, so the display model keeps the groups it has.
struct LayoutLoadResult {
    QList<LaunchpadGroupPtr> groups;
    bool ok = false;
};

// Every read and write of the catalogue's object store: the scan and its sync, the layout load
// and write-back, the single edits of the grid and the application-folder list.
//
// One shared instance over PersistenceController's store; tests make their own over a store of
// their own. Called on the main thread unless an operation says otherwise. Operations that
// run on a background context return at once and call their optional completion on the main
// thread afterwards; the main-context operations run at once (the main thread waits for the
// store thread). Without a store (it could not be opened) every read gives nothing and every
// write does nothing; completions still run.
class ApplicationManager {
public:
    // Names of the contexts the operations make.
    static const QString syncContextName;        // "syncContext": the scan's sync, hiding and unhiding
    static const QString loadContextName;        // "featData": the layout load
    static const QString writeBackContextName;   // "syncView": the layout write-back
    static const QString mergeGroupContextName;  // "mergeGroup"
    static const QString mergeFolderContextName; // "mergeFolder": moving an application

    static ApplicationManager& shared();

    explicit ApplicationManager(std::shared_ptr<platform::Store> container);
    ApplicationManager(const ApplicationManager&) = delete;
    ApplicationManager& operator=(const ApplicationManager&) = delete;

    // The store; null when it could not be opened.
    const std::shared_ptr<platform::Store>& container() const { return container_; }
    // The main context, and a new background context with the given name (invalid contexts,
    // which run nothing, without a store).
    platform::StoreContext mainContext() const;
    platform::StoreContext newBackgroundContext(const QString& name) const;

    // ---- Shared by the sync, the layout load and the edits (ApplicationManager.cpp) ----

    // The paths of the enabled external folders that are not there now (nothing at the path,
    // or not a folder), in store sequence. A failed fetch gives none. Call inside a unit.
    static QStringList unavailableSourcePaths(platform::StoreTransaction& unit);
    // The same; none when the fetch failed, for callers that must not take that for "all there".
    static std::optional<QStringList> fetchUnavailableSourcePaths(platform::StoreTransaction& unit);
    // Whether the URL's standardized path equals one of the (standardized) paths or lies below
    // it ("/Volumes/Apps2/X.app" is not below "/Volumes/Apps").
    static bool isUnderUnavailableSource(const QUrl& url, const QStringList& paths);
    // The place of a new single cell: page 100 after a restore; in scroll style the last page
    // holding a cell (1 when none), or the one after it when it is full; in paged style the
    // first page with room, else one past the last (1 when none). The order is one above the
    // highest order on that page, 1 on an empty page. None when the groups cannot be fetched.
    // A capacity below 1 counts as 1. Call inside a unit.
    static std::optional<GroupPlacement> placementForNewGroup(platform::StoreTransaction& unit, bool fromBackup,
                                                              int capacity, bool scroll);
    // The current capacity (columns × rows) and browsing style, read from the settings.
    static int currentCapacity();
    static bool currentStyleIsScroll();

    // ---- Layout load and write-back (ApplicationManagerLayout.cpp) ----

    // Reads every stored group on the "featData" context while the caller waits: deletes groups
    // without applications, renews repeated group ids (and application ids repeated across the
    // visible groups), saves those repairs, and returns the visible groups (page != -1) as new
    // models sorted by page, then order (stable). Applications come in `order` (stable); each
    // is marked unavailable when it lies under an enabled external folder that is not there.
    LayoutLoadResult loadDisplayGroups();
    // Whether the last load succeeded (false before the first one).
    bool lastLoadSucceeded() const { return lastLoadSucceeded_; }

    // Writes the display model's whole arrangement back on the "syncView" context, later: for
    // each group its name, folder flag, page, order and applications (with their order = the
    // position in the list, and their alias). A stored visible group not in the list is deleted
    // only when it is in `layoutGroupIds`, the ids of the layout the list was made from (the
    // loaded groups and those written back since): a cell stored after that layout was read
    // (by a sync or an unhide) is the caller's to know nothing of, and stays. Hidden
    // applications and page -1 cells are never touched. The groups are copied at once, so the
    // caller may go on editing them.
    //
    // Refused (returns false, writes nothing, no completion) while a restore is pending, and
    // for an empty list: an empty arrangement only ever comes from a failed load or the wait
    // for a restore, and writing it would delete every visible cell.
    // `completion` gets whether the save succeeded.
    bool syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                std::function<void(bool saved)> completion = {});

    // While a restore is pending (from the moment the display model empties its groups for
    // it until the reload after its sync), write-backs are refused.
    void setRestorePending(bool pending) { restorePending_ = pending; }
    bool isRestorePending() const { return restorePending_; }

    // ---- Edits and application sources (ApplicationManagerEdits.cpp) ----

    // The folder list of the preferences: a row for the default folder "/Applications" (a new
    // id on every call, enabled, not custom) followed by the stored folders in store sequence
    // (rows of an unknown type skipped). Main context.
    QList<AppDirectory> customAppDirectories();
    // Stores a folder the user added (no check for repeats). Main context; rolled back on failure.
    void addCustomAppDirectory(const AppDirectory& directory);
    // Removes / enables or disables the stored folder with the id; an unknown id changes nothing.
    void removeCustomAppDirectory(const QUuid& id);
    void setCustomAppDirectoryEnabled(const QUuid& id, bool enabled);

    // Hides or shows the application on the "syncContext" context; `completion` runs on the
    // main thread after the save (or after nothing was done). Hiding: a single cell moves to
    // page -1, order 0; an application in a folder leaves it for a new cell on page -1 (an
    // emptied folder is deleted). Showing: a single cell takes the place of a new application
    // (placementForNewGroup, page 0 order 0 when none); an application in a folder only loses
    // its flag.
    void setHidden(const QString& appId, bool hidden, std::function<void()> completion = {});
    // The hidden applications, in store sequence, marked unavailable as the layout load does.
    // Main context.
    QList<LaunchpadAppPtr> hiddenApps();

    // Merges the source cell into the target on the "mergeGroup" context: the target becomes a
    // folder ("Untitled" unless it already is one), holding its applications then the source's,
    // numbered from 0; the source is deleted. A missing cell, or a source that is the target,
    // changes nothing.
    void mergeGroups(const QString& sourceGroupId, const QString& targetGroupId,
                     std::function<void()> completion = {});
    // Moves the application to the end of the target cell on the "mergeFolder" context. Its old
    // cell is renumbered, or deleted when it was a single cell or is left empty.
    void moveApp(const QString& appId, const QString& targetGroupId, std::function<void()> completion = {});
    // Sets a group's name / an application's alias ("" clears it) on the main context.
    void renameGroup(const QString& groupId, const QString& name);
    void setAlias(const QString& appId, const QString& alias);

    // ---- Scan and sync ----
    // Declared here, implemented with the scan (ApplicationManagerScan.cpp and its neighbours).

    // What one Info.plist says about an application; a missing or non-string key gives "".
    struct ApplicationBundleMetadata {
        QString bundleId;     // CFBundleIdentifier
        QString bundleName;   // CFBundleName
        QString version;      // CFBundleShortVersionString
        QString build;        // CFBundleVersion
        QString categoryType; // LSApplicationCategoryType
    };
    // An enumerated item that leads to an application: the item itself (a bundle or a symbolic
    // link) and the bundle it leads to (the same URL when it is not a link).
    struct AppCandidate {
        QUrl foundUrl;
        QUrl targetUrl;
    };

    // The four default folders, in scan order.
    const QList<AppDirectoryPath> defaultAppDirectoryPaths = AppDirectoryPath::defaultPaths();
    // Applications the first fill sends to the folder "Other", and those it never sends there.
    static const QStringList blocklistAppsId;
    static const QStringList allowlistAppsId;

    // Scans the enabled folders on the global user-initiated queue, syncs the result into the
    // store on a "syncContext" context, then calls the completion on the main thread. Runs never
    // overlap: a call made while one runs joins the one run queued behind it (its backup flag
    // is kept), and each caller's completion runs once, after a run that started after its call.
    // Safe on any thread. The manager must outlive the runs it starts (the shared one always does).
    void scanAndSync(bool fromBackup, std::function<void()> completion = {});
    // How many runs of scanAndSync have finished (their completions queued) so far.
    quint64 finishedScanRuns() const;
    // The folders to scan: the enabled custom folders, then the default folders that are not
    // disabled in the settings. Safe on any thread.
    QList<AppDirectoryPath> enabledAppDirectoryPaths();
    // The same folders as the scan reads them: the default folders' fixed paths placed by the
    // catalogue environment (CatalogEnvironment.h), home folders expanded.
    // `storedFoldersRead`, when given, tells whether the folders the user added could be fetched.
    QStringList enabledAppDirectoryScanPaths(bool* storedFoldersRead = nullptr);
    // Every application of the enabled folders, deduplicated and sorted by name, on the
    // caller's thread. The store is only read (the custom folders).
    QList<LaunchpadAppPtr> scanApplications();
    // The same for the given folders, in order; a folder that cannot be read adds nothing.
    static QList<LaunchpadAppPtr> scanApplications(const QStringList& folderPaths);
    // What one scan found: the applications, deduplicated and sorted by name, and the folders
    // whose listing failed. What lies below an unreadable folder is unknown, so the sync leaves
    // the stored applications there as they are, as it does for an unmounted volume.
    struct ScanResult {
        QList<LaunchpadAppPtr> apps;
        QStringList unreadableFolders;
        // False when the folders the user added could not be fetched from the store: the scan
        // then missed them, and nothing may be removed on its word.
        bool complete = true;
    };
    // The scan of the enabled folders, and of the given folders in order. Safe on any thread.
    ScanResult scanEnabledFolders();
    static ScanResult scanFolders(const QStringList& folderPaths);
    // The candidate of one enumerated item; none when it is no application (not a bundle
    // named "*.app", case-sensitively, nor a symbolic link that leads to one).
    static std::optional<AppCandidate> resolveAppCandidate(const QUrl& item);
    // Two or more path components end in ".app": a bundle inside a bundle.
    static bool isNestedApp(const QUrl& url);
    // The scanned application of a bundle and the URL it was found at; none when the target is
    // no folder, its Info.plist is there but cannot be read, or it is the launcher itself. A
    // bundle without a usable Info.plist (missing, unparsable, over the size cap) has empty
    // bundle values and its file name as its name.
    static LaunchpadAppPtr makeApp(const QUrl& targetUrl, const QUrl& foundUrl);
    // Contents/Info.plist, WrappedBundle/Info.plist, then the Info.plist of each "*.app" in
    // Wrapper; the first that reads as a dictionary.
    static std::optional<ApplicationBundleMetadata> findBundleMetadata(const QUrl& appUrl);
    static std::optional<ApplicationBundleMetadata> readBundleMetadata(const QUrl& infoPlistUrl);
    // The name the file manager shows (an application's ".app" hidden), else the bundle's
    // display name or name; the last path component when no bundle opens at the URL.
    static QString appDisplayName(const QUrl& url);
    // Without copies of equal identity key (the one at the smallest path stays, newest version
    // first), sorted by name.
    static QList<LaunchpadAppPtr> dedupeScannedApps(const QList<LaunchpadAppPtr>& apps);
    // Bundle identifier (the URL's encoded string when empty), bundle name, version and build,
    // joined by U+001F.
    static QString identityKey(const AppEntity& entity);
    static QString identityKey(const LaunchpadApp& app);
    static QString partialIdentityKey(const QString& bundleIdOrUrl, const QString& bundleName);
    // The one unmatched scanned index whose URL and bundle identifier equal the row's, else the
    // one whose partial key does; none when there is none or more than one.
    static std::optional<qsizetype> findScannedMatch(const AppEntity& entity, const QList<LaunchpadAppPtr>& scanned,
                                                     const QSet<qsizetype>& matched);

    // The sync of one scan into the store (ApplicationManagerSync.cpp). Each runs inside a unit
    // of the "syncContext" context.
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned);
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const ScanResult& scan);
    // An empty store: every application becomes a row; the system's own are sorted into the
    // folders "Utilities", "Other" and "Games"; groups are numbered page by page.
    static void fillInitialStore(platform::StoreTransaction& unit, const QList<LaunchpadAppPtr>& scanned,
                                 int capacity);
    // "Utilities", "Games", "Other" or none, for an application under a system folder.
    static std::optional<QString> defaultFolderName(const LaunchpadApp& app);
    // Matches the stored rows to the scan, updates and removes them, and places new
    // applications; then asks for icon refreshes.
    // Rows under one of `unreadableFolders` are kept like those of an unmounted volume.
    void syncIncrementally(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned,
                           QList<AppEntity> rows, int capacity, BrowsingStyleType browsingStyle,
                           const QStringList& unreadableFolders = {});
    // Writes the scanned values that differ into the row (in memory and in the store); true
    // when the version, build, name or URL changed (the icon may have changed).
    static bool updateStoredApp(platform::StoreTransaction& unit, AppEntity& entity, const LaunchpadApp& app);
    // Removes the row and, when it is a single cell, its group.
    static void deleteStoredApp(const AppEntity& entity, platform::StoreTransaction& unit);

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
    };
    void runScans(ScanQueue::Request request);

    std::shared_ptr<ScanQueue> scanQueue_ = std::make_shared<ScanQueue>();

public:
    // ---- End of scan and sync ----

private:
    std::shared_ptr<platform::Store> container_;
    bool lastLoadSucceeded_ = false;
    std::atomic<bool> restorePending_{false};
};

} // namespace ambrix

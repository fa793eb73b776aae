#pragma once

#include "app/SettingsEnums.h"
#include "catalog/AppDirectory.h"
#include "catalog/ApplicationScanner.h"
#include "catalog/ApplicationSources.h"
#include "catalog/CatalogSync.h"
#include "catalog/GroupMerge.h"
#include "catalog/GroupPlacement.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "catalog/LayoutStore.h"
#include "catalog/LoadedLayout.h"
#include "platform/store/StoreContext.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace ambrix {

struct AppEntity;

namespace platform {
class Store;
class StoreTransaction;
} // namespace platform

// Every read and write of the catalogue's object store: the scan and its sync, the layout load
// and write-back, the single edits of the grid and the application-folder list.
//
// A facade: the scan (ApplicationScanner), the application sources (ApplicationSources), the
// sync (CatalogSync) and the layout load and write-back (LayoutStore) each do one job; the
// single edits of the grid are its own. One shared instance over PersistenceController's store;
// tests make their own over a store of their own. Called on the main thread unless an operation
// says otherwise. Operations that run on a background context return at once and call their
// optional completion on the main thread afterwards; the main-context operations run at once
// (the main thread waits for the store thread). Without a store (it could not be opened) every
// read gives nothing and every write does nothing; completions still run.
class ApplicationManager {
public:
    using ApplicationBundleMetadata = ApplicationScanner::ApplicationBundleMetadata;
    using AppCandidate = ApplicationScanner::AppCandidate;
    using ScanResult = ApplicationScanner::ScanResult;
    // Runs on the main thread after a write: what kept it out of the file (SQLite's reason,
    // already logged as an ERROR), or no error when it was saved or had nothing to change.
    using WriteCompletion = std::function<void(const platform::StoreError& failure)>;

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

    // The parts behind the facade.
    ApplicationSources& sources() { return sources_; }
    CatalogSync& sync() { return sync_; }
    LayoutStore& layout() { return layout_; }

    // ---- Shared by the sync, the layout load and the edits ----

    // See ApplicationSources.
    static QStringList unavailableSourcePaths(platform::StoreTransaction& unit)
    {
        return ApplicationSources::unavailableSourcePaths(unit);
    }
    static std::optional<QStringList> fetchUnavailableSourcePaths(platform::StoreTransaction& unit)
    {
        return ApplicationSources::fetchUnavailableSourcePaths(unit);
    }
    static bool isUnderUnavailableSource(const QUrl& url, const QStringList& paths)
    {
        return ApplicationSources::isUnderUnavailableSource(url, paths);
    }
    // See GroupPlacement.h.
    static std::optional<GroupPlacement> placementForNewGroup(platform::StoreTransaction& unit, bool fromBackup,
                                                              int capacity, bool scroll)
    {
        return ambrix::placementForNewGroup(unit, fromBackup, capacity, scroll);
    }
    // The current capacity (columns × rows) and browsing style, read from the settings.
    static int currentCapacity();
    static bool currentStyleIsScroll();

    // ---- Layout load and write-back (LayoutStore) ----

    LoadedLayout loadDisplayGroups() { return layout_.loadDisplayGroups(); }
    bool lastLoadSucceeded() const { return layout_.lastLoadSucceeded(); }
    bool syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                WriteCompletion completion = {})
    {
        return layout_.syncViewDataToDatabase(groups, layoutGroupIds, std::move(completion));
    }
    // The restore guard of the write-back (LayoutStore::setRestorePending): a backup restore or
    // an import sets it while it replaces the store's arrangement and clears it when done;
    // meanwhile every write-back is refused.
    void setRestorePending(bool pending) { layout_.setRestorePending(pending); }
    bool isRestorePending() const { return layout_.isRestorePending(); }

    // ---- Application sources (ApplicationSources) ----

    QList<AppDirectory> customAppDirectories() { return sources_.customAppDirectories(); }
    bool addCustomAppDirectory(const AppDirectory& directory) { return sources_.addCustomAppDirectory(directory); }
    bool removeCustomAppDirectory(const QUuid& id) { return sources_.removeCustomAppDirectory(id); }
    bool setCustomAppDirectoryEnabled(const QUuid& id, bool enabled)
    {
        return sources_.setCustomAppDirectoryEnabled(id, enabled);
    }
    // The four default folders, in scan order.
    const QList<AppDirectoryPath> defaultAppDirectoryPaths = AppDirectoryPath::defaultPaths();
    QList<AppDirectoryPath> enabledAppDirectoryPaths() { return sources_.enabledAppDirectoryPaths(); }
    QStringList enabledAppDirectoryScanPaths(bool* storedFoldersRead = nullptr)
    {
        return sources_.enabledAppDirectoryScanPaths(storedFoldersRead);
    }

    // ---- Edits (ApplicationManagerEdits.cpp) ----

    // Every edit tells its completion (or, on the main context, its result) what kept it out of
    // the file; a failed edit changes nothing in the store.
    //
    // Hides or shows the application on the "syncContext" context; `completion` runs on the
    // main thread after the save (or after nothing was done). Hiding: a single cell moves to
    // page -1, order 0; an application in a folder leaves it for a new cell on page -1 (an
    // emptied folder is deleted). Showing: a single cell takes the place of a new application
    // (placementForNewGroup, page 0 order 0 when none); an application in a folder only loses
    // its flag.
    void setHidden(const QString& appId, bool hidden, WriteCompletion completion = {});
    // The hidden applications, in store sequence, marked unavailable as the layout load does.
    // Main context.
    QList<LaunchpadAppPtr> hiddenApps();

    // Carries out a merge on the "mergeGroup" context as the display model worked it out
    // (GroupMerge): the kept cell becomes a folder named as the result says unless it is one,
    // and holds the two cells' applications in the result's order of ids, numbered from 0 (an
    // application the store holds there that the result does not name follows in its order, so
    // none is lost); the removed cell is deleted. A missing cell, or an application the result
    // names that neither cell holds, fails it (missingRow); a result that keeps the cell it
    // removes changes nothing.
    void mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion = {});
    // Moves the application to the end of the target cell on the "mergeFolder" context. Its old
    // cell is renumbered, or deleted when it was a single cell or is left empty.
    void moveApp(const QString& appId, const QString& targetGroupId, WriteCompletion completion = {});
    // Sets a group's name / an application's alias ("" clears it) on the main context.
    platform::StoreError renameGroup(const QString& groupId, const QString& name);
    platform::StoreError setAlias(const QString& appId, const QString& alias);

    // ---- Scan (ApplicationScanner) ----

    // Every application of the enabled folders, deduplicated and sorted by name, on the
    // caller's thread. The store is only read (the custom folders).
    QList<LaunchpadAppPtr> scanApplications() { return scanEnabledFolders().apps; }
    // The same for the given folders, in order; a folder that cannot be read adds nothing.
    static QList<LaunchpadAppPtr> scanApplications(const QStringList& folderPaths)
    {
        return ApplicationScanner::scan(folderPaths).apps;
    }
    // The scan of the enabled folders, with what it could not read; incomplete when the
    // folders the user added could not be fetched. Safe on any thread.
    ScanResult scanEnabledFolders();
    static ScanResult scanFolders(const QStringList& folderPaths) { return ApplicationScanner::scan(folderPaths); }
    static std::optional<AppCandidate> resolveAppCandidate(const QUrl& item)
    {
        return ApplicationScanner::resolveAppCandidate(item);
    }
    static bool isNestedApp(const QUrl& url) { return ApplicationScanner::isNestedApp(url); }
    static LaunchpadAppPtr makeApp(const QUrl& targetUrl, const QUrl& foundUrl)
    {
        return ApplicationScanner::makeApp(targetUrl, foundUrl);
    }
    static std::optional<ApplicationBundleMetadata> findBundleMetadata(const QUrl& appUrl)
    {
        return ApplicationScanner::findBundleMetadata(appUrl);
    }
    static std::optional<ApplicationBundleMetadata> readBundleMetadata(const QUrl& infoPlistUrl)
    {
        return ApplicationScanner::readBundleMetadata(infoPlistUrl);
    }
    static QString appDisplayName(const QUrl& url) { return ApplicationScanner::appDisplayName(url); }
    static QList<LaunchpadAppPtr> dedupeScannedApps(const QList<LaunchpadAppPtr>& apps)
    {
        return ApplicationScanner::dedupeScannedApps(apps);
    }
    static QString identityKey(const AppEntity& entity) { return ApplicationScanner::identityKey(entity); }
    static QString identityKey(const LaunchpadApp& app) { return ApplicationScanner::identityKey(app); }
    static QString partialIdentityKey(const QString& bundleIdOrUrl, const QString& bundleName)
    {
        return ApplicationScanner::partialIdentityKey(bundleIdOrUrl, bundleName);
    }
    static std::optional<qsizetype> findScannedMatch(const AppEntity& entity, const QList<LaunchpadAppPtr>& scanned,
                                                     const QSet<qsizetype>& matched)
    {
        return ApplicationScanner::findScannedMatch(entity, scanned, matched);
    }

    // ---- Sync (CatalogSync) ----

    static inline const QStringList& blocklistAppsId = CatalogSync::blocklistAppsId;
    static inline const QStringList& allowlistAppsId = CatalogSync::allowlistAppsId;

    void scanAndSync(bool fromBackup, std::function<void()> completion = {})
    {
        sync_.scanAndSync(fromBackup, std::move(completion));
    }
    quint64 finishedScanRuns() const { return sync_.finishedScanRuns(); }
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned)
    {
        sync_.syncScannedApps(unit, fromBackup, scanned);
    }
    void syncScannedApps(platform::StoreTransaction& unit, bool fromBackup, const ScanResult& scan)
    {
        sync_.syncScannedApps(unit, fromBackup, scan);
    }
    static void fillInitialStore(platform::StoreTransaction& unit, const QList<LaunchpadAppPtr>& scanned, int capacity)
    {
        CatalogSync::fillInitialStore(unit, scanned, capacity);
    }
    static std::optional<QString> defaultFolderName(const LaunchpadApp& app) { return CatalogSync::defaultFolderName(app); }
    void syncIncrementally(platform::StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned,
                           QList<AppEntity> rows, int capacity, BrowsingStyleType browsingStyle,
                           const QStringList& unreadableFolders = {});
    static bool updateStoredApp(platform::StoreTransaction& unit, AppEntity& entity, const LaunchpadApp& app)
    {
        return CatalogSync::updateStoredApp(unit, entity, app);
    }

private:
    std::shared_ptr<platform::Store> container_;
    ApplicationSources sources_;
    CatalogSync sync_;
    LayoutStore layout_;
};

} // namespace ambrix

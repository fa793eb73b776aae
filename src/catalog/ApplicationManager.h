#pragma once

#include "catalog/AppDirectory.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "platform/store/StoreContext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ambrix {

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
    // position in the list, and their alias); stored visible groups not in the list are
    // deleted. Hidden applications and page -1 cells are never touched. The groups are copied
    // at once, so the caller may go on editing them.
    //
    // Refused (returns false, writes nothing, no completion) while a restore is pending, and
    // for an empty list: an empty arrangement only ever comes from a failed load or the wait
    // for a restore, and writing it would delete every visible cell.
    // `completion` gets whether the save succeeded.
    bool syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups,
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

    // Scans the enabled folders on a background queue, syncs the result into the store on a
    // "syncContext" context, then calls the completion on the main thread.
    void scanAndSync(bool fromBackup, std::function<void()> completion = {});
    // The folders to scan: the enabled custom folders, then the default folders that are not
    // disabled in the settings. Safe on any thread.
    QList<AppDirectoryPath> enabledAppDirectoryPaths();

    // ---- End of scan and sync ----

private:
    std::shared_ptr<platform::Store> container_;
    bool lastLoadSucceeded_ = false;
    std::atomic<bool> restorePending_{false};
};

} // namespace ambrix

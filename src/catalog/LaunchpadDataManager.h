#pragma once

#include "app/NotificationChannel.h"
#include "catalog/CatalogStore.h"
#include "catalog/GroupMerge.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadDisplayUpdate.h"
#include "catalog/LaunchpadGroup.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ambrix {

class AppState;
class LocalizedStandardComparator;

// --- Paging ---------------------------------------------------------------------------------

// Places the groups on pages of `capacity` cells, in the given sequence: each group keeps the
// page it carries when that page has room, else moves on to the next page that has; its order is
// its position among the groups placed on the same page. The pages are then numbered densely
// from 0. Sets page and order on the given objects and returns them page by page. A capacity
// below 1 counts as 1. When pages were closed up, "MissingPages" is posted later from the main
// queue with their numbers. Any page numbers are safe, however far apart.
QList<LaunchpadGroupPtr> paginateGroups(int capacity, const QList<LaunchpadGroupPtr>& groups);

struct CompactedPages {
    QList<LaunchpadGroupPtr> groups;
    // Page numbers from 0 to the highest used page that no group used, ascending; at most the
    // first 10,000 of them are listed.
    QList<int> removedPages;
};

// Renumbers the used pages densely from 0 (keeping their sequence) and returns the groups in
// their given order with the page numbers that were left out. Costs the sort of the pages in
// use, however high their numbers.
CompactedPages compactEmptyPages(const QList<LaunchpadGroupPtr>& groups);

// --- Search ---------------------------------------------------------------------------------

// The query as the search compares it: trimmed of white space at both ends, lower-cased.
QString normalizedSearchQuery(const QString& query);

// The score of an application for a normalised query, lower is better; none when it does not
// match. Nine names are tried in this order, each with a base score: alias, name (lower-cased),
// alias initials, alias full key, name initials, name full key, file-system name (lower-cased),
// its full key, its initials. A name that begins with the query scores its base, one that
// contains it elsewhere its base + 20; the best candidate wins.
std::optional<int> searchScore(const LaunchpadApp& app, const QString& normalizedQuery);

struct SearchResult {
    LaunchpadAppPtr app;
    int score = 0;
    // Position in the list of searchable applications; carried along, not used for ordering.
    int index = 0;
};

// --- The display model ----------------------------------------------------------------------

// The display model between the object store and the grid. It keeps the user's arrangement in
// memory (allGroups), selects what the grid shows (the arrangement, a sorted view or search
// results), pages it and hands each result, as one LaunchpadDisplayUpdate, to didDataChange.
//
// Every edit changes the groups in memory, publishes, then asks the store to write the change
// without waiting. Hiding publishes only once the store has recorded it; unhiding reloads.
// Main thread only.
class LaunchpadDataManager : public QObject {
public:
    using DisplayUpdateHandler = std::function<void(const LaunchpadDisplayUpdate&)>;

    enum class ComparisonResult { orderedAscending = -1, orderedSame = 0, orderedDescending = 1 };
    enum class AppDateKey { addedDate, lastOpenedDate };

    // The one instance of the application, over applicationCatalogStore() and AppState::shared().
    static LaunchpadDataManager& shared();

    LaunchpadDataManager(CatalogStore& store, AppState& appState, QObject* parent = nullptr);

    // --- State ---
    const QList<LaunchpadGroupPtr>& allGroups() const { return allGroups_; }
    const QList<LaunchpadGroupPtr>& filteredGroups() const { return filteredGroups_; }
    const std::optional<LaunchpadDisplayUpdate>& lastDisplayUpdate() const { return lastDisplayUpdate_; }
    int totalPages() const { return totalPages_; }
    // The search text as typed; the grid writes it, then publishes ("" ends the search).
    const QString& currentSearchQuery() const { return currentSearchQuery_; }
    void setCurrentSearchQuery(const QString& query) { currentSearchQuery_ = query; }
    // The first `count` groups a search for `query` would show, in their order, as it would
    // make them (none for an empty query); publishes nothing.
    QList<LaunchpadGroupPtr> firstSearchResults(const QString& query, qsizetype count) const;
    // The only way updates leave the model; called synchronously inside each publish.
    void setDidDataChange(DisplayUpdateHandler handler) { didDataChange_ = std::move(handler); }

    // Cells on one page: columns × rows, read from the settings each time (at least 1).
    int capacity() const;

    // --- Reload and publish ---
    // Starts a reload in a later main-queue turn and returns at once; that turn loads, pages,
    // publishes and calls the completion.
    void startReloadFromStore(std::function<void()> completion = {});
    // Has the store scan the disk for applications (for a restored backup when `fromBackup`), then
    // starts a reload; `completion` runs after the reload, as with startReloadFromStore. Every
    // rescan of the launcher goes through here.
    void rescanAndReload(bool fromBackup, std::function<void()> completion = {});
    // Loads the arrangement now (the main thread waits), then in a later main-queue turn pages
    // it, publishes it as a structure change and calls the completion. A failed load keeps the
    // arrangement and the published view as they were and only calls the completion.
    void reloadFromStore(std::function<void()> completion = {});
    // Selects the shown groups and the page count, decides the change kind, records the update
    // and calls didDataChange before returning.
    void publishDisplayUpdate(DisplayUpdateMode mode);
    // The number of distinct pages among the groups (0 for none).
    static int countPages(const QList<LaunchpadGroupPtr>& groups);

    // --- Search and sort (the selection step of a publish) ---
    // The applications of every group in arrangement order; with the hidden-applications
    // setting on, followed by the hidden applications not already among them.
    QList<LaunchpadAppPtr> searchableApps() const;
    // By score, then by name in the file manager's order, then by id.
    void sortSearchResults(QList<SearchResult>& results) const;
    // A stable sort by display title in the file manager's order: a group goes before one that
    // precedes it when comparing their titles gives `expected`.
    void sortGroupsByTitle(QList<LaunchpadGroupPtr>& groups, ComparisonResult expected) const;
    // A stable sort by one of the two dates, in the direction of the sort-order setting; an
    // absent date counts as the distant past.
    void sortAppsByDate(QList<LaunchpadAppPtr>& apps, AppDateKey key) const;

    // --- Edits ---
    // Re-flows every group densely: page i / capacity, order i % capacity.
    void relayoutAllGroups();

    // Where a dragged cell lands, named by a cell of the arrangement it lands beside (the anchor):
    // on the anchor's page just before or after it; with `ownPage`, alone on a new page just
    // before or after the anchor's page. Without an anchor the cell keeps its page.
    struct GroupPlace {
        QString anchorId;
        bool beforeAnchor = false;
        bool ownPage = false;
        bool operator==(const GroupPlace&) const = default;
    };
    // A reorder: the cell goes to `place` and the arrangement is paged again, so a page left
    // over its capacity pushes its last cells onto the next; publishes, then writes back. False,
    // changing nothing, when the cell or the anchor is not in the arrangement.
    bool moveGroup(QString groupId, const GroupPlace& place);
    // An application carried out of its folder and dropped on free space: it becomes the single
    // cell `newGroupId` at `place`, the folder goes once empty; paged, published and written back
    // as moveGroup. False, changing nothing, when the folder does not hold the application.
    bool moveAppOutOfFolder(QString appId, QString folderId, QString newGroupId, const GroupPlace& place);
    // An application carried out of its folder and dropped on the cell `targetId`: the target
    // takes it as a merge does (GroupMerge, with the carried cell `newGroupId` as the source), the
    // folder goes once empty; paged, published and written back. False, changing nothing, when
    // either cell is missing, the folder does not hold the application or the merge refuses the
    // pair (the carried cell named as the target).
    bool moveAppOutOfFolderOnto(QString appId, QString folderId, QString newGroupId, QString targetId);
    // Pages the arrangement again for a changed grid size.
    void repaginateGroups();
    // Empties the arrangement; 0.2 s later rescans for the restored store and reloads, then
    // calls `completion` after the reload's publish. The restore itself wrote the settings.
    void applyRestoredLayout(std::function<void()> completion = {});
    // Removes the application from its cell (and the cell once empty); publishes once the store
    // has recorded the hide.
    void hideApp(const LaunchpadAppPtr& app);
    // Shows the application again in the store, then starts a reload. `completion` runs after
    // the store write, when the reload has been started.
    void unhideApp(const LaunchpadAppPtr& app, std::function<void()> completion = {});
    // The edits that publish before they write take their strings by value: a caller's strings
    // may belong to a cell that the publish configures anew.
    void renameGroup(QString groupId, QString name);
    void setAppAlias(QString appId, QString alias);
    // Replaces the folder by one cell per application, at its place.
    void ungroupFolder(const LaunchpadGroupPtr& folder);
    // Drops one cell onto another: the target becomes a folder holding both.
    void mergeGroups(const QString& sourceGroupId, const QString& targetGroupId);
    // What dropping the source cell onto the target makes of them (GroupMerge), read off the
    // arrangement without changing it; none when either is missing or both are one cell. A drop
    // shows it on its tile at once and has it carried out once its tiles have settled.
    std::optional<GroupMerge::Result<LaunchpadAppPtr>> mergeOutcome(const QString& sourceGroupId,
                                                                    const QString& targetGroupId) const;

    // --- Writes the store could not take ---
    // A write that fails (a full disk, a store that can only be read, a lock held past the wait,
    // a store file deleted under the program) leaves what the screen shows unsaved: the
    // arrangement, and the hides and unhides that failed. It is written again on its own,
    // firstRetryDelay seconds after the failure and then ever further apart (doubling up to
    // maximumRetryDelay), and at the next edit, rescan, hide of the launcher and quit, until a
    // write of it succeeds; meanwhile a reload keeps the screen as it is (the store would bring
    // back the arrangement from before) and runs once everything is saved. While the
    // arrangement is unsaved, an edit is written only by the write-back of the whole
    // arrangement, which holds it: one write, and one line in the log, for each edit. The first
    // failure of each such spell is told to `didFailToSave`, with the store's reason, and its end
    // to `didSaveAfterFailure`; the log has each failed write.
    bool hasUnsavedChanges() const { return unsavedSince_.has_value() || !unsavedHides_.isEmpty(); }
    void writeUnsavedChanges();
    // For a store whose arrangement was replaced on purpose (an import, a restore): what was
    // unsaved is given up, with the outcomes of the writes asked for until now, and the next
    // reload shows the store. A spell that was told ends, told to `didGiveUpUnsavedChanges`.
    void forgetUnsavedChanges();
    void setDidFailToSave(std::function<void(const platform::StoreError& failure)> handler)
    {
        didFailToSave_ = std::move(handler);
    }
    // Called when a write was refused because the store file was changed under the program and
    // the program's own copy was written at the path at once (StoreError::writtenAgain): nothing
    // waits, so no spell begins; the write is made again at once.
    void setDidWriteAgain(std::function<void(const platform::StoreError& failure)> handler)
    {
        didWriteAgain_ = std::move(handler);
    }
    // Called when the first load of a run fails: nothing of the store was ever shown, and the
    // launcher would wait for it for ever.
    void setDidFailFirstLoad(std::function<void(const platform::StoreError& failure)> handler)
    {
        didFailFirstLoad_ = std::move(handler);
    }
    // Called once everything unsaved of a spell that was told has been saved.
    void setDidSaveAfterFailure(std::function<void()> handler) { didSaveAfterFailure_ = std::move(handler); }
    // Called when what was unsaved of a spell that was told is given up (forgetUnsavedChanges).
    void setDidGiveUpUnsavedChanges(std::function<void()> handler) { didGiveUpUnsavedChanges_ = std::move(handler); }
    // Seconds from a failed write to the first write of it again, and the longest wait between
    // two such writes.
    static constexpr double firstRetryDelay = 2.0;
    static constexpr double maximumRetryDelay = 60.0;

    // Carries out a merge as `outcome` says: the target takes its folder flag, name and
    // applications, the source goes; publishes, then the store makes the same change. An
    // application that left either cell since the outcome was read stays out, one that joined
    // follows; a cell that went meanwhile makes it change nothing.
    void applyMerge(const GroupMerge::Result<LaunchpadAppPtr>& outcome);
    void moveAppToFolder(QString appId, QString folderId);
    // The folder's applications in the given order; unnamed ones follow in their old order.
    void reorderFolderApps(const QString& folderId, const QStringList& appIds);

    // Seconds between applyRestoredLayout and its rescan.
    static constexpr double restoreDelay = 0.2;
    // Seconds between a load's publish and the making of its applications' search keys on a
    // background thread: late enough to leave the cores to the first picture, early enough to be
    // done before a search needs them (one typed sooner makes the keys it needs itself).
    static constexpr double searchKeysDelay = 0.3;

private:
    // Takes the application out of the folder (the folder goes once empty) and returns it; none
    // when the folder does not hold it. Publishes nothing.
    LaunchpadAppPtr takeAppOutOfFolder(const QString& appId, const QString& folderId);
    // Puts `group` (out of allGroups_) at `place` in allGroups_ and pages again; false when the
    // anchor is missing.
    bool placeGroup(const LaunchpadGroupPtr& group, const GroupPlace& place);
    void applyLoadedGroups(LoadedLayout loaded);
    void prepareSearchKeysLater();
    // Sets filteredGroups_ and returns the page count.
    int selectDisplayedGroups();
    QList<LaunchpadGroupPtr> searchResultGroups(const QString& normalizedQuery) const;
    // The applications that match, in the order a search shows them.
    QList<SearchResult> sortedSearchResults(const QString& normalizedQuery) const;
    // Writes allGroups_ back, unless it does not stand for the store's layout; the hides still
    // unsaved go first, so that the write-back never deletes the cell of an application it
    // should have found hidden.
    void writeBack();
    // The completion of the write numbered `sequence`: a failure makes what the screen shows
    // unsaved; a whole write-back made after the last failure saves it again.
    CatalogStore::WriteCompletion trackWrite(bool wholeArrangement);
    void finishWrite(quint64 sequence, bool wholeArrangement, const platform::StoreError& failure);
    void tellFailure(const platform::StoreError& failure);
    // A failed write: told (tellFailure) and written again later (scheduleRetry), or, when the
    // store's own copy was written at the path at once, told as such and written again at once.
    void handleFailure(const platform::StoreError& failure);
    // Makes sure a write of what is unsaved comes on its own (see hasUnsavedChanges).
    void scheduleRetry();
    // While the arrangement is unsaved: asks for a write-back of it, which holds the edit just
    // made, and returns true; the edit then makes no write of its own.
    bool writeEditWithArrangement();
    void setHiddenInStore(const QString& appId, bool hidden, std::function<void()> then);
    void retryUnsavedHides();
    void endUnsavedSpellIfSaved();
    int pageCountFor(qsizetype cellCount) const;
    // The collation key of a name or title in the file manager's order. Keys are kept between
    // publishes: a key depends only on the text and the locale, and collating 1,000 names
    // afresh at every keystroke would cost more than the whole search.
    QByteArray collationKey(const QString& text, const LocalizedStandardComparator& order) const;
    // The collation key of an application's name, found under the application: a search sorts
    // hundreds of results at every keystroke, and hashing each name to find its key cost more
    // than the sort.
    QByteArray appNameKey(const LaunchpadApp& app, const LocalizedStandardComparator& order) const;
    // Keeps the collation keys of `apps`' names made in the background (keys[i] for apps[i]) in
    // `locale`; nothing when the locale changed since.
    void adoptNameKeys(const QList<LaunchpadAppPtr>& apps, const QList<QByteArray>& keys, const QString& locale) const;
    // Drops the kept keys when the locale changed, or when they grew far beyond the catalogue.
    void checkCollationKeys() const;

    CatalogStore& store_;
    AppState& appState_;
    QList<LaunchpadGroupPtr> allGroups_;
    QList<LaunchpadGroupPtr> filteredGroups_;
    std::optional<LaunchpadDisplayUpdate> lastDisplayUpdate_;
    int totalPages_ = 0;
    QString currentSearchQuery_;
    DisplayUpdateHandler didDataChange_;

    // allGroups_ holds the store's layout (a load succeeded, no restore is pending), so writing
    // it back cannot wipe the store with a layout that was never loaded.
    bool layoutFromStore_ = false;
    // The groups of the layout allGroups_ was made from: the last load's and those written back
    // since. A write-back deletes only these, never a cell stored meanwhile by a sync or an
    // unhide that this model has not loaded yet.
    QSet<QString> storedGroupIds_;
    // Counts the loads whose keys are to be made; only the last one's are.
    quint64 searchKeysGeneration_ = 0;
    mutable QString collationLocale_;
    mutable QHash<QString, QByteArray> collationKeys_;
    // An application's entry counts while its name is the one the key was made from.
    struct AppNameKey {
        QString name;
        QByteArray key;
        bool made = false;
    };
    mutable QHash<const LaunchpadApp*, AppNameKey> appNameKeys_;

    // The arrangement as it was when a restore began, kept in case the reload after it fails.
    QList<LaunchpadGroupPtr> groupsBeforeRestore_;

    // Writes are numbered as they are asked for; their completions come back in that order.
    quint64 writeSequence_ = 0;
    // The number of the last write that failed while nothing since has saved the arrangement;
    // none while the store holds what the screen shows.
    std::optional<quint64> unsavedSince_;
    quint64 lastWriteBack_ = 0;
    // Hides (true) and unhides (false) that failed, by application; `inFlight` while a retry runs.
    struct UnsavedHide {
        bool hidden = false;
        bool inFlight = false;
    };
    QMap<QString, UnsavedHide> unsavedHides_;
    // A reload was held back while something was unsaved; it runs once everything is saved.
    bool reloadHeldBack_ = false;
    bool failureTold_ = false;
    std::function<void(const platform::StoreError& failure)> didFailToSave_;
    std::function<void()> didSaveAfterFailure_;
    std::function<void(const platform::StoreError& failure)> didWriteAgain_;
    std::function<void()> didGiveUpUnsavedChanges_;
    std::function<void(const platform::StoreError& failure)> didFailFirstLoad_;
    // A load of the store succeeded in this run.
    bool loadedOnce_ = false;
    // The last write asked for before forgetUnsavedChanges: the outcomes up to it count for
    // nothing.
    quint64 forgottenThrough_ = 0;
    // The pending write of what is unsaved, and the wait before the one after it.
    platform::WorkItemPtr retryWorkItem_;
    double retryDelay_ = firstRetryDelay;
};

} // namespace ambrix

#pragma once

#include "catalog/GroupMerge.h"
#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "catalog/LoadedLayout.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace ambrix {

// What the display model asks of the object store. ApplicationManager implements it; tests use a
// fake. Every call is made on the main thread. Completions run on the main thread, later (never
// inside the call).
class CatalogStore {
public:
    // Runs on the main thread, later, once a write has ended: what kept it out of the store (the
    // store's reason; a record to change that the store did not find is one), or no error when
    // it was saved.
    using WriteCompletion = std::function<void(const platform::StoreError& failure)>;

    virtual ~CatalogStore() = default;

    // Reads every visible group, repairing the store on the way; the caller waits for it.
    virtual LoadedLayout loadDisplayGroups() = 0;

    // Writes the whole arrangement back: each group's name, folder flag, page, order and
    // applications (with their positions and aliases); stored visible groups missing from the
    // list are deleted when `layoutGroupIds` (the groups of the layout the list was made from)
    // holds them, and kept otherwise. Reads the groups before it returns (they are main-thread
    // objects that later edits change in place); the write itself happens later. A write-back
    // that is refused writes nothing and still completes: with a failure while a restore is
    // pending, with none for an empty arrangement.
    virtual void syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                        WriteCompletion completion) = 0;

    // Hides (true) or shows (false) one application in the store; `completion` runs once the
    // store has recorded it, whatever the outcome.
    virtual void setHidden(const QString& appId, bool hidden, WriteCompletion completion) = 0;

    // The hidden applications, read synchronously.
    virtual QList<LaunchpadAppPtr> hiddenApps() = 0;

    // Carries out a merge as the display model worked it out (GroupMerge, applications by id):
    // the kept group becomes a folder, named as the result says, unless it is one, and holds the
    // two groups' applications in the result's order; the removed group is deleted. Does not
    // wait.
    virtual void mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion) = 0;

    // Moves one application to the end of the target group, deleting its old group when that
    // is left empty or was a single cell. Does not wait.
    virtual void moveApp(const QString& appId, const QString& targetGroupId, WriteCompletion completion) = 0;

    virtual void renameGroup(const QString& groupId, const QString& name, WriteCompletion completion) = 0;

    // "" clears the alias.
    virtual void setAlias(const QString& appId, const QString& alias, WriteCompletion completion) = 0;

    // Rescans the application folders and syncs the store; `completion` runs on the main thread
    // when done. After a restored backup, newly found applications are parked behind the
    // restored pages.
    virtual void scanAndSync(bool fromBackup, std::function<void()> completion) = 0;
};

// The store behind LaunchpadDataManager::shared().
CatalogStore& applicationCatalogStore();

} // namespace ambrix

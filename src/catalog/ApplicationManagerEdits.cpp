// The single edits of ApplicationManager: hiding, merging, moving, renaming and aliases.
#include "catalog/ApplicationManager.h"

#include "catalog/GroupEntity.h"
#include "catalog/GroupMerge.h"
#include "catalog/StoreWriteFailure.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/store/Store.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <algorithm>

namespace ambrix {

using platform::StoreError;
using platform::StoreStatement;
using platform::StoreTransaction;

namespace {

// Hidden as the hidden list reads it: any value but absent or 0.
const QString kHiddenPredicate = QStringLiteral("hidden IS NOT NULL AND hidden != 0");

// Gives the applications the orders 0, 1, 2… of their positions and writes them.
StoreError renumber(StoreTransaction& unit, QList<AppEntity>& apps)
{
    // One statement for every row, bound anew each time.
    StoreStatement update = unit.prepare(QStringLiteral("UPDATE AppEntity SET \"order\" = ? WHERE pk = ?"));
    for (qsizetype i = 0; i < apps.size(); ++i) {
        apps[i].order = i;
        update.bind(1, apps[i].order).bind(2, apps[i].rowid);
        if (StoreError error = update.run()) {
            return error;
        }
        if (StoreError error = changedNoRow(update.changes(), QStringLiteral("the application \"%1\"").arg(apps[i].id))) {
            return error;
        }
    }
    return update.error();
}

QList<AppEntity> without(QList<AppEntity> apps, qint64 rowid)
{
    apps.removeIf([rowid](const AppEntity& app) { return app.rowid == rowid; });
    return apps;
}

// The rows in the order of `ids`, each id taking the first row with it not placed yet; the rows
// no id names follow in their own order, so that none is left out.
QList<AppEntity> inOrderOf(const QList<QString>& ids, QList<AppEntity> rows)
{
    QList<AppEntity> ordered;
    ordered.reserve(rows.size());
    for (const QString& id : ids) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&id](const AppEntity& each) { return each.id == id; });
        if (row != rows.end()) {
            ordered.append(*row);
            rows.erase(row);
        }
    }
    ordered += rows;
    return ordered;
}

// Saves, or rolls back what the unit wrote when the save fails; the unit keeps the failure.
StoreError saveOrDiscard(StoreTransaction& unit)
{
    if (unit.save()) {
        unit.discard();
    }
    return {};
}

// Whether a row of `table` has the id `id` although the look-up by id, which goes through the
// table's index of ids, found none: the index and the table disagree.
bool storedPastIndex(StoreTransaction& unit, const char* table, const QString& id)
{
    StoreStatement row =
        unit.query(QStringLiteral("SELECT 1 FROM %1 NOT INDEXED WHERE id = ? LIMIT 1").arg(QLatin1String(table)), {id});
    return row.step();
}

// What kept an edit out of the store when the record it changes, `what` with the id `id` in
// `table`, was not found: the store changed nothing, so the edit is not saved. Whether the row is
// gone or only its index misses it is told apart for the log.
StoreError notFound(StoreTransaction& unit, const char* table, const QString& id, const QString& what)
{
    return missingRow(what, storedPastIndex(unit, table, id));
}

StoreError appNotFound(StoreTransaction& unit, const QString& appId)
{
    return notFound(unit, "AppEntity", appId, QStringLiteral("the application \"%1\"").arg(appId));
}

StoreError groupNotFound(StoreTransaction& unit, const QString& groupId)
{
    return notFound(unit, "GroupEntity", groupId, QStringLiteral("the group \"%1\"").arg(groupId));
}

// Runs an edit's work on its context and hands the completion what kept the edit out of the
// file (see keepingFailure), a record it did not find among it; no error when it was saved.
void performEdit(const platform::StoreContext& context, WriteWork work, ApplicationManager::WriteCompletion completion)
{
    auto failure = std::make_shared<StoreError>();
    context.perform(keepingFailure(context.name(), failure, std::move(work)),
                    [name = context.name(), failure, completion = std::move(completion)](const StoreError& notRun) {
                        const StoreError outcome = failureOfWrite(name, *failure, notRun);
                        if (completion) {
                            completion(outcome);
                        }
                    });
}

// The same for an edit on the main context, which the caller waits for.
StoreError performEditAndWait(const platform::StoreContext& context, const WriteWork& work)
{
    StoreError failure;
    const StoreError notRun = context.performAndWait([&](StoreTransaction& unit) {
        StoreError own = work(unit);
        failure = unit.lastFailure();
        if (!failure && own) {
            unit.discard();
            failure = std::move(own);
        }
    });
    if (notRun) {
        failure = notRun;
    }
    if (failure) {
        logStoreWriteFailure(context.name(), failure);
    }
    return failure;
}

} // namespace

void ApplicationManager::setHidden(const QString& appId, bool hidden, WriteCompletion completion)
{
    // The settings are read here, on the main thread, for the placement of an unhidden cell.
    const int capacity = currentCapacity();
    const bool scroll = currentStyleIsScroll();
    performEdit(newBackgroundContext(syncContextName),
        [appId, hidden, capacity, scroll](StoreTransaction& unit) -> StoreError {
            std::optional<AppEntity> app = AppEntity::fetchEntity(unit, appId);
            if (!app) {
                // An application the store does not hold at all (a sync removed it meanwhile) is
                // shown nowhere, which is what a hide is for, and an unhide has nothing to show:
                // a retry would never find it either. One whose row the index misses is a
                // damaged store, and the change did not reach it.
                if (storedPastIndex(unit, "AppEntity", appId)) {
                    return missingRow(QStringLiteral("the application \"%1\"").arg(appId), true);
                }
                return {};
            }
            std::optional<GroupEntity> emptiedFolder;
            if (app->group) {
                bool failed = false;
                std::optional<GroupEntity> group = GroupEntity::fetchByRowid(unit, *app->group, &failed);
                if (failed) {
                    return {};
                }
                if (group && !group->isFolder) {
                    if (hidden) {
                        group->page = GroupEntity::hiddenPage;
                        group->order = 0;
                    } else {
                        const std::optional<GroupPlacement> place = placementForNewGroup(unit, false, capacity, scroll);
                        group->page = place ? place->page : 0;
                        group->order = place ? place->order : 0;
                    }
                    if (StoreError error = group->update(unit)) {
                        return error;
                    }
                } else if (group && hidden) {
                    GroupEntity own;
                    own.id = newEntityIdentifier();
                    own.page = GroupEntity::hiddenPage;
                    own.order = 0;
                    own.isFolder = false;
                    if (StoreError error = own.insert(unit)) {
                        return error;
                    }
                    app->group = own.rowid;
                    app->groupIndex = 0;
                    if (without(group->apps.value_or(QList<AppEntity>()), app->rowid).isEmpty()) {
                        emptiedFolder = group;
                    }
                }
            }
            app->hidden = hidden;
            if (StoreError error = app->update(unit)) {
                return error;
            }
            if (emptiedFolder) {
                if (StoreError error = emptiedFolder->remove(unit)) {
                    return error;
                }
            }
            return saveOrDiscard(unit);
        },
        std::move(completion));
}

QList<LaunchpadAppPtr> ApplicationManager::hiddenApps()
{
    QList<AppRecord> records;
    QList<bool> unavailable;
    mainContext().performAndWait([&](StoreTransaction& unit) {
        const std::optional<QList<AppEntity>> rows = AppEntity::fetch(unit, FetchRequest{.predicate = kHiddenPredicate});
        if (!rows) {
            return;
        }
        const QStringList paths = unavailableSourcePaths(unit);
        for (const AppEntity& row : *rows) {
            records.append(row.record());
            unavailable.append(isUnderUnavailableSource(row.url, paths));
        }
    });
    QList<LaunchpadAppPtr> apps;
    apps.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        apps.append(LaunchpadApp::make(records[i], unavailable[i]));
    }
    return apps;
}

void ApplicationManager::mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion)
{
    if (merged.keptId == merged.removedId) {
        // A cell merged into itself would be deleted with its applications stranded.
        if (completion) {
            platform::DispatchQueue::main().async([completion = std::move(completion)] { completion({}); });
        }
        return;
    }
    performEdit(newBackgroundContext(mergeGroupContextName),
        [merged](StoreTransaction& unit) -> StoreError {
            // Either cell missing from the store leaves the merge the screen shows unsaved.
            std::optional<GroupEntity> source = GroupEntity::fetchEntity(unit, merged.removedId);
            if (!source) {
                return groupNotFound(unit, merged.removedId);
            }
            std::optional<GroupEntity> target = GroupEntity::fetchEntity(unit, merged.keptId);
            if (!target) {
                return groupNotFound(unit, merged.keptId);
            }
            if (target->rowid == source->rowid) {
                return {};
            }
            // A folder of the store stays the folder it is; a single cell becomes the folder
            // the display model made of it.
            if (!target->isFolder) {
                target->isFolder = true;
                target->name = merged.name;
                if (StoreError error = target->update(unit)) {
                    return error;
                }
            }
            QList<AppEntity> members = inOrderOf(merged.items, target->appEntities() + source->appEntities());
            // An application the result names that neither cell holds (its row deleted under
            // the program) would leave a smaller folder in the store than on the screen.
            for (const QString& id : merged.items) {
                const auto named = [&id](const AppEntity& app) { return app.id == id; };
                if (std::none_of(members.cbegin(), members.cend(), named)) {
                    return AppEntity::fetchEntity(unit, id)
                               ? missingRow(QStringLiteral("the application \"%1\" in the group \"%2\" or \"%3\"")
                                                .arg(id, merged.keptId, merged.removedId))
                               : appNotFound(unit, id);
                }
            }
            if (StoreError error = renumber(unit, members)) {
                return error;
            }
            if (!members.isEmpty()) {
                if (StoreError error = target->setApps(unit, std::move(members))) {
                    return error;
                }
            }
            if (StoreError error = source->remove(unit)) {
                return error;
            }
            return saveOrDiscard(unit);
        },
        std::move(completion));
}

void ApplicationManager::moveApp(const QString& appId, const QString& targetGroupId, WriteCompletion completion)
{
    performEdit(newBackgroundContext(mergeFolderContextName),
        [appId, targetGroupId](StoreTransaction& unit) -> StoreError {
            const std::optional<AppEntity> app = AppEntity::fetchEntity(unit, appId);
            if (!app) {
                return appNotFound(unit, appId);
            }
            std::optional<GroupEntity> target = GroupEntity::fetchEntity(unit, targetGroupId);
            if (!target) {
                return groupNotFound(unit, targetGroupId);
            }
            if (!app->group) {
                // The screen shows it in a cell the store does not give it.
                return missingRow(QStringLiteral("the group of the application \"%1\"").arg(appId));
            }
            std::optional<GroupEntity> origin;
            if (*app->group != target->rowid) {
                bool failed = false;
                origin = GroupEntity::fetchByRowid(unit, *app->group, &failed);
                if (failed) {
                    return {};
                }
            }

            // Compared by row, so that another application that shares the id stays where it is.
            QList<AppEntity> members = without(target->appEntities(), app->rowid);
            members.append(*app);
            if (StoreError error = renumber(unit, members)) {
                return error;
            }
            if (StoreError error = target->setApps(unit, std::move(members))) {
                return error;
            }
            if (origin) {
                QList<AppEntity> rest = without(origin->appEntities(), app->rowid);
                if (origin->isFolder && !rest.isEmpty()) {
                    if (StoreError error = renumber(unit, rest)) {
                        return error;
                    }
                    if (StoreError error = origin->setApps(unit, std::move(rest))) {
                        return error;
                    }
                } else if (StoreError error = origin->remove(unit)) {
                    return error;
                }
            }
            return saveOrDiscard(unit);
        },
        std::move(completion));
}

StoreError ApplicationManager::renameGroup(const QString& groupId, const QString& name)
{
    return performEditAndWait(mainContext(), [&](StoreTransaction& unit) -> StoreError {
        const std::optional<QList<GroupEntity>> rows = GroupEntity::fetch(
            unit, FetchRequest{.predicate = QStringLiteral("id = ?"), .arguments = {groupId}, .fetchLimit = 1});
        if (!rows || rows->isEmpty()) {
            return groupNotFound(unit, groupId);
        }
        GroupEntity group = rows->first();
        group.name = name;
        if (StoreError error = group.update(unit)) {
            return error;
        }
        return saveOrDiscard(unit);
    });
}

StoreError ApplicationManager::setAlias(const QString& appId, const QString& alias)
{
    return performEditAndWait(mainContext(), [&](StoreTransaction& unit) -> StoreError {
        const std::optional<AppEntity> app = AppEntity::fetchEntity(unit, appId);
        if (!app) {
            return appNotFound(unit, appId);
        }
        qint64 changes = 0;
        if (StoreError error = unit.execute(QStringLiteral("UPDATE AppEntity SET alias = ? WHERE pk = ?"),
                                            {alias, app->rowid}, &changes)) {
            return error;
        }
        if (StoreError error = changedNoRow(changes, QStringLiteral("the application \"%1\"").arg(appId))) {
            return error;
        }
        return saveOrDiscard(unit);
    });
}

} // namespace ambrix

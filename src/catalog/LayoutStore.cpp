#include "catalog/LayoutStore.h"

#include "catalog/ApplicationManager.h"
#include "catalog/ApplicationSources.h"
#include "catalog/GroupEntity.h"
#include "catalog/GroupPlacement.h"
#include "catalog/ScannedItems.h"
#include "catalog/StoreWriteFailure.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTransaction.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace ambrix {

using platform::StoreError;
using platform::StoreTransaction;

namespace {

// A visible group as the load read it, handed from the store thread to the caller.
struct LoadedGroup {
    QString id;
    QString name;
    qint64 order = 0;
    qint64 page = 0;
    bool isFolder = false;
    QList<AppRecord> apps;
    QList<bool> unavailable;
};

// A group of the display model, copied on the main thread for the write-back.
struct GroupSnapshot {
    QString id;
    QString name;
    bool isFolder = false;
    qint64 order = 0;
    qint64 page = 0;
    // The applications as the display model holds them, alias included: what a row the store
    // lost is put back from.
    QList<AppRecord> apps;
};

int clampedInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Renews repeated identifiers over the visible groups, in their sequence: the first holder of
// a group id keeps it, and so does the first holder of an application id across all visible
// groups. Leaves each group's `apps` in order sequence. False when a write failed.
bool repairRepeatedIdentifiers(StoreTransaction& unit, QList<GroupEntity>& visible, bool* changed)
{
    QSet<QString> seenGroups;
    seenGroups.reserve(visible.size());
    qsizetype appCount = 0;
    for (const GroupEntity& group : visible) {
        appCount += group.apps ? group.apps->size() : 0;
    }
    QSet<QString> seenApps;
    seenApps.reserve(appCount);
    for (GroupEntity& group : visible) {
        if (seenGroups.contains(group.id)) {
            group.id = newEntityIdentifier();
            if (group.update(unit)) {
                return false;
            }
            *changed = true;
        }
        seenGroups.insert(group.id);
        QList<AppEntity> members = group.appEntities();
        for (AppEntity& app : members) {
            if (seenApps.contains(app.id)) {
                app.id = newEntityIdentifier();
                if (unit.execute(QStringLiteral("UPDATE AppEntity SET id = ? WHERE pk = ?"), {app.id, app.rowid})) {
                    return false;
                }
                *changed = true;
            }
            seenApps.insert(app.id);
        }
        group.apps = std::move(members);
    }
    return true;
}

// A cell whose folder flag is text (which no writer of this program stores) is a folder when
// the text says so or when it holds several applications: only a folder shows more than one,
// and read as a single cell it would show its first application and leave the others on no
// page. The flag is stored as a number from then on. False when a write failed.
bool settleFolderFlagsHeldAsText(StoreTransaction& unit, QList<GroupEntity>& visible, bool* changed)
{
    for (GroupEntity& group : visible) {
        if (!group.folderFlagIsText) {
            continue;
        }
        group.isFolder = group.isFolder || (group.apps && group.apps->size() > 1);
        group.folderFlagIsText = false;
        if (group.update(unit)) {
            return false;
        }
        *changed = true;
    }
    return true;
}

// Whether the application's item is there: listed by the last scan, or found on disk (a
// dangling link counts, as it does for the name the grid shows).
bool isPresent(const QUrl& url, const ScannedItems::Paths& listed)
{
    if (!url.isLocalFile()) {
        return false;
    }
    const QString path = url.toLocalFile();
    if (listed.contains(path)) {
        return true;
    }
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Gives every application that belongs to no group (none, or one that is no longer stored) and
// whose item is there a single cell of its own, placed as a new application's: however it lost
// its cell (a removal of a stray row that shared it, a store written elsewhere), it would
// otherwise be on no page at all, and a sync only repairs that by removing the row and adding
// the application afresh. A hidden one gets the own cell of a hidden application. Rows whose
// item is gone are left for the sync to remove. The new visible cells are appended to
// `visible`. False when a read or write failed.
bool adoptApplicationsWithoutGroup(StoreTransaction& unit, const ScannedItems::Paths& listed, int capacity,
                                   bool scroll, QList<GroupEntity>& visible, bool* changed)
{
    const std::optional<QList<AppEntity>> orphans = AppEntity::fetch(
        unit, FetchRequest{.predicate = QStringLiteral(
                               "group_rowid IS NULL OR NOT EXISTS "
                               "(SELECT 1 FROM GroupEntity WHERE GroupEntity.pk = AppEntity.group_rowid)")});
    if (!orphans) {
        return false;
    }
    for (const AppEntity& orphan : *orphans) {
        if (!isPresent(orphan.url, listed)) {
            continue;
        }
        GroupEntity group;
        group.id = newEntityIdentifier();
        if (orphan.isHidden()) {
            group.page = GroupEntity::hiddenPage;
        } else {
            const std::optional<GroupPlacement> placement = placementForNewGroup(unit, false, capacity, scroll);
            if (!placement) {
                return false;
            }
            group.page = placement->page;
            group.order = placement->order;
        }
        if (group.insert(unit) || group.setApps(unit, {orphan})) {
            return false;
        }
        *changed = true;
        if (group.page != GroupEntity::hiddenPage) {
            visible.append(std::move(group));
        }
    }
    return true;
}

// Runs `completion` with `outcome` on the main thread, later, as a write that ran would.
void completeRefusal(std::function<void(const StoreError& failure)> completion, const StoreError& outcome)
{
    if (completion) {
        platform::DispatchQueue::main().async([completion = std::move(completion), outcome] { completion(outcome); });
    }
}

} // namespace

LayoutStore::LayoutStore(std::shared_ptr<platform::Store> container) : container_(std::move(container)) {}

platform::StoreContext LayoutStore::newBackgroundContext(const QString& name) const
{
    return container_ ? container_->newBackgroundContext(name) : platform::StoreContext();
}

LoadedLayout LayoutStore::loadDisplayGroups()
{
    bool ok = false;
    QList<LoadedGroup> loaded;
    const int capacity = ApplicationManager::currentCapacity();
    const bool scroll = ApplicationManager::currentStyleIsScroll();
    const std::shared_ptr<const ScannedItems::Paths> listed = ScannedItems::shared().snapshot();
    StoreError failure;
    const auto read = [&](StoreTransaction& unit) {
        const QStringList unavailable = ApplicationSources::unavailableSourcePaths(unit);
        const std::optional<QList<GroupEntity>> fetched =
            GroupEntity::fetch(unit, FetchRequest{.sortBy = QStringLiteral("\"order\""), .prefetchApps = true});
        if (!fetched) {
            return;
        }

        bool changed = false;
        QList<GroupEntity> visible;
        for (const GroupEntity& group : *fetched) {
            if (!group.hasApps()) {
                if (group.remove(unit)) {
                    unit.discard();
                    return;
                }
                changed = true;
                continue;
            }
            if (group.page != GroupEntity::hiddenPage) {
                visible.append(group);
            }
        }
        if (!settleFolderFlagsHeldAsText(unit, visible, &changed)) {
            unit.discard();
            return;
        }
        if (!adoptApplicationsWithoutGroup(unit, *listed, capacity, scroll, visible, &changed)) {
            unit.discard();
            return;
        }
        if (!repairRepeatedIdentifiers(unit, visible, &changed)) {
            unit.discard();
            return;
        }
        if (changed && unit.save()) {
            // The repairs are lost with the unit; the next load repeats them.
            return;
        }

        for (const GroupEntity& group : visible) {
            LoadedGroup value{group.id, group.name, group.order, group.page, group.isFolder, {}, {}};
            for (const AppEntity& app : *group.apps) {
                value.apps.append(app.record());
                value.unavailable.append(ApplicationSources::isUnderUnavailableSource(app.url, unavailable));
            }
            loaded.append(std::move(value));
        }
        ok = true;
    };
    // A read that met the store file written over by another program finds the program's own
    // copy at the path once more at its second try.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        loaded.clear();
        failure = {};
        const StoreError notRun =
            newBackgroundContext(ApplicationManager::loadContextName).performAndWait([&](StoreTransaction& unit) {
                read(unit);
                if (!ok) {
                    failure = unit.lastFailure();
                }
            });
        if (notRun) {
            ok = false;
            failure = notRun;
        }
        if (!failure.writtenAgain) {
            break;
        }
    }
    lastLoadSucceeded_ = ok;
    if (!ok) {
        if (!failure) {
            failure = StoreError::make(platform::StoreErrorCode::sql, QStringLiteral("The layout could not be read"));
        }
        return LoadedLayout{{}, false, failure};
    }

    LoadedLayout result;
    result.ok = true;
    result.groups.reserve(loaded.size());
    for (const LoadedGroup& group : loaded) {
        QList<LaunchpadAppPtr> apps;
        apps.reserve(group.apps.size());
        for (qsizetype i = 0; i < group.apps.size(); ++i) {
            apps.append(LaunchpadApp::make(group.apps[i], group.unavailable[i], listed.get()));
        }
        result.groups.append(LaunchpadGroup::make({group.id, group.name, std::move(apps), clampedInt(group.order),
                                                   clampedInt(group.page), group.isFolder}));
    }
    std::stable_sort(result.groups.begin(), result.groups.end(), [](const LaunchpadGroupPtr& left, const LaunchpadGroupPtr& right) {
        if (left->page() != right->page()) {
            return left->page() < right->page();
        }
        return left->order() < right->order();
    });
    return result;
}

bool LayoutStore::syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups,
                                                const QSet<QString>& layoutGroupIds,
                                                std::function<void(const StoreError& failure)> completion)
{
    // A refusal still completes, later as every write does: the caller keeps or ends what it
    // holds as unsaved by the outcome, and its retries stop or go on by it.
    if (restorePending_) {
        // The arrangement was not written: it stays unsaved, and is written by a retry if the
        // store was not replaced after all, or given up by the reload of the replacement.
        const StoreError refused = StoreError::make(platform::StoreErrorCode::sql,
                                                    QStringLiteral("a backup or an import is replacing the arrangement"));
        logStoreWriteFailure(ApplicationManager::writeBackContextName, refused);
        completeRefusal(std::move(completion), refused);
        return false;
    }
    if (groups.isEmpty()) {
        // The screen shows no cell: the store holds none to change either (every cell left by a
        // hide, which is a write of its own), and deleting them all is not this call's to do.
        completeRefusal(std::move(completion), {});
        return false;
    }
    QList<GroupSnapshot> snapshot;
    snapshot.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        if (!group) {
            continue;
        }
        GroupSnapshot value{group->id(), group->name(), group->isFolder(), group->order(), group->page(), {}};
        for (const LaunchpadAppPtr& app : group->apps()) {
            value.apps.append(app ? AppRecord{.id = app->id(),
                                              .bundleId = app->bundleId(),
                                              .bundleName = app->bundleName(),
                                              .version = app->version(),
                                              .build = app->build(),
                                              .name = app->name(),
                                              .url = app->url(),
                                              .alias = app->alias(),
                                              .hidden = std::nullopt}
                                  : AppRecord());
        }
        snapshot.append(std::move(value));
    }

    // Whatever keeps the arrangement out of the file (a fetch, a write, the save) is told, never
    // dropped: the caller keeps it as unsaved and writes it again.
    auto failure = std::make_shared<StoreError>();
    newBackgroundContext(ApplicationManager::writeBackContextName).perform(
        keepingFailure(ApplicationManager::writeBackContextName, failure,
                       [snapshot, layoutGroupIds](StoreTransaction& unit) -> StoreError {
            std::optional<QList<GroupEntity>> stored = GroupEntity::fetch(
                unit, FetchRequest{.predicate = QStringLiteral("page != ?"), .arguments = {GroupEntity::hiddenPage},
                                   .sortBy = QStringLiteral("\"order\""), .prefetchApps = true});
            if (!stored) {
                return {};
            }
            // insert() replaces: walking backwards lets the first row of a repeated id win.
            QHash<QString, qsizetype> storedById;
            for (qsizetype i = stored->size() - 1; i >= 0; --i) {
                storedById.insert((*stored)[i].id, i);
            }
            std::optional<QList<AppEntity>> apps = AppEntity::fetch(
                unit, FetchRequest{.predicate = QLatin1String(AppEntity::notHiddenPredicate)});
            if (!apps) {
                return {};
            }
            QHash<QString, qsizetype> appsById;
            for (qsizetype i = apps->size() - 1; i >= 0; --i) {
                appsById.insert((*apps)[i].id, i);
            }

            QSet<QString> givenIds;
            for (const GroupSnapshot& given : snapshot) {
                givenIds.insert(given.id);
                GroupEntity inserted;
                GroupEntity* group = nullptr;
                const auto found = storedById.constFind(given.id);
                if (found != storedById.constEnd()) {
                    group = &(*stored)[*found];
                } else {
                    inserted.id = given.id;
                    group = &inserted;
                }
                group->name = given.name;
                group->isFolder = given.isFolder;
                group->order = given.order;
                group->page = given.page;
                if (StoreError error = group->rowid == 0 ? group->insert(unit) : group->update(unit)) {
                    return error;
                }
                QList<AppEntity> members;
                for (qsizetype i = 0; i < given.apps.size(); ++i) {
                    const AppRecord& shown = given.apps[i];
                    auto app = appsById.constFind(shown.id);
                    if (app == appsById.constEnd()) {
                        // A row deleted under the program is put back as the screen shows it:
                        // left out, the write would count as saved while the store lacks the
                        // application and its name. A hidden row, and one whose item is gone (a
                        // sync removed it, and the reload after the sync takes it off the
                        // screen), are skipped, but their positions still count.
                        if (shown.id.isEmpty() || !isPresent(shown.url, ScannedItems::Paths())
                            || AppEntity::fetchEntity(unit, shown.id)) {
                            continue;
                        }
                        AppEntity restored = AppEntity::fromRecord(shown);
                        if (StoreError error = restored.insert(unit)) {
                            return error;
                        }
                        apps->append(std::move(restored));
                        app = appsById.insert(shown.id, apps->size() - 1);
                    }
                    AppEntity& entity = (*apps)[*app];
                    entity.alias = shown.alias;
                    entity.order = i;
                    qint64 changes = 0;
                    if (StoreError error =
                            unit.execute(QStringLiteral("UPDATE AppEntity SET alias = ?, \"order\" = ? WHERE pk = ?"),
                                         {entity.alias, entity.order, entity.rowid}, &changes)) {
                        return error;
                    }
                    if (StoreError error =
                            changedNoRow(changes, QStringLiteral("the application \"%1\"").arg(entity.id))) {
                        return error;
                    }
                    members.append(entity);
                }
                if (StoreError error = group->setApps(unit, std::move(members))) {
                    return error;
                }
            }
            // Only a group the caller's layout held and its list no longer holds was removed by
            // the user. Any other stored group was made after that layout was read (a sync's new
            // application, an unhidden one) and is not the caller's to delete.
            for (const GroupEntity& group : *stored) {
                if (!givenIds.contains(group.id) && layoutGroupIds.contains(group.id)) {
                    if (StoreError error = group.remove(unit)) {
                        return error;
                    }
                }
            }
            if (unit.save()) {
                unit.discard();
            }
            return {};
        }),
        [failure, completion = std::move(completion)](const StoreError& notRun) {
            const StoreError outcome = failureOfWrite(ApplicationManager::writeBackContextName, *failure, notRun);
            if (completion) {
                completion(outcome);
            }
        });
    return true;
}

} // namespace ambrix

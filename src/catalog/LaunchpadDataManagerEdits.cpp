// The edits of the arrangement. Each changes allGroups_ in memory, publishes, and then asks the
// store to make the same change without waiting for it. Lookups go through allGroups_ in order
// and act on the first match; an id that matches nothing changes nothing.
#include "catalog/LaunchpadDataManager.h"

#include "app/AppState.h"
#include "catalog/CatalogStore.h"
#include "catalog/GroupMerge.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <algorithm>

namespace ambrix {

namespace {

QString newGroupId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

qsizetype indexOfGroup(const QList<LaunchpadGroupPtr>& groups, const QString& id)
{
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i]->id() == id) {
            return i;
        }
    }
    return -1;
}

struct AppPlace {
    qsizetype group = -1;
    qsizetype app = -1;
};

AppPlace placeOfApp(const QList<LaunchpadGroupPtr>& groups, const QString& appId)
{
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const QList<LaunchpadAppPtr>& apps = groups[g]->apps();
        for (qsizetype a = 0; a < apps.size(); ++a) {
            if (apps[a]->id() == appId) {
                return {g, a};
            }
        }
    }
    return {};
}

// After an edit took a cell away without paging: a page it emptied closes up, so that the pages
// in use are numbered from 0 without a gap. The grid shows page i as the cells numbered i, and the
// page count leaves the emptied page out: the cells of the pages after a gap would not be shown.
void closeEmptiedPages(QList<LaunchpadGroupPtr>& groups)
{
    compactEmptyPages(groups);
}

} // namespace

void LaunchpadDataManager::relayoutAllGroups()
{
    const int room = capacity();
    QList<LaunchpadGroupPtr> groups = allGroups_;
    std::stable_sort(groups.begin(), groups.end(), [](const LaunchpadGroupPtr& a, const LaunchpadGroupPtr& b) {
        return a->page() != b->page() ? a->page() < b->page() : a->order() < b->order();
    });
    for (qsizetype i = 0; i < groups.size(); ++i) {
        groups[i]->setPage(static_cast<int>(i / room));
        groups[i]->setOrder(static_cast<int>(i % room));
    }
    allGroups_ = std::move(groups);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
}

bool LaunchpadDataManager::placeGroup(const LaunchpadGroupPtr& group, const GroupPlace& place)
{
    QList<LaunchpadGroupPtr> groups = allGroups_;
    if (place.anchorId.isEmpty()) {
        // The only cell: it keeps its page.
        qsizetype at = groups.size();
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i]->page() > group->page()) {
                at = i;
                break;
            }
        }
        groups.insert(at, group);
    } else {
        const qsizetype anchor = indexOfGroup(groups, place.anchorId);
        if (anchor < 0) {
            return false;
        }
        const int page = groups[anchor]->page();
        if (place.ownPage) {
            // A page of its own between the anchor's and its neighbour: the pages beyond move up
            // by one, which the paging below closes again. Alone on its page, the cell pushes
            // nothing onto another.
            for (const LaunchpadGroupPtr& each : std::as_const(groups)) {
                if (each->page() > page || (place.beforeAnchor && each->page() == page)) {
                    each->setPage(each->page() + 1);
                }
            }
            group->setPage(place.beforeAnchor ? page : page + 1);
        } else {
            group->setPage(page);
        }
        groups.insert(place.beforeAnchor ? anchor : anchor + 1, group);
    }
    // A page that took the cell when it was full pushes its last cell onto the next page.
    allGroups_ = paginateGroups(capacity(), groups);
    return true;
}

bool LaunchpadDataManager::moveGroup(QString groupId, const GroupPlace& place)
{
    const qsizetype index = indexOfGroup(allGroups_, groupId);
    if (index < 0 || place.anchorId == groupId
        || (!place.anchorId.isEmpty() && indexOfGroup(allGroups_, place.anchorId) < 0)) {
        return false;
    }
    const LaunchpadGroupPtr group = allGroups_.takeAt(index);
    placeGroup(group, place);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
    return true;
}

LaunchpadAppPtr LaunchpadDataManager::takeAppOutOfFolder(const QString& appId, const QString& folderId)
{
    const qsizetype index = indexOfGroup(allGroups_, folderId);
    if (index < 0 || !allGroups_[index]->isFolder()) {
        return {};
    }
    const LaunchpadGroupPtr folder = allGroups_[index];
    LaunchpadAppPtr taken;
    for (const LaunchpadAppPtr& app : folder->apps()) {
        if (app->id() == appId) {
            taken = app;
            break;
        }
    }
    if (!taken) {
        return {};
    }
    folder->apps().removeIf([&appId](const LaunchpadAppPtr& app) { return app->id() == appId; });
    if (folder->apps().isEmpty()) {
        allGroups_.removeAt(index);
    }
    return taken;
}

namespace {

// Whether the folder holds the application, and whether it would hold nothing else.
struct FolderHolding {
    bool holds = false;
    bool onlyOne = false;
};

FolderHolding folderHolding(const QList<LaunchpadGroupPtr>& groups, const QString& folderId, const QString& appId)
{
    const qsizetype index = indexOfGroup(groups, folderId);
    if (index < 0 || !groups[index]->isFolder()) {
        return {};
    }
    const QList<LaunchpadAppPtr>& apps = groups[index]->apps();
    const bool holds = std::any_of(apps.begin(), apps.end(), [&appId](const LaunchpadAppPtr& app) { return app->id() == appId; });
    const bool others = std::any_of(apps.begin(), apps.end(), [&appId](const LaunchpadAppPtr& app) { return app->id() != appId; });
    return {holds, holds && !others};
}

} // namespace

bool LaunchpadDataManager::moveAppOutOfFolder(QString appId, QString folderId, QString newGroupId, const GroupPlace& place)
{
    const FolderHolding holding = folderHolding(allGroups_, folderId, appId);
    // The anchor must outlast the move: an emptied folder goes.
    const bool anchorStays = place.anchorId.isEmpty()
                             || (indexOfGroup(allGroups_, place.anchorId) >= 0
                                 && !(place.anchorId == folderId && holding.onlyOne));
    if (!holding.holds || !anchorStays || newGroupId.isEmpty() || indexOfGroup(allGroups_, newGroupId) >= 0) {
        return false;
    }
    const int folderPage = allGroups_[indexOfGroup(allGroups_, folderId)]->page();
    const LaunchpadAppPtr app = takeAppOutOfFolder(appId, folderId);
    // The carried cell as the grid made it: no name of its own, the folder's page until placed.
    placeGroup(LaunchpadGroup::make({newGroupId, QString(), {app}, 0, folderPage, false}), place);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
    return true;
}

bool LaunchpadDataManager::moveAppOutOfFolderOnto(QString appId, QString folderId, QString newGroupId, QString targetId)
{
    const FolderHolding holding = folderHolding(allGroups_, folderId, appId);
    if (!holding.holds || targetId == folderId || indexOfGroup(allGroups_, targetId) < 0) {
        return false;
    }
    // The merge is asked before anything changes: one it refuses leaves the application in its
    // folder, rather than on no cell at all.
    const LaunchpadGroupPtr folder = allGroups_[indexOfGroup(allGroups_, folderId)];
    const auto carriedApp = std::find_if(folder->apps().cbegin(), folder->apps().cend(),
                                         [&appId](const LaunchpadAppPtr& app) { return app->id() == appId; });
    const LaunchpadGroupPtr target = allGroups_[indexOfGroup(allGroups_, targetId)];
    const GroupMerge::Side<LaunchpadAppPtr> carried{newGroupId, false, QString(), {*carriedApp}};
    const auto merged = GroupMerge::merge(carried, GroupMerge::sideOf(*target));
    if (!merged) {
        return false;
    }
    takeAppOutOfFolder(appId, folderId);
    GroupMerge::apply(*merged, *target);
    allGroups_ = paginateGroups(capacity(), allGroups_);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
    return true;
}

void LaunchpadDataManager::repaginateGroups()
{
    allGroups_ = paginateGroups(capacity(), allGroups_);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
}

void LaunchpadDataManager::applyRestoredLayout(std::function<void()> completion)
{
    // The store now holds the restored layout; until it has been loaded, nothing in memory may
    // be written back over it, and what was left unsaved is given up for it.
    forgetUnsavedChanges();
    if (layoutFromStore_) {
        groupsBeforeRestore_ = allGroups_;
    }
    layoutFromStore_ = false;
    allGroups_.clear();

    QPointer<LaunchpadDataManager> self(this);
    platform::DispatchQueue::main().asyncAfter(restoreDelay, [self, completion = std::move(completion)]() mutable {
        if (self) {
            self->rescanAndReload(true, std::move(completion));
        }
    });
}

void LaunchpadDataManager::hideApp(const LaunchpadAppPtr& app)
{
    if (!app) {
        return;
    }
    const AppPlace place = placeOfApp(allGroups_, app->id());
    if (place.group < 0) {
        return;
    }
    DisplayUpdateMode mode = DisplayUpdateMode::structure;
    const LaunchpadGroupPtr group = allGroups_[place.group];
    if (group->isFolder()) {
        group->apps().removeAt(place.app);
        if (group->apps().isEmpty()) {
            allGroups_.removeAt(place.group);
        } else {
            mode = DisplayUpdateMode::contentOnly; // a folder left with one application stays one
        }
    } else {
        allGroups_.removeAt(place.group);
    }
    closeEmptiedPages(allGroups_);
    // The grid shows the change only once the store has recorded it, whatever the outcome.
    QPointer<LaunchpadDataManager> self(this);
    setHiddenInStore(app->id(), true, [self, mode] {
        if (self) {
            self->publishDisplayUpdate(mode);
        }
    });
    writeUnsavedChanges();
}

void LaunchpadDataManager::unhideApp(const LaunchpadAppPtr& app, std::function<void()> completion)
{
    if (!app) {
        if (completion) {
            completion();
        }
        return;
    }
    // The store places the application; the reload brings it into the arrangement.
    QPointer<LaunchpadDataManager> self(this);
    setHiddenInStore(app->id(), false, [self, completion = std::move(completion)] {
        if (self) {
            self->startReloadFromStore();
        }
        if (completion) {
            completion();
        }
    });
    writeUnsavedChanges();
}

void LaunchpadDataManager::renameGroup(QString groupId, QString name)
{
    const qsizetype index = indexOfGroup(allGroups_, groupId);
    if (index < 0) {
        return;
    }
    // Stored as given: an empty name shows "Untitled".
    allGroups_[index]->setName(name);
    publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    if (!writeEditWithArrangement()) {
        store_.renameGroup(groupId, name, trackWrite(false));
        writeUnsavedChanges();
    }
}

void LaunchpadDataManager::setAppAlias(QString appId, QString alias)
{
    const AppPlace place = placeOfApp(allGroups_, appId);
    if (place.group < 0) {
        return;
    }
    // Recomputes both alias keys, so a search finds the new alias at once.
    allGroups_[place.group]->apps()[place.app]->setAlias(alias);
    publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    if (!writeEditWithArrangement()) {
        store_.setAlias(appId, alias, trackWrite(false));
        writeUnsavedChanges();
    }
}

void LaunchpadDataManager::ungroupFolder(const LaunchpadGroupPtr& folder)
{
    if (!folder) {
        return;
    }
    qsizetype index = -1;
    for (qsizetype i = 0; i < allGroups_.size(); ++i) {
        if (allGroups_[i]->id() == folder->id() && allGroups_[i]->isFolder()) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        return;
    }
    QList<LaunchpadGroupPtr> cells;
    cells.reserve(folder->apps().size());
    for (const LaunchpadAppPtr& app : folder->apps()) {
        cells.append(LaunchpadGroup::make({newGroupId(), app->name(), {app}, 0, folder->page(), false}));
    }
    // The new cells stand where the folder stood, in its application order.
    QList<LaunchpadGroupPtr> groups = allGroups_;
    const QString folderId = folder->id();
    groups = groups.mid(0, index) + cells + groups.mid(index);
    groups.removeIf([&folderId](const LaunchpadGroupPtr& group) { return group->id() == folderId; });

    allGroups_ = paginateGroups(capacity(), groups);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    writeBack();
}

void LaunchpadDataManager::mergeGroups(const QString& sourceGroupId, const QString& targetGroupId)
{
    if (const auto outcome = mergeOutcome(sourceGroupId, targetGroupId)) {
        applyMerge(*outcome);
    }
}

std::optional<GroupMerge::Result<LaunchpadAppPtr>> LaunchpadDataManager::mergeOutcome(const QString& sourceGroupId,
                                                                                      const QString& targetGroupId) const
{
    const qsizetype sourceIndex = indexOfGroup(allGroups_, sourceGroupId);
    const qsizetype targetIndex = indexOfGroup(allGroups_, targetGroupId);
    if (sourceIndex < 0 || targetIndex < 0) {
        return std::nullopt;
    }
    return GroupMerge::merge(GroupMerge::sideOf(*allGroups_[sourceIndex]), GroupMerge::sideOf(*allGroups_[targetIndex]));
}

void LaunchpadDataManager::applyMerge(const GroupMerge::Result<LaunchpadAppPtr>& outcome)
{
    const qsizetype sourceIndex = indexOfGroup(allGroups_, outcome.removedId);
    const qsizetype targetIndex = indexOfGroup(allGroups_, outcome.keptId);
    if (sourceIndex < 0 || targetIndex < 0 || sourceIndex == targetIndex) {
        return;
    }
    const LaunchpadGroupPtr target = allGroups_[targetIndex];
    // The outcome was read when the tile was dropped; the cells may have changed while it settled
    // (a hide). Its applications that are still in the two cells keep its order, and any that
    // joined them since follow, so no application is lost or brought back.
    const QList<LaunchpadAppPtr> present = target->apps() + allGroups_[sourceIndex]->apps();
    GroupMerge::Result<LaunchpadAppPtr> merged = outcome;
    merged.items.removeIf([&present](const LaunchpadAppPtr& app) { return !present.contains(app); });
    for (const LaunchpadAppPtr& app : present) {
        if (!merged.items.contains(app)) {
            merged.items.append(app);
        }
    }
    GroupMerge::apply(merged, *target);
    // The target keeps its page and order; nothing is paged.
    allGroups_.removeAt(sourceIndex);
    closeEmptiedPages(allGroups_);
    publishDisplayUpdate(DisplayUpdateMode::structure);
    // The store gets the same result, its applications by id.
    GroupMerge::Result<QString> stored{merged.keptId, merged.removedId, merged.becameFolder, merged.name, {}};
    for (const LaunchpadAppPtr& app : std::as_const(merged.items)) {
        stored.items.append(app->id());
    }
    if (!writeEditWithArrangement()) {
        store_.mergeGroups(stored, trackWrite(false));
        writeUnsavedChanges();
    }
}

void LaunchpadDataManager::moveAppToFolder(QString appId, QString folderId)
{
    const AppPlace place = placeOfApp(allGroups_, appId);
    const qsizetype targetIndex = indexOfGroup(allGroups_, folderId);
    if (place.group < 0 || targetIndex < 0 || place.group == targetIndex) {
        return;
    }
    const LaunchpadGroupPtr source = allGroups_[place.group];
    const LaunchpadGroupPtr target = allGroups_[targetIndex];
    QList<LaunchpadAppPtr> moving;
    for (const LaunchpadAppPtr& app : source->apps()) {
        if (app->id() == appId) {
            moving.append(app);
        }
    }
    target->apps().append(moving);

    DisplayUpdateMode mode = DisplayUpdateMode::structure;
    if (source->isFolder()) {
        source->apps().removeIf([&appId](const LaunchpadAppPtr& app) { return app->id() == appId; });
        if (source->apps().isEmpty()) {
            allGroups_.removeOne(source);
        } else {
            mode = DisplayUpdateMode::contentOnly;
        }
    } else {
        allGroups_.removeOne(source);
    }
    closeEmptiedPages(allGroups_);
    publishDisplayUpdate(mode);
    if (!writeEditWithArrangement()) {
        store_.moveApp(appId, folderId, trackWrite(false));
        writeUnsavedChanges();
    }
}

void LaunchpadDataManager::reorderFolderApps(const QString& folderId, const QStringList& appIds)
{
    LaunchpadGroupPtr folder;
    for (const LaunchpadGroupPtr& group : allGroups_) {
        if (group->id() == folderId && group->isFolder()) {
            folder = group;
            break;
        }
    }
    if (!folder) {
        return;
    }
    const QList<LaunchpadAppPtr>& current = folder->apps();
    QHash<QString, LaunchpadAppPtr> byId;
    byId.reserve(current.size());
    for (const LaunchpadAppPtr& app : current) {
        if (!byId.contains(app->id())) { // ids are unique within a folder; the first one counts
            byId.insert(app->id(), app);
        }
    }
    QSet<const LaunchpadApp*> placed;
    QList<LaunchpadAppPtr> reordered;
    reordered.reserve(current.size());
    for (const QString& id : appIds) {
        const LaunchpadAppPtr app = byId.value(id);
        if (app && !placed.contains(app.get())) {
            placed.insert(app.get());
            reordered.append(app);
        }
    }
    // Applications the list did not name follow in their previous order, so none is lost.
    for (const LaunchpadAppPtr& app : current) {
        if (!placed.contains(app.get())) {
            reordered.append(app);
        }
    }
    folder->setApps(std::move(reordered));
    publishDisplayUpdate(DisplayUpdateMode::contentOnly);
    writeBack();
}

} // namespace ambrix

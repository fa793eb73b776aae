#include "backup/NativeLaunchpadLayout.h"

#include "catalog/AppEntity.h"
#include "catalog/GroupEntity.h"
#include "platform/store/StoreTransaction.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace ambrix {

using platform::StoreError;
using platform::StoreTransaction;

namespace {

// The walk's state while it inserts inside one unit.
class TreeWriter {
public:
    TreeWriter(StoreTransaction& unit, const QList<LaunchpadAppPtr>& installed,
               const std::function<void(qsizetype)>& recordWritten)
        : unit_(unit), recordWritten_(recordWritten)
    {
        // The first installed application of each bundle identifier, in scan order. An empty
        // identifier matches nothing: rows without one would otherwise all take the same
        // application.
        for (const LaunchpadAppPtr& app : installed) {
            if (app && !app->bundleId().isEmpty() && !firstByBundleId_.contains(app->bundleId())) {
                firstByBundleId_.insert(app->bundleId(), app);
            }
        }
    }

    StoreError error;
    QStringList placed;

    // The installed application a layout tile stands for, unless it is placed already.
    LaunchpadAppPtr match(const NativeLaunchpadApp* record) const
    {
        if (!record || record->bundleId.isEmpty()) {
            return nullptr;
        }
        LaunchpadAppPtr app = firstByBundleId_.value(record->bundleId);
        if (!app || placedSet_.contains(record->bundleId)) {
            return nullptr;
        }
        return app;
    }

    void markPlaced(const QString& bundleId)
    {
        placed.append(bundleId);
        placedSet_.insert(bundleId);
    }

    bool isPlaced(const QString& bundleId) const { return placedSet_.contains(bundleId); }

    // Inserts a group; false (with `error`) when the store refused.
    bool insertGroup(GroupEntity& group)
    {
        group.id = newEntityIdentifier();
        if ((error = group.insert(unit_))) {
            return false;
        }
        wrote();
        return true;
    }

    bool insertApp(const LaunchpadApp& installed, const QString& name, qint64 order, qint64 groupRow, qint64 index)
    {
        AppEntity entity;
        entity.id = installed.id();
        entity.bundleId = installed.bundleId();
        entity.bundleName = installed.bundleName();
        entity.version = installed.version();
        entity.build = installed.build();
        entity.url = installed.url();
        entity.name = name;
        entity.order = order;
        entity.group = groupRow;
        entity.groupIndex = index;
        if ((error = entity.insert(unit_))) {
            return false;
        }
        wrote();
        return true;
    }

private:
    void wrote()
    {
        ++written_;
        if (recordWritten_) {
            recordWritten_(written_);
        }
    }

    StoreTransaction& unit_;
    const std::function<void(qsizetype)>& recordWritten_;
    QHash<QString, LaunchpadAppPtr> firstByBundleId_;
    QSet<QString> placedSet_;
    qsizetype written_ = 0;
};

QList<NativeLaunchpadItem> ofType(const QList<NativeLaunchpadItem>& items, NativeLaunchpadItemType type)
{
    QList<NativeLaunchpadItem> result;
    for (const NativeLaunchpadItem& item : items) {
        if (item.type == type) {
            result.append(item);
        }
    }
    return result;
}

} // namespace

std::variant<NativeImportCounts, StoreError> NativeLaunchpadLayout::build(
    StoreTransaction& unit, const NativeLaunchpadTree& tree, const QList<LaunchpadAppPtr>& installed,
    const std::function<void(qsizetype)>& recordWritten)
{
    for (const char* table : {GroupEntity::entityName, AppEntity::entityName}) {
        // The table names are the program's own constants, never data.
        if (StoreError error = unit.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)))) {
            return error;
        }
    }

    auto byOrdering = [](const NativeLaunchpadItem& a, const NativeLaunchpadItem& b) { return a.ordering < b.ordering; };
    QHash<int, QList<NativeLaunchpadItem>> children;
    for (const NativeLaunchpadItem& item : tree.items) {
        children[item.parentId].append(item);
    }
    for (QList<NativeLaunchpadItem>& list : children) {
        std::stable_sort(list.begin(), list.end(), byOrdering);
    }
    auto childrenOf = [&children](const NativeLaunchpadItem& item) {
        bool ok = false;
        const int key = item.rowId.toInt(&ok);
        return ok ? children.value(key) : QList<NativeLaunchpadItem>();
    };
    // In the tree, type 3 are the pages and type 2 the folders.
    QList<NativeLaunchpadItem> pages;
    for (const NativeLaunchpadItem& item : children.value(1)) {
        if (item.type == NativeLaunchpadItemType::folder) {
            pages.append(item);
        }
    }

    TreeWriter writer(unit, installed, recordWritten);
    int folderCount = 0;
    qint64 page = -1;
    for (const NativeLaunchpadItem& pageItem : pages) {
        const QList<NativeLaunchpadItem> pageChildren = childrenOf(pageItem);
        const QList<NativeLaunchpadItem> appChildren = ofType(pageChildren, NativeLaunchpadItemType::app);
        const QList<NativeLaunchpadItem> folderChildren = ofType(pageChildren, NativeLaunchpadItemType::page);
        // A page with content takes the next number; an empty one takes none. (Content with
        // negative orderings still counts, so that nothing lands on the hidden page -1.)
        if (appChildren.isEmpty() && folderChildren.isEmpty()) {
            continue;
        }
        ++page;

        for (const NativeLaunchpadItem& child : appChildren) {
            const auto record = tree.apps.constFind(child.rowId);
            const LaunchpadAppPtr app = writer.match(record == tree.apps.cend() ? nullptr : &*record);
            if (!app) {
                continue;
            }
            GroupEntity group;
            group.page = page;
            group.order = child.ordering;
            if (!writer.insertGroup(group) || !writer.insertApp(*app, record->title, 0, group.rowid, 0)) {
                return writer.error;
            }
            writer.markPlaced(app->bundleId());
        }

        for (const NativeLaunchpadItem& folder : folderChildren) {
            const auto groupRecord = tree.groups.constFind(folder.rowId);
            const QString name = groupRecord == tree.groups.cend() ? QString() : groupRecord->title.trimmed();
            // The folder's applications across its own pages, with the titles of their tiles.
            QList<std::pair<LaunchpadAppPtr, QString>> members;
            for (const NativeLaunchpadItem& folderPage : ofType(childrenOf(folder), NativeLaunchpadItemType::folder)) {
                for (const NativeLaunchpadItem& child : ofType(childrenOf(folderPage), NativeLaunchpadItemType::app)) {
                    const auto record = tree.apps.constFind(child.rowId);
                    const LaunchpadAppPtr app = writer.match(record == tree.apps.cend() ? nullptr : &*record);
                    if (!app) {
                        continue;
                    }
                    members.append({app, record->title});
                    writer.markPlaced(app->bundleId());
                }
            }
            if (members.isEmpty()) {
                continue; // every application of it is missing
            }
            GroupEntity group;
            group.name = name;
            group.page = page;
            group.order = folder.ordering;
            group.isFolder = true;
            if (!writer.insertGroup(group)) {
                return writer.error;
            }
            // The order runs on across the folder's pages, so that no two members share one.
            for (qsizetype i = 0; i < members.size(); ++i) {
                if (!writer.insertApp(*members[i].first, members[i].second, i, group.rowid, i)) {
                    return writer.error;
                }
            }
            ++folderCount;
        }
    }

    // Everything installed that the layout did not place, on one page after the last.
    qint64 index = 0;
    for (const LaunchpadAppPtr& app : installed) {
        if (!app || writer.isPlaced(app->bundleId())) {
            continue;
        }
        GroupEntity group;
        group.page = page + 1;
        group.order = index;
        if (!writer.insertGroup(group) || !writer.insertApp(*app, app->name(), 0, group.rowid, 0)) {
            return writer.error;
        }
        ++index;
    }

    return NativeImportCounts{static_cast<int>(writer.placed.size()), folderCount, static_cast<int>(page + 1)};
}

} // namespace ambrix

#include "catalog/ApplicationManager.h"

#include "app/AppState.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/GroupEntity.h"
#include "catalog/PageCapacity.h"
#include "catalog/PersistenceController.h"
#include "catalog/SourceEntity.h"
#include "platform/bundle/BundlePaths.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTransaction.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace ambrix {

const QString ApplicationManager::syncContextName = QStringLiteral("syncContext");
const QString ApplicationManager::loadContextName = QStringLiteral("featData");
const QString ApplicationManager::writeBackContextName = QStringLiteral("syncView");
const QString ApplicationManager::mergeGroupContextName = QStringLiteral("mergeGroup");
const QString ApplicationManager::mergeFolderContextName = QStringLiteral("mergeFolder");

ApplicationManager& ApplicationManager::shared()
{
    // Made once, on first use from any thread, and never released.
    static ApplicationManager* manager = new ApplicationManager(PersistenceController::shared().container());
    return *manager;
}

ApplicationManager::ApplicationManager(std::shared_ptr<platform::Store> container) : container_(std::move(container)) {}

platform::StoreContext ApplicationManager::mainContext() const
{
    return container_ ? container_->mainContext() : platform::StoreContext();
}

platform::StoreContext ApplicationManager::newBackgroundContext(const QString& name) const
{
    return container_ ? container_->newBackgroundContext(name) : platform::StoreContext();
}

QStringList ApplicationManager::unavailableSourcePaths(platform::StoreTransaction& unit)
{
    return fetchUnavailableSourcePaths(unit).value_or(QStringList());
}

std::optional<QStringList> ApplicationManager::fetchUnavailableSourcePaths(platform::StoreTransaction& unit)
{
    const std::optional<QList<SourceEntity>> rows = SourceEntity::fetch(
        unit, FetchRequest{.predicate = QStringLiteral("enabled = 1 AND type = ?"),
                           .arguments = {static_cast<qint64>(AppDirectoryPath::Kind::external)}});
    if (!rows) {
        return std::nullopt;
    }
    QStringList paths;
    if (rows->isEmpty()) {
        return paths;
    }
    // A folder on a removable volume counts only while the volume is mounted: the empty folder
    // left where it was mounted must not make the sync delete every application on it.
    const CatalogEnvironment environment = CatalogEnvironment::current();
    const platform::MountTable mounts = environment.mounts();
    for (const SourceEntity& row : *rows) {
        if (!environment.isExternalFolderAvailable(row.path, mounts)) {
            paths.append(row.path);
        }
    }
    return paths;
}

bool ApplicationManager::isUnderUnavailableSource(const QUrl& url, const QStringList& paths)
{
    const QString path = platform::BundlePaths::standardized(url);
    if (path.isEmpty()) {
        return false;
    }
    for (const QString& folder : paths) {
        const QString standardizedFolder = platform::BundlePaths::standardized(folder);
        if (standardizedFolder.isEmpty()) {
            continue;
        }
        if (path == standardizedFolder || path.startsWith(standardizedFolder + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

std::optional<GroupPlacement> ApplicationManager::placementForNewGroup(platform::StoreTransaction& unit,
                                                                       bool fromBackup, int capacity, bool scroll)
{
    const std::optional<QList<GroupEntity>> groups = GroupEntity::fetch(
        unit, FetchRequest{.predicate = QStringLiteral("page != ?"), .arguments = {GroupEntity::hiddenPage},
                           .sortBy = QStringLiteral("\"order\"")});
    if (!groups) {
        return std::nullopt;
    }
    const qint64 perPage = std::max(capacity, 1);
    // Cells per page and the highest order on each page, pages ascending.
    QMap<qint64, qint64> counts;
    QMap<qint64, qint64> highestOrder;
    for (const GroupEntity& group : *groups) {
        counts[group.page] += 1;
        const auto found = highestOrder.constFind(group.page);
        if (found == highestOrder.constEnd() || group.order > *found) {
            highestOrder[group.page] = group.order;
        }
    }

    qint64 page = 1;
    if (fromBackup) {
        page = GroupEntity::restorePage;
    } else if (counts.isEmpty()) {
        page = 1;
    } else if (scroll) {
        page = counts.lastKey();
        if (counts.value(page) >= perPage) {
            page += 1;
        }
    } else {
        page = counts.lastKey() + 1;
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() < perPage) {
                page = it.key();
                break;
            }
        }
    }
    const auto found = highestOrder.constFind(page);
    const qint64 order = found == highestOrder.constEnd() ? 1 : *found + 1;
    return GroupPlacement{page, order};
}

int ApplicationManager::currentCapacity()
{
    return pageCapacity(AppState::shared());
}

bool ApplicationManager::currentStyleIsScroll()
{
    return AppState::shared().browsingStyle() == BrowsingStyleType::scroll;
}

} // namespace ambrix

/*
 * Makes the shared manager over PersistenceController's store and implements the few facade calls
 * that are more than one-line forwards. These cover the contexts, which fall back to empty ones
 * without a store, the scan of the enabled folders, and the capacity and style read from AppState.
 */
#include "catalog/ApplicationManager.h"

#include "app/AppState.h"
#include "catalog/AppEntity.h"
#include "catalog/PageCapacity.h"
#include "catalog/PersistenceController.h"
#include "platform/store/Store.h"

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

// Members are built in declaration order, so sources_ exists before sync_ is handed a reference to
// it; a null store is passed to every part unchanged.
ApplicationManager::ApplicationManager(std::shared_ptr<platform::Store> container)
    : container_(container), sources_(container), sync_(container, sources_), layout_(container)
{
}

platform::StoreContext ApplicationManager::mainContext() const
{
    return container_ ? container_->mainContext() : platform::StoreContext();
}

platform::StoreContext ApplicationManager::newBackgroundContext(const QString& name) const
{
    return container_ ? container_->newBackgroundContext(name) : platform::StoreContext();
}

ApplicationManager::ScanResult ApplicationManager::scanEnabledFolders()
{
    // Starts false so that, unless the sources call reports the stored custom folders as read, the
    // scan counts as incomplete.
    bool storedFoldersRead = false;
    ScanResult result = ApplicationScanner::scan(sources_.enabledAppDirectoryScanPaths(&storedFoldersRead));
    // Overwrites whatever the scanner set, so completeness depends only on whether the stored
    // folders were read.
    result.complete = storedFoldersRead;
    return result;
}

void ApplicationManager::syncIncrementally(platform::StoreTransaction& unit, bool fromBackup,
                                           const QList<LaunchpadAppPtr>& scanned, QList<AppEntity> rows, int capacity,
                                           BrowsingStyleType browsingStyle, const QStringList& unreadableFolders)
{
    sync_.syncIncrementally(unit, fromBackup, scanned, std::move(rows), capacity, browsingStyle, unreadableFolders);
}

int ApplicationManager::currentCapacity()
{
    return pageCapacity(AppState::shared());
}

bool ApplicationManager::currentStyleIsScroll()
{
    // Any style other than scroll counts as paged.
    return AppState::shared().browsingStyle() == BrowsingStyleType::scroll;
}

} // namespace ambrix

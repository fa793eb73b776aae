/*
 * Adapts the display model's CatalogStore calls to ApplicationManager, passing arguments and
 * completions through unchanged. The manager's background-context writes (hide, merge, move,
 * layout write-back) take the completion themselves. renameGroup and setAlias write on the main
 * context and hand back their error at once, and completeLater carries that error to the
 * completion. The layout load, hidden list and scan go straight to the manager.
 */
#include "catalog/ApplicationCatalogStore.h"

#include "catalog/ApplicationManager.h"
#include "platform/dispatch/DispatchQueue.h"

namespace ambrix {

namespace {

// A null completion is dropped. Otherwise the error is copied into the block, and the completion
// runs on a later turn of the main queue, never inside the caller's own call.
void completeLater(CatalogStore::WriteCompletion completion, const platform::StoreError& failure)
{
    if (completion) {
        platform::DispatchQueue::main().async([completion = std::move(completion), failure] { completion(failure); });
    }
}

} // namespace

ApplicationCatalogStore::ApplicationCatalogStore(ApplicationManager& manager) : manager_(manager) {}

LoadedLayout ApplicationCatalogStore::loadDisplayGroups()
{
    return manager_.loadDisplayGroups();
}

void ApplicationCatalogStore::syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups,
                                                     const QSet<QString>& layoutGroupIds, WriteCompletion completion)
{
    // A refusal is the manager's safeguard against wiping the stored layout; it completes all the
    // same, and the display model keeps or ends what is unsaved by its outcome.
    manager_.syncViewDataToDatabase(groups, layoutGroupIds, std::move(completion));
}

void ApplicationCatalogStore::setHidden(const QString& appId, bool hidden, WriteCompletion completion)
{
    manager_.setHidden(appId, hidden, std::move(completion));
}

QList<LaunchpadAppPtr> ApplicationCatalogStore::hiddenApps()
{
    return manager_.hiddenApps();
}

void ApplicationCatalogStore::mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion)
{
    manager_.mergeGroups(merged, std::move(completion));
}

void ApplicationCatalogStore::moveApp(const QString& appId, const QString& targetGroupId, WriteCompletion completion)
{
    manager_.moveApp(appId, targetGroupId, std::move(completion));
}

void ApplicationCatalogStore::renameGroup(const QString& groupId, const QString& name, WriteCompletion completion)
{
    // The rename is done before completeLater is called, so it is written even when `completion`
    // is null; only the report of its outcome is deferred.
    completeLater(std::move(completion), manager_.renameGroup(groupId, name));
}

// Same order as renameGroup: the alias is stored at once, and the completion only learns the
// returned error later.
void ApplicationCatalogStore::setAlias(const QString& appId, const QString& alias, WriteCompletion completion)
{
    completeLater(std::move(completion), manager_.setAlias(appId, alias));
}

void ApplicationCatalogStore::scanAndSync(bool fromBackup, std::function<void()> completion)
{
    manager_.scanAndSync(fromBackup, std::move(completion));
}

} // namespace ambrix

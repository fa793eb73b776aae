#include "catalog/ApplicationCatalogStore.h"

#include "catalog/ApplicationManager.h"

namespace ambrix {

ApplicationCatalogStore::ApplicationCatalogStore(ApplicationManager& manager) : manager_(manager) {}

LoadedLayout ApplicationCatalogStore::loadDisplayGroups()
{
    return manager_.loadDisplayGroups();
}

void ApplicationCatalogStore::syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups,
                                                     const QSet<QString>& layoutGroupIds)
{
    // A refusal is the manager's safeguard against wiping the stored layout; the display model
    // has nothing to do about it.
    manager_.syncViewDataToDatabase(groups, layoutGroupIds);
}

void ApplicationCatalogStore::setHidden(const QString& appId, bool hidden, std::function<void()> completion)
{
    manager_.setHidden(appId, hidden, std::move(completion));
}

QList<LaunchpadAppPtr> ApplicationCatalogStore::hiddenApps()
{
    return manager_.hiddenApps();
}

void ApplicationCatalogStore::mergeGroups(const GroupMerge::Result<QString>& merged)
{
    manager_.mergeGroups(merged);
}

void ApplicationCatalogStore::moveApp(const QString& appId, const QString& targetGroupId)
{
    manager_.moveApp(appId, targetGroupId);
}

void ApplicationCatalogStore::renameGroup(const QString& groupId, const QString& name)
{
    manager_.renameGroup(groupId, name);
}

void ApplicationCatalogStore::setAlias(const QString& appId, const QString& alias)
{
    manager_.setAlias(appId, alias);
}

void ApplicationCatalogStore::scanAndSync(bool fromBackup, std::function<void()> completion)
{
    manager_.scanAndSync(fromBackup, std::move(completion));
}

} // namespace ambrix

#pragma once

#include "catalog/CatalogStore.h"

namespace ambrix {

class ApplicationManager;

// The display model's store in the running application: each call goes to ApplicationManager,
// whose own rules stand. A failed layout load comes back as ok = false with no groups, so the
// display model keeps what it shows; a write-back that the manager refuses (an empty
// arrangement, or one made while a restore is pending) writes nothing; the groups of a
// write-back are read before the call returns, on the calling (main) thread; a hide's completion
// runs once the store's save has ended. Main thread.
class ApplicationCatalogStore final : public CatalogStore {
public:
    explicit ApplicationCatalogStore(ApplicationManager& manager);

    ApplicationManager& manager() const { return manager_; }

    LoadedLayout loadDisplayGroups() override;
    void syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                WriteCompletion completion) override;
    void setHidden(const QString& appId, bool hidden, WriteCompletion completion) override;
    QList<LaunchpadAppPtr> hiddenApps() override;
    void mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion) override;
    void moveApp(const QString& appId, const QString& targetGroupId, WriteCompletion completion) override;
    // These two write on the main context at once; their completion still comes later, behind
    // those of the writes queued before them.
    void renameGroup(const QString& groupId, const QString& name, WriteCompletion completion) override;
    void setAlias(const QString& appId, const QString& alias, WriteCompletion completion) override;
    void scanAndSync(bool fromBackup, std::function<void()> completion) override;

private:
    ApplicationManager& manager_;
};

} // namespace ambrix

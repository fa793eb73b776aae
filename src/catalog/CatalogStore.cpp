#include "catalog/CatalogStore.h"

#include "platform/dispatch/DispatchQueue.h"

namespace ambrix {

namespace {

// Stands in until ApplicationManager is connected here: every load fails, so the display model
// keeps an empty grid and never writes back; edits reach nothing; completions still run.
class UnconnectedCatalogStore final : public CatalogStore {
public:
    DisplayGroupsLoad loadDisplayGroups() override { return {}; }
    void syncViewDataToDatabase(const QList<LaunchpadGroupPtr>&) override {}
    void setHidden(const QString&, bool, std::function<void()> completion) override { later(std::move(completion)); }
    QList<LaunchpadAppPtr> hiddenApps() override { return {}; }
    void mergeGroups(const QString&, const QString&) override {}
    void moveApp(const QString&, const QString&) override {}
    void renameGroup(const QString&, const QString&) override {}
    void setAlias(const QString&, const QString&) override {}
    void scanAndSync(bool, std::function<void()> completion) override { later(std::move(completion)); }

private:
    static void later(std::function<void()> completion)
    {
        if (completion) {
            platform::DispatchQueue::main().async(std::move(completion));
        }
    }
};

} // namespace

CatalogStore& applicationCatalogStore()
{
    static auto* store = new UnconnectedCatalogStore;
    return *store;
}

} // namespace ambrix

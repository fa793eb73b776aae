#pragma once

// A fake store and a fixture for the display model's tests: the store hands out a prepared
// load, records every call (write-backs as the layout stood at the moment of the call), and
// keeps the completions of hiding and scanning until the test releases them.

#include "app/AppState.h"
#include "catalog/CatalogStore.h"
#include "catalog/LaunchpadDataManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ambrix::test {

// "id@page.order", folders with their applications in brackets: "F@0.1[a,b]".
inline QString describe(const LaunchpadGroupPtr& group)
{
    QString text = QStringLiteral("%1@%2.%3").arg(group->id()).arg(group->page()).arg(group->order());
    if (group->isFolder()) {
        QStringList apps;
        for (const LaunchpadAppPtr& app : group->apps()) {
            apps.append(app->id());
        }
        text += QLatin1Char('[') + apps.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

inline QStringList describe(const QList<LaunchpadGroupPtr>& groups)
{
    QStringList texts;
    for (const LaunchpadGroupPtr& group : groups) {
        texts.append(describe(group));
    }
    return texts;
}

inline QStringList ids(const QList<LaunchpadGroupPtr>& groups)
{
    QStringList result;
    for (const LaunchpadGroupPtr& group : groups) {
        result.append(group->id());
    }
    return result;
}

inline QStringList appIds(const QList<LaunchpadAppPtr>& apps)
{
    QStringList result;
    for (const LaunchpadAppPtr& app : apps) {
        result.append(app->id());
    }
    return result;
}

struct AppValues {
    QString id;
    QString name;
    QString alias;
    QString defaultName;
    std::optional<QDateTime> added;
    std::optional<QDateTime> opened;
};

inline LaunchpadAppPtr makeApp(const AppValues& values)
{
    LaunchpadApp::Fields fields;
    fields.id = values.id;
    fields.name = values.name.isEmpty() ? values.id : values.name;
    fields.alias = values.alias;
    fields.defaultName = values.defaultName;
    fields.addedDate = values.added;
    fields.lastOpenedDate = values.opened;
    fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(fields.name));
    return LaunchpadApp::make(std::move(fields));
}

inline LaunchpadAppPtr makeApp(const QString& id, const QString& name = {})
{
    return makeApp(AppValues{id, name, {}, {}, {}, {}});
}

inline LaunchpadGroupPtr single(const QString& id, int page = 0, int order = 0, LaunchpadAppPtr app = nullptr)
{
    if (!app) {
        app = makeApp(QStringLiteral("app-") + id, id);
    }
    return LaunchpadGroup::make({id, QString(), {app}, order, page, false});
}

inline LaunchpadGroupPtr folder(const QString& id, const QString& name, QList<LaunchpadAppPtr> apps, int page = 0,
                                int order = 0)
{
    return LaunchpadGroup::make({id, name, std::move(apps), order, page, true});
}

class FakeCatalogStore final : public CatalogStore {
public:
    struct HideCall {
        QString appId;
        bool hidden = false;
        WriteCompletion completion;
    };

    // What the next loads return.
    LoadedLayout load{{}, true};
    int loadCount = 0;
    // Each write-back as described when it was called.
    std::vector<QStringList> writeBacks;
    // The layout each write-back was made from (the groups it may delete).
    std::vector<QSet<QString>> writeBackLayouts;
    std::vector<HideCall> hideCalls;
    QList<LaunchpadAppPtr> hidden;
    int hiddenAppsReads = 0;
    // "merge S>T", "move A>G", "rename G=N", "alias A=X", "scan backup|normal".
    QStringList calls;
    std::vector<std::function<void()>> scanCompletions;
    // While set, every write (all but the hides, which finishHides() completes) fails with this
    // error; the writes complete later, from the main queue, as the store's do.
    platform::StoreError failWith;
    int failedWrites = 0;

    void complete(WriteCompletion completion)
    {
        const platform::StoreError failure = failWith;
        if (failure) {
            ++failedWrites;
        }
        platform::DispatchQueue::main().async([completion = std::move(completion), failure] {
            if (completion) {
                completion(failure);
            }
        });
    }

    LoadedLayout loadDisplayGroups() override
    {
        ++loadCount;
        return load;
    }
    void syncViewDataToDatabase(const QList<LaunchpadGroupPtr>& groups, const QSet<QString>& layoutGroupIds,
                                WriteCompletion completion) override
    {
        writeBacks.push_back(describe(groups));
        writeBackLayouts.push_back(layoutGroupIds);
        complete(std::move(completion));
    }
    void setHidden(const QString& appId, bool isHidden, WriteCompletion completion) override
    {
        hideCalls.push_back({appId, isHidden, std::move(completion)});
    }
    QList<LaunchpadAppPtr> hiddenApps() override
    {
        ++hiddenAppsReads;
        return hidden;
    }
    void mergeGroups(const GroupMerge::Result<QString>& merged, WriteCompletion completion) override
    {
        calls.append(QStringLiteral("merge %1>%2").arg(merged.removedId, merged.keptId));
        complete(std::move(completion));
    }
    void moveApp(const QString& appId, const QString& target, WriteCompletion completion) override
    {
        calls.append(QStringLiteral("move %1>%2").arg(appId, target));
        complete(std::move(completion));
    }
    void renameGroup(const QString& groupId, const QString& name, WriteCompletion completion) override
    {
        calls.append(QStringLiteral("rename %1=%2").arg(groupId, name));
        complete(std::move(completion));
    }
    void setAlias(const QString& appId, const QString& alias, WriteCompletion completion) override
    {
        calls.append(QStringLiteral("alias %1=%2").arg(appId, alias));
        complete(std::move(completion));
    }
    void scanAndSync(bool fromBackup, std::function<void()> completion) override
    {
        calls.append(fromBackup ? QStringLiteral("scan backup") : QStringLiteral("scan normal"));
        scanCompletions.push_back(std::move(completion));
    }

    // Finishes the store calls that were waiting, as the store would on the main thread, with
    // `failure` (none: saved).
    void finishHides(const platform::StoreError& failure = {})
    {
        auto pending = std::move(hideCalls);
        hideCalls.clear();
        for (HideCall& call : pending) {
            if (call.completion) {
                call.completion(failure);
            }
        }
    }
    void finishScans()
    {
        auto pending = std::move(scanCompletions);
        scanCompletions.clear();
        for (auto& completion : pending) {
            if (completion) {
                completion();
            }
        }
    }
};

// A data manager over the fake store and the settings of this test run, reset to a 7 × 5 grid
// in custom order; every publish is recorded.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drainMainQueue();
        AppState& state = AppState::shared();
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setSortBy(SortByType::custom);
        state.setSortOrder(SortOrderType::ascending);
        state.setShowHiddenAppsInSearch(false);
        state.setBrowsingStyle(BrowsingStyleType::paged);
        manager.setDidDataChange([this](const LaunchpadDisplayUpdate& update) { updates.push_back(update); });
    }

    void TearDown() override { drainMainQueue(); }

    void setGrid(int columns, int rows)
    {
        AppState::shared().setColumnsPerPage(columns);
        AppState::shared().setRowsPerPage(rows);
    }

    // Loads the groups through a full reload and forgets the publishes so far.
    void loadGroups(QList<LaunchpadGroupPtr> groups)
    {
        store.load = {std::move(groups), true};
        manager.reloadFromStore();
        drainMainQueue();
        updates.clear();
        store.writeBacks.clear();
        store.writeBackLayouts.clear();
    }

    const LaunchpadDisplayUpdate& lastUpdate() const { return updates.back(); }

    FakeCatalogStore store;
    LaunchpadDataManager manager{store, AppState::shared()};
    std::vector<LaunchpadDisplayUpdate> updates;
};

} // namespace ambrix::test

// The sync after a restore whose applications this machine does not have: one folder of
// 100,000 stored applications, none of them on disk. Every row goes, in one transaction.
// The figure to watch:
//   BM_SyncRemovesMissingApps/100000   a few seconds at most (the time grows with the rows,
//                                      not with their square: compare /10000)
#include "catalog/AppEntity.h"
#include "catalog/ApplicationManager.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/CatalogSchema.h"
#include "catalog/GroupEntity.h"
#include "platform/store/Store.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

namespace {

using ambrix::platform::StoreTransaction;

// A store of its own holding one restored folder of `count` applications that are not on disk,
// with the scan's fixed folders under an empty root.
struct RestoredCatalogue {
    // A directory of its own per instance, named by a fresh UUID, so that successive iterations
    // never share a store; it holds the empty home and the database file, and the destructor
    // removes it whole.
    QString root;
    // Optional so that the scope can be made only after the environment is filled in, and ended in
    // the destructor before the directory goes.
    std::optional<ambrix::ScopedCatalogEnvironment> scope;
    std::shared_ptr<ambrix::platform::Store> store;
    std::unique_ptr<ambrix::ApplicationManager> manager;

    // Builds a store of `count` rows; if the store fails to open, `manager` stays null, and if an
    // insert fails, nothing is saved, so the benchmark's row count check catches either case.
    explicit RestoredCatalogue(int count)
    {
        root = QDir::tempPath() + QStringLiteral("/catalog-sync-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir().mkpath(root + QStringLiteral("/home"));
        ambrix::CatalogEnvironment environment;
        environment.rootPrefix = root;
        environment.home = root + QStringLiteral("/home");
        // The scan's fixed folders now resolve under the new, empty root, so a scan finds none of
        // the stored applications.
        scope.emplace(environment);
        store = ambrix::platform::Store::open(
            {.path = root + QStringLiteral("/Ambrix.sqlite"), .migrations = ambrix::CatalogSchema::migrations()});
        if (!store) {
            return;
        }
        manager = std::make_unique<ambrix::ApplicationManager>(store);
        store->mainContext().performAndWait([&](StoreTransaction& unit) {
            ambrix::GroupEntity folder;
            folder.id = ambrix::newEntityIdentifier();
            folder.isFolder = true;
            folder.name = QStringLiteral("Restored");
            // A true result from the folder's insert ends the fill before any application row and
            // before the save.
            if (folder.insert(unit)) {
                return;
            }
            // One prepared statement reused for every row; version and build are the same literals
            // for all, and the seven placeholders are bound in their column order below.
            ambrix::platform::StoreStatement insert = unit.prepare(QStringLiteral(
                "INSERT INTO AppEntity (id, bundleId, bundleName, version, build, name, url, group_rowid, group_index) "
                "VALUES (?, ?, ?, '1.0', '1', ?, ?, ?, ?)"));
            for (int i = 0; i < count; ++i) {
                const QString name = QStringLiteral("Missing %1").arg(i);
                insert.bind(1, ambrix::newEntityIdentifier())
                    .bind(2, QStringLiteral("org.example.missing%1").arg(i))
                    .bind(3, name)
                    .bind(4, name)
                    .bind(5, QStringLiteral("file:///Applications/Missing") + QString::number(i) + QStringLiteral(".app/"))
                    .bind(6, folder.rowid)
                    .bind(7, qint64(i));
                // A true result from run stops the fill before the save.
                if (insert.run()) {
                    return;
                }
            }
            // One save for all rows, so the fill is one transaction.
            unit.save();
        });
    }

    // The manager goes before the store it was given, and the environment scope ends before its
    // root is deleted along with the database file.
    ~RestoredCatalogue()
    {
        manager.reset();
        store.reset();
        scope.reset();
        QDir(root).removeRecursively();
    }

    // Returns -1 if the count query yields no row.
    qint64 rowCount() const
    {
        qint64 count = -1;
        store->mainContext().performAndWait([&](StoreTransaction& unit) {
            auto rows = unit.query(QStringLiteral("SELECT count(*) FROM AppEntity"));
            if (rows.step()) {
                count = rows.int64(0);
            }
        });
        return count;
    }
};

// Each iteration builds a fresh restored store untimed, then times only one sync given an empty
// scan list and `true`, then checks, untimed, that every row was removed.
void BM_SyncRemovesMissingApps(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<RestoredCatalogue>(count);
        if (!catalogue->manager || catalogue->rowCount() != count) {
            state.SkipWithError("the restored store could not be made");
            return;
        }
        state.ResumeTiming();
        catalogue->manager->newBackgroundContext(ambrix::ApplicationManager::syncContextName)
            .performAndWait([&](StoreTransaction& unit) { catalogue->manager->syncScannedApps(unit, true, QList<ambrix::LaunchpadAppPtr>());
            });
        state.PauseTiming();
        if (catalogue->rowCount() != 0) {
            state.SkipWithError("the sync left missing applications behind");
            return;
        }
        // The teardown, directory removal included, runs while timing is paused.
        catalogue.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
// One iteration per size, because each iteration first writes up to 100,000 rows.
BENCHMARK(BM_SyncRemovesMissingApps)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

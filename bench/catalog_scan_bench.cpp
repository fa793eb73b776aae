// The scan reads one Info.plist per application, so its cost is set against the I/O floor: a
// stat and a read of the same files and nothing else. The figures to watch:
//   BM_RescanAndSync_NoChange   within 2× BM_InfoPlistIOFloor
//   BM_FirstFill                under 100 ms
#include "catalog/ApplicationManager.h"
#include "catalog/BundleMetadataCache.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/CatalogSchema.h"
#include "catalog/CatalogStore.h"
#include "catalog/LaunchpadDataManager.h"
#include "app/AppState.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTransaction.h"

#include "support/SampleApps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSampleCount = 1000;

// One folder of sample bundles, written once per run.
struct SampleFolder {
    QString root;
    QString folder;
    QStringList infoPlists;
    QString error;
};

const SampleFolder& sampleFolder()
{
    static const SampleFolder sample = [] {
        SampleFolder result;
        // The default folder "/Applications" of a catalogue environment rooted here.
        result.root = QDir::tempPath() + QStringLiteral("/catalog-scan-bench");
        result.folder = result.root + QStringLiteral("/Applications");
        ambrix::test::SampleAppOptions options;
        options.count = kSampleCount;
        options.withIcons = false;
        const ambrix::test::SampleAppSet set = ambrix::test::makeSampleApps(result.folder, options);
        result.error = set.error;
        for (const ambrix::test::SampleApp& app : set.apps) {
            result.infoPlists.append(app.infoPlistPath());
        }
        // Files written a moment ago are read every time (their stamps could still change
        // unseen); let them settle so that rescans meet them as they would meet installed ones.
        QThread::msleep(static_cast<unsigned long>(ambrix::BundleMetadataCache::settleSeconds * 1000) + 100);
        return result;
    }();
    return sample;
}

bool ready(benchmark::State& state)
{
    const SampleFolder& sample = sampleFolder();
    if (!sample.error.isEmpty()) {
        state.SkipWithError(qPrintable(sample.error));
        return false;
    }
    return true;
}

// A scan that reads and parses every Info.plist: the first scan of a run.
void BM_ScanApplications(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const QStringList folders = {sampleFolder().folder};
    for (auto _ : state) {
        state.PauseTiming();
        ambrix::BundleMetadataCache::shared().clear();
        state.ResumeTiming();
        const QList<ambrix::LaunchpadAppPtr> apps = ambrix::ApplicationManager::scanApplications(folders);
        if (apps.size() != kSampleCount) {
            state.SkipWithError("the scan did not find every sample bundle");
            return;
        }
        benchmark::DoNotOptimize(apps.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_ScanApplications)->Unit(benchmark::kMillisecond);

// A scan that finds every Info.plist unchanged since the last one.
void BM_RescanApplications(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const QStringList folders = {sampleFolder().folder};
    ambrix::ApplicationManager::scanApplications(folders);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ambrix::ApplicationManager::scanApplications(folders).data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_RescanApplications)->Unit(benchmark::kMillisecond);

// The least any scan must do: a stat and a read of every Info.plist.
void BM_InfoPlistIOFloor(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    std::vector<QByteArray> files;
    for (const QString& path : sampleFolder().infoPlists) {
        files.push_back(QFile::encodeName(path));
    }
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const QByteArray& file : files) {
            struct stat info {};
            if (::stat(file.constData(), &info) != 0) {
                continue;
            }
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
                bytes += static_cast<size_t>(n);
            }
            ::close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_InfoPlistIOFloor)->Unit(benchmark::kMillisecond);

// A fresh catalogue store and a manager over it, with the scan's fixed folders under the
// sample root (so that the default folders are the sample folder and nothing of the machine).
struct Catalogue {
    std::optional<ambrix::ScopedCatalogEnvironment> scope;
    std::shared_ptr<ambrix::platform::Store> store;
    std::unique_ptr<ambrix::ApplicationManager> manager;

    explicit Catalogue(const QString& name)
    {
        ambrix::CatalogEnvironment environment;
        environment.rootPrefix = sampleFolder().root;
        environment.home = sampleFolder().root + QStringLiteral("/home");
        scope.emplace(environment);
        const QString path = QDir::tempPath() + QStringLiteral("/catalog-scan-bench-") + name + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".sqlite");
        store = ambrix::platform::Store::open({.path = path, .migrations = ambrix::CatalogSchema::migrations()});
        if (store) {
            manager = std::make_unique<ambrix::ApplicationManager>(store);
        }
    }

    void sync(const QList<ambrix::LaunchpadAppPtr>& scanned)
    {
        manager->newBackgroundContext(ambrix::ApplicationManager::syncContextName)
            .performAndWait([&](ambrix::platform::StoreTransaction& unit) { manager->syncScannedApps(unit, false, scanned); });
    }

    qint64 rowCount()
    {
        qint64 count = -1;
        store->mainContext().performAndWait([&](ambrix::platform::StoreTransaction& unit) {
            auto rows = unit.query(QStringLiteral("SELECT count(*) FROM AppEntity"));
            if (rows.step()) {
                count = rows.int64(0);
            }
        });
        return count;
    }
};

// The first fill of an empty store with the scanned sample: rows, groups and one save.
void BM_FirstFill(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    const QList<ambrix::LaunchpadAppPtr> scanned =
        ambrix::ApplicationManager::scanApplications({sampleFolder().folder});
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogue = std::make_unique<Catalogue>(QStringLiteral("fill%1").arg(round++));
        if (!catalogue->manager) {
            state.SkipWithError("the store did not open");
            return;
        }
        state.ResumeTiming();
        catalogue->sync(scanned);
        state.PauseTiming();
        if (catalogue->rowCount() != kSampleCount) {
            state.SkipWithError("the first fill did not store every application");
            return;
        }
        const QString path = catalogue->store->path();
        catalogue.reset();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile::remove(path + suffix);
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rescan that a folder change starts when nothing changed: the scan of the enabled folders
// (the store's list of folders included) and the sync that matches every row and writes nothing.
void BM_RescanAndSync_NoChange(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Catalogue catalogue(QStringLiteral("rescan"));
    if (!catalogue.manager) {
        state.SkipWithError("the store did not open");
        return;
    }
    catalogue.sync(catalogue.manager->scanApplications());
    if (catalogue.rowCount() != kSampleCount) {
        state.SkipWithError("the first fill did not store every application");
        return;
    }
    for (auto _ : state) {
        const QList<ambrix::LaunchpadAppPtr> scanned = catalogue.manager->scanApplications();
        catalogue.sync(scanned);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_RescanAndSync_NoChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The layout load of 1,000 stored applications: every group with its applications, as the
// display model's reload reads it (the main thread waits for this).
void BM_LayoutLoad(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Catalogue catalogue(QStringLiteral("layout"));
    if (!catalogue.manager) {
        state.SkipWithError("the store did not open");
        return;
    }
    catalogue.sync(catalogue.manager->scanApplications());
    for (auto _ : state) {
        const ambrix::LoadedLayout result = catalogue.manager->loadDisplayGroups();
        if (!result.ok || result.groups.isEmpty()) {
            state.SkipWithError("the layout did not load");
            return;
        }
        benchmark::DoNotOptimize(result.groups.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_LayoutLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the load matters to a reload; the rest of the store is not asked here.
class LoadOnlyStore final : public ambrix::CatalogStore {
public:
    explicit LoadOnlyStore(ambrix::ApplicationManager& manager) : manager_(manager) {}
    ambrix::LoadedLayout loadDisplayGroups() override { return manager_.loadDisplayGroups(); }
    void syncViewDataToDatabase(const QList<ambrix::LaunchpadGroupPtr>&, const QSet<QString>&, WriteCompletion) override {}
    void setHidden(const QString&, bool, WriteCompletion completion) override { completion({}); }
    QList<ambrix::LaunchpadAppPtr> hiddenApps() override { return {}; }
    void mergeGroups(const ambrix::GroupMerge::Result<QString>&, WriteCompletion) override {}
    void moveApp(const QString&, const QString&, WriteCompletion) override {}
    void renameGroup(const QString&, const QString&, WriteCompletion) override {}
    void setAlias(const QString&, const QString&, WriteCompletion) override {}
    void scanAndSync(bool, std::function<void()> completion) override { completion(); }

private:
    ambrix::ApplicationManager& manager_;
};

// A reload of the display model from the real store and its publish to the grid's callback.
void BM_ReloadAndPublishFromStore(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Catalogue catalogue(QStringLiteral("reload"));
    if (!catalogue.manager) {
        state.SkipWithError("the store did not open");
        return;
    }
    catalogue.sync(catalogue.manager->scanApplications());
    LoadOnlyStore store(*catalogue.manager);
    ambrix::LaunchpadDataManager model(store, ambrix::AppState::shared());
    int published = 0;
    model.setDidDataChange([&](const ambrix::LaunchpadDisplayUpdate&) { ++published; });
    for (auto _ : state) {
        bool done = false;
        model.reloadFromStore([&] { done = true; });
        while (!done) {
            QCoreApplication::processEvents();
        }
    }
    if (published == 0) {
        state.SkipWithError("nothing was published");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSampleCount);
}
BENCHMARK(BM_ReloadAndPublishFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

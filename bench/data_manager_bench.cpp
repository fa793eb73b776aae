// The display model's two hot paths over 1,000 applications: one search keystroke (a publish
// that scores every application, orders the results and builds their cells) and a reload
// (paging the loaded arrangement and publishing it). The store is an in-memory fake, so only
// the display model's own work is measured. Names are invented: Latin words in several shapes
// and some Chinese names.
#include "app/AppState.h"
#include "catalog/CatalogStore.h"
#include "catalog/LaunchpadDataManager.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix;

// Sets both the number of invented applications and, through the arrangement, the size of every
// publish.
constexpr int applicationCount = 1000;

// Examples: i = 0 gives "QuillForge 1"; 240 is the 20 × 12 combinations of the two lists, so i =
// 240 repeats them as "QuillForge 2"; i = 9 gives "QQ" with the first ideograph name and "9"; i =
// 19 gives the second ideograph name and " 19".
QString inventedName(int i)
{
    static const QStringList first = {
        QStringLiteral("Quill"),  QStringLiteral("Harbor"), QStringLiteral("Pixel"),  QStringLiteral("Net"),
        QStringLiteral("Tiny"),   QStringLiteral("Vault"),  QStringLiteral("Mesh"),   QStringLiteral("Screen"),
        QStringLiteral("Archive"), QStringLiteral("Sky"),   QStringLiteral("Note"),   QStringLiteral("Photo"),
        QStringLiteral("Data"),   QStringLiteral("Code"),   QStringLiteral("Mail"),   QStringLiteral("Sound"),
        QStringLiteral("Word"),   QStringLiteral("Map"),    QStringLiteral("Disk"),   QStringLiteral("Clock")};
    static const QStringList second = {
        QStringLiteral("Forge"), QStringLiteral(" Studio"), QStringLiteral("Scope"), QStringLiteral(" Tunes"),
        QStringLiteral("Pad"),   QStringLiteral(" Pro"),    QStringLiteral("Lab"),   QStringLiteral(" Ruler"),
        QStringLiteral("Box"),   QStringLiteral(" Viewer"), QStringLiteral("Mate"),  QStringLiteral(" Expander")};
    static const QStringList ideographs = {
        QStringLiteral("计算器"), QStringLiteral("文件管理"), QStringLiteral("备忘录"), QStringLiteral("音乐播放"),
        QStringLiteral("视频剪辑"), QStringLiteral("系统设置"), QStringLiteral("浏览器"), QStringLiteral("词典"),
        QStringLiteral("天气"), QStringLiteral("相机"), QStringLiteral("日历"), QStringLiteral("地图")};
    if (i % 10 == 9) {
        // One in ten is Chinese, some of them mixed with Latin.
        const QString base = ideographs[(i / 10) % ideographs.size()];
        return i % 20 == 19 ? base + QStringLiteral(" %1").arg(i) : QStringLiteral("QQ") + base + QString::number(i);
    }
    return first[i % first.size()] + second[(i / first.size()) % second.size()] + QStringLiteral(" %1").arg(i / 240 + 1);
}

QList<LaunchpadGroupPtr> inventedArrangement()
{
    QList<LaunchpadAppPtr> apps;
    for (int i = 0; i < applicationCount; ++i) {
        LaunchpadApp::Fields fields;
        // The index padded to twelve digits, e.g. i = 42 ends in 000000000042, so every id is
        // unique.
        fields.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        fields.name = inventedName(i);
        // The file-system name: mostly the name itself, sometimes written without spaces, now and
        // then something else altogether.
        fields.defaultName = i % 7 == 0   ? QStringLiteral("Vendor Tool %1").arg(i)
                             : i % 3 == 0 ? QString(fields.name).remove(QLatin1Char(' '))
                                          : fields.name;
        // Every twenty-fifth application carries an alias as well.
        if (i % 25 == 0) {
            fields.alias = QStringLiteral("My ") + fields.name;
        }
        fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(fields.name));
        // Applications whose index is a multiple of three get no added date, so the added sort
        // also meets missing dates.
        if (i % 3 != 0) {
            // In UTC, as the workspace reports file dates.
            fields.addedDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i * 3600LL, Qt::UTC);
        }
        apps.append(LaunchpadApp::make(std::move(fields)));
    }
    // Mostly single cells, with a folder of five every fiftieth cell.
    QList<LaunchpadGroupPtr> groups;
    int index = 0;
    while (index < apps.size()) {
        // Group indices 49, 99, … are folders of five; every fifty groups hold 54 applications, so
        // 1,000 applications fill 18 such runs (900 groups, 972 applications) and 28 more single
        // cells: 928 groups.
        const bool isFolder = groups.size() % 50 == 49;
        const int take = isFolder ? 5 : 1;
        LaunchpadGroup::Fields fields;
        fields.id = QStringLiteral("group-%1").arg(groups.size());
        fields.name = isFolder ? QStringLiteral("Folder %1").arg(groups.size()) : QString();
        // Near the end mid returns fewer than five if fewer remain.
        fields.apps = apps.mid(index, take);
        fields.isFolder = isFolder;
        // Thirty-five groups per page, the 7 × 5 grid that resetSettings sets: group 35 starts
        // page 1 at order 0, and 928 groups span pages 0 to 26.
        fields.page = static_cast<int>(groups.size() / 35);
        fields.order = static_cast<int>(groups.size() % 35);
        groups.append(LaunchpadGroup::make(std::move(fields)));
        index += take;
    }
    return groups;
}

class BenchStore final : public CatalogStore {
public:
    // Built once per store, and every load returns this same list with its ok flag set.
    QList<LaunchpadGroupPtr> groups = inventedArrangement();

    LoadedLayout loadDisplayGroups() override { return {groups, true}; }
    void syncViewDataToDatabase(const QList<LaunchpadGroupPtr>&, const QSet<QString>&, WriteCompletion) override {}
    void setHidden(const QString&, bool, WriteCompletion) override {}
    QList<LaunchpadAppPtr> hiddenApps() override { return {}; }
    void mergeGroups(const GroupMerge::Result<QString>&, WriteCompletion) override {}
    void moveApp(const QString&, const QString&, WriteCompletion) override {}
    void renameGroup(const QString&, const QString&, WriteCompletion) override {}
    void setAlias(const QString&, const QString&, WriteCompletion) override {}
    // Never calls its completion.
    void scanAndSync(bool, std::function<void()>) override {}
};

// Runs posted events and the main thread's dispatcher for at most 100 rounds, stopping at the
// first round that processes nothing, so that work a reload queues, its completion included, has
// run before the caller goes on.
void drainMainQueue()
{
    auto* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher->processEvents(QEventLoop::AllEvents)) {
            break;
        }
    }
}

// AppState is shared by every benchmark in the process, so each one starts from, and the sorted
// one returns to, a 7 × 5 grid in custom ascending order with hidden applications left out of
// search.
void resetSettings()
{
    AppState& state = AppState::shared();
    state.setColumnsPerPage(7);
    state.setRowsPerPage(5);
    state.setSortBy(SortByType::custom);
    state.setSortOrder(SortOrderType::ascending);
    state.setShowHiddenAppsInSearch(false);
}

// Everything loaded once; each iteration is one publish with the query set.
void BM_SearchKeystroke(benchmark::State& state, const QString& query)
{
    resetSettings();
    BenchStore store;
    LaunchpadDataManager manager(store, AppState::shared());
    qsizetype shown = 0;
    manager.setDidDataChange([&shown](const LaunchpadDisplayUpdate& update) { shown = update.groups.size(); });
    // The load and the query are set before the loop, so each iteration times only the publish.
    manager.reloadFromStore();
    drainMainQueue();
    manager.setCurrentSearchQuery(query);
    for (auto _ : state) {
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    }
    // The group count of the last publish, reported beside the time.
    state.counters["results"] = static_cast<double>(shown);
}

// Load (from memory), page, publish, completion: what follows every scan.
void BM_ReloadAndPublish(benchmark::State& state)
{
    resetSettings();
    BenchStore store;
    LaunchpadDataManager manager(store, AppState::shared());
    qsizetype shown = 0;
    manager.setDidDataChange([&shown](const LaunchpadDisplayUpdate& update) { shown = update.groups.size(); });
    for (auto _ : state) {
        bool done = false;
        // The completion is set only once drainMainQueue has run the reload's queued work; if it
        // is still unset afterwards, the run stops with an error.
        manager.reloadFromStore([&done] { done = true; });
        drainMainQueue();
        if (!done) {
            state.SkipWithError("the reload did not finish");
            break;
        }
    }
    state.counters["cells"] = static_cast<double>(shown);
}

// The sorted views, for comparison with the custom order's plain publish.
void BM_PublishSorted(benchmark::State& state, SortByType sort)
{
    resetSettings();
    BenchStore store;
    LaunchpadDataManager manager(store, AppState::shared());
    manager.reloadFromStore();
    drainMainQueue();
    // The sort changes after the load, so only the sorted publish is timed.
    AppState::shared().setSortBy(sort);
    for (auto _ : state) {
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    }
    resetSettings();
}

// Registers every benchmark once during static initialisation; each search lambda captures its own
// copy of the query, and the queries range from one letter to pinyin, initials, ideographs and a
// query that matches nothing.
const bool registered = [] {
    const std::vector<std::pair<const char*, QString>> queries = {
        {"s", QStringLiteral("s")},             {"ma", QStringLiteral("ma")},
        {"photo", QStringLiteral("photo")},     {"pinyin", QStringLiteral("jisuan")},
        {"initials", QStringLiteral("ps")},     {"ideographs", QStringLiteral("计算")},
        {"nothing", QStringLiteral("zzzz")},
    };
    for (const auto& [label, query] : queries) {
        benchmark::RegisterBenchmark((std::string("BM_SearchKeystroke/") + label).c_str(),
                                     [query = query](benchmark::State& state) { BM_SearchKeystroke(state, query); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_ReloadAndPublish", BM_ReloadAndPublish)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PublishSorted/custom",
                                 [](benchmark::State& state) { BM_PublishSorted(state, SortByType::custom); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PublishSorted/name",
                                 [](benchmark::State& state) { BM_PublishSorted(state, SortByType::name); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PublishSorted/added",
                                 [](benchmark::State& state) { BM_PublishSorted(state, SortByType::added); })
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace

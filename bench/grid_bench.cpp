// The grid with 1,000 applications on 7 × 5 pages of a 1920 × 1080 panel, offscreen raster:
// painting one page (35 tiles with icons and titles) against the floor of drawing the same 35
// cached icon pictures and titles, one frame of a page slide and of a page of jiggling tiles, a
// content-only display update against a rebuild, and the resident memory of the process with the
// grid built and the visible icons cached. Animations run on a manual clock stepped one 120 Hz
// frame at a time.
#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "catalog/AppIconRepository.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/FlippedGeometry.h"
#include "support/SampleApps.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix;
using namespace ambrix::test;

constexpr int appCount = 1000;
constexpr int columns = 7;
constexpr int rows = 5;
constexpr double frame = 1.0 / 120.0;

void drain()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
            break;
        }
    }
}

// Resident set size of this process in bytes (VmRSS), 0 when unreadable.
double residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024.0;
        }
    }
    return 0;
}

QList<LaunchpadGroupPtr> copyGroups(const QList<LaunchpadGroupPtr>& groups, const QString& firstName)
{
    QList<LaunchpadGroupPtr> copies;
    copies.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        copies.append(LaunchpadGroup::make({group->id(), copies.isEmpty() ? firstName : group->name(), group->apps(),
                                            group->order(), group->page(), group->isFolder()}));
    }
    return copies;
}

// The grid, built once for every benchmark of this file.
class GridBench {
public:
    // Made on first use and kept to the end of the process (its widgets must not outlive the
    // application object in a static destructor).
    static GridBench& shared()
    {
        static GridBench* bench = new GridBench;
        return *bench;
    }

    LaunchpadContentView& view() { return *view_; }
    QImage& image() { return image_; }
    platform::ManualClock& clock() { return clock_; }
    const QList<LaunchpadGroupPtr>& groups(int variant) const { return variant ? renamed_ : groups_; }
    int pages() const { return pages_; }
    double residentAfterSetup() const { return resident_; }
    bool ready() const { return ready_; }
    const std::vector<QImage>& visibleIcons() const { return visibleIcons_; }

    void step()
    {
        clock_.advance(frame);
        drain();
    }

    // Back to page 0 with nothing animating or jiggling.
    void reset()
    {
        view_->setUninstallMode(false);
        view_->scrollToPage(0, false);
        clock_.advance(2);
        drain();
    }

private:
    GridBench()
    {
        platform::Clock::install(&clock_);
        AppState& state = AppState::shared();
        state.setColumnsPerPage(columns);
        state.setRowsPerPage(rows);
        state.setSortBy(SortByType::custom);
        state.setBrowsingStyle(BrowsingStyleType::paged);

        SampleAppOptions options;
        options.count = appCount;
        options.seed = 7;
        options.iconSizes = {128, 256};
        const SampleAppSet samples = makeSampleApps(folder_.path(), options);
        if (!samples.ok()) {
            qWarning("grid benchmarks: no sample applications: %s", qPrintable(samples.error));
            platform::Clock::install(nullptr);
            return;
        }
        for (qsizetype i = 0; i < samples.apps.size(); ++i) {
            LaunchpadApp::Fields fields;
            fields.id = QStringLiteral("app-%1").arg(i);
            fields.name = samples.apps[i].name;
            fields.url = QUrl::fromLocalFile(samples.apps[i].path);
            const int index = static_cast<int>(i);
            groups_.append(LaunchpadGroup::make({QStringLiteral("group-%1").arg(i), QString(),
                                                 {LaunchpadApp::make(std::move(fields))}, index % (columns * rows),
                                                 index / (columns * rows), false}));
        }
        pages_ = static_cast<int>((groups_.size() + columns * rows - 1) / (columns * rows));
        renamed_ = copyGroups(groups_, QStringLiteral("Renamed"));

        view_ = std::make_unique<LaunchpadContentView>();
        view_->screenLookup = [](const QWidget*) {
            platform::ScreenInfo screen;
            screen.frame = QRectF(0, 0, 1920, 1080);
            screen.visibleFrame = screen.frame;
            return std::optional<platform::ScreenInfo>(screen);
        };
        view_->resize(1920, 1080);
        view_->updateGridLayout();
        view_->applyDisplayUpdate(groups_, pages_, LaunchpadDisplayChangeKind::structure);

        // Until every cell's icon load has finished (the memory cache keeps only the latest ones).
        AppIconRepository& icons = AppIconRepository::shared();
        QElapsedTimer waited;
        waited.start();
        int quietTurns = 0;
        while (quietTurns < 10 && waited.elapsed() < 180000) {
            drain();
            clock_.advance(0.05);
            quietTurns = icons.inFlightKeys().isEmpty() ? quietTurns + 1 : 0;
        }
        // The pictures of the first page as the floor draws them, cached again.
        visibleIcons_.resize(columns * rows);
        for (int i = 0; i < columns * rows; ++i) {
            icons.loadIcon(*groups_[i]->apps().first(), false, [this, i](const QImage& image) { visibleIcons_[i] = image; });
        }
        const auto visibleLoaded = [this] {
            return std::all_of(visibleIcons_.begin(), visibleIcons_.end(), [](const QImage& image) { return !image.isNull(); });
        };
        while (!visibleLoaded() && waited.elapsed() < 240000) {
            drain();
            clock_.advance(0.05);
        }
        for (int turn = 0; turn < 10; ++turn) {
            drain();
            clock_.advance(0.1);
        }
        // The first paint of each kind loads fonts and glyphs; it is not what a frame costs.
        image_.fill(Qt::transparent);
        view_->render(&image_, QPoint(), QRegion(), QWidget::DrawChildren);
        view_->pageViews().first()->render(&image_, QPoint(), QRegion(), QWidget::DrawChildren);
        ready_ = visibleLoaded();
        if (!ready_) {
            qWarning("grid benchmarks: the first page's icons did not load");
        }
        resident_ = residentBytes();
        platform::Clock::install(nullptr);
    }

    platform::ManualClock clock_;
    QTemporaryDir folder_;
    QList<LaunchpadGroupPtr> groups_;
    QList<LaunchpadGroupPtr> renamed_;
    int pages_ = 0;
    std::unique_ptr<LaunchpadContentView> view_;
    QImage image_{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    std::vector<QImage> visibleIcons_;
    double resident_ = 0;
    bool ready_ = false;
};

// The grid's manual clock is the current clock only while one of these benchmarks runs; the
// others measure with the real one.
class BenchClockScope {
public:
    BenchClockScope() { platform::Clock::install(&GridBench::shared().clock()); }
    ~BenchClockScope() { platform::Clock::install(nullptr); }
};

bool prepared(benchmark::State& state)
{
    if (!GridBench::shared().ready()) {
        state.SkipWithError("the sample applications or their icons are missing");
        return false;
    }
    GridBench::shared().reset();
    return true;
}

void GridPagePaint(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    QWidget* page = bench.view().pageViews().first();
    for (auto _ : state) {
        bench.image().fill(Qt::transparent);
        page->render(&bench.image(), QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GridPagePaint)->Unit(benchmark::kMillisecond);

// The floor: the same 35 cached icons and titles drawn straight with a painter.
void GridPagePaintFloor(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    LaunchpadContentView& view = bench.view();
    struct Tile {
        QImage icon;
        QRectF iconRect;
        QRectF titleRect;
        QString title;
    };
    const QFont& font = LaunchpadConfig::labelFont();
    const QFontMetricsF metrics(font);
    std::vector<Tile> tiles;
    for (int i = 0; i < columns * rows; ++i) {
        const LaunchpadGroupPtr& group = bench.groups(0)[i];
        const QRectF cell = view.cellFrameOnPage(0, i);
        const double side = view.itemSide();
        const QRectF iconRect(cell.center().x() - side / 2, cell.top() + 4, side, side);
        const QRectF titleRect(cell.left(), iconRect.bottom() + 6, cell.width(), metrics.height());
        tiles.push_back({bench.visibleIcons()[static_cast<std::size_t>(i)], iconRect, titleRect,
                         metrics.elidedText(group->displayTitle(), Qt::ElideMiddle, cell.width() - 8)});
    }
    for (auto _ : state) {
        bench.image().fill(Qt::transparent);
        QPainter painter(&bench.image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font);
        for (const Tile& tile : tiles) {
            painter.drawImage(tile.iconRect, tile.icon);
            painter.setPen(QColor(0, 0, 0, 66));
            painter.drawText(tile.titleRect.translated(0, 1), Qt::AlignHCenter | Qt::AlignTop, tile.title);
            painter.setPen(Qt::white);
            painter.drawText(tile.titleRect, Qt::AlignHCenter | Qt::AlignTop, tile.title);
        }
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GridPagePaintFloor)->Unit(benchmark::kMillisecond);

// One frame of a page slide: the spring steps one frame and the grid is painted.
void GridPageSlideFrame(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    LaunchpadContentView& view = bench.view();
    for (auto _ : state) {
        if (!view.pagedLayout().isScrollAnimating()) {
            view.scrollToPage(view.currentPage() == 0 ? 1 : 0, true);
        }
        bench.step();
        bench.image().fill(Qt::transparent);
        view.render(&bench.image(), QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(GridPageSlideFrame)->Unit(benchmark::kMillisecond);

// One frame of a full page of jiggling tiles.
void GridJiggleFrame(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    LaunchpadContentView& view = bench.view();
    view.enterUninstallMode();
    bench.step();
    for (auto _ : state) {
        bench.step();
        bench.image().fill(Qt::transparent);
        view.render(&bench.image(), QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
    view.setUninstallMode(false);
}
BENCHMARK(GridJiggleFrame)->Unit(benchmark::kMillisecond);

// The animation work alone of that frame (every cell's jiggle ticks), without the paint.
void GridJiggleTick(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    bench.view().enterUninstallMode();
    bench.step();
    for (auto _ : state) {
        bench.step();
    }
    bench.view().setUninstallMode(false);
}
BENCHMARK(GridJiggleTick)->Unit(benchmark::kMillisecond);

// A rename published as content only: new group objects for every cell, one title changed.
void GridContentOnlyUpdate(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    int variant = 0;
    for (auto _ : state) {
        variant = 1 - variant;
        bench.view().applyDisplayUpdate(bench.groups(variant), bench.pages(), LaunchpadDisplayChangeKind::contentOnly);
    }
}
BENCHMARK(GridContentOnlyUpdate)->Unit(benchmark::kMillisecond);

// The same published as a structure change: every page checked and refreshed, cells reused.
void GridRebuild(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    GridBench& bench = GridBench::shared();
    int variant = 0;
    for (auto _ : state) {
        variant = 1 - variant;
        bench.view().applyDisplayUpdate(bench.groups(variant), bench.pages(), LaunchpadDisplayChangeKind::structure);
    }
}
BENCHMARK(GridRebuild)->Unit(benchmark::kMillisecond);

// The process's resident memory with the grid of 1,000 cells built and the visible icons cached.
void GridResidentMemory(benchmark::State& state)
{
    BenchClockScope clock;
    if (!prepared(state)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(residentBytes());
    }
    state.counters["resident_MB_after_setup"] = GridBench::shared().residentAfterSetup() / (1024.0 * 1024.0);
    state.counters["resident_MB_now"] = residentBytes() / (1024.0 * 1024.0);
}
BENCHMARK(GridResidentMemory)->Iterations(1);

} // namespace

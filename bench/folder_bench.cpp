// One frame of an opened folder's movement on a 1920 × 1080 panel, offscreen raster: a folder of
// 40 applications on a 7 × 5 grid opens, so 35 proxies (icon and label) fly from the tile to the
// panel while the grid behind shrinks and fades; the frame is the clock's step by one 120 Hz frame
// halfway through (the layers tick) and the paint of the whole grid view, after the frame before.
#include "app/AppState.h"
#include "catalog/AppIconRepository.h"
#include "grid/FolderAnimations.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"
#include "support/SampleApps.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix;
using namespace ambrix::test;

// Forty applications go into the folder, and the sample set adds 20 more as single-app tiles, so
// 60 are made in all.
constexpr int folderSize = 40;
// One 120 Hz frame: 1/120 ≈ 0.00833 s of the manual clock.
constexpr double frame = 1.0 / 120.0;

// Delivers posted events, then lets the dispatcher run, round after round, until a round handles
// nothing. The cap of 100 rounds ends a loop in which each round posts more work.
void drain()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
            break;
        }
    }
}

class FolderBench {
public:
    static FolderBench& shared()
    {
        // Made on first use and never deleted, so its destructor and the view's widgets are never
        // torn down at exit; every benchmark iteration reuses the same grid.
        static FolderBench* bench = new FolderBench;
        return *bench;
    }

    bool ready() const { return ready_; }
    LaunchpadContentView& view() { return *view_; }
    platform::ManualClock& clock() { return clock_; }
    QImage& image() { return image_; }

    // Moves the manual clock first, then drains, so timers and animation ticks due at the new time
    // run before the caller paints.
    void advance(double seconds)
    {
        clock_.advance(seconds);
        drain();
    }

    // Returns the first cell whose group is a folder. Only the group named "folder" is made with
    // the folder flag, so this finds that tile, or nullptr when no cell shows it.
    LaunchpadGroupView* tile() const
    {
        for (LaunchpadGroupView* cell : view_->allGroupViews()) {
            if (cell->group()->isFolder()) {
                return cell;
            }
        }
        return nullptr;
    }

    // The folder closed and nothing moving.
    void settleClosed()
    {
        // The first half second lets an open still in motion finish before the close; the second
        // lets the closing movement come to rest.
        advance(0.5);
        view_->openedFolder().close(false);
        advance(0.5);
    }

private:
    FolderBench()
    {
        // The manual clock is current only inside this constructor. It is removed on both exits,
        // and each benchmark installs it again.
        platform::Clock::install(&clock_);
        AppState& state = AppState::shared();
        state.setColumnsPerPage(7);
        state.setRowsPerPage(5);
        state.setSortBy(SortByType::custom);
        state.setBrowsingStyle(BrowsingStyleType::paged);

        SampleAppOptions options;
        options.count = folderSize + 20;
        options.seed = 11;
        options.iconSizes = {128, 256};
        const SampleAppSet samples = makeSampleApps(folder_.path(), options);
        if (!samples.ok()) {
            qWarning("folder benchmarks: no sample applications: %s", qPrintable(samples.error));
            platform::Clock::install(nullptr);
            return;
        }
        QList<LaunchpadAppPtr> apps;
        for (qsizetype i = 0; i < samples.apps.size(); ++i) {
            LaunchpadApp::Fields fields;
            fields.id = QStringLiteral("app-%1").arg(i);
            fields.name = samples.apps[i].name;
            fields.url = QUrl::fromLocalFile(samples.apps[i].path);
            apps.append(LaunchpadApp::make(std::move(fields)));
        }
        QList<LaunchpadGroupPtr> groups;
        // The folder takes order 0 on page 0. Each single then takes the current group count as
        // its order: the first gets 1 and the last gets 20, all on page 0.
        groups.append(LaunchpadGroup::make({QStringLiteral("folder"), QStringLiteral("Everything"),
                                            apps.mid(0, folderSize), 0, 0, true}));
        for (qsizetype i = folderSize; i < apps.size(); ++i) {
            groups.append(LaunchpadGroup::make({QStringLiteral("group-%1").arg(i), QString(), {apps[i]},
                                                static_cast<int>(groups.size()), 0, false}));
        }

        view_ = std::make_unique<LaunchpadContentView>();
        view_->screenLookup = [](const QWidget*) {
            platform::ScreenInfo screen;
            screen.frame = QRectF(0, 0, 1920, 1080);
            screen.visibleFrame = screen.frame;
            return std::optional<platform::ScreenInfo>(screen);
        };
        view_->resize(1920, 1080);
        view_->updateGridLayout();
        view_->applyDisplayUpdate(groups, 1, LaunchpadDisplayChangeKind::structure);

        // Every icon of the folder in the memory cache, so that the proxies carry pictures.
        AppIconRepository& icons = AppIconRepository::shared();
        int loaded = 0;
        // Each finished load with a non-null picture adds one to the count. The loop below waits
        // for all 40 loads.
        for (qsizetype i = 0; i < folderSize; ++i) {
            icons.loadIcon(*apps[i], false, [&loaded](const QImage& image) { loaded += image.isNull() ? 0 : 1; });
        }
        QElapsedTimer waited;
        waited.start();
        // Gives up after 240 s of real time. Stepping the clock by 0.05 s each turn fires
        // clock-driven timers the loads may wait on.
        while (loaded < folderSize && waited.elapsed() < 240000) {
            drain();
            clock_.advance(0.05);
        }
        for (int turn = 0; turn < 10; ++turn) {
            advance(0.1);
        }
        // The first paints load fonts and glyphs; they are not what a frame costs.
        image_.fill(Qt::transparent);
        view_->render(&image_, QPoint(), QRegion(), QWidget::DrawChildren);
        // Ready only when all 40 pictures arrived and a folder tile exists; otherwise every run of
        // the benchmark is skipped.
        ready_ = loaded == folderSize && tile();
        if (!ready_) {
            qWarning("folder benchmarks: the folder's icons did not load");
        }
        platform::Clock::install(nullptr);
    }

    platform::ManualClock clock_;
    QTemporaryDir folder_;
    std::unique_ptr<LaunchpadContentView> view_;
    QImage image_{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    bool ready_ = false;
};

void FolderOpeningFrame(benchmark::State& state)
{
    FolderBench& bench = FolderBench::shared();
    platform::Clock::install(&bench.clock());
    if (!bench.ready()) {
        platform::Clock::install(nullptr);
        state.SkipWithError("the sample applications or their icons are missing");
        return;
    }
    std::size_t proxies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Untimed setup: start from a closed, still folder, open it, and move 0.14 s into the
        // opening so the proxies are in flight.
        bench.settleClosed();
        bench.view().openFolder(bench.tile(), IconPrimaryActionSource::pointer);
        bench.advance(0.14);
        // The frame before, as the screen showed it.
        bench.image().fill(Qt::transparent);
        bench.view().render(&bench.image(), QPoint(), QRegion(), QWidget::DrawChildren);
        // The proxy count kept is the one from the last iteration; it stays 0 if no proxy host is
        // found.
        if (auto* host = bench.view().findChild<FolderAnimationProxyHostView*>()) {
            proxies = host->proxies().size();
        }
        state.ResumeTiming();

        // Timed part: one frame step, with the layers ticking while the event queue drains, then a
        // full paint of the grid view.
        bench.advance(frame);
        bench.image().fill(Qt::transparent);
        bench.view().render(&bench.image(), QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::ClobberMemory();
    }
    state.counters["proxies"] = static_cast<double>(proxies);
    // Leaves the folder closed and at rest after the run.
    bench.settleClosed();
    platform::Clock::install(nullptr);
}
BENCHMARK(FolderOpeningFrame)->Unit(benchmark::kMillisecond);

} // namespace

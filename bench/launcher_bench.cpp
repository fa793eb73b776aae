// How long a toggle takes to put the first frame of its fade on screen: the toggle's own work
// (fitting the panel, the synchronous background refresh, the order-in, the two snapshots and the
// animations) and the first paint of the panel. Measured on a 1920 × 1080 panel; the fades
// themselves run on a manual clock between the measured parts.
#include "launcher/AlwaysKeyPanel.h"
#include "launcher/LaunchpadWindowController.h"
#include "platform/dispatch/Clock.h"
#include "platform/ui/Screens.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

using namespace ambrix;

void drain()
{
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) {
            break;
        }
    }
}

// A controller on one full-HD screen, driven by a manual clock for the life of the fixture.
class LauncherBench {
public:
    LauncherBench()
    {
        platform::Clock::install(&clock_);
        screens_.addScreen(QStringLiteral("Bench"), QRectF(0, 0, 1920, 1080), 1);
        platform::Screens::install(&screens_);
        LaunchpadWindowController::Environment environment;
        environment.observesSystem = false;
        controller_ = std::make_unique<LaunchpadWindowController>(std::move(environment));
        // Past the first show, whose start waits 0.05 s.
        controller_->showLauncher();
        settle();
        controller_->dismissLauncher();
        settle();
    }

    ~LauncherBench()
    {
        controller_.reset();
        drain();
        platform::Screens::install(nullptr);
        platform::Clock::install(nullptr);
    }

    LaunchpadWindowController& controller() { return *controller_; }
    // Paints the panel as the window system would show it now, into a frame of screen size.
    void paintFirstFrame()
    {
        frame_.fill(Qt::transparent);
        controller_->window()->render(&frame_, QPoint(), QRegion(), QWidget::DrawChildren);
    }

    void advance(double seconds)
    {
        clock_.advance(seconds);
        drain();
    }

    void settle()
    {
        drain();
        clock_.advance(0.5);
        drain();
    }

private:
    platform::ManualClock clock_;
    QImage frame_{1920, 1080, QImage::Format_ARGB32_Premultiplied};
    platform::FakeScreens screens_;
    std::unique_ptr<LaunchpadWindowController> controller_;
};

void BM_LauncherToggleToFirstShowFrame(benchmark::State& state)
{
    LauncherBench bench;
    for (auto _ : state) {
        bench.controller().toggleLauncher();
        bench.paintFirstFrame();
        state.PauseTiming();
        bench.settle();
        bench.controller().dismissLauncher();
        bench.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LauncherToggleToFirstShowFrame)->Unit(benchmark::kMillisecond);

void BM_LauncherToggleToFirstHideFrame(benchmark::State& state)
{
    LauncherBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.controller().showLauncher();
        bench.settle();
        state.ResumeTiming();
        bench.controller().toggleLauncher();
        bench.paintFirstFrame();
        state.PauseTiming();
        bench.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LauncherToggleToFirstHideFrame)->Unit(benchmark::kMillisecond);

// One frame in the middle of a fade: the two snapshots drawn with opacity, one of them scaled.
void BM_LauncherFadeFrame(benchmark::State& state)
{
    LauncherBench bench;
    bench.controller().showLauncher();
    bench.advance(0.12);
    for (auto _ : state) {
        bench.paintFirstFrame();
    }
    bench.settle();
}
BENCHMARK(BM_LauncherFadeFrame)->Unit(benchmark::kMillisecond);

} // namespace

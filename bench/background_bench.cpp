// The background is refreshed synchronously before every show, so the show waits for it: with the
// same picture on the same screen it must cost next to nothing, and a new picture must be ready
// well within the show's first frames. Screens of 1920 × 1080 and 3840 × 2160 pixels.
#include "launcher/BackgroundViewController.h"
#include "launcher/WallpaperProcessing.h"

#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/DesktopPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ambrix;

namespace {

QImage benchPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0.0, QColor(16, 36, 104));
    sky.setColorAt(0.6, QColor(200, 90, 120));
    sky.setColorAt(1.0, QColor(255, 206, 120));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 12; ++i) {
        const QPointF centre(size.width() * ((i * 37) % 100) / 100.0, size.height() * ((i * 61) % 100) / 100.0);
        QRadialGradient glow(centre, size.width() * 0.08);
        glow.setColorAt(0.0, QColor::fromHsv((i * 30) % 360, 200, 255, 160));
        glow.setColorAt(1.0, QColor(0, 0, 0, 0));
        painter.fillRect(image.rect(), glow);
    }
    return image;
}

struct Setup {
    std::shared_ptr<platform::FakeDesktopPicture> picture = std::make_shared<platform::FakeDesktopPicture>();
    std::unique_ptr<BackgroundViewController> view = std::make_unique<BackgroundViewController>();
    QImage image;

    Setup(const QSize& size, bool blur)
    {
        AppState::shared().setBackgroundType(BackgroundType::wallpaper);
        AppState::shared().setIsBlurWallpaper(blur);
        image = benchPicture(size);
        picture->setPicture(image);
        view->setDesktopPicture(picture);
        view->setScreenProvider([size] { return BackgroundViewController::ScreenTarget{QRect(QPoint(0, 0), size), 1.0}; });
        view->refreshBackground(true);
    }
};

void BM_BackgroundRefreshCached(benchmark::State& state)
{
    Setup setup(QSize(int(state.range(0)), int(state.range(1))), true);
    for (auto _ : state) {
        setup.view->refreshBackground(true);
    }
}
BENCHMARK(BM_BackgroundRefreshCached)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A new picture each time (same pixels, new identity), so every refresh runs the whole pipeline.
void BM_BackgroundRefreshChangedPicture(benchmark::State& state)
{
    const bool blur = state.range(2) != 0;
    Setup setup(QSize(int(state.range(0)), int(state.range(1))), blur);
    int serial = 0;
    for (auto _ : state) {
        setup.picture->setPicture(setup.image, QStringLiteral("bench:%1").arg(++serial));
        setup.view->refreshBackground(true);
    }
    state.SetLabel(blur ? "blur" : "sharp");
}
BENCHMARK(BM_BackgroundRefreshChangedPicture)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Unit(benchmark::kMillisecond);

// The pipeline alone on a picture twice the screen's size (a picture file), which adds the fit.
void BM_BackgroundProcessLargerPicture(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage picture = benchPicture(size * 2);
    const WallpaperFilter filter = wallpaperFilter(true, 1.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(processWallpaper(picture, size, filter));
    }
}
BENCHMARK(BM_BackgroundProcessLargerPicture)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The paint of one cross-fade frame: the shown picture and the incoming one at half opacity.
void BM_BackgroundPaintCrossFadeFrame(benchmark::State& state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    const QImage shown = processWallpaper(benchPicture(size), size, wallpaperFilter(true, 1.0));
    const QImage incoming = processWallpaper(benchPicture(size).mirrored(), size, wallpaperFilter(true, 1.0));
    QImage target(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, shown);
        painter.setOpacity(0.5);
        painter.drawImage(0, 0, incoming);
    }
}
BENCHMARK(BM_BackgroundPaintCrossFadeFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace

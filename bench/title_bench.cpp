// A page of cells shown for the first time (a search's results) draws every title's picture:
// the text twice and its blurred shadow, at twice the screen's scale. These measure a page's
// worth of first title pictures and the blur under them.
#include "app/BoxBlur.h"
#include "app/LaunchpadConfig.h"
#include "controls/NonAnimatingTextLayer.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace ambrix;

// A page of 35 cells, 160 points wide, with names of the usual lengths.
void BM_TitlePicturesOfAPage(benchmark::State& state)
{
    const QStringList names = {QStringLiteral("Calendar"), QStringLiteral("Photo Booth"),
                               QStringLiteral("System Information"), QStringLiteral("Notes"),
                               QStringLiteral("Quantum Ledger Pro"), QStringLiteral("Terminal")};
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::vector<NonAnimatingTextLayer> titles(35);
        for (std::size_t i = 0; i < titles.size(); ++i) {
            NonAnimatingTextLayer& title = titles[i];
            title.setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
            title.setAlignment(Qt::AlignHCenter);
            title.setShadow(LaunchpadConfig::labelShadow());
            title.setContentsScale(2.0);
            title.setString(names[qsizetype(i) % names.size()] + QString::number(i));
            title.setFrame(QRectF(double(i % 7) * 200.0, double(i / 7) * 180.0, 160.0, 16.0));
        }
        QPainter painter(&target);
        for (const NonAnimatingTextLayer& title : titles) {
            title.paint(painter);
        }
    }
}
BENCHMARK(BM_TitlePicturesOfAPage)->Unit(benchmark::kMillisecond);

// The shadow's blur of one title picture (three passes of radius 2 at twice the scale).
void BM_TitleShadowBlur(benchmark::State& state)
{
    QImage shade(380, 48, QImage::Format_ARGB32_Premultiplied);
    shade.fill(Qt::transparent);
    {
        QPainter painter(&shade);
        painter.setPen(Qt::black);
        painter.setFont(LaunchpadConfig::labelFont());
        painter.scale(2.0, 2.0);
        painter.drawText(QRectF(4, 4, 180, 16), Qt::AlignHCenter, QStringLiteral("System Information"));
    }
    for (auto _ : state) {
        QImage image = shade.copy();
        boxBlur(image, {2, 2, 2}, BlurEdges::transparent);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TitleShadowBlur)->Unit(benchmark::kMicrosecond);

} // namespace

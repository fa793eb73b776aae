// Icons are loaded once per application and then served from memory to every cell that shows
// the application. What matters: one cold load (bundle, .icns decode, rendering, the hops
// between the queues) and the warm lookup each cell makes while the grid pages.
#include "catalog/AppIconRepository.h"
#include "platform/workspace/WorkspaceIcons.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <benchmark/benchmark.h>

namespace {

using ambrix::AppIconRepository;
using ambrix::LaunchpadApp;
using ambrix::LaunchpadAppPtr;

QByteArray png(int length)
{
    QImage image(length, length, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, length);
    fill.setColorAt(0, QColor(0x4A, 0x90, 0xD9));
    fill.setColorAt(1, QColor(0x1C, 0x3F, 0x7A));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(length * 0.1, length * 0.1, length * 0.8, length * 0.8), length * 0.18, length * 0.18);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray bytes(type, 4);
    const quint32 length = qToBigEndian<quint32>(quint32(body.size() + 8));
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    return bytes + body;
}

// An .icns file with the entries a current bundle carries: 32 to 1024 pixels.
QByteArray icns()
{
    const QByteArray body = chunk("icp5", png(32)) + chunk("icp6", png(64)) + chunk("ic07", png(128))
        + chunk("ic08", png(256)) + chunk("ic09", png(512)) + chunk("ic10", png(1024));
    return chunk("icns", body);
}

// One bundle with an icon, made once for the whole run.
struct Fixture {
    QTemporaryDir folder;
    QString bundle;
    LaunchpadAppPtr app;

    Fixture()
    {
        bundle = folder.path() + QStringLiteral("/Bench Paint.app");
        QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
        QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
        plist.open(QIODevice::WriteOnly);
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>app.bench.paint</string>"
                    "<key>CFBundleName</key><string>Bench Paint</string>"
                    "<key>CFBundleIconFile</key><string>AppIcon</string>"
                    "</dict></plist>\n");
        plist.close();
        QFile icon(bundle + QStringLiteral("/Contents/Resources/AppIcon.icns"));
        icon.open(QIODevice::WriteOnly);
        icon.write(icns());
        icon.close();

        LaunchpadApp::Fields fields;
        fields.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        fields.name = QStringLiteral("Bench Paint");
        fields.url = QUrl::fromLocalFile(bundle);
        app = LaunchpadApp::make(std::move(fields));
    }

    static Fixture& shared()
    {
        static Fixture* fixture = new Fixture;
        return *fixture;
    }
};

std::shared_ptr<AppIconRepository> makeRepository()
{
    AppIconRepository::Configuration configuration = AppIconRepository::defaultConfiguration();
    configuration.externalVolumeRoots.clear();
    return AppIconRepository::make(configuration);
}

// The provider's part of a load: the bundle, the best .icns entry, its decode.
void BM_IconProviderIcns(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    ambrix::platform::SystemIconProvider provider;
    for (auto _ : state) {
        const ambrix::platform::WorkspaceIcon icon = provider.iconForFile(fixture.bundle, 200);
        benchmark::DoNotOptimize(icon.image.constBits());
    }
}
BENCHMARK(BM_IconProviderIcns)->Unit(benchmark::kMicrosecond);

void BM_IconRender(benchmark::State& state)
{
    const QImage source = QImage::fromData(png(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const QImage rendered = AppIconRepository::renderIcon(source);
        benchmark::DoNotOptimize(rendered.constBits());
    }
}
BENCHMARK(BM_IconRender)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// One cold load from the ask to the completion on the main thread, through both queues.
void BM_IconColdLoad(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    const auto repository = makeRepository();
    for (auto _ : state) {
        bool delivered = false;
        repository->loadIcon(*fixture.app, true, [&delivered](const QImage&) { delivered = true; });
        while (!delivered) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
}
BENCHMARK(BM_IconColdLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a cell does for an icon that is already at hand.
void BM_IconWarmCacheHit(benchmark::State& state)
{
    Fixture& fixture = Fixture::shared();
    const auto repository = makeRepository();
    bool delivered = false;
    repository->loadIcon(*fixture.app, false, [&delivered](const QImage&) { delivered = true; });
    while (!delivered) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    for (auto _ : state) {
        const QImage icon = repository->cachedIcon(*fixture.app);
        benchmark::DoNotOptimize(icon.constBits());
    }
}
BENCHMARK(BM_IconWarmCacheHit);

} // namespace

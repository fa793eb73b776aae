// The shared main of the benchmarks: a QApplication on the offscreen platform (on X11 for the
// benchmarks that read a real X server) and a fresh temporary HOME and XDG folders, so that
// nothing measured reads or writes the user's own settings, caches or logs. The real clock stays in place: benchmarks measure real time.
#include "support/TemporaryHome.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/ambrix-bench-XXXXXX"));
    if (!root.isValid()) {
        return 2;
    }
    ambrix::test::useTemporaryHome(root.path());
#ifdef AMBRIX_BENCH_X11
    qputenv("QT_QPA_PLATFORM", "xcb");
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrix"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrano.app"));

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The shared main of the benchmarks: a QApplication on the offscreen platform and a fresh
// temporary HOME and XDG folders, so that nothing measured reads or writes the user's own
// settings, caches or logs. The real clock stays in place: benchmarks measure real time.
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
    const QString home = root.path() + QStringLiteral("/home");
    const QStringList folders = {home, home + QStringLiteral("/.local/share"), home + QStringLiteral("/.config"),
                                 home + QStringLiteral("/.cache"), home + QStringLiteral("/Downloads"),
                                 root.path() + QStringLiteral("/runtime")};
    for (const QString& folder : folders) {
        QDir().mkpath(folder);
    }
    QFile::setPermissions(folders[5], QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", folders[1].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folders[2].toLocal8Bit());
    qputenv("XDG_CACHE_HOME", folders[3].toLocal8Bit());
    qputenv("XDG_DOWNLOAD_DIR", folders[4].toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", folders[5].toLocal8Bit());
    qputenv("TMPDIR", root.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");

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

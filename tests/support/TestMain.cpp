// The shared main of every test executable: a QApplication (offscreen unless the executable
// needs a real X server), a fresh temporary HOME and XDG folders for this run, and the manual
// clock installed as the clock of the whole process.
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/ambrix-test-XXXXXX"));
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
    QFile::setPermissions(root.path() + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", folders[1].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folders[2].toLocal8Bit());
    qputenv("XDG_CACHE_HOME", folders[3].toLocal8Bit());
    qputenv("XDG_DOWNLOAD_DIR", folders[4].toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", folders[5].toLocal8Bit());
    qputenv("TMPDIR", root.path().toLocal8Bit());
#ifndef AMBRIX_TEST_X11
    qputenv("QT_QPA_PLATFORM", "offscreen");
#else
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");

    ambrix::platform::ManualClock clock;
    ambrix::platform::Clock::install(&clock);
    ambrix::test::setManualClock(&clock);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ambrix"));
    QApplication::setOrganizationDomain(QStringLiteral("veltrano.app"));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ambrix::platform::Clock::install(nullptr);
    return result;
}

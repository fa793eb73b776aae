// The shared main of every test executable: a QApplication (offscreen unless the executable
// needs a real X server), a fresh temporary HOME and XDG folders for this run, and the manual
// clock installed as the clock of the whole process.
#include "support/TemporaryHome.h"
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
    ambrix::test::useTemporaryHome(root.path());
#ifndef AMBRIX_TEST_X11
    qputenv("QT_QPA_PLATFORM", "offscreen");
#else
    qputenv("QT_QPA_PLATFORM", "xcb");
#endif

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

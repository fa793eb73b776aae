#include "system/FinderMonitor.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using test::advance;
using test::makeTempDir;
using test::waitUntil;
using test::writeFile;

class FinderMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempDir(QStringLiteral("apps"));
        monitor.appDirectoryPaths = [this] { return paths; };
        monitor.onChanged = [this] { ++changes; };
        monitor.log = [this](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
        paths = {folder};
    }

    void TearDown() override { monitor.stopMonitoring(); }

    // Waits in real time until the kernel's events reached the monitor and a refresh is armed.
    bool eventsArrive()
    {
        const bool armed = waitUntil([&] {
            test::drainMainQueue();
            return monitor.hasPendingRefresh();
        });
        // Let the rest of a burst come in: it re-arms the same wait.
        waitUntil([] { return false; }, 100);
        test::drainMainQueue();
        return armed;
    }

    QString folder;
    QStringList paths;
    FinderMonitor monitor;
    int changes = 0;
    QStringList lines;
};

TEST_F(FinderMonitorTest, CopyingABundleGivesOneChangeAfterTheSettle)
{
    monitor.startMonitoring();
    ASSERT_TRUE(monitor.isMonitoring());
    const QString bundle = folder + QStringLiteral("/Copied.app/Contents");
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Info.plist"), "<plist/>"));
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/MacOS/Copied"), "#!/bin/sh\n"));
    ASSERT_TRUE(writeFile(bundle + QStringLiteral("/Resources/Copied.icns"), "icns"));
    ASSERT_TRUE(eventsArrive());

    advance(2.9);
    EXPECT_EQ(changes, 0);
    advance(0.2);
    EXPECT_EQ(changes, 1);
    advance(10);
    EXPECT_EQ(changes, 1);
}

TEST_F(FinderMonitorTest, ChangesTwoSecondsApartGiveOneChangeThreeSecondsAfterTheLast)
{
    monitor.startMonitoring();
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/one"), "1"));
    ASSERT_TRUE(eventsArrive());
    advance(2.0);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/two"), "2"));
    ASSERT_TRUE(eventsArrive());
    advance(2.9);
    EXPECT_EQ(changes, 0);
    advance(0.2);
    EXPECT_EQ(changes, 1);
}

TEST_F(FinderMonitorTest, AFolderMadeAfterTheStartIsWatched)
{
    monitor.startMonitoring();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Later")));
    ASSERT_TRUE(eventsArrive());
    advance(3.0);
    ASSERT_EQ(changes, 1);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/Later/Inside.app"), "x"));
    ASSERT_TRUE(eventsArrive());
    advance(3.0);
    EXPECT_EQ(changes, 2);
}

TEST_F(FinderMonitorTest, StopCancelsThePendingChangeAndEndsTheWatch)
{
    monitor.startMonitoring();
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/file"), "x"));
    ASSERT_TRUE(eventsArrive());
    advance(1.0);
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_FALSE(monitor.isObservingVolumes());
    advance(5.0);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/after"), "x"));
    waitUntil([] { return false; }, 100);
    advance(5.0);
    EXPECT_EQ(changes, 0);
}

TEST_F(FinderMonitorTest, WatchesOnlyExistingFoldersAndStartsOnce)
{
    const QString file = folder + QStringLiteral("/plain-file");
    ASSERT_TRUE(writeFile(file, "x"));
    paths = {folder + QStringLiteral("/missing"), file, folder};
    monitor.startMonitoring();
    EXPECT_EQ(monitor.watchedPaths(), QStringList({folder}));

    // A second start keeps the running watch (the folder list is not even read again).
    paths = {};
    monitor.startMonitoring();
    EXPECT_EQ(monitor.watchedPaths(), QStringList({folder}));

    // A restart reads the list afresh and schedules nothing by itself.
    monitor.restartMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_TRUE(monitor.isObservingVolumes());
    EXPECT_FALSE(monitor.hasPendingRefresh());
}

TEST_F(FinderMonitorTest, AVolumeChangeLogsRebuildsAndRefreshesEvenWithoutFolders)
{
    paths = {};
    monitor.startMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_TRUE(monitor.isObservingVolumes());

    paths = {folder};
    monitor.handleVolumeMount();
    EXPECT_EQ(lines, QStringList({QStringLiteral("[INFO]Volume Mount")}));
    EXPECT_TRUE(monitor.isMonitoring());
    advance(3.0);
    EXPECT_EQ(changes, 1);

    // The folder's volume went away: it drops out of the watch, and a refresh follows.
    paths = {};
    monitor.handleVolumeUnmount();
    EXPECT_EQ(lines.last(), QStringLiteral("[INFO]Volume Unmount"));
    EXPECT_FALSE(monitor.isMonitoring());
    advance(2.9);
    EXPECT_EQ(changes, 1);
    advance(0.1);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace ambrix

/*
 * Drives a FinderMonitor against a real temporary folder. The fixture feeds it a folder list
 * through a callback, counts its change notifications and records its log lines with their level
 * tag. File writes reach it through the kernel in real time, so each test first waits for a
 * refresh to be armed and then moves the test clock with advance to check the settle delay. The
 * tests show a refresh firing 3 seconds after the last event, once per burst. Volume mounts and
 * unmounts rebuild the watch and schedule the same refresh when the mount point could hold one of
 * the folders.
 */
#include "system/FinderMonitor.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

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
        // The callback reads paths each time it is called, so a test changes what the monitor will
        // watch by assigning paths before a start, restart or volume change.
        monitor.appDirectoryPaths = [this] { return paths; };
        monitor.onChanged = [this] { ++changes; };
        // The level tag is kept in front of the message, which is how expectations such as
        // "[INFO]Volume Mount" are spelled.
        monitor.log = [this](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
        paths = {folder};
    }

    // Ends any watch and pending refresh, so nothing fires into the callbacks, which capture this,
    // once the test is over.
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
        // Anything the extra 100 ms brought in is handled before the test moves the clock.
        test::drainMainQueue();
        // Only the first wait decides the result; the second always runs out its full 100 ms.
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
    // Three files in nested folders make one burst, and only the settle wait merges them into one
    // change.
    ASSERT_TRUE(eventsArrive());

    // The settle is 3 seconds: at 2.9 s nothing has fired, at 3.1 s there is one change, and 10
    // more seconds bring no repeat.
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
    // The second write at 2.0 s restarts the wait, so the change lands between 4.9 and 5.1 s after
    // the first write rather than at 3 s.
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
    // Making a subfolder is itself a change, and the write into Later below only counts if the
    // watch has been extended to the new folder.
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
    // Stopped 1 s into the settle, so the armed refresh must not fire at 3 s.
    advance(1.0);
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    // Stop also ends volume observing, unlike a restart, which keeps it on.
    EXPECT_FALSE(monitor.isObservingVolumes());
    advance(5.0);
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/after"), "x"));
    // Gives any late kernel event real time to arrive before the clock moves.
    waitUntil([] { return false; }, 100);
    advance(5.0);
    EXPECT_EQ(changes, 0);
}

TEST_F(FinderMonitorTest, WatchesOnlyExistingFoldersAndStartsOnce)
{
    const QString file = folder + QStringLiteral("/plain-file");
    ASSERT_TRUE(writeFile(file, "x"));
    // Only folder may end up watched: the missing path and the plain file are skipped.
    paths = {folder + QStringLiteral("/missing"), file, folder};
    monitor.startMonitoring();
    EXPECT_EQ(monitor.watchedPaths(), QStringList({folder}));

    // A second start keeps the running watch (the folder list is not even read again).
    paths = {};
    monitor.startMonitoring();
    EXPECT_EQ(monitor.watchedPaths(), QStringList({folder}));

    // A restart reads the list afresh and schedules nothing by itself.
    monitor.restartMonitoring();
    // With the now empty list nothing is watched, yet volume observing stays on so that a later
    // mount can bring folders back.
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_TRUE(monitor.isObservingVolumes());
    EXPECT_FALSE(monitor.hasPendingRefresh());
}

TEST_F(FinderMonitorTest, AVolumeChangeLogsRebuildsAndRefreshesEvenWithoutFolders)
{
    paths = {};
    monitor.startMonitoring();
    // An empty list still starts volume observing.
    EXPECT_FALSE(monitor.isMonitoring());
    EXPECT_TRUE(monitor.isObservingVolumes());

    paths = {folder};
    // The mount handler reads paths anew, logs, rebuilds the watch and schedules the usual 3 s
    // refresh even though no file event came.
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
    // 2.9 s plus 0.1 s shows the refresh has fired at exactly 3.0 s.
    advance(2.9);
    EXPECT_EQ(changes, 1);
    advance(0.1);
    EXPECT_EQ(changes, 2);
}

TEST_F(FinderMonitorTest, OnlyVolumesThatMayHoldApplicationsCount)
{
    // One folder that exists and one that only a volume would bring.
    paths = {folder, QStringLiteral("/srv/Shared/Apps")};
    // parent is a mount point above an existing folder; the cases relate mount points both to that
    // folder and to /srv/Shared/Apps, which does not exist yet.
    const QString parent = QFileInfo(folder).path();
    struct Case {
        QString mountPoint;
        bool counts;
    };
    // A mount point counts when it equals, contains or lies inside a listed folder, or lies under
    // /media, /run/media, /mnt or /Volumes. Matching is by whole path parts, so folder + "x" and
    // /mediafiles do not count.
    const QList<Case> cases{
        {QStringLiteral("/var/lib/docker/overlay2/0f3a/merged"), false},
        {QStringLiteral("/run/user/1000/doc"), false},
        {QStringLiteral("/snap/core22/1380"), false},
        {parent, true},                               // above the folder
        {folder, true},                               // the folder itself
        {folder + QStringLiteral("/Games"), true},    // inside it
        {folder + QStringLiteral("x"), false},        // a sibling whose name only starts alike
        {QStringLiteral("/srv"), true},               // above a folder not there yet
        {QStringLiteral("/srv/Other"), false},
        {QStringLiteral("/media/user/USB"), true},
        {QStringLiteral("/run/media/user/Backup"), true},
        {QStringLiteral("/mnt"), true},
        {QStringLiteral("/Volumes/Disk"), true},
        {QStringLiteral("/mediafiles"), false},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.mountPoint.toStdString());
        // The restart clears any refresh left by the previous case and schedules none itself, so
        // hasPendingRefresh below reflects only this case.
        monitor.restartMonitoring();
        lines.clear();
        // The first list holds mounted points and the second unmounted ones, as the expected
        // Mount-then-Unmount log lines show.
        monitor.handleVolumesChanged({change.mountPoint}, {});
        monitor.handleVolumesChanged({}, {change.mountPoint});
        test::drainMainQueue();
        EXPECT_EQ(lines, change.counts ? QStringList({QStringLiteral("[INFO]Volume Mount"), QStringLiteral("[INFO]Volume Unmount")})
                                       : QStringList());
        EXPECT_EQ(monitor.hasPendingRefresh(), change.counts);
    }
    // One that counts among others that do not is enough.
    monitor.restartMonitoring();
    lines.clear();
    // A mixed list logs a single Mount line, not one per mount point.
    monitor.handleVolumesChanged({QStringLiteral("/run/user/1000/doc"), QStringLiteral("/media/user/USB")}, {});
    EXPECT_EQ(lines, QStringList({QStringLiteral("[INFO]Volume Mount")}));
}

} // namespace
} // namespace ambrix

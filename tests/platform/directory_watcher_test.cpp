#include "platform/files/DirectoryWatcher.h"
#include "platform/files/MountWatcher.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <sys/mount.h>

namespace ambrix::platform {
namespace {

using test::makeTempDir;
using test::waitUntil;
using test::writeFile;

class DirectoryWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makeTempDir(QStringLiteral("watch"));
        watcher.onChange = [this] { ++changes; };
    }

    // Waits (real time: the events come from the kernel) for at least one more change.
    bool changeArrives()
    {
        const int before = changes;
        return waitUntil([&] { return changes > before; }, 5000);
    }

    QString root;
    DirectoryWatcher watcher{DirectoryWatcher::Limits{3, 100}};
    int changes = 0;
};

TEST_F(DirectoryWatcherTest, SeesFilesAndFoldersAtEveryWatchedLevel)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Old.app/Contents/MacOS")));
    ASSERT_TRUE(watcher.start({root}));
    EXPECT_EQ(watcher.watchCount(), 4);

    ASSERT_TRUE(writeFile(root + QStringLiteral("/Old.app/Contents/MacOS/Old"), "x"));
    EXPECT_TRUE(changeArrives());

    // A folder made after the start is watched as soon as it appears, with what it holds.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/New.app/Contents")));
    EXPECT_TRUE(changeArrives());
    EXPECT_TRUE(waitUntil([&] { return watcher.watchCount() >= 6; }, 5000));
    test::drainMainQueue();
    ASSERT_TRUE(writeFile(root + QStringLiteral("/New.app/Contents/Info.plist"), "<plist/>"));
    EXPECT_TRUE(changeArrives());
}

TEST_F(DirectoryWatcherTest, FoldersMadeInsideARenamedFolderAreWatched)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Tools/Sub")));
    ASSERT_TRUE(watcher.start({root}));
    ASSERT_EQ(watcher.watchCount(), 3);

    ASSERT_TRUE(QDir(root).rename(QStringLiteral("Tools"), QStringLiteral("Utilities")));
    EXPECT_TRUE(changeArrives());
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(watcher.watchCount(), 3);

    // Bundles made inside the new name and inside a folder that moved with it: every folder
    // of them down to the depth limit (3) is watched, so a file written there still counts.
    struct Case {
        QString folders;
        int added;
        QString file;
    };
    for (const Case& made : {Case{QStringLiteral("/Utilities/Made.app/Contents"), 2, QStringLiteral("/Utilities/Made.app/Contents/Info.plist")},
                             Case{QStringLiteral("/Utilities/Sub/Deep.app"), 1, QStringLiteral("/Utilities/Sub/Deep.app/Info.plist")}}) {
        SCOPED_TRACE(made.file.toStdString());
        const int watches = watcher.watchCount();
        ASSERT_TRUE(QDir().mkpath(root + made.folders));
        EXPECT_TRUE(waitUntil([&] { return watcher.watchCount() == watches + made.added; }, 5000));
        waitUntil([] { return false; }, 100);
        ASSERT_TRUE(writeFile(root + made.file, "<plist/>"));
        EXPECT_TRUE(changeArrives());
    }
}

TEST_F(DirectoryWatcherTest, RemovingAWatchedFolderCountsAndFreesItsWatch)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Gone.app")));
    ASSERT_TRUE(watcher.start({root}));
    ASSERT_EQ(watcher.watchCount(), 2);
    ASSERT_TRUE(QDir(root + QStringLiteral("/Gone.app")).removeRecursively());
    EXPECT_TRUE(changeArrives());
    EXPECT_TRUE(waitUntil([&] { return watcher.watchCount() == 1; }, 5000));
}

TEST_F(DirectoryWatcherTest, DepthAndCountAreBoundedAndLinkLoopsAreNotFollowed)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b/c/d/e")));
    // A link back to the root and a bind-mount-like second name of a watched folder.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/a/loop")));
    ASSERT_TRUE(watcher.start({root, root + QStringLiteral("/a")}));
    // root, a, b, c (depth 3); "d" lies deeper, "loop" is a link, and the second root is the
    // same folder as "a" and is not watched twice.
    EXPECT_EQ(watcher.watchCount(), 4);

    DirectoryWatcher small(DirectoryWatcher::Limits{5, 2});
    ASSERT_TRUE(small.start({root}));
    EXPECT_EQ(small.watchCount(), 2);
}

TEST_F(DirectoryWatcherTest, NothingToWatchFailsAndStopEndsTheWatch)
{
    EXPECT_FALSE(watcher.start({root + QStringLiteral("/missing")}));
    EXPECT_FALSE(watcher.isRunning());

    ASSERT_TRUE(watcher.start({root}));
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(watcher.watchCount(), 0);
    ASSERT_TRUE(writeFile(root + QStringLiteral("/file"), "x"));
    EXPECT_FALSE(waitUntil([&] { return changes > 0; }, 200));
}

TEST_F(DirectoryWatcherTest, AWalkInTheBackgroundEndsWithTheSameWatchesAsASynchronousOne)
{
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b/c/d/e")));
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/a/loop")));
    for (int app = 0; app < 20; ++app) {
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Tools/App%1.app/Contents/MacOS").arg(app)));
    }
    struct Case {
        const char* name;
        DirectoryWatcher::Limits limits;
        QStringList roots;
    };
    const Case cases[] = {
        {"whole tree", {4, 8192}, {root}},
        // The second root lies inside the first: it keeps the depth it has there.
        {"root inside a root", {3, 100}, {root, root + QStringLiteral("/a")}},
        {"count limit", {5, 7}, {root}},
        // The limit is reached below the first root: the second one is not watched after all.
        {"root past the limit", {5, 2}, {root + QStringLiteral("/a/b/c/d"), root}},
        {"roots alone", {0, 100}, {root, root + QStringLiteral("/Tools")}},
    };
    for (const Case& c : cases) {
        DirectoryWatcher synchronous(c.limits);
        int synchronousChanges = 0;
        synchronous.onChange = [&] { ++synchronousChanges; };
        ASSERT_TRUE(synchronous.start(c.roots)) << c.name;
        DirectoryWatcher background(c.limits);
        int backgroundChanges = 0;
        background.onChange = [&] { ++backgroundChanges; };
        ASSERT_TRUE(background.start(c.roots, DirectoryWatcher::Walk::inBackground)) << c.name;
        EXPECT_TRUE(background.isRunning()) << c.name;
        EXPECT_LE(background.watchCount(), c.roots.size()) << c.name;
        ASSERT_TRUE(waitUntil([&] { return !background.isWalking(); }, 5000)) << c.name;
        EXPECT_EQ(background.watchCount(), synchronous.watchCount()) << c.name;
        EXPECT_EQ(backgroundChanges, 0) << c.name;
        // The last root is watched by both or by neither.
        ASSERT_TRUE(writeFile(c.roots.last() + QStringLiteral("/probe"), c.name));
        waitUntil([&] { return synchronousChanges > 0 && backgroundChanges > 0; }, 300);
        EXPECT_EQ(backgroundChanges > 0, synchronousChanges > 0) << c.name;
    }

    // A change in a root right after the start is kept and reported once the walk has ended;
    // so is one in a folder that the walk added.
    ASSERT_TRUE(watcher.start({root}, DirectoryWatcher::Walk::inBackground));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/early"), "x"));
    EXPECT_TRUE(changeArrives());
    EXPECT_FALSE(watcher.isWalking());
    // root, a, b, c; Tools and each bundle with its Contents (depth 3).
    EXPECT_EQ(watcher.watchCount(), 4 + 1 + 20 * 2);
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Tools/App7.app/Contents/Info.plist"), "x"));
    EXPECT_TRUE(changeArrives());
}

TEST_F(DirectoryWatcherTest, AStopOrTheEndDuringABackgroundWalkIsSafe)
{
    for (int app = 0; app < 200; ++app) {
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/App%1.app/Contents/Resources").arg(app)));
    }
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(watcher.start({root}, DirectoryWatcher::Walk::inBackground));
        watcher.stop();
        EXPECT_FALSE(watcher.isRunning());
        EXPECT_FALSE(watcher.isWalking());
        EXPECT_EQ(watcher.watchCount(), 0);

        // A new start drops the walk of the earlier one; so does the end of the watcher.
        ASSERT_TRUE(watcher.start({root}, DirectoryWatcher::Walk::inBackground));
        ASSERT_TRUE(watcher.start({root}, DirectoryWatcher::Walk::inBackground));
        auto ended = std::make_unique<DirectoryWatcher>();
        ASSERT_TRUE(ended->start({root}, DirectoryWatcher::Walk::inBackground));
        ended.reset();
        test::drainMainQueue();
        ASSERT_TRUE(waitUntil([&] { return !watcher.isWalking(); }, 5000));
        EXPECT_EQ(watcher.watchCount(), 100);
    }
    watcher.stop();
    test::drainMainQueue();
    ASSERT_TRUE(writeFile(root + QStringLiteral("/App1.app/file"), "x"));
    EXPECT_FALSE(waitUntil([&] { return changes > 0; }, 200));
}

TEST(MountWatcherTest, ReportsMountPointsThatAppearedAndWent)
{
    const MountTable before = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                "2 1 8:2 / /media/usb rw - vfat /dev/sdb1 rw\n");
    const MountTable after = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "3 1 8:3 / /media/My\\040Disk rw - vfat /dev/sdc1 rw\n"
                                               "4 1 8:4 / /mnt/b rw - vfat /dev/sdd1 rw\n");
    const MountWatcher::Difference difference = MountWatcher::compare(before, after);
    EXPECT_EQ(difference.mounted, QStringList({QStringLiteral("/media/My Disk"), QStringLiteral("/mnt/b")}));
    EXPECT_EQ(difference.unmounted, QStringList({QStringLiteral("/media/usb")}));
    EXPECT_TRUE(MountWatcher::compare(after, after).mounted.isEmpty());

    MountWatcher watcher;
    EXPECT_TRUE(watcher.start());
    int calls = 0;
    watcher.onMount = [&](const QStringList&) { ++calls; };
    watcher.onUnmount = [&](const QStringList&) { ++calls; };
    // The running system's table has not changed: nothing is reported.
    watcher.tableChanged();
    EXPECT_EQ(calls, 0);
}

TEST(MountWatcherTest, SeesARealMountAndUnmount)
{
    const QString point = test::makeTempDir(QStringLiteral("volume"));
    MountWatcher watcher;
    ASSERT_TRUE(watcher.start());
    QStringList mounted;
    QStringList unmounted;
    watcher.onMount = [&](const QStringList& points) { mounted += points; };
    watcher.onUnmount = [&](const QStringList& points) { unmounted += points; };
    if (::mount("none", QFile::encodeName(point).constData(), "tmpfs", 0, nullptr) != 0) {
        GTEST_SKIP() << "mounting needs privileges this run does not have (errno " << errno << ")";
    }
    const bool sawMount = waitUntil([&] { return mounted.contains(point); }, 5000);
    ::umount2(QFile::encodeName(point).constData(), MNT_DETACH);
    EXPECT_TRUE(sawMount);
    EXPECT_TRUE(waitUntil([&] { return unmounted.contains(point); }, 5000));
}

} // namespace
} // namespace ambrix::platform

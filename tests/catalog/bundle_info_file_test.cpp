// What the scans read of the bundles, kept in a file between two starts: the next start's scan
// takes from it only what still matches the disk, and a damaged file costs nothing but a read.
#include "catalog/ApplicationManager.h"
#include "catalog/BundleMetadataCache.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"

#include "ScanSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// The shared cache, emptied before and after, with the program's clock far enough after the
// test's files were written for the cache to keep them.
class BundleInfoFileTest : public ::testing::Test {
protected:
    // Starts from an empty shared cache so no entries leak in from other tests; the clock's
    // earlier value is kept in before_ for TearDown.
    void SetUp() override
    {
        BundleMetadataCache::shared().clear();
        before_ = manualClock().now();
        // Files written during the test get modification times near the wall clock, so the
        // program's clock now stands about 60 seconds after them.
        manualClock().setNow(double(QDateTime::currentSecsSinceEpoch()) + 60.0);
    }
    void TearDown() override
    {
        BundleMetadataCache::shared().clear();
        // Puts the clock back so later tests see the time they began with.
        manualClock().setNow(before_);
    }

    // A scan of `root` as a start makes it: the cache holds only what the file gave.
    static QList<LaunchpadAppPtr> scanAfterStart(const QString& root, const QString& file)
    {
        // Emptied first so the scan can only take what readFile loaded, not entries the test
        // inserted by hand; a file that cannot be read fails the test here.
        BundleMetadataCache::shared().clear();
        EXPECT_TRUE(BundleMetadataCache::shared().readFile(file));
        return ApplicationManager::scanApplications({root});
    }

    double before_ = 0;
};

// The first app with exactly this name, or null; tests use null to check that an app is gone.
LaunchpadAppPtr named(const QList<LaunchpadAppPtr>& apps, const QString& name)
{
    for (const LaunchpadAppPtr& app : apps) {
        if (app->name() == name) {
            return app;
        }
    }
    return nullptr;
}

// Sets the file's modification time back to what it was (the change time cannot be set back).
void restoreModified(const QString& path, const struct stat& was)
{
    // utimensat takes access then modification time; both come from the old stat, so the file's
    // times read as before the rewrite.
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct StaleCase {
    const char* name;
    // Changes the bundle at the path (its Info.plist says version "1" and build "10" until then)
    // and returns the name its application has after the change; "" when it has none.
    std::function<QString(const QString& bundle)> change;
    // The version the next scan must find: always what the disk says, never the kept "cached".
    const char* version;
};

class StaleBundleInfo : public BundleInfoFileTest, public ::testing::WithParamInterface<StaleCase> {};

} // namespace

TEST_P(StaleBundleInfo, IsNeverTakenFromTheFile)
{
    const StaleCase& c = GetParam();
    const QString root = makeTempDir(QStringLiteral("bundle-info-stale"));
    const QString file = root + QStringLiteral("/cache/BundleInfo.cache");
    const QString apps = root + QStringLiteral("/Applications");
    // Both bundles start with version "1" and build "10", so after the change only the altered one
    // should differ.
    const QString bundle = writeBundle(apps + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool"),
                                       QStringLiteral("Tool"), QStringLiteral("1"), QStringLiteral("10")});
    const QString other = writeBundle(apps + QStringLiteral("/Other.app"), {QStringLiteral("com.example.other"),
                                      QStringLiteral("Other"), QStringLiteral("1"), QStringLiteral("10")});
    // What the last start kept, with telling versions: a scan that takes them shows "cached".
    for (const QString& path : {bundle, other}) {
        // The entry is kept under the plist's current stamp with version "cached", so any app
        // whose version reads "cached" was taken from the file, not the disk.
        const QString plist = path + QStringLiteral("/Contents/Info.plist");
        const auto stamp = BundleMetadataCache::stampOf(plist);
        ASSERT_TRUE(stamp.has_value());
        BundleMetadataCache::shared().insert(plist, *stamp,
                                             {QStringLiteral("com.example.") + QFileInfo(path).completeBaseName().toLower(),
                                              QFileInfo(path).completeBaseName(), {}, QStringLiteral("cached"),
                                              QStringLiteral("10")});
    }
    ASSERT_TRUE(BundleMetadataCache::shared().writeFile(file));

    // The change comes after the file is written, so the file's stamps describe the bundle as it
    // was.
    const QString nameAfter = c.change(bundle);
    const QList<LaunchpadAppPtr> scanned = scanAfterStart(apps, file);

    // The bundle left alone is read from the file.
    ASSERT_TRUE(named(scanned, QStringLiteral("Other")));
    // The untouched bundle still matches its stamp and must come from the file.
    EXPECT_EQ(named(scanned, QStringLiteral("Other"))->version(), QStringLiteral("cached"));
    EXPECT_FALSE(named(scanned, QStringLiteral("Tool")) && nameAfter != QStringLiteral("Tool"))
        << "the bundle is no longer there under its old name";
    // A removed bundle leaves only Other.
    if (nameAfter.isEmpty()) {
        EXPECT_EQ(scanned.size(), 1);
        return;
    }
    const LaunchpadAppPtr changed = named(scanned, nameAfter);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->version(), QString::fromLatin1(c.version));
}

// Each case defeats one shortcut: "2"/"20" keep the plist's byte size, "2.0.1" changes it, the
// restored modification time hides the rewrite from a time check, the rename puts a different file
// at the same path, the renamed folder moves the plist to a new path, and the removal leaves
// nothing to read.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaleBundleInfo,
    ::testing::Values(
        StaleCase{"rewrittenToTheSameSize",
                  [](const QString& bundle) {
                      writeBundle(bundle, {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), QStringLiteral("2"),
                                           QStringLiteral("20")});
                      return QStringLiteral("Tool");
                  },
                  "2"},
        StaleCase{"rewrittenToAnotherSize",
                  [](const QString& bundle) {
                      writeBundle(bundle, {QStringLiteral("com.example.tool"), QStringLiteral("Tool"),
                                           QStringLiteral("2.0.1"), QStringLiteral("10")});
                      return QStringLiteral("Tool");
                  },
                  "2.0.1"},
        StaleCase{"rewrittenWithItsOldModificationTime",
                  [](const QString& bundle) {
                      const QString plist = bundle + QStringLiteral("/Contents/Info.plist");
                      // Taken before the rewrite so the old modification time can be put back
                      // afterwards; the change time still moves.
                      struct stat was {};
                      ::stat(QFile::encodeName(plist).constData(), &was);
                      writeBundle(bundle, {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), QStringLiteral("3"),
                                           QStringLiteral("30")});
                      restoreModified(plist, was);
                      return QStringLiteral("Tool");
                  },
                  "3"},
        StaleCase{"replacedByAnotherFile",
                  [](const QString& bundle) {
                      const QString plist = bundle + QStringLiteral("/Contents/Info.plist");
                      // Written beside the plist and renamed over it, so a different file now sits
                      // at the same path.
                      const QString fresh = plist + QStringLiteral(".new");
                      EXPECT_TRUE(writeFile(fresh, platform::PropertyList::toXml(infoFor(
                                                       {QStringLiteral("com.example.tool"), QStringLiteral("Tool"),
                                                        QStringLiteral("4"), QStringLiteral("40")}))));
                      EXPECT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(plist).constData()), 0);
                      return QStringLiteral("Tool");
                  },
                  "4"},
        StaleCase{"renamed",
                  [](const QString& bundle) {
                      // The scan is expected to name the app after its new folder and read version
                      // "1" from disk, since the kept entry was for the old path.
                      EXPECT_TRUE(QDir().rename(bundle, QFileInfo(bundle).path() + QStringLiteral("/Hammer.app")));
                      return QStringLiteral("Hammer");
                  },
                  "1"},
        StaleCase{"removed",
                  [](const QString& bundle) {
                      EXPECT_TRUE(QDir(bundle).removeRecursively());
                      return QString();
                  },
                  ""}),
    [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

// Any damage must make readFile fail, leave the cache empty and let the scan fall back to the
// bundle on disk.
TEST_F(BundleInfoFileTest, AFileThatIsNotWhollyAsWrittenIsIgnored)
{
    const QString root = makeTempDir(QStringLiteral("bundle-info-damaged"));
    const QString apps = root + QStringLiteral("/Applications");
    // Version "1" on disk against "cached" in the entry tells the two sources apart.
    const QString bundle = writeBundle(apps + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool"),
                                       QStringLiteral("Tool"), QStringLiteral("1")});
    const QString plist = bundle + QStringLiteral("/Contents/Info.plist");
    const auto stamp = BundleMetadataCache::stampOf(plist);
    ASSERT_TRUE(stamp.has_value());
    BundleMetadataCache::shared().insert(plist, *stamp,
                                         {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), {}, QStringLiteral("cached")});
    const QString good = root + QStringLiteral("/good.cache");
    ASSERT_TRUE(BundleMetadataCache::shared().writeFile(good));
    const QByteArray bytes = readFile(good);
    // Long enough that offset 11 and the middle fall inside the written bytes.
    ASSERT_GT(bytes.size(), 64);

    // A copy with one bit toggled at `at`, leaving the length unchanged.
    const auto flipped = [&bytes](qsizetype at) {
        QByteArray copy = bytes;
        copy[at] = char(copy[at] ^ 0x20);
        return copy;
    };
    // Empty content, a different eight-byte header, foreign content, a truncated tail, a flipped
    // byte in the middle and at offset 11 (which the case labels the count), and four extra bytes
    // at the end.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"empty", QByteArray()},
        {"another layout", QByteArray("AMBXBIC9") + bytes.mid(8)},
        {"not ours", QByteArray("<?xml version=\"1.0\"?><plist/>")},
        {"cut off", bytes.left(bytes.size() - 7)},
        {"a byte changed in an entry", flipped(bytes.size() / 2)},
        {"a byte changed in the count", flipped(11)},
        {"something after the end", bytes + QByteArray(4, '\0')},
    };
    // Each variant overwrites the same path and starts from an empty cache, so one variant's read
    // cannot feed the next.
    for (const auto& [name, content] : damaged) {
        SCOPED_TRACE(name);
        const QString file = root + QStringLiteral("/damaged.cache");
        ASSERT_TRUE(writeFile(file, content));
        BundleMetadataCache::shared().clear();
        EXPECT_FALSE(BundleMetadataCache::shared().readFile(file));
        EXPECT_EQ(BundleMetadataCache::shared().size(), 0);
        // Read from the bundle itself, as without a file.
        EXPECT_EQ(ApplicationManager::scanApplications({apps}).first()->version(), QStringLiteral("1"));
    }
    // A missing file is a failed read too.
    EXPECT_FALSE(BundleMetadataCache::shared().readFile(root + QStringLiteral("/missing.cache")));

    // The file as written is taken; a start that changes nothing writes nothing.
    EXPECT_EQ(scanAfterStart(apps, good).first()->version(), QStringLiteral("cached"));
    EXPECT_FALSE(BundleMetadataCache::shared().writeFile(good));
}

TEST_F(BundleInfoFileTest, AScanOnTheOnlyPoolThreadReadsTheFileItselfRatherThanWaitForAnother)
{
    const QString root = makeTempDir(QStringLiteral("bundle-info-pool"));
    // The bundle has only an identifier; the plist path is built from the returned bundle path.
    const QString plist = writeBundle(root + QStringLiteral("/Tool.app"), {QStringLiteral("com.example.tool")})
        + QStringLiteral("/Contents/Info.plist");
    const auto stamp = BundleMetadataCache::stampOf(plist);
    ASSERT_TRUE(stamp.has_value());
    BundleMetadataCache::shared().insert(plist, *stamp, {QStringLiteral("com.example.tool")});
    const QString file = root + QStringLiteral("/BundleInfo.cache");
    ASSERT_TRUE(BundleMetadataCache::shared().writeFile(file));

    // A machine with one core has one pool thread, and the scan runs on it.
    QThreadPool& pool = *QThreadPool::globalInstance();
    // The old count is put back right after the wait and before any assertion, so a failure cannot
    // leave the pool at one thread.
    const int threads = pool.maxThreadCount();
    pool.setMaxThreadCount(1);
    // A cache of its own, so the shared cache takes no part.
    BundleMetadataCache cache;
    std::atomic<bool> scanned = false;
    // With one thread, this job occupies the pool; finishPreload must load the file here rather
    // than wait for another pool job that could not start.
    platform::DispatchQueue::global().async([&] {
        cache.finishPreload(file);
        scanned = true;
    });
    // A bounded wait turns a hang into a failed assertion instead of a stuck run.
    const bool finished = waitUntil([&] { return scanned.load(); }, 5000);
    pool.setMaxThreadCount(threads);
    ASSERT_TRUE(finished);
    // The entry read from the file must be found under the plist's path and stamp.
    EXPECT_EQ(cache.lookup(plist, *stamp), BundleMetadataCache::Info{QStringLiteral("com.example.tool")});
    // Lets pool work end before the locals it captured by reference go away.
    pool.waitForDone();
}

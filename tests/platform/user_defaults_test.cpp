/*
 * Tests UserDefaults, a per-domain store of typed values kept in a plist file. The tests cover
 * typed reads with fallbacks, round trips between two instances over one file, reads that leave
 * the disk alone, edits made outside, unreadable files moved aside under a clock stamp, concurrent
 * writers, and changes kept in memory while the folder cannot be written. freshDomain gives each
 * test its own domain through UserDefaults::domain. writePlist puts raw plist text straight into
 * that domain's file, as another process would. checkUnwritableFolder drives both
 * unwritable-folder tests through a log handler and a write-failure observer, and every test that
 * installs a log handler clears it again with an empty one.
 */
#include "platform/defaults/UserDefaults.h"
#include "platform/log/PlatformLog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

using ambrix::platform::PlatformLogLevel;
using ambrix::platform::UserDefaults;

namespace {

// Each test gets a domain of its own so that the cached instances never meet.
UserDefaults& freshDomain(const char* name)
{
    // The "test." prefix joined to a name unique to each test, e.g. "typed" becomes "test.typed",
    // keeps domains apart.
    return UserDefaults::domain(QStringLiteral("test.") + QString::fromLatin1(name));
}

void writePlist(const UserDefaults& defaults, const QByteArray& dict)
{
    // Wraps `dict` in a plist header and a dict element and writes the bytes directly to the
    // domain's file path, without going through UserDefaults.
    ambrix::test::writeFile(defaults.filePath(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict
                                + "</dict></plist>\n");
}

} // namespace

TEST(UserDefaults, TypedReadsFollowTheStoredTypeOrFallBack)
{
    UserDefaults& d = freshDomain("typed");
    // Each key holds one plist type so the table can show how each typed getter treats it; "r" is
    // the integral real 3.0 and "f" the fractional 2.5.
    writePlist(d, "<key>b</key><true/><key>i</key><integer>-7</integer><key>r</key><real>3.0</real>"
                  "<key>f</key><real>2.5</real><key>s</key><string>hé</string><key>zero</key><integer>0</integer>");

    // One row per stored key, giving what each of the four getters returns under the fallbacks
    // passed in the loop.
    struct Case {
        const char* key;
        bool asBool;
        qint64 asInt;
        double asDouble;
        const char* asString;
    };
    // Fallbacks: bool true, int 42, double 9.5, string "dflt".
    const Case cases[] = {
        {"b", true, 42, 9.5, "dflt"},        // a Bool only reads as a Bool
        {"i", true, -7, -7.0, "dflt"},       // an integer reads as Int and Double, never Bool
        {"r", true, 3, 3.0, "dflt"},         // an integral real reads as Int
        {"f", true, 42, 2.5, "dflt"},        // a fractional real is no Int
        {"s", true, 42, 9.5, "hé"},
        {"zero", true, 0, 0.0, "dflt"},      // an integer 0 is not the Bool false
        {"absent", true, 42, 9.5, "dflt"},
    };
    // Every row expects true from boolValue, because the fallback is true and only a stored Bool
    // could change it.
    for (const Case& c : cases) {
        // Tags any failure in this pass with the key, since the same four checks run for every
        // row.
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(d.boolValue(key, true), c.asBool);
        EXPECT_EQ(d.integerValue(key, 42), c.asInt);
        // EXPECT_DOUBLE_EQ tolerates a few ULPs, so -7.0 read from an integer and 3.0 from a real
        // both compare.
        EXPECT_DOUBLE_EQ(d.doubleValue(key, 9.5), c.asDouble);
        // asString is UTF-8 source text, so "hé" is decoded before comparing.
        EXPECT_EQ(d.stringValue(key, QStringLiteral("dflt")), QString::fromUtf8(c.asString));
    }
    // The "zero" row on its own: an integer 0 leaves the true fallback in place instead of reading
    // as false.
    EXPECT_FALSE(d.boolValue(QStringLiteral("zero"), true) == false);
}

TEST(UserDefaults, RoundTripsEveryTypeThroughTheFile)
{
    UserDefaults& d = freshDomain("roundtrip");
    // One value of each kind; -123456789012 needs more than 32 bits, so any narrowing would show
    // in the read-back.
    d.setBool(QStringLiteral("b"), false);
    d.setInteger(QStringLiteral("i"), -123456789012LL);
    d.setDouble(QStringLiteral("d"), 0.25);
    d.setString(QStringLiteral("s"), QStringLiteral("Ämbrix ␣"));
    d.setObject(QStringLiteral("list"), QVariantList{1, QStringLiteral("two")});

    // A second instance over the same file sees every value.
    UserDefaults other(d.domainName());
    EXPECT_EQ(other.filePath(), d.filePath());
    EXPECT_FALSE(other.boolValue(QStringLiteral("b"), true));
    EXPECT_EQ(other.integerValue(QStringLiteral("i"), 0), -123456789012LL);
    EXPECT_DOUBLE_EQ(other.doubleValue(QStringLiteral("d"), 0), 0.25);
    EXPECT_EQ(other.stringValue(QStringLiteral("s"), {}), QStringLiteral("Ämbrix ␣"));
    // The list of an int and a string reads back with both of its 2 elements.
    EXPECT_EQ(other.object(QStringLiteral("list"))->toList().size(), 2);

    // Removing through d must show through other as well.
    d.remove(QStringLiteral("b"));
    EXPECT_FALSE(other.contains(QStringLiteral("b")));
}

TEST(UserDefaults, AReadNeverCreatesTheFile)
{
    UserDefaults& d = freshDomain("readonly");
    // A read of an unset key, then a remove of it.
    EXPECT_TRUE(d.boolValue(QStringLiteral("x"), true));
    EXPECT_EQ(d.integerValue(QStringLiteral("x"), 3), 3);
    d.remove(QStringLiteral("x"));
    // Neither the reads nor removing an absent key wrote anything, so the file does not exist.
    EXPECT_FALSE(QFileInfo::exists(d.filePath()));
}

TEST(UserDefaults, SeesChangesWrittenByAnotherProcess)
{
    UserDefaults& d = freshDomain("external");
    // Writes 7 through d, then overwrites the file behind its back with 9.
    d.setInteger(QStringLiteral("columns"), 7);
    EXPECT_EQ(d.integerValue(QStringLiteral("columns"), 0), 7);
    writePlist(d, "<key>columns</key><integer>9</integer>");
    // The next read gives 9, so reads notice the changed file instead of answering with the value
    // last written.
    EXPECT_EQ(d.integerValue(QStringLiteral("columns"), 0), 9);
}

TEST(UserDefaults, AnUnreadableFileIsKeptAsideBeforeAFreshOneIsWritten)
{
    // Each case is content that gives no dictionary: plain text, a plist cut off mid-element, and
    // a valid plist whose root is an array.
    struct Broken {
        const char* name;
        QByteArray contents;
    };
    const Broken cases[] = {
        {"garbage", "not a property list at all"},
        {"truncated", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>GlobalShortcut.launchApp</key><str"},
        {"notADictionary", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& d = freshDomain(c.name);
        ASSERT_TRUE(ambrix::test::writeFile(d.filePath(), c.contents));
        QStringList logged;
        // Collects error-level lines only, to count the single report of the file moved aside.
        ambrix::platform::setPlatformLogHandler([&](PlatformLogLevel level, const QString& message) {
            if (level == PlatformLogLevel::error) {
                logged.append(message);
            }
        });

        // Reading sees no values and leaves the file alone.
        EXPECT_EQ(d.integerValue(QStringLiteral("rows"), 5), 5);
        // A failed parse leaves the bytes exactly as written and logs nothing.
        EXPECT_EQ(ambrix::test::readFile(d.filePath()), c.contents);
        EXPECT_TRUE(logged.isEmpty());

        // The first write moves the broken file aside; the second must go into the new file
        // without moving anything again, as the single aside file below shows.
        d.setInteger(QStringLiteral("rows"), 4);
        d.setInteger(QStringLiteral("columns"), 6);
        ambrix::platform::setPlatformLogHandler({});

        const QDir folder = QFileInfo(d.filePath()).dir();
        // The aside name ends in the manual test clock's time as yyyyMMdd-HHmmss, so the expected
        // name can be built exactly.
        const QString stamp = ambrix::test::manualClock().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QStringList aside =
            folder.entryList({QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside, QStringList{QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-") + stamp});
        EXPECT_EQ(ambrix::test::readFile(folder.filePath(aside.first())), c.contents);
        ASSERT_EQ(logged.size(), 1);
        // The error line names the aside file, so its old contents can be found.
        EXPECT_TRUE(logged.first().contains(aside.first())) << logged.first().toStdString();

        // The new file holds the new values only.
        UserDefaults reader(d.domainName());
        // Just rows and columns, both as qint64; nothing from the broken file is carried over.
        EXPECT_EQ(reader.dictionaryRepresentation(),
                  (QVariantMap{{QStringLiteral("rows"), qint64(4)}, {QStringLiteral("columns"), qint64(6)}}));
    }
}

TEST(UserDefaults, AKeptAsideFileIsNeverReplacedByALaterOne)
{
    UserDefaults& d = freshDomain("twice");
    // Two rounds, each writing broken content and then a value, so each round moves a broken file
    // aside under the same stamp.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ambrix::test::writeFile(d.filePath(), "broken " + QByteArray::number(round)));
        d.setBool(QStringLiteral("IsFirstLaunch"), false);
    }
    const QDir folder = QFileInfo(d.filePath()).dir();
    const QString pattern = QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-*");
    // Compared as a set of contents, since the name of the second aside file carries a suffix the
    // test does not fix.
    QSet<QByteArray> kept;
    for (const QString& name : folder.entryList({pattern}, QDir::Files)) {
        kept.insert(ambrix::test::readFile(folder.filePath(name)));
    }
    // The manual clock stands still, so both share a stamp and the second gets a suffix.
    EXPECT_EQ(kept, (QSet<QByteArray>{"broken 0", "broken 1"}));
}

TEST(UserDefaults, ConcurrentWritersFromWorkerThreadsLoseNothing)
{
    UserDefaults& d = freshDomain("threads");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each write 20 distinct keys k<t>_<i>, reading k0_0 between writes so reads
        // and writes interleave.
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 20; ++i) {
                d.setInteger(QStringLiteral("k%1_%2").arg(t).arg(i), i);
                (void)d.integerValue(QStringLiteral("k0_0"), 0);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // 4 threads × 20 keys = 80 distinct keys; any fewer means an update was lost.
    EXPECT_EQ(d.dictionaryRepresentation().size(), 80);
}

namespace {

// Every log line with its level, and each write failure as "path | reason".
struct Recorded {
    QList<std::pair<PlatformLogLevel, QString>> lines;
    QStringList failures;
};

// Writes into a folder that cannot take them, then makes it writable with `mend` and writes once
// more: every failed write reaches the observer, one error line names the file and `reason`,
// reads see the changes all along, and the first write that succeeds saves all of them.
void checkUnwritableFolder(const QString& folder, const QString& reason, const std::function<void()>& mend)
{
    // The second argument sets the folder that holds the file, here one that cannot take writes.
    UserDefaults d(QStringLiteral("test.unwritable"), folder);
    Recorded recorded;
    ambrix::platform::setPlatformLogHandler([&](PlatformLogLevel level, const QString& message) {
        recorded.lines.append({level, message});
    });
    // Called for each failed write with the file path and the reason.
    d.setWriteFailureObserver([&](const QString& path, const QString& why) {
        recorded.failures.append(path + QStringLiteral(" | ") + why);
    });

    // Five changes, each a failed write: a bool, columns set twice, then rows set and removed.
    d.setBool(QStringLiteral("IsFirstLaunch"), false);
    d.setInteger(QStringLiteral("columns"), 6);
    d.setInteger(QStringLiteral("columns"), 8);
    d.setInteger(QStringLiteral("rows"), 6);
    d.remove(QStringLiteral("rows"));

    // Nothing reached the disk, yet reads show all five changes: IsFirstLaunch false, columns 8 as
    // the last set wins, rows gone.
    EXPECT_FALSE(QFileInfo(d.filePath()).isFile());
    EXPECT_FALSE(d.boolValue(QStringLiteral("IsFirstLaunch"), true)) << "the change is kept for the run";
    EXPECT_EQ(d.integerValue(QStringLiteral("columns"), 7), 8);
    EXPECT_FALSE(d.contains(QStringLiteral("rows")));
    EXPECT_TRUE(d.hasUnsavedChanges());
    ASSERT_EQ(recorded.failures.size(), 5);
    for (const QString& failure : std::as_const(recorded.failures)) {
        EXPECT_TRUE(failure.startsWith(d.filePath() + QStringLiteral(" | "))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(reason)) << failure.toStdString();
    }
    // The observer got all five failures, while the log holds a single error line for the whole
    // run.
    ASSERT_EQ(recorded.lines.size(), 1) << "one line, not one per write";
    EXPECT_EQ(recorded.lines[0].first, PlatformLogLevel::error);
    EXPECT_TRUE(recorded.lines[0].second.contains(d.filePath())) << recorded.lines[0].second.toStdString();
    EXPECT_TRUE(recorded.lines[0].second.contains(reason)) << recorded.lines[0].second.toStdString();

    // Once the folder takes writes again, the next write saves everything done since.
    mend();
    // Clears the recordings so only the write made after mending counts.
    recorded = {};
    // One write after mending saves the whole in-memory state, earlier changes included, and logs
    // one info line.
    d.setInteger(QStringLiteral("ReturnToHome"), 2);
    EXPECT_TRUE(recorded.failures.isEmpty());
    EXPECT_FALSE(d.hasUnsavedChanges());
    ASSERT_EQ(recorded.lines.size(), 1);
    EXPECT_EQ(recorded.lines[0].first, PlatformLogLevel::info);
    // A new reader over the same folder finds three keys; rows, set and removed while failing,
    // never reaches the file.
    UserDefaults reader(d.domainName(), folder);
    EXPECT_EQ(reader.dictionaryRepresentation(),
              (QVariantMap{{QStringLiteral("IsFirstLaunch"), false},
                           {QStringLiteral("columns"), qint64(8)},
                           {QStringLiteral("ReturnToHome"), qint64(2)}}));
    // Removes the handler so nothing logs into `recorded` after it goes out of scope.
    ambrix::platform::setPlatformLogHandler({});
}

} // namespace

TEST(UserDefaults, AFileInPlaceOfTheFolderLosesNoChangeOfTheRunAndIsLoggedOnce)
{
    const QString root = ambrix::test::makeTempDir(QStringLiteral("defaults-file-in-place"));
    const QString folder = root + QStringLiteral("/Ambrix/Preferences");
    // A regular file sits where the Preferences folder belongs, so the expected reason reads
    // "<folder> is a file".
    ASSERT_TRUE(ambrix::test::writeFile(folder, "not a folder"));
    checkUnwritableFolder(folder, folder + QStringLiteral(" is a file"), [&] {
        // Deleting the file lets the next write create the folder.
        ASSERT_TRUE(QFile::remove(folder));
    });
}

TEST(UserDefaults, AReadOnlyFolderLosesNoChangeOfTheRunAndIsLoggedOnce)
{
    // Root's writes ignore the folder's permission bits, so the read-only setup would not make any
    // write fail.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: a read-only folder does not stop root's writes";
    }
    const QString root = ambrix::test::makeTempDir(QStringLiteral("defaults-read-only"));
    const QString config = root + QStringLiteral("/config");
    ASSERT_TRUE(QDir().mkpath(config));
    // Owner read and enter only: Ambrix/Preferences cannot be made below it, giving
    // strerror(EACCES) as the reason.
    ASSERT_TRUE(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    checkUnwritableFolder(config + QStringLiteral("/Ambrix/Preferences"), QString::fromLocal8Bit(std::strerror(EACCES)),
                          [&] {
                              // Gives the owner write permission again so the next write can
                              // create the folders.
                              ASSERT_TRUE(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                            | QFileDevice::ExeOwner));
                          });
}

// The reason for a folder that could not be made is read off the disk, never found out by
// making part of it: the words must leave the disk as they found it.
TEST(UserDefaults, TheReasonAFolderCouldNotBeMadeLeavesTheDiskAsItWas)
{
    const QString root = ambrix::test::makeTempDir(QStringLiteral("defaults-folder-problem"));
    const QString makeable = root + QStringLiteral("/config/Ambrix/Preferences");
    // A path whose parents could be made but are missing gets the reason with no system error
    // text, and nothing is created to find it out.
    EXPECT_EQ(UserDefaults::folderProblem(makeable), QStringLiteral("the folder %1 could not be made").arg(makeable));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/config"))) << "no folder appears";

    ASSERT_TRUE(ambrix::test::writeFile(root + QStringLiteral("/file"), "not a folder"));
    // The reason names the existing file on the path, root/file, rather than the full path asked
    // for.
    EXPECT_EQ(UserDefaults::folderProblem(root + QStringLiteral("/file/Ambrix")),
              QStringLiteral("%1/file is a file, not a folder").arg(root));
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"file"});

    // Skipped as root, who can make folders inside a read-only one.
    if (::geteuid() != 0) {
        const QString locked = root + QStringLiteral("/locked");
        ASSERT_TRUE(QDir().mkpath(locked));
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The reason names the first level that could not be made, locked/a, with the EACCES text.
        EXPECT_EQ(UserDefaults::folderProblem(locked + QStringLiteral("/a/b")),
                  QStringLiteral("the folder %1/a could not be made (%2)")
                      .arg(locked, QString::fromLocal8Bit(std::strerror(EACCES))));
        EXPECT_TRUE(QDir(locked).isEmpty());
        // Gives locked its owner write permission back, undoing the setup above.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
}

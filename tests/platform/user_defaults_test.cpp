#include "platform/defaults/UserDefaults.h"
#include "platform/log/PlatformLog.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using ambrix::platform::PlatformLogLevel;
using ambrix::platform::UserDefaults;

namespace {

// Each test gets a domain of its own so that the cached instances never meet.
UserDefaults& freshDomain(const char* name)
{
    return UserDefaults::domain(QStringLiteral("test.") + QString::fromLatin1(name));
}

void writePlist(const UserDefaults& defaults, const QByteArray& dict)
{
    ambrix::test::writeFile(defaults.filePath(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict
                                + "</dict></plist>\n");
}

} // namespace

TEST(UserDefaults, TypedReadsFollowTheStoredTypeOrFallBack)
{
    UserDefaults& d = freshDomain("typed");
    writePlist(d, "<key>b</key><true/><key>i</key><integer>-7</integer><key>r</key><real>3.0</real>"
                  "<key>f</key><real>2.5</real><key>s</key><string>hé</string><key>zero</key><integer>0</integer>");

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(d.boolValue(key, true), c.asBool);
        EXPECT_EQ(d.integerValue(key, 42), c.asInt);
        EXPECT_DOUBLE_EQ(d.doubleValue(key, 9.5), c.asDouble);
        EXPECT_EQ(d.stringValue(key, QStringLiteral("dflt")), QString::fromUtf8(c.asString));
    }
    EXPECT_FALSE(d.boolValue(QStringLiteral("zero"), true) == false);
}

TEST(UserDefaults, RoundTripsEveryTypeThroughTheFile)
{
    UserDefaults& d = freshDomain("roundtrip");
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
    EXPECT_EQ(other.object(QStringLiteral("list"))->toList().size(), 2);

    d.remove(QStringLiteral("b"));
    EXPECT_FALSE(other.contains(QStringLiteral("b")));
}

TEST(UserDefaults, AReadNeverCreatesTheFile)
{
    UserDefaults& d = freshDomain("readonly");
    EXPECT_TRUE(d.boolValue(QStringLiteral("x"), true));
    EXPECT_EQ(d.integerValue(QStringLiteral("x"), 3), 3);
    d.remove(QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(d.filePath()));
}

TEST(UserDefaults, SeesChangesWrittenByAnotherProcess)
{
    UserDefaults& d = freshDomain("external");
    d.setInteger(QStringLiteral("columns"), 7);
    EXPECT_EQ(d.integerValue(QStringLiteral("columns"), 0), 7);
    writePlist(d, "<key>columns</key><integer>9</integer>");
    EXPECT_EQ(d.integerValue(QStringLiteral("columns"), 0), 9);
}

TEST(UserDefaults, AnUnreadableFileIsKeptAsideBeforeAFreshOneIsWritten)
{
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
        ambrix::platform::setPlatformLogHandler([&](PlatformLogLevel level, const QString& message) {
            if (level == PlatformLogLevel::error) {
                logged.append(message);
            }
        });

        // Reading sees no values and leaves the file alone.
        EXPECT_EQ(d.integerValue(QStringLiteral("rows"), 5), 5);
        EXPECT_EQ(ambrix::test::readFile(d.filePath()), c.contents);
        EXPECT_TRUE(logged.isEmpty());

        d.setInteger(QStringLiteral("rows"), 4);
        d.setInteger(QStringLiteral("columns"), 6);
        ambrix::platform::setPlatformLogHandler({});

        const QDir folder = QFileInfo(d.filePath()).dir();
        const QString stamp = ambrix::test::manualClock().currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QStringList aside =
            folder.entryList({QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
        ASSERT_EQ(aside, QStringList{QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-") + stamp});
        EXPECT_EQ(ambrix::test::readFile(folder.filePath(aside.first())), c.contents);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.first().contains(aside.first())) << logged.first().toStdString();

        // The new file holds the new values only.
        UserDefaults reader(d.domainName());
        EXPECT_EQ(reader.dictionaryRepresentation(),
                  (QVariantMap{{QStringLiteral("rows"), qint64(4)}, {QStringLiteral("columns"), qint64(6)}}));
    }
}

TEST(UserDefaults, AKeptAsideFileIsNeverReplacedByALaterOne)
{
    UserDefaults& d = freshDomain("twice");
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ambrix::test::writeFile(d.filePath(), "broken " + QByteArray::number(round)));
        d.setBool(QStringLiteral("IsFirstLaunch"), false);
    }
    const QDir folder = QFileInfo(d.filePath()).dir();
    const QString pattern = QFileInfo(d.filePath()).fileName() + QStringLiteral(".unreadable-*");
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
    EXPECT_EQ(d.dictionaryRepresentation().size(), 80);
}

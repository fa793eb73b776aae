/*
 * Checks that FileDates::read reports modification and access times as whole seconds since the
 * epoch, a creation time that is the birth time only when creationIsBirthTime says so, and the
 * kind of entry. Links are reported as themselves or as their target depending on LinkHandling,
 * and a failed read returns nothing and leaves the errno value in the optional out-parameter.
 */
#include "platform/files/FileDates.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

using namespace ambrix::platform;
using ambrix::test::makeTempDir;
using ambrix::test::writeFile;

TEST(FileDates, CreationIsTheBirthTimeNotTheModificationTime)
{
    const QString folder = makeTempDir(QStringLiteral("dates"));
    const QString path = folder + QStringLiteral("/a.log");
    ASSERT_TRUE(writeFile(path, "x"));
    // Taken just after the file is written, so a real birth time must lie within a minute of it
    // while the modification time is moved far back.
    const double realNow = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The access time is set one day after the modification time, so a mix-up between the two
    // fields fails the test.
    const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6));
    ASSERT_TRUE(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
    ASSERT_TRUE(file.setFileTime(longAgo.addDays(1), QFileDevice::FileAccessTime));
    file.close();

    const auto dates = FileDates::read(path, LinkHandling::noFollow);
    ASSERT_TRUE(dates);
    EXPECT_EQ(dates->kind, FileKind::regular);
    EXPECT_DOUBLE_EQ(dates->modification, static_cast<double>(longAgo.toSecsSinceEpoch()));
    EXPECT_DOUBLE_EQ(dates->access, static_cast<double>(longAgo.addDays(1).toSecsSinceEpoch()));
    // Two outcomes are accepted: with a birth time, creation is near the real write moment and not
    // the forged date; without one, creation falls back to the modification time.
    if (dates->creationIsBirthTime) {
        EXPECT_NEAR(dates->creation, realNow, 60.0);
    } else {
        EXPECT_DOUBLE_EQ(dates->creation, dates->modification);
    }
}

TEST(FileDates, LinksAreReportedThemselvesUnlessFollowed)
{
    const QString folder = makeTempDir(QStringLiteral("dates"));
    // Writing target/inner makes target a folder, which the followed link must then report as a
    // directory.
    ASSERT_TRUE(ambrix::test::writeFile(folder + QStringLiteral("/target/inner"), "x"));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/target"), folder + QStringLiteral("/link")));
    // The link points at a path that is never created, so only the link itself exists.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/missing"), folder + QStringLiteral("/dangling")));

    EXPECT_EQ(FileDates::read(folder + QStringLiteral("/link"), LinkHandling::noFollow)->kind, FileKind::symbolicLink);
    EXPECT_EQ(FileDates::read(folder + QStringLiteral("/link"), LinkHandling::follow)->kind, FileKind::directory);
    EXPECT_EQ(FileDates::read(folder + QStringLiteral("/dangling"), LinkHandling::noFollow)->kind, FileKind::symbolicLink);

    int error = 0;
    // Following the dangling link fails, returns an empty result and fills in ENOENT.
    EXPECT_FALSE(FileDates::read(folder + QStringLiteral("/dangling"), LinkHandling::follow, &error));
    EXPECT_EQ(error, ENOENT);
}

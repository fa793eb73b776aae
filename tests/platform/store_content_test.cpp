#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreTransaction.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace ambrix::platform;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::writeFile;
using namespace store_test;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? mode_t(status.st_mode & 07777) : 0;
}

ino_t inodeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Sets the file's times to the given ones (as touch -d or cp -p do).
void setTimes(const QString& path, const timespec& accessed, const timespec& modified)
{
    const timespec times[2] = {accessed, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// Before, the store judged its file by its size and times: a touch, a chmod, a hard link made by
// a backup tool, the same bytes copied back with cp -p or written in place each read as "written
// over" — the next write was refused, the file kept aside as a "replaced" copy, and the store
// written anew with the default mode (a chmod 600 undone). Now what the file holds decides: a
// file that holds what the program last wrote is its own, whatever its metadata says.
TEST_F(StoreTest, AChangeOfTheFilesMetadataAloneIsNoChangeOfTheStore)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path)> change;
        // The change is made inside a unit of work, between its writes and its save.
        bool insideAUnit;
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"touched",
         [](const QString& path) { setTimes(path, {0, UTIME_NOW}, {0, UTIME_NOW}); }, false, 0644},
        {"chmod 600", [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0); },
         false, 0600},
        {"chmod 600 inside a unit",
         [](const QString& path) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0); }, true, 0600},
        {"chown to the same owner",
         [](const QString& path) { ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ::getuid(), ::getgid()), 0); },
         false, 0644},
        {"a hard link made to it",
         [](const QString& path) {
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(path + QStringLiteral(".backup")).constData()), 0);
         },
         false, 0644},
        {"the same bytes copied back keeping their times",
         [](const QString& path) {
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
             writeInPlace(path, readFile(path));
             setTimes(path, before.st_atim, before.st_mtim);
         },
         false, 0644},
        {"the same bytes written in place", [](const QString& path) { writeInPlace(path, readFile(path)); }, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto faults = std::make_shared<StoreFaults>();
        ASSERT_TRUE(startAfresh(QStringLiteral("store-metadata"), faults));
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        StoreLogLines log;
        QStringList saved = addGroups(store, QStringLiteral("early"), 30);

        if (c.insideAUnit) {
            faults->observeSteps([&](const QString& step) {
                if (step == QStringLiteral("the save is committed")) {
                    c.change(path);
                }
            });
        } else {
            c.change(path);
        }
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-1")));
        faults->observeSteps({});
        saved << QStringLiteral("g-1");
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-2")));
        saved << QStringLiteral("g-2");
        store->close();

        EXPECT_EQ(keptFiles(folder), QStringList());
        EXPECT_EQ(log.containing(QStringLiteral("kept as")), QStringList());
        EXPECT_EQ(log.containing(QStringLiteral("written over")), QStringList());
        EXPECT_EQ(modeOf(path), c.modeAfter);
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), sorted(saved));
    }
}

// Where the program does write a new file at the path, that file keeps the mode of the one that
// stood there.
TEST_F(StoreTest, TheCopyWrittenAtThePathKeepsTheModeOfTheFileThatStoodThere)
{
    addGroups(store, QStringLiteral("early"), 10);
    const QByteArray earlier = readFile(path);
    addGroups(store, QStringLiteral("late"), 10);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    writeInPlace(path, earlier);

    const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
    EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
    EXPECT_TRUE(refused.writtenAgain);
    store->close();
    EXPECT_EQ(readFile(keptName(path)), earlier);
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

// Before, a save that committed while the file was written over (an earlier copy put back during
// the commit), or whose copy could not be taken (no memory), was reported done, though the copy
// the program then wrote at the path lacked it: the next start did not hold it. Now such a save
// is refused like any other failure, the one whose file was written over with the copy of the
// last save already at the path; every save reported done is in the store at the end.
TEST_F(StoreTest, ASaveIsReportedDoneOnlyWhenTheCopyTheProgramWouldWriteHoldsIt)
{
    struct Case {
        const char* what;
        bool writtenOverInTheSave;
        bool noMemoryForTheCopy;
    };
    for (const Case& c : {Case{"written over while the save commits", true, false},
                          Case{"no memory for the copy, then written over", false, true}}) {
        SCOPED_TRACE(c.what);
        auto faults = std::make_shared<StoreFaults>();
        ASSERT_TRUE(startAfresh(QStringLiteral("store-save-held"), faults));
        QStringList reportedSaved = addGroups(store, QStringLiteral("early"), 20);
        const QByteArray earlier = readFile(path);
        reportedSaved += addGroups(store, QStringLiteral("late"), 20);

        if (c.writtenOverInTheSave) {
            faults->observeSteps([&](const QString& step) {
                if (step == QStringLiteral("the save is committed")) {
                    faults->observeSteps({});
                    writeInPlace(path, earlier);
                }
            });
        } else {
            faults->fail(StoreFaults::Point::serialize);
        }
        const StoreError first = insertGroup(store, QStringLiteral("g-first"));
        if (!first) {
            reportedSaved << QStringLiteral("g-first");
        }
        EXPECT_TRUE(first.isError()) << "reported saved";
        if (c.noMemoryForTheCopy) {
            EXPECT_EQ(first.sqliteCode, SQLITE_NOMEM) << describe(first);
            writeInPlace(path, earlier);
            const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
            EXPECT_TRUE(refused.writtenAgain) << describe(refused);
        } else {
            EXPECT_EQ(first.code, StoreErrorCode::fileReplaced) << describe(first);
            EXPECT_TRUE(first.writtenAgain) << describe(first);
            EXPECT_EQ(first.keptAs, keptName(path));
        }
        // Whoever made the refused save makes it again.
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-again")));
        reportedSaved << QStringLiteral("g-again");
        store->close();

        EXPECT_EQ(readFile(keptName(path)), earlier);
        EXPECT_EQ(column(path, "PRAGMA integrity_check"), QStringList{"ok"});
        const QStringList stored = column(path, "SELECT id FROM GroupEntity");
        for (const QString& id : std::as_const(reportedSaved)) {
            EXPECT_TRUE(stored.contains(id)) << id.toStdString() << " was reported saved";
        }
    }
}

// Before, a store file that was a link to a file elsewhere became a plain file when the program
// wrote its copy at the path: the link was gone, its target kept the old content, and the file
// "kept" was a hard link to the link. Now the link stays, its target takes what the program
// writes, and what stood there is kept as a file of its own.
TEST_F(StoreTest, AStorePathThatIsALinkStaysOneAndItsTargetTakesTheCopy)
{
    store.reset();
    const QString elsewhere = makeTempDir(QStringLiteral("store-target"));
    const QString target = elsewhere + QStringLiteral("/Arrangement.sqlite");
    folder = makeTempDir(QStringLiteral("store-link"));
    path = folder + QStringLiteral("/Ambrix.sqlite");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    store = openStore();
    ASSERT_TRUE(store);
    QStringList saved = addGroups(store, QStringLiteral("early"), 20);
    const QByteArray earlier = readFile(path);
    saved += addGroups(store, QStringLiteral("late"), 20);

    writeInPlace(path, earlier);
    const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
    EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
    EXPECT_TRUE(refused.writtenAgain);
    ASSERT_FALSE(insertGroup(store, QStringLiteral("g-after")));
    saved << QStringLiteral("g-after");
    store->close();

    const QFileInfo link(path);
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), target);
    EXPECT_EQ(sorted(column(target, "SELECT id FROM GroupEntity")), sorted(saved));
    const QFileInfo kept(refused.keptAs);
    EXPECT_TRUE(kept.isFile() && !kept.isSymLink()) << refused.keptAs.toStdString();
    EXPECT_NE(inodeOf(refused.keptAs), inodeOf(target));
    EXPECT_EQ(readFile(refused.keptAs), earlier);
    EXPECT_EQ(keptFiles(folder), QStringList()) << "nothing beside the link";
}

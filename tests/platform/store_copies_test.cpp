// The copies of the store that the program keeps beside its path: how they are written, and
// how a start that finds nothing at the path chooses one; and a start after a kill that left a
// log without frames beside the store.

#include "platform/store/Store.h"
#include "platform/store/StoreCopies.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace store_test;
using ambrix::test::readFile;
using ambrix::test::writeFile;

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A closed store at `path` holding the groups `prefix-0000`… (with long names, so that the file
// spans many pages); their ids.
QStringList makeStore(const QString& path, const QString& prefix, int count,
                      const std::vector<StoreMigration>& migrations = schema)
{
    StoreError error;
    auto store = Store::open({.path = path, .migrations = migrations}, &error);
    EXPECT_TRUE(store) << describe(error);
    if (!store) {
        return {};
    }
    QStringList ids;
    const StoreError notRun = store->mainContext().performAndWait([&](StoreTransaction& unit) {
        for (int n = 0; n < count; ++n) {
            const QString id = QStringLiteral("%1-%2").arg(prefix).arg(n, 4, 10, QLatin1Char('0'));
            ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"),
                                      {id, QString(200, QLatin1Char('n'))}));
            ids << id;
        }
        ASSERT_FALSE(unit.save());
    });
    EXPECT_FALSE(notRun) << describe(notRun);
    store->close();
    return ids;
}

// Sets the time a file (or a link itself) was last changed, so that which copy is the newest
// does not hang on how fast the test runs.
void setModified(const QString& path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, encoded(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// What stands at `path`, to tell whether it changed: a link by where it leads and what is there,
// a file by its bytes.
QByteArray standing(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        return "a link to " + encoded(info.symLinkTarget()) + ": " + readFile(info.symLinkTarget());
    }
    return info.exists() ? readFile(path) : QByteArray("nothing");
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char& byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

// The groups of the store at `path` as a start finds them.
QStringList startAndRead(const QString& path, std::shared_ptr<Store>* opened, StoreError* error)
{
    *opened = Store::open({.path = path, .migrations = schema}, error);
    if (!*opened) {
        return {};
    }
    QStringList ids = textColumn((*opened)->mainContext(), QStringLiteral("SELECT id FROM GroupEntity"));
    ids.sort();
    return ids;
}

} // namespace

// --- A start that finds nothing at the path ---

// Before, the newest copy was put at the path without a look: random bytes or a copy cut short
// by a kill took the path (every start after failed, and the good copy was never tried), a link
// was moved there and the store written through it into a file outside the folder, and a log
// left beside the missing path was read with the copy. Now each copy is checked before it is
// put there, the newest good one is opened, a bad one stays where it was, named in the log, and
// a log beside the path is kept aside.
TEST(StoreCopiesTest, AStartOpensTheNewestGoodCopyAndLeavesABadOneWhereItIs)
{
    struct Case {
        const char* what;
        // Leaves something newer than the good copy beside the missing path; the name of what it
        // left.
        std::function<QString(const QString& path)> leave;
        // Where that is after the start: where it was, or where it was kept aside.
        std::function<QString(const QString& path)> after;
    };
    const auto sameName = [](const QString& path) { return path + QStringLiteral(".rewrite-2"); };
    const Case cases[] = {
        {"a newer copy of random bytes",
         [](const QString& path) {
             const QString copy = path + QStringLiteral(".rewrite-2");
             EXPECT_TRUE(writeFile(copy, randomBytes(16384)));
             return copy;
         },
         sameName},
        {"a newer copy cut short, as a kill mid-write leaves it",
         [](const QString& path) {
             const QString whole = makeTempDir(QStringLiteral("store-whole")) + QStringLiteral("/Ambrix.sqlite");
             makeStore(whole, QStringLiteral("newer"), 300);
             const QByteArray bytes = readFile(whole);
             EXPECT_GT(bytes.size(), 16 * 4096);
             const QString copy = path + QStringLiteral(".rewrite-2");
             EXPECT_TRUE(writeFile(copy, bytes.left(bytes.size() / 2)));
             return copy;
         },
         sameName},
        {"a newer copy that is a link to a store outside the folder",
         [](const QString& path) {
             const QString outside = makeTempDir(QStringLiteral("store-outside")) + QStringLiteral("/elsewhere.sqlite");
             makeStore(outside, QStringLiteral("outside"), 3);
             const QString copy = path + QStringLiteral(".rewrite-2");
             EXPECT_EQ(::symlink(encoded(outside).constData(), encoded(copy).constData()), 0);
             return copy;
         },
         sameName},
        {"the log of another database beside the missing path, with its index",
         [](const QString& path) {
             // Copied while its connection is open, its rows only in the log.
             const QString other = makeTempDir(QStringLiteral("store-other")) + QStringLiteral("/other.sqlite");
             sqlite3* db = nullptr;
             EXPECT_EQ(sqlite3_open(encoded(other).constData(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                    "CREATE TABLE GroupEntity (id TEXT); INSERT INTO GroupEntity VALUES ('foreign')",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             for (const char* suffix : {"-wal", "-shm"}) {
                 EXPECT_TRUE(QFile::copy(other + QLatin1String(suffix), path + QLatin1String(suffix)));
             }
             sqlite3_close(db);
             return path + QStringLiteral("-wal");
         },
         [](const QString& path) { return keptName(path) + QStringLiteral("-wal"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = makeTempDir(QStringLiteral("store-copies"));
        const QString path = folder + QStringLiteral("/Ambrix.sqlite");
        const QString good = path + QStringLiteral(".rewrite");
        const QStringList kept = makeStore(good, QStringLiteral("kept"), 5);
        QFile::remove(good + QStringLiteral("-closed"));
        setModified(good, 1'700'000'000);
        const QString left = c.leave(path);
        setModified(left, 1'700'000'100);
        const QByteArray before = standing(left);
        StoreLogLines log;

        std::shared_ptr<Store> store;
        StoreError error;
        EXPECT_EQ(startAndRead(path, &store, &error), kept) << describe(error) << "\n" << log.all();
        EXPECT_EQ(standing(c.after(path)), before) << "left as it was: " << c.after(path).toStdString();
        EXPECT_EQ(log.containing(c.after(path)).size(), 1) << log.all();
        EXPECT_EQ(log.containing(QStringLiteral("was opened in its place")).size(), 1) << log.all();
        if (store) {
            EXPECT_EQ(store->openedFromCopy(), good);
            store->close();
            EXPECT_EQ(standing(c.after(path)), before) << "still as it was after the close";
        }
    }
}

// Before, a start with only bad copies put the newest at the path and failed there, every start
// after failing on it. Now it fails without putting anything at the path, and every copy stays
// where it was, named in the log.
TEST(StoreCopiesTest, AStartWithOnlyBadCopiesFailsAndLeavesThemAllWhereTheyAre)
{
    const QString folder = makeTempDir(QStringLiteral("store-bad-copies"));
    const QString path = folder + QStringLiteral("/Ambrix.sqlite");
    const QString outside = makeTempDir(QStringLiteral("store-outside")) + QStringLiteral("/notes.db");
    ASSERT_TRUE(writeFile(outside, "not a store"));
    const QString whole = makeTempDir(QStringLiteral("store-whole")) + QStringLiteral("/Ambrix.sqlite");
    makeStore(whole, QStringLiteral("whole"), 300);
    const QByteArray wholeBytes = readFile(whole);

    const QStringList copies = {path + QStringLiteral(".rewrite"), path + QStringLiteral(".rewrite-2"),
                                path + QStringLiteral(".rewrite-3")};
    ASSERT_TRUE(writeFile(copies[0], randomBytes(8192)));
    ASSERT_TRUE(writeFile(copies[1], wholeBytes.left(wholeBytes.size() / 2)));
    ASSERT_EQ(::symlink(encoded(outside).constData(), encoded(copies[2]).constData()), 0);
    QList<QByteArray> before;
    for (int n = 0; n < copies.size(); ++n) {
        setModified(copies[n], 1'700'000'000 + n);
        before << standing(copies[n]);
    }
    StoreLogLines log;

    StoreError error;
    EXPECT_FALSE(Store::open({.path = path, .migrations = schema}, &error)) << log.all();
    EXPECT_TRUE(error.isError());
    EXPECT_TRUE(error.message.contains(path)) << describe(error);
    const QFileInfo atPath(path);
    EXPECT_FALSE(atPath.exists() || atPath.isSymLink()) << "nothing is put at the path";
    for (int n = 0; n < copies.size(); ++n) {
        EXPECT_EQ(standing(copies[n]), before[n]) << copies[n].toStdString();
        EXPECT_EQ(log.containing(copies[n] + QStringLiteral(" that the program kept was passed over")).size(), 1)
            << log.all();
    }
    EXPECT_EQ(readFile(outside), QByteArray("not a store"));
}

// Before, the start said that the copy "was opened in its place" before it was even tried, also
// when it then failed to open. Now the line comes once the store is open, and a copy that fails
// is said to have failed.
TEST(StoreCopiesTest, ACopyIsSaidToBeOpenedOnlyOnceTheStoreIsOpen)
{
    const QString folder = makeTempDir(QStringLiteral("store-copy-fails"));
    const QString path = folder + QStringLiteral("/Ambrix.sqlite");
    const QString copy = path + QStringLiteral(".rewrite");
    // A store of the first version, whose next version's step fails.
    makeStore(copy, QStringLiteral("kept"), 2, {schema.front()});
    const std::vector<StoreMigration> failing = {schema.front(), {2, {QStringLiteral("CREATE TABLE Broken (")}}};
    StoreLogLines log;

    StoreError error;
    EXPECT_FALSE(Store::open({.path = path, .migrations = failing}, &error));
    EXPECT_TRUE(error.isError());
    EXPECT_EQ(log.containing(QStringLiteral("was opened in its place")), QStringList()) << log.all();
    EXPECT_EQ(log.containing(QStringLiteral("was put in its place but cannot be opened")).size(), 1) << log.all();
}

// --- Writing a copy ---

// Before, a copy was written under its final name: a kill mid-write left a short file there that
// the next start took for the store. Now it carries another name until it is whole.
TEST(StoreCopiesTest, AKillMidWriteLeavesNothingUnderTheCopysName)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString folder = makeTempDir(QStringLiteral("store-copy-killed"));
    const QString path = folder + QStringLiteral("/Ambrix.sqlite");
    const QString copy = path + QStringLiteral(".rewrite");
    const QByteArray data = randomBytes(1 << 20);

    // The write is killed once the file reaches 64 KiB, as the file-size limit's signal does.
    EXPECT_EXIT(
        {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = 64 * 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
            (void)StoreCopies::write(copy, data.constData(), data.size());
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGXFSZ), "");
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_EQ(StoreCopies::left(path), QStringList());

    // What the kill left does not keep the next copy from that name.
    const StoreError notWritten = StoreCopies::write(copy, data.constData(), data.size());
    ASSERT_FALSE(notWritten) << describe(notWritten);
    EXPECT_EQ(readFile(copy), data);
    EXPECT_EQ(StoreCopies::left(path), QStringList{copy});
}

// The copy stands in for the store file it replaces, with that file's permissions: exactly the
// mode asked for, whatever the umask.
TEST(StoreCopiesTest, ACopyHasExactlyTheModeAskedFor)
{
    const mode_t umask = ::umask(022);
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        const QString copy = makeTempDir(QStringLiteral("store-copy-mode")) + QStringLiteral("/Ambrix.sqlite.rewrite");
        const StoreError notWritten = StoreCopies::write(copy, "bytes", 5, mode);
        ASSERT_FALSE(notWritten) << describe(notWritten);
        struct stat status {};
        ASSERT_EQ(::stat(encoded(copy).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(readFile(copy), QByteArray("bytes"));
    }
    ::umask(umask);
}

// --- A log without frames ---

// Before, a start after a kill that left a log holding only its header (or bytes that are no
// log) beside the store, with an index beside it, read the log through an index it could not
// write, and SQLite retried for about ten seconds before failing with "locking protocol"; only
// then was a private copy read. Now such a log is read on the private copy at once.
TEST(StoreCopiesTest, AStartAfterAKillThatLeftALogWithoutFramesReadsTheStoreAtOnce)
{
    struct Case {
        const char* what;
        bool headerOnly;
        bool withIndex;
    };
    const Case cases[] = {
        {"a log of its header alone, a stale index beside it", true, true},
        {"a log of its header alone, no index", true, false},
        {"bytes that are no log, a stale index beside it", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = makeTempDir(QStringLiteral("store-empty-log"));
        const QString path = folder + QStringLiteral("/Ambrix.sqlite");
        const QStringList saved = makeStore(path, QStringLiteral("saved"), 5);

        // A writer of a copy of the store, killed as it begins its log: the log's header, and
        // the index as it left it.
        const QString scratch = makeTempDir(QStringLiteral("store-writer")) + QStringLiteral("/Ambrix.sqlite");
        ASSERT_TRUE(QFile::copy(path, scratch));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(encoded(scratch).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0; INSERT INTO Tag VALUES ('t')", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        const QByteArray log = readFile(scratch + QStringLiteral("-wal"));
        const QByteArray index = readFile(scratch + QStringLiteral("-shm"));
        sqlite3_close(db);
        ASSERT_GT(log.size(), 32);
        ASSERT_FALSE(index.isEmpty());
        ASSERT_TRUE(writeFile(path + QStringLiteral("-wal"), c.headerOnly ? log.left(32) : randomBytes(4096)));
        if (c.withIndex) {
            ASSERT_TRUE(writeFile(path + QStringLiteral("-shm"), index));
        }
        StoreLogLines lines;

        std::shared_ptr<Store> store;
        StoreError error;
        EXPECT_EQ(startAndRead(path, &store, &error), saved) << describe(error);
        EXPECT_EQ(lines.containing(QStringLiteral("could not be read in place")), QStringList())
            << "the log is not read through an index it cannot write";
        if (store) {
            store->close();
        }
    }
}

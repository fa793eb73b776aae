#include "platform/log/PlatformLog.h"
#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ambrix::platform;
using ambrix::test::drainMainQueue;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::waitUntil;
using ambrix::test::writeFile;

using namespace store_test;

// --- The file on disk ---

namespace {

// The groups in the store's file alone, without its log, as whoever copies the file or deletes
// the log as a leftover reads it.
QStringList groupsInFileAlone(const QString& path)
{
    QStringList ids;
    sqlite3* db = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id FROM GroupEntity ORDER BY id", -1, &rows, nullptr) == SQLITE_OK) {
            while (sqlite3_step(rows) == SQLITE_ROW) {
                ids << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)));
            }
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return ids;
}

} // namespace

// Before, the log was never folded into the file: the file kept its first pages, everything
// saved lived in the -wal, and a copy of the file alone, or the file after its log was deleted,
// held nothing.
TEST_F(StoreTest, TheFileAloneHoldsEverySaveAndNoLogIsLeftAfterTheClose)
{
    ASSERT_FALSE(insertGroup(store, QStringLiteral("g-1")));
    EXPECT_EQ(groupsInFileAlone(path), QStringList{"g-1"}) << "folded in after the save";

    ASSERT_FALSE(insertGroup(store, QStringLiteral("g-2")));
    store->close();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
    EXPECT_EQ(groupsInFileAlone(path), (QStringList{"g-1", "g-2"}));
    EXPECT_EQ(store->mainContext().performAndWait({}).code, StoreErrorCode::closed);
    store->close(); // a second close does nothing
}

// Before, a store file or log deleted or replaced under the running program went unnoticed:
// writes were "saved" into files no name led to, and were gone after the quit. Now the next
// write is refused with the reason, the store writes what it holds to the path again, and the
// writes after it are saved there.
TEST_F(StoreTest, AFileDeletedOrReplacedWhileOpenIsNoticedAtTheNextWriteAndWrittenAgain)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path)> act;
    };
    const Case cases[] = {
        {"the file deleted", [](const QString& file) { QFile::remove(file); }},
        {"the log deleted", [](const QString& file) { QFile::remove(file + QStringLiteral("-wal")); }},
        {"the file and its log deleted",
         [](const QString& file) {
             QFile::remove(file);
             QFile::remove(file + QStringLiteral("-wal"));
             QFile::remove(file + QStringLiteral("-shm"));
         }},
        {"the file replaced by another database",
         [](const QString& file) {
             const QString other = file + QStringLiteral(".other");
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(other.toLocal8Bit().constData(), &db), SQLITE_OK);
             sqlite3_exec(db, "CREATE TABLE GroupEntity (id TEXT); INSERT INTO GroupEntity VALUES ('foreign')", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
             ASSERT_EQ(::rename(other.toLocal8Bit().constData(), file.toLocal8Bit().constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-file")));
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-before")));

        c.act(path);
        const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
        EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
        EXPECT_TRUE(refused.message.contains(path)) << describe(refused);
        EXPECT_EQ(groupsInFileAlone(path), QStringList{"g-before"}) << "written to the path again at once";

        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-after")));
        store->close();
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
        EXPECT_EQ(groupsInFileAlone(path), (QStringList{"g-after", "g-before"}));
        store = openStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM GroupEntity")), 2);
    }
}

// At the close, whatever was saved since the files went (no write noticed it) is written to the
// path before the connection goes.
TEST_F(StoreTest, AFileDeletedAfterTheLastWriteIsWrittenAgainAtTheClose)
{
    ASSERT_FALSE(insertGroup(store, QStringLiteral("g-1")));
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    store->close();
    EXPECT_EQ(groupsInFileAlone(path), QStringList{"g-1"});
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
}

namespace {

// A database of another program at `file`, with a row "kept"; with `inItsLog`, in WAL mode with
// that row only in its log beside it (copied while its connection was open, as a sync tool
// copying a program's live files does).
void makeForeignDatabase(const QString& file, bool inItsLog)
{
    const QString made = file + QStringLiteral(".making");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(made).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, inItsLog ? "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                                          "CREATE TABLE Notes (text TEXT); INSERT INTO Notes VALUES ('kept')"
                                        : "CREATE TABLE Notes (text TEXT); INSERT INTO Notes VALUES ('kept')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const QString& suffix : inItsLog ? QStringList{QString(), QStringLiteral("-wal")} : QStringList{QString()}) {
        QFile::remove(file + suffix);
        ASSERT_TRUE(QFile::copy(made + suffix, file + suffix));
    }
    sqlite3_close(db);
}

} // namespace

// Before, a database that a person or a sync tool put in place of the store while the program
// ran was noticed at the next write and then overwritten: nothing of it remained. Now it is moved
// aside beside the store, with its log, the refused write names where it went, and only then is
// the store written at the path.
TEST_F(StoreTest, AFilePutInPlaceOfTheStoreOrItsLogIsKeptAsideBeforeTheStoreIsWrittenThere)
{
    struct Case {
        const char* what;
        // Writes the files that are put in place, beside the store, under `name` (and its -wal).
        std::function<void(const QString& name)> make;
        // Which of the file and its log are put in place.
        QStringList suffixes;
    };
    const Case cases[] = {
        {"another database in place of the file", [](const QString& name) { makeForeignDatabase(name, false); },
         {QString()}},
        {"another database in place of the file and its log, its last writes in that log",
         [](const QString& name) { makeForeignDatabase(name, true); },
         {QString(), QStringLiteral("-wal")}},
        {"the log of another database in place of the store's",
         [](const QString& name) {
             makeForeignDatabase(name, true);
             QFile::remove(name);
         },
         {QStringLiteral("-wal")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-put-in-place")));
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-before")));

        const QString brought = folder + QStringLiteral("/brought.sqlite");
        c.make(brought);
        QMap<QString, QByteArray> put;
        for (const QString& suffix : c.suffixes) {
            put.insert(suffix, readFile(brought + suffix));
            ASSERT_EQ(::rename(QFile::encodeName(brought + suffix).constData(), QFile::encodeName(path + suffix).constData()), 0);
        }

        const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
        EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
        const QString aside = keptName(path);
        EXPECT_EQ(refused.keptAs, aside + c.suffixes.first());
        EXPECT_TRUE(refused.message.contains(aside)) << describe(refused);
        for (const QString& suffix : c.suffixes) {
            EXPECT_EQ(readFile(aside + suffix), put.value(suffix)) << "kept byte for byte: " << (aside + suffix).toStdString();
        }
        EXPECT_EQ(groupsInFileAlone(path), QStringList{"g-before"}) << "the store is written at the path";

        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-after")));
        store->close();
        EXPECT_EQ(groupsInFileAlone(path), (QStringList{"g-after", "g-before"}));
        for (const QString& suffix : c.suffixes) {
            EXPECT_EQ(readFile(aside + suffix), put.value(suffix)) << "still as it was after the close";
        }
    }
}

// Before, a folder at the store's path (or at its log's) for a moment lost the arrangement: the
// rewrite closed the connection, could not put its copy in place nor open one there, and every
// later unit found the store closed; the quit left an empty file at the path. Nor did a failed
// copy stop being tried: every later unit, reads too, logged an error, and once the data folder
// was back the store was written again for nothing, with a line that named no file. Then the
// writes refused meanwhile lived only on the screen. Now, while the path cannot be written, the
// units go on in memory from what the program saved (each write refused all the same, with the
// reason logged once), and once the path is free the next write puts all of it there.
TEST_F(StoreTest, WhileAFolderStandsAtThePathTheStoreKeepsWhatItHoldsAndWritesItOnceThePathIsFree)
{
    struct Case {
        const char* what;
        std::function<void(const QString& folder, const QString& path)> act;
        std::function<void(const QString& folder, const QString& path)> undo;
    };
    const Case cases[] = {
        {"a folder in place of the file",
         [](const QString&, const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkdir(file));
         },
         [](const QString&, const QString& file) { ASSERT_TRUE(QDir().rmdir(file)); }},
        {"a folder in place of the log",
         [](const QString&, const QString& file) {
             ASSERT_TRUE(QFile::remove(file + QStringLiteral("-wal")));
             ASSERT_TRUE(QDir().mkdir(file + QStringLiteral("-wal")));
         },
         [](const QString&, const QString& file) { ASSERT_TRUE(QDir().rmdir(file + QStringLiteral("-wal"))); }},
        {"the data folder replaced by a file and put back",
         [](const QString& data, const QString&) {
             ASSERT_TRUE(QDir().rename(data, data + QStringLiteral(".away")));
             writeFile(data, "not a folder");
         },
         [](const QString& data, const QString&) {
             ASSERT_TRUE(QFile::remove(data));
             ASSERT_TRUE(QDir().rename(data + QStringLiteral(".away"), data));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-folder-at-path")));
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-before")));
        StoreLogLines log;

        c.act(folder, path);
        // The first write and two retries: each refused, what they saved read back all the same.
        QStringList held{QStringLiteral("g-before")};
        for (int attempt = 0; attempt < 3; ++attempt) {
            const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
            EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
            EXPECT_FALSE(refused.writtenAgain);
            held << QStringLiteral("g-refused");
            EXPECT_EQ(sorted(textColumn(store->mainContext(), QStringLiteral("SELECT id FROM GroupEntity"))), held);
        }
        EXPECT_EQ(log.containing(QStringLiteral("written to the path again")), QStringList());
        EXPECT_EQ(log.errors(), 0);
        EXPECT_LE(log.containing(QStringLiteral("cannot be written there yet")).size(), 1)
            << "one line for the reason, not one for each try";

        c.undo(folder, path);
        const StoreError first = insertGroup(store, QStringLiteral("g-after"));
        EXPECT_EQ(first.code, StoreErrorCode::fileReplaced) << describe(first);
        EXPECT_TRUE(first.writtenAgain);
        EXPECT_EQ(groupsInFileAlone(path), held) << "written at the path by that write";
        EXPECT_FALSE(insertGroup(store, QStringLiteral("g-after")));
        held << QStringLiteral("g-after");
        const QStringList written = log.containing(QStringLiteral("written to the path again"));
        EXPECT_EQ(written.size(), 1) << written.join(u'\n').toStdString();
        for (const QString& line : written) {
            EXPECT_TRUE(line.startsWith(QStringLiteral("The store file ") + path)) << line.toStdString();
        }
        store->close();
        EXPECT_EQ(groupsInFileAlone(path), sorted(held));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".rewrite")));
        EXPECT_EQ(log.errors(), 0);
    }
}

// --- Files changed in place, paths blocked at the quit, and the copies the program keeps ---

// Before, a store written over inside its own file while the program ran (an earlier copy put
// back with cp, the file emptied) was never noticed: the next writes mixed the program's pages
// with the copy's (an index then disagreed with its table), the quit noted the result as its own
// clean close, and what was put back was kept nowhere. An emptied file stayed empty. Now the
// next write, or the close, notices it; what stood there is kept aside byte for byte, and what
// the program saved (never pages read back from the changed file) is written at the path.
TEST_F(StoreTest, AFileWrittenOverInPlaceIsKeptAsideAndWhatTheProgramSavedIsWrittenAtThePath)
{
    struct Case {
        const char* what;
        bool emptied;
        // Noticed by the close rather than by a write.
        bool atTheClose;
    };
    const Case cases[] = {
        {"an earlier copy put back with cp", false, false},
        {"the file emptied", true, false},
        {"an earlier copy put back after the last write", false, true},
        {"the file emptied after the last write", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-written-over")));
        StoreLogLines log;

        QStringList saved = addGroups(store, QStringLiteral("early"), 60);
        const QByteArray earlier = readFile(path);
        ASSERT_FALSE(earlier.isEmpty());
        saved += addGroups(store, QStringLiteral("late"), 400);
        ASSERT_FALSE(store->mainContext().performAndWait([](StoreTransaction& unit) {
            ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM AppEntity WHERE id < 'early-0030'")));
            ASSERT_FALSE(unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE id < 'early-0030'")));
            ASSERT_FALSE(unit.save());
        }));
        saved = saved.mid(30);

        const QByteArray put = c.emptied ? QByteArray() : earlier;
        writeInPlace(path, put);
        if (!c.atTheClose) {
            const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
            EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
            EXPECT_EQ(refused.keptAs, keptName(path)) << describe(refused);
            EXPECT_TRUE(refused.message.contains(QStringLiteral("written over"))) << describe(refused);
            ASSERT_FALSE(insertGroup(store, QStringLiteral("g-after")));
            saved << QStringLiteral("g-after");
        }
        store->close();
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));

        EXPECT_EQ(readFile(keptName(path)), put) << "kept byte for byte";
        EXPECT_TRUE(QFileInfo(keptName(path)).isFile());
        EXPECT_EQ(log.containing(QStringLiteral("put in place of the store's while the program ran was kept as "))
                      .size(),
                  1);
        EXPECT_EQ(column(path, "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), sorted(saved));
        EXPECT_EQ(sorted(column(path, "SELECT id FROM AppEntity WHERE id NOT LIKE 'g-%'")),
                  sorted(saved.filter(QStringLiteral("early")) + saved.filter(QStringLiteral("late"))));
        store = openStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(integer(store->mainContext(), QStringLiteral("SELECT count(*) FROM GroupEntity")), saved.size());
    }
}

// Before, a quit that found a folder at the store's path, at its log's, or a file in place of
// the data folder logged that what the program held "is lost" and kept nothing, and the next
// start began anew; it also deleted a copy that an earlier quit had left. Now the quit keeps a
// copy beside the path (beside the data folder when that is a file) under a name nothing stands
// at, or, when only the log is kept from its path, folds the log into the file at the path;
// once the path is free, the next start opens the copy, and says so. The copy held only what was
// saved before the path was blocked; now it also holds the writes refused while it was.
TEST_F(StoreTest, AQuitThatCannotWriteThePathKeepsACopyThatTheNextStartOpens)
{
    struct Case {
        const char* what;
        std::function<void(const QString& data, const QString& file)> block;
        std::function<void(const QString& data, const QString& file)> free;
        // Where the copy goes (relative to the folder holding the data folder); empty when the
        // file at the path holds everything.
        QString copy;
    };
    const Case cases[] = {
        {"a folder at the path",
         [](const QString&, const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QDir().mkdir(file));
         },
         [](const QString&, const QString& file) { ASSERT_TRUE(QDir().rmdir(file)); },
         QStringLiteral("Ambrix/Ambrix.sqlite.rewrite-2")},
        {"a folder at the log's path",
         [](const QString&, const QString& file) {
             ASSERT_TRUE(QFile::remove(file + QStringLiteral("-wal")));
             ASSERT_TRUE(QDir().mkdir(file + QStringLiteral("-wal")));
         },
         [](const QString&, const QString& file) { ASSERT_TRUE(QDir().rmdir(file + QStringLiteral("-wal"))); },
         QString()},
        {"a file in place of the data folder",
         [](const QString& data, const QString&) {
             ASSERT_TRUE(QDir(data).removeRecursively());
             ASSERT_TRUE(writeFile(data, "not a folder"));
         },
         [](const QString& data, const QString&) { ASSERT_TRUE(QFile::remove(data)); },
         QStringLiteral("Ambrix.sqlite.rewrite-2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store.reset();
        const QString root = makeTempDir(QStringLiteral("store-quit-blocked"));
        const QString data = root + QStringLiteral("/Ambrix");
        ASSERT_TRUE(QDir().mkpath(data));
        path = data + QStringLiteral("/Ambrix.sqlite");
        store = openStore();
        ASSERT_TRUE(store);
        const QStringList saved = addGroups(store, QStringLiteral("saved"), 20);
        StoreLogLines log;

        c.block(data, path);
        // A copy that an earlier quit left where this one's goes is the user's too.
        QString earlier;
        if (!c.copy.isEmpty()) {
            earlier = root + QLatin1Char('/') + c.copy.chopped(2);
            ASSERT_TRUE(writeFile(earlier, "an earlier copy"));
        }
        EXPECT_EQ(insertGroup(store, QStringLiteral("g-refused")).code, StoreErrorCode::fileReplaced);
        store->close();

        EXPECT_TRUE(log.containing(QStringLiteral("is lost")).isEmpty()) << log.all();
        if (!c.copy.isEmpty()) {
            EXPECT_EQ(readFile(earlier), QByteArray("an earlier copy"));
            const QString copy = root + QLatin1Char('/') + c.copy;
            EXPECT_EQ(log.containing(QStringLiteral("; it stays at ") + copy).size(), 1)
                << log.all();
            EXPECT_TRUE(QFile::remove(earlier)) << "the earlier copy is not a store; the newest is opened";
        } else {
            EXPECT_EQ(log.containing(QStringLiteral("what the program holds is in ") + path).size(), 1)
                << log.all();
        }

        c.free(data, path);
        store = openStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->openedFromCopy(), c.copy.isEmpty() ? QString() : root + QLatin1Char('/') + c.copy);
        // The write refused while the path was blocked is in what the quit kept.
        EXPECT_EQ(sorted(textColumn(store->mainContext(), QStringLiteral("SELECT id FROM GroupEntity"))),
                  sorted(saved + QStringList{QStringLiteral("g-refused")}));
        if (!c.copy.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(root + QLatin1Char('/') + c.copy)) << "it is the store now";
            EXPECT_EQ(log.containing(QStringLiteral("was opened in its place")).size(), 1)
                << log.containing(QStringLiteral("in its place")).join(u'\n').toStdString();
        }
    }
}

// Before, the file put at the path was moved aside at once and the program's copy made after:
// a kill in between, or a full disk, left nothing at the path, and the next start began anew.
// Then the file put there was kept under a second name (a hard link) until the copy took the
// path: a kill in between left the store and the "kept" file one file, and the start opened the
// file put there without a word of the program's copy beside it. Now a note names the copy and
// where the file is kept before anything is written, the two trade places in one rename, and a
// start finishes a placement that a kill cut short: at every step once the copy is whole, a
// start finds what the program saved at the path, and the kept file is never the store's.
TEST_F(StoreTest, AtEveryStepOfPuttingTheCopyInPlaceAStartFindsWhatTheProgramSaved)
{
    struct Case {
        const char* what;
        bool inPlace;
    };
    for (const Case& c : {Case{"an earlier copy moved into place", false}, Case{"an earlier copy put back with cp", true}}) {
        SCOPED_TRACE(c.what);
        auto faults = std::make_shared<StoreFaults>();
        ASSERT_TRUE(startAfresh(QStringLiteral("store-steps"), faults));
        const QStringList early = addGroups(store, QStringLiteral("early"), 20);
        const QByteArray earlier = readFile(path);
        QStringList programs = early + addGroups(store, QStringLiteral("late"), 20);

        if (c.inPlace) {
            writeInPlace(path, earlier);
        } else {
            ASSERT_TRUE(writeFile(path + QStringLiteral(".brought"), earlier));
            ASSERT_EQ(std::rename(QFile::encodeName(path + QStringLiteral(".brought")).constData(),
                                  QFile::encodeName(path).constData()),
                      0);
        }

        // While the copy cannot be written (a full disk), nothing at the path is touched; what
        // the refused writes saved is held in memory.
        faults->fail(StoreFaults::Point::writeCopy, 2);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
            EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
            EXPECT_TRUE(refused.keptAs.isEmpty());
            EXPECT_FALSE(refused.writtenAgain);
            EXPECT_EQ(readFile(path), earlier);
            programs << QStringLiteral("g-refused");
        }
        programs = sorted(programs);
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.re*"), QStringLiteral("*-placing")}, QDir::Files), QStringList());

        // A start at each step, on a copy of the folder as a kill at that moment leaves it.
        QStringList steps;
        bool copyWhole = false;
        faults->observeSteps([&](const QString& step) {
            copyWhole = copyWhole || step == QStringLiteral("the copy is written");
            for (const QString& kept : QDir(folder).entryList({QStringLiteral("*.replaced-*")}, QDir::Files)) {
                struct stat atPath {};
                struct stat keptFile {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &atPath), 0) << step.toStdString();
                ASSERT_EQ(::stat(QFile::encodeName(folder + QLatin1Char('/') + kept).constData(), &keptFile), 0);
                EXPECT_NE(atPath.st_ino, keptFile.st_ino) << step.toStdString() << ": the kept file is the store";
            }
            const QString snapshot = copyOfFolder(folder);
            StoreLogLines startLog;
            StoreError notOpened;
            auto started = Store::open({.path = snapshot + QStringLiteral("/Ambrix.sqlite"), .migrations = schema},
                                       &notOpened);
            ASSERT_TRUE(started) << step.toStdString() << ": " << describe(notOpened);
            const QStringList ids = sorted(textColumn(started->mainContext(), QStringLiteral("SELECT id FROM GroupEntity")));
            started->close();
            if (copyWhole) {
                EXPECT_EQ(ids, programs) << step.toStdString() << "\n" << startLog.all();
            } else {
                EXPECT_EQ(ids, early) << step.toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(snapshot + QStringLiteral("/Ambrix.sqlite-placing"))) << step.toStdString();
            steps << step + QStringLiteral(": ") + (ids == programs ? QStringLiteral("the program's") : QStringLiteral("put there"))
                         + (startLog.containing(QStringLiteral("was cut short")).isEmpty() ? QString() : QStringLiteral(", told"));
        });
        const StoreError refused = insertGroup(store, QStringLiteral("g-refused"));
        EXPECT_EQ(refused.keptAs, keptName(path)) << describe(refused);
        EXPECT_TRUE(refused.writtenAgain);
        faults->observeSteps({});
        EXPECT_EQ(steps, (QStringList{"the placement is noted: put there, told", "the copy is written: the program's, told",
                                      "the copy is at the path: the program's, told",
                                      "what stood at the path is kept aside: the program's, told",
                                      "the placement is done: the program's"}))
            << steps.join(u'\n').toStdString();
        EXPECT_EQ(readFile(keptName(path)), earlier);
        store->close();
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), programs);
    }
}

// Before, a note of the last close that was a pipe made the start wait in open() for ever, with
// no window, deaf to SIGTERM. Now only a regular file is read as the note, without waiting, and
// the close writes a regular note in its place.
TEST_F(StoreTest, ANoteOfTheLastCloseThatIsNotARegularFileCountsAsNoneAndIsNeverWaitedOn)
{
    ASSERT_FALSE(insertGroup(store, QStringLiteral("g-1")));
    store->close();
    store.reset();
    const QString note = path + QStringLiteral("-closed");
    QFile::remove(note);
    ASSERT_EQ(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
    // Lets a wait on the pipe end, so that a failure fails rather than hangs.
    const auto unblock = [&](int flags) {
        const int fd = ::open(QFile::encodeName(note).constData(), flags | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
    };

    auto opening = std::async(std::launch::async, [&] { return openStore(); });
    if (opening.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        unblock(O_WRONLY);
        ADD_FAILURE() << "the start waited on the pipe";
    }
    store = opening.get();
    ASSERT_TRUE(store);
    EXPECT_EQ(textColumn(store->mainContext(), QStringLiteral("SELECT id FROM GroupEntity")), QStringList{"g-1"});

    auto closing = std::async(std::launch::async, [&] { store->close(); });
    if (closing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        unblock(O_RDONLY);
        ADD_FAILURE() << "the close waited on the pipe";
    }
    closing.get();
    EXPECT_TRUE(QFileInfo(note).isFile()) << "a regular note in the pipe's place";
}

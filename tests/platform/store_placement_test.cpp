// Putting the program's copy at the store's path: what a start finds after a kill cut it short,
// what becomes of a file that comes to the path meanwhile, names in the program's way, and notes
// and copies that are not what they claim.

#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StorePlacement.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <utility>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace store_test;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using ambrix::test::writeFile;

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A store in a fresh folder, with faults a test arms: `early` groups, the file as it was then
// (an earlier copy to put back), and `late` groups after them.
struct Placing {
    QString folder = makeTempDir(QStringLiteral("store-placing"));
    QString path = folder + QStringLiteral("/Ambrix.sqlite");
    QString copy = path + QStringLiteral(".rewrite");
    std::shared_ptr<StoreFaults> faults = std::make_shared<StoreFaults>();
    std::shared_ptr<Store> store;
    QStringList early;
    QByteArray earlier;
    QStringList programs;

    Placing()
    {
        StoreError error;
        store = Store::open({.path = path, .migrations = schema, .faults = faults}, &error);
        EXPECT_TRUE(store) << describe(error);
        if (store) {
            early = addGroups(store, QStringLiteral("early"), 20);
            earlier = readFile(path);
            programs = sorted(early + addGroups(store, QStringLiteral("late"), 20));
        }
    }
    ~Placing()
    {
        if (store) {
            store->close();
        }
    }

    // The folder as a kill would leave it once the copy is whole, in the placement that writing
    // `group` makes after the files changed; the path of that copy of the folder.
    QString killedOnceTheCopyIsWritten(const QString& group = QStringLiteral("g-refused"))
    {
        QString snapshot;
        atStep(QStringLiteral("the copy is written"), [&] {
            snapshot = copyOfFolder(folder);
            // The log as the kill leaves it, the same file: the placement's note knows it by that.
            const QString log = path + QStringLiteral("-wal");
            if (QFileInfo::exists(log)) {
                QFile::remove(snapshot + QStringLiteral("/Ambrix.sqlite-wal"));
                EXPECT_EQ(::link(encoded(log).constData(), encoded(snapshot + QStringLiteral("/Ambrix.sqlite-wal")).constData()), 0);
            }
        });
        EXPECT_TRUE(insertGroup(store, group).writtenAgain);
        EXPECT_FALSE(snapshot.isEmpty());
        return snapshot;
    }

    // Runs `act` once, at the named step of the next placement.
    void atStep(const QString& name, std::function<void()> act)
    {
        faults->observeSteps([this, name, act = std::move(act)](const QString& step) {
            if (step == name) {
                faults->observeSteps({});
                act();
            }
        });
    }
};

// What the next start of the store at `path` finds, sorted.
QStringList groupsAtStart(const QString& path)
{
    StoreError error;
    auto started = Store::open({.path = path, .migrations = schema}, &error);
    EXPECT_TRUE(started) << describe(error);
    if (!started) {
        return {};
    }
    const QStringList ids = sorted(textColumn(started->mainContext(), QStringLiteral("SELECT id FROM GroupEntity")));
    started->close();
    return ids;
}

QStringList temporaryCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// What the files kept aside in `folder` hold (their logs apart).
QList<QByteArray> keptContents(const QString& folder)
{
    QList<QByteArray> kept;
    for (const QString& name : keptFiles(folder)) {
        if (!name.endsWith(QStringLiteral("-wal")) && !name.endsWith(QStringLiteral("-shm"))) {
            kept << readFile(folder + QLatin1Char('/') + name);
        }
    }
    return kept;
}

void moveFile(const QString& from, const QString& to)
{
    ASSERT_EQ(std::rename(encoded(from).constData(), encoded(to).constData()), 0) << from.toStdString();
}


// Reads of a file while it lives, by whatever process.
class ReadsOf {
public:
    explicit ReadsOf(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(fd_, encoded(path).constData(), IN_ACCESS), 0) << path.toStdString();
    }
    ~ReadsOf() { ::close(fd_); }
    bool any() const
    {
        char events[4096];
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

} // namespace

namespace {

// Another database with its last write only in its log, copied while it is open: its file and log.
std::pair<QByteArray, QByteArray> databaseWithItsLastWriteInItsLog()
{
    const QString brought = makeTempDir(QStringLiteral("store-brought")) + QStringLiteral("/brought.sqlite");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(encoded(brought).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; "
                           "CREATE TABLE Notes (text TEXT); INSERT INTO Notes VALUES ('kept')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::pair<QByteArray, QByteArray> files{readFile(brought), readFile(brought + QStringLiteral("-wal"))};
    sqlite3_close(db);
    EXPECT_FALSE(files.second.isEmpty());
    return files;
}

} // namespace

// Before, a kill after the copy was written whole but before it took its name left it under its
// temporary name: the next start opened the file the program had found written over, said the
// copy was never whole, and left the temporary copy for ever. And a kill after the copy was whole
// with the program's own file at the path, then a backup put back there by hand, let the start
// rename the copy over the backup. Now a start finishes from the whole copy under either name,
// keeps whatever stands at the path that the placement did not check, and removes a temporary
// copy that its note shows was never whole, saying so.
TEST(StorePlacementTest, AStartAfterAKillFinishesFromTheWholeCopyAndKeepsWhatItDidNotCheck)
{
    struct Case {
        const char* what;
        // The program's own log is deleted before the save (the file at the path is its own);
        // otherwise an earlier copy is put back over the file.
        bool ownFile;
        // Changes the folder as a kill, and whatever came after it, left it.
        std::function<void(const QString& snapshot, const Placing&)> after;
        bool finished;
        // What is kept aside after the start, besides what the placement kept itself, and the log
        // kept with it (the program's own is never: read with the kept file it would mix the two).
        std::function<QByteArray(const Placing&)> kept;
        QByteArray keptLog = {};
    };
    const auto [broughtWithLog, broughtLog] = databaseWithItsLastWriteInItsLog();
    const QByteArray brought = otherStore(QStringLiteral("brought"), 5);
    const auto copyIn = [](const QString& snapshot) { return snapshot + QStringLiteral("/Ambrix.sqlite.rewrite"); };
    const Case cases[] = {
        {"killed before the whole copy took its name", false,
         [&](const QString& snapshot, const Placing&) { moveFile(copyIn(snapshot), copyIn(snapshot) + ".part"); }, true,
         [](const Placing& p) { return p.earlier; }},
        {"killed while the copy was written", false,
         [&](const QString& snapshot, const Placing&) {
             const QByteArray whole = readFile(copyIn(snapshot));
             ASSERT_TRUE(QFile::remove(copyIn(snapshot)));
             ASSERT_TRUE(writeFile(copyIn(snapshot) + ".part", whole.left(whole.size() / 2)));
         },
         false, [](const Placing&) { return QByteArray(); }},
        {"killed before the copy took the path, a backup then put back there", true,
         [&](const QString& snapshot, const Placing&) {
             ASSERT_TRUE(writeFile(snapshot + QStringLiteral("/backup"), brought));
             moveFile(snapshot + QStringLiteral("/backup"), snapshot + QStringLiteral("/Ambrix.sqlite"));
         },
         true, [&](const Placing&) { return brought; }},
        {"killed before the copy took the path, another database and its log then put there", true,
         [&](const QString& snapshot, const Placing&) {
             ASSERT_TRUE(writeFile(snapshot + QStringLiteral("/brought"), broughtWithLog));
             ASSERT_TRUE(writeFile(snapshot + QStringLiteral("/brought-log"), broughtLog));
             moveFile(snapshot + QStringLiteral("/brought"), snapshot + QStringLiteral("/Ambrix.sqlite"));
             moveFile(snapshot + QStringLiteral("/brought-log"), snapshot + QStringLiteral("/Ambrix.sqlite-wal"));
         },
         true, [&](const Placing&) { return broughtWithLog; }, broughtLog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placing p;
        ASSERT_TRUE(p.store);
        if (c.ownFile) {
            ASSERT_TRUE(QFile::remove(p.path + QStringLiteral("-wal")));
        } else {
            writeInPlace(p.path, p.earlier);
        }
        const QString snapshot = p.killedOnceTheCopyIsWritten();
        ASSERT_FALSE(snapshot.isEmpty());
        c.after(snapshot, p);
        StoreLogLines log;

        EXPECT_EQ(groupsAtStart(snapshot + QStringLiteral("/Ambrix.sqlite")), c.finished ? p.programs : p.early)
            << log.all();
        EXPECT_EQ(temporaryCopies(snapshot), QStringList());
        if (!c.finished) {
            EXPECT_EQ(log.containing(copyIn(snapshot) + QStringLiteral(".part")).size(), 1)
                << log.all();
        }
        const QByteArray kept = c.kept(p);
        EXPECT_EQ(keptContents(snapshot), kept.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{kept});
        QList<QByteArray> keptLogs;
        for (const QString& name : keptFiles(snapshot).filter(QStringLiteral("-wal"))) {
            keptLogs << readFile(snapshot + QLatin1Char('/') + name);
        }
        EXPECT_EQ(keptLogs, c.keptLog.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{c.keptLog});
    }
}

// Before, a copy whose write a kill cut short before it took its name lay beside the store for
// ever, unmentioned. Now a start that finds one that no placement names says where it is and
// leaves it: a quit writes its copy without a note, and that copy may be the only one.
TEST(StorePlacementTest, ATemporaryCopyThatNoNoteNamesIsToldAndLeft)
{
    Placing p;
    ASSERT_TRUE(p.store);
    p.store->close();
    const QString left = p.copy + QStringLiteral("-2.part");
    ASSERT_TRUE(writeFile(left, p.earlier));
    StoreLogLines log;

    EXPECT_EQ(groupsAtStart(p.path), p.programs);
    EXPECT_EQ(log.containing(left).size(), 1) << log.all();
    EXPECT_EQ(readFile(left), p.earlier);
}

// Before, with the program's own log deleted, the placement renamed its copy over the path
// without a look: another store moved or copied there while the copy was written was gone. And a
// store copied into the copy just put at the path was opened as the program's own. Now only the
// file the placement checked is replaced; whatever else stands at the path is kept aside byte for
// byte.
TEST(StorePlacementTest, WhatComesToThePathWhileTheCopyIsPutThereIsKeptAside)
{
    struct Case {
        const char* what;
        bool ownFile;
        const char* step;
        bool moved;
    };
    const Case cases[] = {
        {"another store moved there while the copy is written", true, "the copy is written", true},
        {"another store copied there while the copy is written", true, "the copy is written", false},
        {"another store copied into the copy put at the path", false, "the copy is at the path", false},
    };
    const QByteArray brought = otherStore(QStringLiteral("brought"), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placing p;
        ASSERT_TRUE(p.store);
        if (c.ownFile) {
            ASSERT_TRUE(QFile::remove(p.path + QStringLiteral("-wal")));
        } else {
            writeInPlace(p.path, p.earlier);
        }
        p.atStep(QString::fromLatin1(c.step), [&] {
            if (c.moved) {
                ASSERT_TRUE(writeFile(p.folder + QStringLiteral("/brought"), brought));
                moveFile(p.folder + QStringLiteral("/brought"), p.path);
            } else {
                writeInPlace(p.path, brought);
            }
        });
        EXPECT_TRUE(insertGroup(p.store, QStringLiteral("g-refused")).writtenAgain);
        // Until a write is taken at once: a later write may find what came there.
        StoreError again;
        for (int attempt = 0; attempt < 2; ++attempt) {
            again = insertGroup(p.store, QStringLiteral("g-again"));
            if (!again) {
                break;
            }
        }
        ASSERT_FALSE(again) << describe(again);
        p.store->close();

        EXPECT_TRUE(keptContents(p.folder).contains(brought)) << "kept byte for byte";
        EXPECT_EQ(sorted(column(p.path, "SELECT id FROM GroupEntity")),
                  sorted(p.programs + QStringList{QStringLiteral("g-again")}));
    }
}

// Anything at a name that a placement writes (the copy's temporary name, the note's), a folder or
// a link, is left as it was and the next free name taken: otherwise every placement and the
// quit's copy would fail, the quit would lose what the program held, and a note written through a
// link would replace a file elsewhere. A start finds the note under the name it took.
TEST(StorePlacementTest, ANameInTheProgramsWayIsPassedForTheNextFreeOne)
{
    struct Case {
        const char* what;
        std::function<void(const QString& name, const QString& elsewhere)> block;
    };
    const Case cases[] = {
        {"a folder", [](const QString& name, const QString&) { ASSERT_TRUE(QDir().mkdir(name)); }},
        {"a link to a file elsewhere",
         [](const QString& name, const QString& elsewhere) {
             ASSERT_TRUE(writeFile(elsewhere, "elsewhere"));
             ASSERT_EQ(::symlink(encoded(elsewhere).constData(), encoded(name).constData()), 0);
         }},
    };
    for (const Case& c : cases) {
      for (const char* name : {".rewrite.part", "-placing"}) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << name);
        Placing p;
        ASSERT_TRUE(p.store);
        const QString inTheWay = p.path + QLatin1String(name);
        const QString elsewhere = makeTempDir(QStringLiteral("store-elsewhere")) + QStringLiteral("/file");
        c.block(inTheWay, elsewhere);
        StoreLogLines log;

        // A placement, a start after a kill in its middle, then the quit's copy while a folder
        // stands at the path.
        writeInPlace(p.path, p.earlier);
        const QString snapshot = p.killedOnceTheCopyIsWritten(QStringLiteral("g-placed"));
        EXPECT_EQ(sorted(column(p.path, "SELECT id FROM GroupEntity")), p.programs);
        ASSERT_FALSE(snapshot.isEmpty());
        EXPECT_EQ(groupsAtStart(snapshot + QStringLiteral("/Ambrix.sqlite")), p.programs);
        ASSERT_TRUE(QFile::remove(p.path));
        ASSERT_TRUE(QDir().mkdir(p.path));
        EXPECT_EQ(insertGroup(p.store, QStringLiteral("g-refused")).code, StoreErrorCode::fileReplaced);
        p.store->close();
        EXPECT_EQ(log.containing(QStringLiteral("is lost")), QStringList());
        const QStringList stays = log.containing(QStringLiteral("; it stays at "));
        EXPECT_EQ(stays.size(), 1) << log.all();
        for (const QString& line : stays) {
            EXPECT_EQ(sorted(column(line.section(QStringLiteral("; it stays at "), 1), "SELECT id FROM GroupEntity")),
                      sorted(p.programs + QStringList{QStringLiteral("g-refused")}));
        }

        const QFileInfo after(inTheWay);
        if (after.isSymLink()) {
            EXPECT_EQ(after.symLinkTarget(), elsewhere);
            EXPECT_EQ(readFile(elsewhere), QByteArray("elsewhere"));
        } else {
            EXPECT_TRUE(after.isDir()) << "left as it was";
        }
      }
    }
}

// Before, a start hashed whatever file a note named, however large (a 2 GB sparse file was read
// whole). Now a note carries its copy's size, and a copy of another size is passed over unread;
// a note without one (an older program's) trusts no copy larger than any store.
TEST(StorePlacementTest, AStartReadsNoCopyOfAnotherSizeThanItsNote)
{
    struct Case {
        const char* what;
        qint64 size;
        bool withoutSize;
    };
    const Case cases[] = {
        {"a copy of another size than its note says", 0, false},
        {"a copy beyond any store's size, its note without one", qint64(1) << 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Placing p;
        ASSERT_TRUE(p.store);
        writeInPlace(p.path, p.earlier);
        const QString snapshot = p.killedOnceTheCopyIsWritten();
        ASSERT_FALSE(snapshot.isEmpty());
        const QString copy = snapshot + QStringLiteral("/Ambrix.sqlite.rewrite");
        const qint64 size = c.size ? c.size : QFileInfo(copy).size() + 4096;
        ASSERT_EQ(::truncate(encoded(copy).constData(), off_t(size)), 0);
        if (c.withoutSize) {
            const QString notePath = snapshot + QStringLiteral("/Ambrix.sqlite-placing");
            QJsonObject note = QJsonDocument::fromJson(readFile(notePath)).object();
            ASSERT_TRUE(note.contains(QStringLiteral("size")));
            note.remove(QStringLiteral("size"));
            ASSERT_TRUE(writeFile(notePath, QJsonDocument(note).toJson()));
        }
        const ReadsOf reads(copy);

        EXPECT_EQ(groupsAtStart(snapshot + QStringLiteral("/Ambrix.sqlite")), p.early);
        EXPECT_FALSE(reads.any());
        EXPECT_EQ(QFileInfo(copy).size(), size) << "left where it was";
        QFile::remove(copy);
    }
}

// Before, a copy that was a second name of a file elsewhere (a hard link) was put at the path by
// a start, and the program's later saves went into that file. Now a copy with another link is
// never put at the path, whether a note names it or it lies beside a missing path.
TEST(StorePlacementTest, ACopyThatIsAlsoAFileElsewhereIsNeverPutAtThePath)
{
    struct Case {
        const char* what;
        // Leaves the copy as a hard link to `outside`; the path that a start then opens.
        std::function<QString(const QString& outside)> leave;
    };
    const Case cases[] = {
        {"the copy a note names",
         [](const QString& outside) {
             Placing p;
             EXPECT_TRUE(p.store);
             writeInPlace(p.path, p.earlier);
             const QString snapshot = p.killedOnceTheCopyIsWritten();
             const QString copy = snapshot + QStringLiteral("/Ambrix.sqlite.rewrite");
             moveFile(copy, outside);
             EXPECT_EQ(::link(encoded(outside).constData(), encoded(copy).constData()), 0);
             return snapshot + QStringLiteral("/Ambrix.sqlite");
         }},
        {"a copy beside a missing path",
         [](const QString& outside) {
             Placing p;
             EXPECT_TRUE(p.store);
             p.store->close();
             moveFile(p.path, outside);
             EXPECT_EQ(::link(encoded(outside).constData(), encoded(p.copy).constData()), 0);
             return p.path;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString outside = makeTempDir(QStringLiteral("store-outside")) + QStringLiteral("/Elsewhere.sqlite");
        const QString path = c.leave(outside);
        const QByteArray before = readFile(outside);
        ASSERT_FALSE(before.isEmpty());

        StoreError error;
        if (auto started = Store::open({.path = path, .migrations = schema}, &error)) {
            EXPECT_FALSE(insertGroup(started, QStringLiteral("g-later")));
            started->close();
        }
        struct stat atPath {};
        struct stat elsewhere {};
        ASSERT_EQ(::stat(encoded(outside).constData(), &elsewhere), 0);
        EXPECT_TRUE(::stat(encoded(path).constData(), &atPath) != 0 || atPath.st_ino != elsewhere.st_ino);
        EXPECT_EQ(readFile(outside), before);
    }
}


// Before, when the copy and the file could not trade places (a file made immutable), the log of
// another database that the placement had moved aside stayed where it was put, and no line said
// where. Now it is put back beside the file it belongs to, and a later placement keeps both.
TEST(StorePlacementTest, APlacementThatCannotPutTheCopyInPutsBackTheLogItMovedAside)
{
    Placing p;
    ASSERT_TRUE(p.store);
    const auto [file, log] = databaseWithItsLastWriteInItsLog();
    ASSERT_TRUE(writeFile(p.folder + QStringLiteral("/brought-file"), file));
    ASSERT_TRUE(writeFile(p.folder + QStringLiteral("/brought-log"), log));
    moveFile(p.folder + QStringLiteral("/brought-file"), p.path);
    moveFile(p.folder + QStringLiteral("/brought-log"), p.path + QStringLiteral("-wal"));

    p.faults->fail(StoreFaults::Point::exchange);
    const StoreError refused = insertGroup(p.store, QStringLiteral("g-refused"));
    EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
    EXPECT_FALSE(refused.writtenAgain);
    EXPECT_EQ(readFile(p.path + QStringLiteral("-wal")), log) << "put back";
    EXPECT_EQ(readFile(p.path), file);

    EXPECT_TRUE(insertGroup(p.store, QStringLiteral("g-placed")).writtenAgain);
    EXPECT_EQ(readFile(keptName(p.path)), file);
    EXPECT_EQ(readFile(keptName(p.path) + QStringLiteral("-wal")), log);
}

// A start that finishes a placement moves the log beside the file at the path aside with it; when
// the copy cannot go in after all, that file stays at the path and its log must go back to it.
TEST(StorePlacementTest, AStartThatCannotFinishAPlacementPutsBackTheLogItMovedAside)
{
    Placing p;
    ASSERT_TRUE(p.store);
    writeInPlace(p.path, p.earlier);
    const QString snapshot = p.killedOnceTheCopyIsWritten();
    ASSERT_FALSE(snapshot.isEmpty());
    const QString path = snapshot + QStringLiteral("/Ambrix.sqlite");
    const auto [file, log] = databaseWithItsLastWriteInItsLog();
    ASSERT_TRUE(writeFile(snapshot + QStringLiteral("/brought-file"), file));
    ASSERT_TRUE(writeFile(snapshot + QStringLiteral("/brought-log"), log));
    moveFile(snapshot + QStringLiteral("/brought-file"), path);
    moveFile(snapshot + QStringLiteral("/brought-log"), path + QStringLiteral("-wal"));

    StoreFaults faults;
    faults.fail(StoreFaults::Point::exchange);
    const QString line = StorePlacement::finishInterrupted(path, &faults);
    EXPECT_TRUE(line.contains(QStringLiteral("could not be finished"))) << line.toStdString();
    EXPECT_EQ(readFile(path), file);
    EXPECT_EQ(readFile(path + QStringLiteral("-wal")), log) << "put back: " << line.toStdString();
    EXPECT_TRUE(QFileInfo::exists(snapshot + QStringLiteral("/Ambrix.sqlite.rewrite")));
}

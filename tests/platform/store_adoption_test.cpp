#include "platform/store/Store.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreTransaction.h"
#include "StoreFileTestSupport.h"
#include "StoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace ambrix::platform;
using ambrix::test::makeTempDir;
using ambrix::test::readFile;
using namespace store_test;

namespace {

// Renames every group in one unit that reads before it writes, as a merge or a rename does; the
// unit's failure, if any, and the names it read.
StoreError renameAll(const std::shared_ptr<Store>& store, QStringList* read)
{
    StoreError failure;
    const StoreError notRun = store->newBackgroundContext(QStringLiteral("rename")).performAndWait([&](StoreTransaction& unit) {
        StoreStatement rows = unit.query(QStringLiteral("SELECT id FROM GroupEntity WHERE page != ? ORDER BY id"), {-1});
        while (rows.step()) {
            read->append(rows.text(0));
        }
        if (!rows.failed()
            && !unit.execute(QStringLiteral("UPDATE GroupEntity SET name = 'renamed' WHERE page != ?"), {-1})) {
            unit.save();
        }
        failure = unit.lastFailure();
    });
    EXPECT_FALSE(notRun) << describe(notRun);
    return failure;
}

} // namespace

// Before, the store looked for another program's write only before it folded its log into the
// file, then took whatever the file held afterwards as its own: a copy put back while the log was
// folded in ended as a damaged store, or silently as the other copy with the program's rows in
// it, and nothing was kept aside. Now the file is the store's own after a fold only when it holds
// exactly what the program saved; otherwise it is kept aside as found and the program's copy put
// at the path, and every save reported done is there at the end.
TEST_F(StoreTest, AWriteThatLandsWhileTheLogIsFoldedInIsKeptAsFound)
{
    struct Case {
        const char* what;
        const char* step;
        // Another store whose pages lie otherwise, rather than an earlier copy of this one.
        bool otherStore;
        // The kept file holds exactly what was written (the write came after the fold).
        bool keptAsWritten;
    };
    const Case cases[] = {
        {"an earlier copy written as the fold begins", "the log is to be folded in", false, false},
        {"another store written as the fold begins", "the log is to be folded in", true, false},
        {"an earlier copy written as the fold ends", "the log is folded in", false, true},
        {"another store written as the fold ends", "the log is folded in", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto faults = std::make_shared<StoreFaults>();
        ASSERT_TRUE(startAfresh(QStringLiteral("store-fold"), faults));
        StoreLogLines log;
        QStringList saved = addGroups(store, QStringLiteral("early"), 30);
        const QByteArray written = c.otherStore ? otherStore(QStringLiteral("other"), 200) : readFile(path);
        saved += addGroups(store, QStringLiteral("late"), 30);

        faults->observeSteps([&](const QString& step) {
            if (step == QLatin1String(c.step)) {
                faults->observeSteps({});
                writeInPlace(path, written);
            }
        });
        // The save is in the log, and in the program's copy, before the fold: it is done.
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-saved")));
        saved << QStringLiteral("g-saved");
        faults->observeSteps({});

        // The next unit finds the file written over before it reads anything.
        QStringList read;
        const StoreError refused = renameAll(store, &read);
        EXPECT_EQ(sorted(read), sorted(saved)) << "read the other file's rows";
        EXPECT_EQ(refused.code, StoreErrorCode::fileReplaced) << describe(refused);
        EXPECT_TRUE(refused.writtenAgain) << describe(refused);
        read.clear();
        ASSERT_FALSE(renameAll(store, &read)) << "made again";
        store->close();

        const QStringList kept = keptFiles(folder);
        ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
        if (c.keptAsWritten) {
            EXPECT_EQ(readFile(folder + QLatin1Char('/') + kept.first()), written);
        }
        EXPECT_FALSE(log.containing(QStringLiteral("written over")).isEmpty());
        EXPECT_EQ(column(path, "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), sorted(saved));
        EXPECT_EQ(column(path, "SELECT DISTINCT name FROM GroupEntity"), QStringList{"renamed"});
    }
}

// Before, the look for a changed file ran only before a unit's first write: a rename or a merge,
// which reads first, read through the still valid log index from another store copied over the
// file, and every later save failed with "database disk image is malformed" until the quit,
// which put back the copy from before and lost what the screen showed. Now the look comes before
// a unit's first statement, and damage met while the file changed under a unit is a write over,
// not damage: kept aside, the program's copy written again, the write made again.
TEST_F(StoreTest, AnotherStoreCopiedOverTheFileIsNeverReadAsTheProgramsOwn)
{
    struct Case {
        const char* what;
        // The file is written over inside the unit, after its first read.
        bool insideTheUnit;
    };
    for (const Case& c : {Case{"before the unit", false}, Case{"between the unit's reads", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-copied-over")));
        // More than the connection's page cache holds, so that reads reach the file, and a fresh
        // connection, as after a start.
        QStringList saved;
        const StoreError notSaved = store->mainContext().performAndWait([&](StoreTransaction& unit) {
            for (int n = 0; n < 3000; ++n) {
                saved << QStringLiteral("mine-%1").arg(n, 4, 10, QLatin1Char('0'));
                ASSERT_FALSE(unit.execute(QStringLiteral("INSERT INTO GroupEntity (id, name) VALUES (?, ?)"),
                                          {saved.last(), QString(1000, QChar(u'a' + n % 26))}));
            }
            ASSERT_FALSE(unit.save());
        });
        ASSERT_FALSE(notSaved) << describe(notSaved);
        store->close();
        store = openStore();
        ASSERT_TRUE(store);
        QByteArray other = otherStore(QStringLiteral("theirs"), 500);
        if (c.insideTheUnit) {
            // Bytes that no page of the store matches, of the file's size.
            other = QByteArray(int(QFileInfo(path).size()), Qt::Uninitialized);
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(other.data()), other.size() / 4);
        }

        if (!c.insideTheUnit) {
            writeInPlace(path, other);
        }
        StoreError failure;
        QStringList read;
        const StoreError notRun = store->newBackgroundContext(QStringLiteral("merge")).performAndWait([&](StoreTransaction& unit) {
            (void)integer(unit, QStringLiteral("SELECT count(*) FROM Tag"));
            if (c.insideTheUnit) {
                writeInPlace(path, other);
            }
            StoreStatement rows = unit.query(QStringLiteral("SELECT id FROM GroupEntity ORDER BY name, id"));
            while (rows.step()) {
                read << rows.text(0);
            }
            if (!rows.failed() && !unit.execute(QStringLiteral("UPDATE GroupEntity SET page = 1 WHERE id = ?"),
                                                {QStringLiteral("mine-0007")})) {
                unit.save();
            }
            failure = unit.lastFailure();
        });
        ASSERT_FALSE(notRun) << describe(notRun);
        EXPECT_EQ(failure.code, StoreErrorCode::fileReplaced) << describe(failure);
        EXPECT_TRUE(failure.writtenAgain) << describe(failure);
        if (!c.insideTheUnit) {
            EXPECT_EQ(sorted(read), sorted(saved)) << "read the other file's rows";
        }
        // Made again: taken at once.
        ASSERT_FALSE(insertGroup(store, QStringLiteral("g-again")));
        saved << QStringLiteral("g-again");
        store->close();

        const QStringList kept = keptFiles(folder);
        ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
        EXPECT_EQ(readFile(folder + QLatin1Char('/') + kept.first()), other);
        EXPECT_EQ(column(path, "PRAGMA integrity_check"), QStringList{"ok"});
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), sorted(saved));
    }
}

// Before, a quit after the file was written over left an empty log and its index beside the new
// store. A close leaves the single file, whatever it had to write at the path first.
TEST_F(StoreTest, AQuitAfterTheFileWasWrittenOverLeavesTheSingleFile)
{
    struct Case {
        const char* what;
        // A write finds the change before the quit (and is made again).
        bool writeFirst;
    };
    for (const Case& c : {Case{"found by the quit", false}, Case{"found by a write", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startAfresh(QStringLiteral("store-quit-single")));
        QStringList saved = addGroups(store, QStringLiteral("early"), 20);
        const QByteArray earlier = readFile(path);
        saved += addGroups(store, QStringLiteral("late"), 20);
        writeInPlace(path, earlier);
        if (c.writeFirst) {
            EXPECT_TRUE(insertGroup(store, QStringLiteral("g-refused")).writtenAgain);
            ASSERT_FALSE(insertGroup(store, QStringLiteral("g-again")));
            saved << QStringLiteral("g-again");
        }
        store->close();

        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-shm")));
        EXPECT_EQ(sorted(column(path, "SELECT id FROM GroupEntity")), sorted(saved));
        EXPECT_EQ(keptFiles(folder).size(), 1);
    }
}

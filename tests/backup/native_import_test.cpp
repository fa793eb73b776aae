// The system Launchpad import: finding the database, reading it without touching it, the walk
// of its tree onto pages and folders, and the old arrangement surviving every failure.
#include "app/LogManager.h"
#include "backup/BackupStoreFixture.h"
#include "backup/LaunchpadDatabaseBuilder.h"
#include "backup/NativeDataManager.h"
#include "backup/NativeLaunchpadDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

namespace ambrix::test {
namespace {

using Kind = NativeLaunchpadError::Kind;

// Fixture over BackupStoreTest that points a NativeDataManager at the store and defaults set up by
// the base. The manager's installed-application scan is the `installed` list, and each test writes
// a Launchpad database at `dbPath` with LaunchpadDatabaseBuilder before importing it.
class NativeImportTest : public BackupStoreTest {
protected:
    void SetUp() override
    {
        // The base must set up first: the NativeDataManager built below dereferences `manager` and
        // `defaults`, which come from it.
        BackupStoreTest::SetUp();
        folder = makeTempDir(QStringLiteral("launchpad"));
        dbPath = folder + QStringLiteral("/db");
        // The scan callback reads `installed` each time it is called, so applications added by
        // install() after construction are still seen by every import.
        native = std::make_unique<NativeDataManager>(*manager, *defaults, [this] { return installed; });
    }

    void TearDown() override
    {
        // The NativeDataManager is released before the base tears down the manager and defaults it
        // was built over.
        native.reset();
        BackupStoreTest::TearDown();
    }

    // Installed applications, in scan order; the id is the name, the bundle id "org.example.<name>".
    void install(const QStringList& names)
    {
        for (const QString& name : names) {
            LaunchpadApp::Fields fields;
            fields.id = name;
            fields.name = name;
            // The bundle id built here must match bundle() below, because an import places a
            // database row only when its bundle id matches an installed application.
            fields.bundleId = QStringLiteral("org.example.") + name;
            fields.bundleName = name;
            fields.version = QStringLiteral("1.0");
            // The URL is only a file path built from the name; nothing has to exist there for the
            // import.
            fields.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(name));
            installed.append(LaunchpadApp::make(fields));
        }
    }

    static QString bundle(const char* name) { return QStringLiteral("org.example.") + QLatin1String(name); }

    // The stored layout without the random group ids: "p<page> o<order> [apps]" or
    // "p<page> o<order> folder '<name>' [apps]", by page and order.
    QStringList layout()
    {
        QStringList lines;
        for (const Cell& cell : cells()) {
            // Group ids are random, so each one is only checked to be an uppercase 36-character
            // UUID and then left out of the line.
            EXPECT_TRUE(isUuidString(cell.id)) << cell.id.toStdString();
            QString line = QStringLiteral("p%1 o%2").arg(cell.page).arg(cell.order);
            if (cell.isFolder) {
                line += QStringLiteral(" folder '%1'").arg(cell.name);
            }
            // For example, a folder on page 0 at order 1 holding Notes and Sheets reads "p0 o1
            // folder 'Work' [Notes,Sheets]".
            lines.append(line + QStringLiteral(" [") + cell.apps.join(QLatin1Char(',')) + QLatin1Char(']'));
        }
        return lines;
    }

    std::variant<NativeImportCounts, NativeLaunchpadError> import() { return native->importNativeLaunchpad(dbPath); }

    NativeImportCounts importCounts()
    {
        auto result = import();
        // On an unexpected failure, the error's description is printed with the failed
        // expectation.
        EXPECT_TRUE(std::holds_alternative<NativeImportCounts>(result))
            << std::get<NativeLaunchpadError>(result).errorDescription().toStdString();
        // The {-1, -1, -1} counts stand in for a failed import, so the caller's comparison fails
        // visibly instead of std::get throwing.
        return std::holds_alternative<NativeImportCounts>(result) ? std::get<NativeImportCounts>(result)
                                                                  : NativeImportCounts{-1, -1, -1};
    }

    QString importError()
    {
        auto result = import();
        // A successful import returns the text "imported", so a test that expects an error message
        // fails with a readable value.
        return std::holds_alternative<NativeLaunchpadError>(result)
                   ? std::get<NativeLaunchpadError>(result).errorDescription()
                   : QStringLiteral("imported");
    }

    QString folder;
    QString dbPath;
    QList<LaunchpadAppPtr> installed;
    std::unique_ptr<NativeDataManager> native;
};

TEST_F(NativeImportTest, PagesWithContentAreNumberedInOrderAndTheRestGoesOnOneExtraPage)
{
    install({"Mail", "Notes", "Chess", "Maps", "Books", "Clock"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        // Pages by ordering, not by row order; the empty page in between takes no number.
        const qint64 third = db.page(5);
        const qint64 first = db.page(0);
        db.page(2); // empty
        const qint64 second = db.page(3);
        db.app(first, 1, "Post", bundle("Mail"));
        db.app(first, 0, "Notes", bundle("Notes"));
        db.app(second, 0, "Chess", bundle("Chess"));
        db.app(third, 4, "Maps", bundle("Maps"));
        // "Uninstalled" matches no installed application, so this row places nothing.
        db.app(third, 6, "Gone", bundle("Uninstalled"));
    }
    // Counts here are four applications placed (Mail, Notes, Chess, Maps), no folders and three
    // numbered pages. The items keep their own orderings (Maps stays o4). Books and Clock were
    // never placed, so they go in scan order onto the next page, p3, at orders 0 and 1.
    EXPECT_EQ(importCounts(), (NativeImportCounts{4, 0, 3}));
    EXPECT_EQ(layout(), (QStringList{"p0 o0 [Notes]", "p0 o1 [Mail]", "p1 o0 [Chess]", "p2 o4 [Maps]",
                                     "p3 o0 [Books]", "p3 o1 [Clock]"}));
    // The tile's title names the application; the leftovers keep their own names.
    const StoreDump stored = dump();
    // The database title "Post" is stored beside the application's own name Mail, while Books, a
    // leftover, carries its own name in the same field.
    EXPECT_TRUE(stored.apps.filter(QStringLiteral("Mail|org.example.Mail|Mail|1.0||Post|0|")).size() == 1)
        << stored.apps.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(stored.apps.filter(QStringLiteral("Books|org.example.Books|Books|1.0||Books|0|")).size() == 1);
}

TEST_F(NativeImportTest, WithoutAnySystemPageEverythingLandsOnPageZeroInScanOrder)
{
    install({"Zed", "Alpha", "Mid"});
    LaunchpadDatabaseBuilder(dbPath).schema();
    // With no page rows, nothing is placed from the database, so all three counts are zero and the
    // whole scan lands on p0 in install order.
    EXPECT_EQ(importCounts(), (NativeImportCounts{0, 0, 0}));
    EXPECT_EQ(layout(), (QStringList{"p0 o0 [Zed]", "p0 o1 [Alpha]", "p0 o2 [Mid]"}));
}

TEST_F(NativeImportTest, FoldersTakeTheirTitlesAndSkipWhatIsMissing)
{
    install({"Mail", "Notes", "Sheets", "Slides", "Chess"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        const qint64 page = db.page(0);
        // A folder over two pages: its order runs on across them.
        const auto [work, workPage1] = db.folder(page, 1, "  Work \n");
        // This adds a second page under the Work folder with ordering 1. Slides on it continues
        // the folder's order after Notes (0) and Sheets (1), becoming 2.
        const qint64 workPage2 = db.item(3, work, 1);
        db.app(workPage1, 0, "Notes", bundle("Notes"));
        db.app(workPage1, 1, "Sheets", bundle("Sheets"));
        db.app(workPage2, 0, "Slides", bundle("Slides"));
        // Everything of this folder is missing from disk: no group, nothing counted.
        const auto [gone, gonePage] = db.folder(page, 2, "Gone");
        db.app(gonePage, 0, "Old", bundle("Old"));
        db.app(gonePage, 1, "Older", bundle("Older"));
        // Untitled (NULL title), Untitled (blank), and no groups row at all.
        const auto [nullTitle, nullPage] = db.folder(page, 3, QVariant());
        db.app(nullPage, 0, "Mail", bundle("Mail"));
        const auto [blank, blankPage] = db.folder(page, 4, "   ");
        db.app(blankPage, 0, "Chess", bundle("Chess"));
        // This folder has no groups row, and nothing in it is placed: Mail was already taken, and
        // the other two have no usable bundle id. So no group appears for it.
        const auto [noRow, noRowPage] = db.folder(page, 5, QVariant(), false);
        db.app(noRowPage, 0, "Mail again", bundle("Mail")); // placed already
        db.app(noRowPage, 1, "No id", QVariant());           // an empty bundle id matches nothing
        db.app(noRowPage, 2, "Empty id", "");
    }
    // The five placed applications are Notes, Sheets, Slides, Mail and Chess. The three folders
    // are Work and the two Untitled, all on one page.
    EXPECT_EQ(importCounts(), (NativeImportCounts{5, 3, 1}));
    EXPECT_EQ(layout(), (QStringList{"p0 o1 folder 'Work' [Notes,Sheets,Slides]", "p0 o3 folder 'Untitled' [Mail]",
                                     "p0 o4 folder 'Untitled' [Chess]"}));
    for (const AppRow& row : appRows()) {
        // Only Sheets and Slides carry a folder order above 0, because only the Work folder holds
        // more than one application.
        EXPECT_EQ(row.order, row.id == QLatin1String("Sheets") ? 1 : row.id == QLatin1String("Slides") ? 2 : 0)
            << row.id.toStdString();
    }
}

TEST_F(NativeImportTest, ARepeatedBundleIdIsPlacedOnlyAtItsFirstPosition)
{
    install({"Mail", "Notes"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        const qint64 first = db.page(0);
        const qint64 second = db.page(1);
        // On a page the applications come before the folders, whatever their ordering.
        const auto [folderRow, folderPage] = db.folder(first, 0, "Folder");
        db.app(folderPage, 0, "Mail in folder", bundle("Mail"));
        db.app(first, 3, "Mail", bundle("Mail"));
        db.app(second, 0, "Mail again", bundle("Mail"));
        // A NULL title is stored as "Unknown App", which the last expectation counts exactly once.
        db.app(second, 1, QVariant(), bundle("Notes"));
    }
    EXPECT_EQ(importCounts(), (NativeImportCounts{2, 0, 2}));
    // Notes keeps its database ordering, o1, even though the row before it on that page was
    // skipped.
    EXPECT_EQ(layout(), (QStringList{"p0 o3 [Mail]", "p1 o1 [Notes]"}));
    EXPECT_EQ(dump().apps.filter(QStringLiteral("|Unknown App|")).size(), 1);
}

TEST_F(NativeImportTest, UnknownTypeNumbersReadAsApplicationsAndStillTakeAPageNumber)
{
    install({"Mail"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        // An item of unknown type 7 with no apps row places nothing, yet its page still takes p0,
        // so Mail's page is p1.
        db.item(7, db.page(0), 0); // no apps row: nothing placed
        const qint64 second = db.page(1);
        db.app(second, -5, "Mail", bundle("Mail")); // a negative ordering still takes a page
    }
    // The third count is 2 because both pages are numbered, even though only one application is
    // placed.
    EXPECT_EQ(importCounts(), (NativeImportCounts{1, 0, 2}));
    EXPECT_EQ(layout(), (QStringList{"p1 o-5 [Mail]"}));
}

TEST_F(NativeImportTest, TheDatabaseIsReadOnlyAndLeftByteIdentical)
{
    install({"Mail"});
    {
        LaunchpadDatabaseBuilder db(dbPath, /*wal=*/true);
        db.schema();
        db.app(db.page(0), 0, "Mail", bundle("Mail"));
    }
    const QByteArray before = readFile(dbPath);
    const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Only the main file exists before the import, so any -wal or -shm file found afterwards would
    // have been created by the import.
    ASSERT_EQ(filesBefore, QStringList{QStringLiteral("db")});
    EXPECT_EQ(importCounts(), (NativeImportCounts{1, 0, 1}));
    EXPECT_EQ(readFile(dbPath), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

// The files of the database folder and their bytes.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries are included, so SQLite's -wal and -shm sidecar files are compared too.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        files.insert(name, readFile(folder + QLatin1Char('/') + name));
    }
    return files;
}

QStringList importCopies()
{
    // Lists entries in the system temp folder matching "ambrix-launchpad-*". The WAL test expects
    // none after an import.
    return QDir(QDir::tempPath()).entryList({QStringLiteral("ambrix-launchpad-*")}, QDir::AllEntries | QDir::Hidden);
}

TEST_F(NativeImportTest, TheLatestChangesInTheWriteAheadLogAreReadAndTheFilesStayAsTheyAre)
{
    install({"Mail", "Notes", "Chess"});
    // The system keeps its connection open and has not checkpointed: the whole layout lies in
    // the -wal file, the main file holds only its header.
    LaunchpadDatabaseBuilder writer(dbPath, /*wal=*/true);
    // Turning off automatic checkpoints keeps every change in the -wal file, so an import that
    // read only the main file would find no layout.
    writer.exec("PRAGMA wal_autocheckpoint=0");
    writer.schema();
    const qint64 page = writer.page(0);
    writer.app(page, 0, "Notes", bundle("Notes"));
    const auto [row, folderPage] = writer.folder(page, 1, "Work");
    (void)row;
    writer.app(folderPage, 0, "Mail", bundle("Mail"));
    const QMap<QString, QByteArray> before = filesIn(folder);
    ASSERT_EQ(before.keys(), (QStringList{"db", "db-shm", "db-wal"}));
    ASSERT_GT(before.value(QStringLiteral("db-wal")).size(), 0);

    // The placed applications are Notes and Mail, in the single folder Work, on one numbered page.
    // Chess was not in the database and goes onto p1.
    EXPECT_EQ(importCounts(), (NativeImportCounts{2, 1, 1}));
    EXPECT_EQ(layout(), (QStringList{"p0 o0 [Notes]", "p0 o1 folder 'Work' [Mail]", "p1 o0 [Chess]"}));
    // Not a byte of the user's files changed, nothing appeared beside them, and the private copy
    // is gone.
    EXPECT_EQ(filesIn(folder), before);
    EXPECT_EQ(importCopies(), QStringList());

    // A copy of the three files taken while the log was unwritten reads the same.
    const QString copied = makeTempDir(QStringLiteral("launchpad-copy"));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        ASSERT_TRUE(writeFile(copied + QLatin1Char('/') + it.key(), it.value()));
    }
    // Importing from a plain copy of the three files, with no open writer, gives the same counts
    // and leaves the copy byte-identical.
    EXPECT_EQ(native->importNativeLaunchpad(copied + QStringLiteral("/db")),
              (std::variant<NativeImportCounts, NativeLaunchpadError>(NativeImportCounts{2, 1, 1})));
    EXPECT_EQ(filesIn(copied), before);
}

TEST_F(NativeImportTest, ADamagedOrOverlongTableFailsInsteadOfImportingPartOfIt)
{
    seedArrangement();
    const StoreDump before = dump();
    install({"Mail"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        db.app(db.page(0), 0, "Mail", bundle("Mail"));
        // Enough items for the table to span many pages.
        db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                "INSERT INTO items (uuid, flags, type, parent_id, ordering) "
                "SELECT printf('%0100d', x), 0, 4, 99999, x FROM n");
    }
    const auto whole = NativeLaunchpadDatabase::read(dbPath);
    ASSERT_TRUE(std::holds_alternative<NativeLaunchpadTree>(whole));
    ASSERT_EQ(std::get<NativeLaunchpadTree>(whole).items.size(), 2003);

    // One page of the items table overwritten: reading stops in the middle of the table.
    QByteArray bytes = readFile(dbPath);
    ASSERT_GT(bytes.size(), 40 * 4096);
    // One 4096-byte block, three blocks from the end, is filled with 0xff bytes. The import must
    // then fail as a whole and leave the seeded store as it was.
    bytes.replace(bytes.size() - 3 * 4096, 4096, QByteArray(4096, '\xff'));
    ASSERT_TRUE(writeFile(dbPath, bytes));
    EXPECT_EQ(importError(), QStringLiteral("Database Read Error"));
    EXPECT_EQ(dump(), before);

    // A table longer than any layout a person made is not read into memory.
    auto readError = [&] {
        const auto read = NativeLaunchpadDatabase::read(dbPath);
        return std::holds_alternative<NativeLaunchpadError>(read) ? std::optional(std::get<NativeLaunchpadError>(read))
                                                                  : std::nullopt;
    };
    // The limit is checked at its edge: exactly maxRowsPerTable groups rows still read, while one
    // more fails with dataError.
    for (const int rows : {NativeLaunchpadDatabase::maxRowsPerTable, NativeLaunchpadDatabase::maxRowsPerTable + 1}) {
        SCOPED_TRACE(rows);
        // The previous database is removed so each builder starts from an empty file.
        QFile::remove(dbPath);
        {
            LaunchpadDatabaseBuilder db(dbPath);
            db.schema();
            db.exec(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                                   "INSERT INTO groups (item_id, title) SELECT x, 'Folder' FROM n")
                        .arg(rows)
                        .toUtf8()
                        .constData());
        }
        if (rows > NativeLaunchpadDatabase::maxRowsPerTable) {
            EXPECT_EQ(readError(), NativeLaunchpadError{Kind::dataError});
        } else {
            EXPECT_EQ(readError(), std::nullopt);
        }
    }
}

TEST_F(NativeImportTest, FailuresBeforeTheStoreIsTouchedLeaveItAsItWas)
{
    seedArrangement();
    const StoreDump before = dump();
    install({"Mail"});

    // A path with no file behind it fails with cantOpenDatabase.
    EXPECT_EQ(native->importNativeLaunchpad(folder + QStringLiteral("/none")),
              (std::variant<NativeImportCounts, NativeLaunchpadError>(NativeLaunchpadError{Kind::cantOpenDatabase})));
    EXPECT_EQ(importError(), QStringLiteral("Unable to open Launchpad database"));

    // A file that exists but is not a database fails later, at reading, with a different message
    // from a missing file.
    ASSERT_TRUE(writeFile(dbPath, QByteArray("This is a text file, not a database.\n").repeated(100)));
    EXPECT_EQ(importError(), QStringLiteral("Database Read Error"));
    QFile::remove(dbPath);

    {
        LaunchpadDatabaseBuilder db(dbPath);
        // The schema is built without the groups table, which the logged error below names.
        db.schema(/*apps=*/true, /*groups=*/false, /*items=*/true);
    }
    const QString logFile = LogManager::shared().logDirectory();
    // The log keeps files by their real creation time: the clock must agree with it.
    manualClock().setNow(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    EXPECT_EQ(importError(), QStringLiteral("Database Read Error"));
    // Log writing is waited on before the log directory's files are read, so the error line is
    // already on disk.
    LogManager::shared().waitUntilIdle();
    QByteArray log;
    for (const QString& name : QDir(logFile).entryList(QDir::Files)) {
        log += readFile(logFile + QLatin1Char('/') + name);
    }
    EXPECT_TRUE(log.contains("[ERROR] Native data missing tables: groups")) << log.constData();

    // A table without the columns the import reads.
    QFile::remove(dbPath);
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema(true, true, false);
        // The items table exists but has only rowid and type, and the import fails on the columns
        // it lacks.
        db.exec("CREATE TABLE items (rowid INTEGER PRIMARY KEY, type INTEGER)");
    }
    EXPECT_EQ(importError(), QStringLiteral("Database Read Error"));
    EXPECT_EQ(dump(), before);
    // Besides the store staying unchanged, none of these failures leaves a restore pending.
    EXPECT_FALSE(manager->isRestorePending());
}

TEST_F(NativeImportTest, AFailureInTheMiddleOfTheImportLeavesTheOldArrangement)
{
    seedArrangement();
    const StoreDump before = dump();
    install({"Mail", "Notes", "Chess"});
    {
        LaunchpadDatabaseBuilder db(dbPath);
        db.schema();
        const qint64 page = db.page(0);
        db.app(page, 0, "Mail", bundle("Mail"));
        db.app(page, 1, "Notes", bundle("Notes"));
    }
    // Two failures are tried: a step failure armed once three records have been written, and a
    // commit failure armed before the import starts.
    for (const auto& [point, after] : {std::pair{platform::StoreFaults::Point::step, qsizetype(3)},
                                       std::pair{platform::StoreFaults::Point::commit, qsizetype(-1)}}) {
        faults->clear();
        // A negative count means "fail from the start". The written count passed to the callback
        // never equals -1, so only this branch arms the commit fault.
        if (after < 0) {
            faults->fail(point);
        }
        // The callback gets the number of records written so far and arms the fault when that
        // number reaches `after`, which makes the failure land mid-import.
        native->setRecordWritten([&, point = point, after = after](qsizetype written) {
            if (written == after) {
                faults->fail(point);
            }
        });
        const QString error = importError();
        EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to save to database: "))) << error.toStdString();
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(manager->isRestorePending());
    }
    // Faults and the callback are cleared so the last import runs to completion over the same
    // store.
    faults->clear();
    native->setRecordWritten({});
    // Mail and Notes are placed on one numbered page with no folders, and the unplaced Chess goes
    // onto p1.
    EXPECT_EQ(importCounts(), (NativeImportCounts{2, 0, 1}));
    EXPECT_EQ(layout(), (QStringList{"p0 o0 [Mail]", "p0 o1 [Notes]", "p1 o0 [Chess]"}));
    // The application folders the user added stay: their applications were part of the scan.
    EXPECT_EQ(dump().sources, before.sources);
}

TEST_F(NativeImportTest, TheDatabasePathIsASettingOfItsOwn)
{
    auto path = [&] {
        const auto result = native->nativeDatabasePath();
        return std::holds_alternative<QString>(result) ? std::get<QString>(result)
                                                       : std::get<NativeLaunchpadError>(result).errorDescription();
    };
    const QString notFound = QStringLiteral("Launchpad database file not found");
    // With no setting stored, the path lookup reports the file as not found.
    EXPECT_EQ(path(), notFound);
    defaults->setString(NativeDataManager::databasePathSettingKey, dbPath);
    // A setting pointing at a file that does not exist yet is still not found. The path is
    // returned only once the file exists.
    EXPECT_EQ(path(), notFound); // nothing there yet
    LaunchpadDatabaseBuilder(dbPath).schema();
    EXPECT_EQ(path(), dbPath);
    defaults->setString(NativeDataManager::databasePathSettingKey, QStringLiteral("launchpad/db"));
    EXPECT_EQ(path(), notFound); // relative
    defaults->setString(NativeDataManager::databasePathSettingKey, folder);
    EXPECT_EQ(path(), notFound); // a folder
    // A file is written under the home folder so the "~/" form below has something to find. The
    // lookup expands the tilde to the home folder.
    ASSERT_TRUE(writeFile(QDir::homePath() + QStringLiteral("/Launchpad/db"), "x"));
    defaults->setString(NativeDataManager::databasePathSettingKey, QStringLiteral("~/Launchpad/db"));
    EXPECT_EQ(path(), QDir::homePath() + QStringLiteral("/Launchpad/db"));
}

} // namespace
} // namespace ambrix::test

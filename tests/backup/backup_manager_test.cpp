// Export and restore of the whole store: the round trip, the restore's rules for repeated and
// dangling ids, and a failure at any point leaving the previous arrangement.
#include "backup/BackupStoreFixture.h"
#include "backup/BackupCoding.h"
#include "catalog/ShownTitle.h"
#include "platform/system/SealedBox.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>

namespace ambrix::test {
namespace {

using platform::StoreFaults;

// Exports the seeded arrangement with a non-default grid, then changes both the store and a
// setting, so that only a working restore can bring back the first dump and the 9 by 4 scroll
// grid.
TEST_F(BackupStoreTest, ExportThenRestoreGivesTheSameStore)
{
    seedArrangement();
    appState->setColumnsPerPage(9);
    appState->setRowsPerPage(4);
    appState->setBrowsingStyle(BrowsingStyleType::scroll);
    // The dump taken before the export is the reference the restore must reproduce exactly.
    const StoreDump before = dump();
    const BackupContainer container = exported();
    EXPECT_EQ(container.data.setting, (SettingDTO{9, 4, BrowsingStyleType::scroll}));
    EXPECT_EQ(container.metadata.version, 1);
    EXPECT_EQ(container.metadata.buildVersion, QStringLiteral(AMBRIX_BUILD));
    EXPECT_EQ(container.data.apps.size(), 6);
    EXPECT_EQ(container.data.groups.size(), 4);
    EXPECT_EQ(container.data.sources.size(), 2);

    // Something else entirely, then the restore.
    seed({{QStringLiteral("OTHER"), 0, 0, false, QString(), {QStringLiteral("Other")}}});
    addSource(QStringLiteral("/mnt/extra"), 2, true);
    // Without a real difference here, the final comparison would also pass if the restore wrote
    // nothing.
    ASSERT_NE(dump(), before);
    // Changing the columns to 5 gives the settings check below meaning: only the restore can put 9
    // back.
    appState->setColumnsPerPage(5);
    // importBackup returns a variant whose QString alternative marks success; a failure holds a
    // BackupImportError.
    const auto result = backup->importBackup(container);
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ((SettingDTO{appState->columnsPerPage(), appState->rowsPerPage(), appState->browsingStyle()}),
              (SettingDTO{9, 4, BrowsingStyleType::scroll}))
        << "the restore writes the backup's settings";
    // The restore's writes must be saved through the context named for the import, and that save
    // must be the last one.
    EXPECT_EQ(savedContexts.last(), BackupManager::importContextName);
}

// A folder's sequence is stored twice: each application's "order" and the group's ordered
// relationship (group_index). The backup carries "order" only; the restore must number the
// relationship by it, or the reader that follows the relationship shows another order than the
// one that follows "order". Here the Work folder was reordered (its rows keep their insertion
// sequence), and a fresh folder holds applications of equal order whose relationship alone says
// the sequence.
TEST_F(BackupStoreTest, ARestoredFolderKeepsOneOrderInBothItsSequences)
{
    seedArrangement();
    // Builds two id lists for one group. byOrder sorts by "order", then group_index, then pk.
    // byRelationship sorts by group_index, then pk. Two equal lists mean both readers see the same
    // sequence.
    auto sequences = [this](const QString& groupId) {
        QStringList byOrder;
        QStringList byRelationship;
        inUnit([&](platform::StoreTransaction& unit) {
            // The same query runs twice; only the ORDER BY clause put in through %1 differs.
            for (auto [sort, list] : {std::pair{"a.\"order\", a.group_index, a.pk", &byOrder},
                                      std::pair{"a.group_index, a.pk", &byRelationship}}) {
                auto rows = unit.query(QStringLiteral("SELECT a.id FROM AppEntity a JOIN GroupEntity g ON g.pk = "
                                                      "a.group_rowid WHERE g.id = ? ORDER BY %1")
                                           .arg(QLatin1String(sort)),
                                       {groupId});
                while (rows.step()) {
                    list->append(rows.text(0));
                }
            }
        });
        return std::pair{byOrder, byRelationship};
    };
    // Slides, Notes, Sheets, as a folder reorder writes it; Mail joins the Game cell behind Chess,
    // both of the order 0 a scan gives, as in a fresh folder.
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 2, group_index = 2 WHERE id = 'Sheets'"));
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 1, group_index = 1 WHERE id = 'Notes'"));
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 0, group_index = 0 WHERE id = 'Slides'"));
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 0, group_index = 0 WHERE id = 'Chess'"));
    // Mail enters G-GAME with the same order 0 as Chess but group_index 1, so only the
    // relationship ranks it after Chess.
    execute(QStringLiteral("UPDATE AppEntity SET \"order\" = 0, group_index = 1, group_rowid = (SELECT pk FROM "
                           "GroupEntity WHERE id = 'G-GAME') WHERE id = 'Mail'"));
    const QStringList work{QStringLiteral("Slides"), QStringLiteral("Notes"), QStringLiteral("Sheets")};
    const QStringList game{QStringLiteral("Chess"), QStringLiteral("Mail")};
    ASSERT_EQ(sequences(QStringLiteral("G-WORK")), std::pair(work, work));
    // Before the restore, only Game's relationship sequence is asserted. After it, both readers
    // must give Chess, Mail.
    ASSERT_EQ(sequences(QStringLiteral("G-GAME")).second, game);

    const BackupContainer container = exported();
    // The backup carries only "order", which ties Chess and Mail at 0. The restore must still
    // number group_index so that Chess stays first in both sequences.
    ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(container)));
    EXPECT_EQ(sequences(QStringLiteral("G-WORK")), std::pair(work, work));
    EXPECT_EQ(sequences(QStringLiteral("G-GAME")), std::pair(game, game));
}

TEST_F(BackupStoreTest, AnEmptyStoreExportsEmptyArraysAndTheCurrentSettings)
{
    // 1'800'000'000.5 seconds is 1'800'000'000'500 milliseconds, the moment built below. The file
    // name and the export date must therefore keep the half second.
    manualClock().setNow(1'800'000'000.5);
    const auto result = backup->exportBackup();
    ASSERT_TRUE(std::holds_alternative<BackupExport>(result));
    const BackupExport& file = std::get<BackupExport>(result);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'800'000'000'500LL, Qt::UTC);
    EXPECT_EQ(file.fileName, BackupFile::suggestedFileName(moment));
    // The exported bytes are opened with the manager's own key to inspect what they hold.
    const BackupContainer container = std::get<BackupContainer>(BackupFile::open(file.data, backup->key()));
    EXPECT_TRUE(container.data.apps.isEmpty());
    EXPECT_TRUE(container.data.groups.isEmpty());
    EXPECT_TRUE(container.data.sources.isEmpty());
    // Even with no rows, the export carries the current settings: here 7 columns, 5 rows and
    // paged.
    EXPECT_EQ(container.data.setting, (SettingDTO{7, 5, BrowsingStyleType::paged}));
    EXPECT_EQ(container.metadata.exportDate, moment);
}

TEST_F(BackupStoreTest, ExportWritesEmptyTextsAndLeavesOutWhatIsAbsent)
{
    seedArrangement();
    const BackupContainer container = exported();
    for (const AppDTO& app : container.data.apps) {
        // An empty bundle name is written as an empty text, not left out of the record.
        EXPECT_EQ(app.bundleName, QString()) << app.id.toStdString(); // present, empty
        EXPECT_TRUE(app.groupId) << app.id.toStdString();
        // In the seeded arrangement only Notes has an alias and only Spy is hidden. Each flag must
        // follow exactly that one application.
        EXPECT_EQ(app.alias.has_value(), app.id == QLatin1String("Notes")) << app.id.toStdString();
        EXPECT_EQ(app.hidden, app.id == QLatin1String("Spy")) << app.id.toStdString();
    }
    // A row whose group is gone has no groupId; a row without a file URL could not be read
    // back, and is left out.
    execute(QStringLiteral("DELETE FROM GroupEntity WHERE id = 'G-GAME'"));
    // Emptying Sheets' url makes its row unreadable as a file URL.
    execute(QStringLiteral("UPDATE AppEntity SET url = '' WHERE id = 'Sheets'"));
    QStringList ids;
    for (const AppDTO& app : exported().data.apps) {
        EXPECT_EQ(app.groupId.has_value(), app.id != QLatin1String("Chess")) << app.id.toStdString();
        ids.append(app.id);
    }
    // Sheets is gone from the export. Chess stays, without a groupId, and the others keep their
    // export order.
    EXPECT_EQ(ids, (QStringList{"Mail", "Notes", "Slides", "Chess", "Spy"}));
}

TEST_F(BackupStoreTest, RestoreKeepsRepeatedAndDanglingIdsAsTheBackupHasThem)
{
    seedArrangement();
    BackupContainer container;
    // Metadata is given as format version, build version and export date.
    container.metadata = {1, QStringLiteral("1"), QDateTime::fromSecsSinceEpoch(1'780'000'000, Qt::UTC)};
    // Two groups share the id DUP and differ in name and in their last field, so the restore must
    // keep both rows.
    container.data.groups = {{QStringLiteral("DUP"), QStringLiteral("First"), true, 0, 0},
                             {QStringLiteral("DUP"), QStringLiteral("Second"), true, 0, 1}};
    // Builds a minimal application: the bundle id and the file URL are derived from the id, and
    // the name equals the id.
    auto app = [](const char* id, std::optional<QString> groupId) {
        AppDTO dto;
        dto.groupId = std::move(groupId);
        dto.id = QString::fromLatin1(id);
        dto.bundleId = QStringLiteral("org.example.") + dto.id;
        dto.name = dto.id;
        dto.url = QUrl::fromLocalFile(QStringLiteral("/Applications/%1.app").arg(dto.id));
        return dto;
    };
    // A and D point at the repeated id, B at an id no group has, and C at no group.
    container.data.apps = {app("A", QStringLiteral("DUP")), app("B", QStringLiteral("NOWHERE")),
                           app("C", std::nullopt), app("D", QStringLiteral("DUP"))};
    container.data.apps[0].version = QStringLiteral("3.0");
    container.data.apps[3].alias = QStringLiteral("Dee");
    const QUuid sourceId = QUuid::createUuid();
    container.data.sources = {{sourceId, QStringLiteral("/srv/apps"), 0, false}};

    ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(container)));
    // Both groups are there; the applications joined the later one, in the backup's order.
    EXPECT_EQ(cells(), (QList<Cell>{{QStringLiteral("DUP"), 0, 0, true, QStringLiteral("First"), {}},
                                    {QStringLiteral("DUP"), 0, 1, true, QStringLiteral("Second"),
                                     {QStringLiteral("A"), QStringLiteral("D")}}}));
    const StoreDump after = dump();
    // Dump lines are pipe-joined columns. A's version 3.0 and D's quoted alias show that optional
    // fields reach the store. B and C end in <null> where A and D name DUP, so a dangling id is
    // stored like an absent one.
    EXPECT_EQ(after.apps.value(0), QStringLiteral("A|org.example.A||3.0||A|0|file:///Applications/A.app|NULL|0|DUP|0"));
    EXPECT_EQ(after.apps.value(1), QStringLiteral("B|org.example.B||||B|0|file:///Applications/B.app|NULL|0|<null>|<null>"));
    EXPECT_EQ(after.apps.value(2), QStringLiteral("C|org.example.C||||C|0|file:///Applications/C.app|NULL|0|<null>|<null>"));
    EXPECT_EQ(after.apps.value(3), QStringLiteral("D|org.example.D||||D|0|file:///Applications/D.app|'Dee'|0|DUP|0"));
    // The folders of the backup replace those the user had added.
    EXPECT_EQ(after.sources, QStringList{SourceEntity::uuidText(sourceId) + QStringLiteral("|/srv/apps|0|0")});
}

TEST_F(BackupStoreTest, RestoreReturnsTheExportDateInTheMediumStyle)
{
    // The locale is restored right after the call and before any assertion, so a failing check
    // cannot leave en_US in place for later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    BackupContainer container;
    container.metadata.exportDate = QDateTime(QDate(2026, 6, 9), QTime(12, 0), Qt::UTC);
    // An otherwise empty container is enough. The success text is the export date in the default
    // locale's medium style, which for en_US is "Jun 9, 2026".
    const auto result = backup->importBackup(container);
    QLocale::setDefault(previous);
    ASSERT_TRUE(std::holds_alternative<QString>(result));
    EXPECT_EQ(std::get<QString>(result), QStringLiteral("Jun 9, 2026"));
}

TEST_F(BackupStoreTest, ARestoreWritesTheStyleAlwaysAndTheGridSizeOnlyWhenItChanges)
{
    // Each case gives the backup's setting, the settings expected afterwards, and the keys
    // settingChanged must report, in that order.
    const struct {
        const char* name;
        SettingDTO backup;
        SettingDTO after;
        QStringList keys;
    } cases[] = {
        {"same grid size: only the style", {7, 5, BrowsingStyleType::scroll}, {7, 5, BrowsingStyleType::scroll},
         {AppState::Keys::browsingStyle}},
        {"another grid size", {7, 6, BrowsingStyleType::paged}, {7, 6, BrowsingStyleType::paged},
         {AppState::Keys::browsingStyle, AppState::Keys::columnsPerPage, AppState::Keys::rowsPerPage}},
        {"a grid size out of range, kept in range", {0, 99, BrowsingStyleType::paged}, {4, 15, BrowsingStyleType::paged},
         {AppState::Keys::browsingStyle, AppState::Keys::columnsPerPage, AppState::Keys::rowsPerPage}},
    };
    seedArrangement();
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Every case starts from 7, 5 and paged. The first case's style differs from that start;
        // the second's is the same and is still written.
        appState->setColumnsPerPage(7);
        appState->setRowsPerPage(5);
        appState->setBrowsingStyle(BrowsingStyleType::paged);
        BackupContainer container = exported();
        container.data.setting = each.backup;
        // The spy is created after the export and the resets, so it records only what the restore
        // writes.
        QSignalSpy written(appState.get(), &AppState::settingChanged);
        ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(container)));
        QStringList keys;
        // The first argument of each settingChanged signal is the key that was written.
        for (const QList<QVariant>& signal : written) {
            keys.append(signal.at(0).toString());
        }
        EXPECT_EQ(keys, each.keys);
        EXPECT_EQ((SettingDTO{appState->columnsPerPage(), appState->rowsPerPage(), appState->browsingStyle()}), each.after);
    }
}

TEST_F(BackupStoreTest, AFailureAtAnyPointOfARestoreLeavesTheOldStore)
{
    seedArrangement();
    const StoreDump before = dump();
    BackupContainer container = exported();
    // Something recognisably different to restore.
    for (GroupDTO& group : container.data.groups) {
        // Moving every group three pages on makes any restore that got through visible in the
        // dump.
        group.page += 3;
    }
    container.data.setting = SettingDTO{9, 4, BrowsingStyleType::scroll};
    // records is the number of rows a full restore writes; the cases use it to choose where the
    // failure is armed.
    const qsizetype records = container.data.groups.size() + container.data.apps.size() + container.data.sources.size();

    const struct {
        const char* name;
        StoreFaults::Point point;
        qsizetype afterRecords; // -1: armed before the restore starts
    } cases[] = {
        {"the first deletion", StoreFaults::Point::prepare, -1},
        {"a group insert", StoreFaults::Point::step, 2},
        {"an application insert", StoreFaults::Point::step, container.data.groups.size() + 3},
        {"a source insert", StoreFaults::Point::prepare, records - 1},
        {"the commit", StoreFaults::Point::commit, -1},
    };
    // The cases fail: the first statement prepared; a step after two records; a step after all
    // groups plus three applications; the prepare after records - 1 writes, which comes before the
    // last record; and the commit.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Clearing at the start of each case keeps an unused arming from leaking into the next
        // case.
        faults->clear();
        if (each.afterRecords < 0) {
            faults->fail(each.point);
        }
        bool pendingDuringRestore = false;
        // The callback runs after each record is written, with the running count. It records
        // whether a restore is pending, and at the chosen count it arms the failure for the next
        // operation of that kind.
        backup->setRecordWritten([&](qsizetype written) {
            pendingDuringRestore = manager->isRestorePending();
            if (written == each.afterRecords) {
                faults->fail(each.point);
            }
        });
        const auto result = backup->importBackup(container);
        ASSERT_TRUE(std::holds_alternative<BackupImportError>(result));
        EXPECT_TRUE(std::get<BackupImportError>(result).errorDescription().startsWith(
            QStringLiteral("Failed to save to database: ")));
        // A count of 0 means the armed failure was consumed, so the restore really reached that
        // point.
        EXPECT_EQ(faults->armed(each.point), 0) << "the failure was reached";
        // The callback runs only once a record has been written. A failure armed at the first
        // prepare therefore leaves the flag false, while the commit case writes every record
        // first.
        EXPECT_EQ(pendingDuringRestore, each.afterRecords >= 0 || each.point == StoreFaults::Point::commit);
        EXPECT_FALSE(manager->isRestorePending());
        EXPECT_EQ(dump(), before);
        // The settings stay at 7 columns: they are written only after a successful store restore.
        EXPECT_EQ(appState->columnsPerPage(), 7) << "a failed restore writes no setting";
    }
    // With the failures cleared and the callback removed, the same container restores. Any earlier
    // failure therefore came from the armed point, not from the data.
    faults->clear();
    backup->setRecordWritten({});
    ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(container)));
    EXPECT_NE(dump(), before);
}

TEST_F(BackupStoreTest, NoWriteBackLandsOnTheRestoredStoreUntilTheCallerHasReloaded)
{
    seedArrangement();
    const QList<Cell> arrangement = cells();
    const BackupContainer container = exported();
    seed({{QStringLiteral("OTHER"), 0, 0, false, QString(), {QStringLiteral("Other")}}});
    // These groups are loaded from the OTHER arrangement before the restore and stand for a
    // display model that has not reloaded.
    const QList<LaunchpadGroupPtr> stale = manager->loadDisplayGroups().groups;
    ASSERT_FALSE(stale.isEmpty());

    ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(container)));
    // The display model still holds the old arrangement in the turns right after the restore.
    EXPECT_TRUE(manager->isRestorePending());
    QSet<QString> staleIds;
    for (const LaunchpadGroupPtr& group : stale) {
        staleIds.insert(group->id());
    }
    // A write-back of the stale groups is refused while the restore is pending: it returns false,
    // and nothing is queued.
    EXPECT_FALSE(manager->syncViewDataToDatabase(stale, staleIds));
    // Running the main queue's turns clears the pending flag.
    drainMainQueue();
    EXPECT_FALSE(manager->isRestorePending());
    // The store still holds the restored arrangement, so the refused write-back never landed.
    EXPECT_EQ(cells(), arrangement);
}

// A backup may carry names of megabytes (written by hand, or by another program). The restore
// keeps them whole in the store, and so does a write-back of what was loaded from it; the models
// cut them where they would be laid out, sorted or made into search keys.
TEST_F(BackupStoreTest, MegabyteNamesOfARestoreAreKeptWholeAndReachTheTitlesAndKeysCut)
{
    seedArrangement();
    BackupContainer container = exported();
    // 200,000 copies of the five-character "Work " make a name of 1,000,000 characters.
    const QString folderName = QStringLiteral("Work ").repeated(200'000);
    // 250,000 copies of "mail" make 1,000,000 characters with no space, one word for the
    // abbreviation.
    const QString alias = QStringLiteral("mail").repeated(250'000); // one word
    for (GroupDTO& group : container.data.groups) {
        if (group.id == QStringLiteral("G-WORK")) {
            group.name = folderName;
        }
    }
    for (AppDTO& app : container.data.apps) {
        if (app.id == QStringLiteral("Mail")) {
            app.alias = alias;
        }
    }
    // Sealing and opening takes the texts through the file coding as well, not only through the
    // restore.
    const std::optional<QByteArray> sealed = BackupFile::seal(container, backup->key());
    ASSERT_TRUE(sealed);
    const auto read = BackupFile::open(*sealed, backup->key());
    ASSERT_TRUE(std::holds_alternative<BackupContainer>(read));
    ASSERT_TRUE(std::holds_alternative<QString>(backup->importBackup(std::get<BackupContainer>(read))));
    drainMainQueue();

    const QList<LaunchpadGroupPtr> groups = manager->loadDisplayGroups().groups;
    drainMainQueue();
    LaunchpadGroupPtr folder;
    LaunchpadAppPtr mail;
    for (const LaunchpadGroupPtr& group : groups) {
        if (group->id() == QStringLiteral("G-WORK")) {
            folder = group;
        }
        for (const LaunchpadAppPtr& app : group->apps()) {
            if (app->id() == QStringLiteral("Mail")) {
                mail = app;
            }
        }
    }
    ASSERT_TRUE(folder && mail);
    // Sizes first: a failing comparison of the texts themselves would print megabytes.
    EXPECT_TRUE(folder->name() == folderName);
    // The display title is cut to exactly maxTitleLength and is a prefix of the full name.
    EXPECT_EQ(folder->displayTitle().size(), maxTitleLength);
    EXPECT_TRUE(folderName.startsWith(folder->displayTitle()));
    EXPECT_TRUE(mail->alias() == alias);
    for (const QString& cut : {mail->shownName(), mail->aliasLower(), mail->aliasFull()}) {
        EXPECT_EQ(cut.size(), maxTitleLength);
        EXPECT_TRUE(alias.startsWith(cut));
    }
    // A single word gives a one-letter abbreviation, the first letter "m".
    EXPECT_EQ(mail->aliasAbbr(), QStringLiteral("m"));

    std::optional<bool> saved;
    QSet<QString> ids;
    for (const LaunchpadGroupPtr& group : groups) {
        ids.insert(group->id());
    }
    // Writes back the loaded models. The completion sets saved to true only when the StoreError
    // reports no failure.
    ASSERT_TRUE(manager->syncViewDataToDatabase(groups, ids, [&](const platform::StoreError& failure) { saved = !failure; }));
    ASSERT_TRUE(waitUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    inUnit([&](platform::StoreTransaction& unit) {
        auto rows = unit.query(QStringLiteral("SELECT (SELECT name FROM GroupEntity WHERE id = 'G-WORK'), "
                                              "(SELECT alias FROM AppEntity WHERE id = 'Mail')"));
        ASSERT_TRUE(rows.step());
        // The write-back stored the full texts, not the cut titles the models show.
        EXPECT_TRUE(rows.text(0) == folderName) << "the folder's name is stored whole";
        EXPECT_TRUE(rows.text(1) == alias) << "the alias is stored whole";
    });
}

TEST_F(BackupStoreTest, ReadBackupTakesOnlyLocalFiles)
{
    // A real exported file is written to a temporary folder, so the local read has valid bytes.
    const QString path = makeTempDir(QStringLiteral("backup-read")) + QStringLiteral("/b.ambrix");
    ASSERT_TRUE(writeFile(path, std::get<BackupExport>(backup->exportBackup()).data));
    EXPECT_TRUE(std::holds_alternative<BackupContainer>(backup->readBackup(QUrl::fromLocalFile(path))));
    // The same path behind an https URL is refused with invalidFile before any content is read.
    const auto remote = backup->readBackup(QUrl(QStringLiteral("https://example.org") + path));
    ASSERT_TRUE(std::holds_alternative<BackupImportError>(remote));
    EXPECT_EQ(std::get<BackupImportError>(remote), BackupImportError::invalidFile());
}

} // namespace
} // namespace ambrix::test

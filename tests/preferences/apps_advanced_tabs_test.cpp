/*
 * Tests the Apps and Advanced preference pages, the backup file chooser, and the wording and
 * screenshots of every preference page and the guide, all against fake services and operations.
 * Each fixture builds a page on PreferencesFakes and OperationsFakes and sets the operations'
 * window to it, which the choosers and alerts need. It also subscribes to a notification channel
 * to collect what the page posts. Tests then call the page's public methods, set results or errors
 * on the fakes, and check the fakes' ordered call log, alerts, log lines and posted notifications.
 * Because the fakes record in call order, many assertions compare whole call sequences rather than
 * single calls.
 */
#include "OperationsFakes.h"
#include "PreferencesFakes.h"

#include "backup/BackupManager.h"
#include "preferences/AboutTabView.h"
#include "preferences/AdvancedTabView.h"
#include "preferences/AppsTabView.h"
#include "preferences/GeneralTabView.h"
#include "preferences/GuideView.h"
#include "preferences/InterfaceTabView.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/SettingsRows.h"
#include "support/ForeignWords.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ambrix;
using test::hiddenApp;
using Log = std::vector<std::string>;
using Alert = test::OperationsFakes::Alert;

namespace {

// A backup of three applications (one hidden), a folder and a single cell, one added folder.
BackupContainer fixtureBackup()
{
    BackupContainer backup;
    backup.metadata.exportDate = QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    // Six columns by four rows in scroll style is what the preview shows as "6 x 4" and "Scroll",
    // and what a successful restore posts back as the setting.
    backup.data.setting = SettingDTO{6, 4, BrowsingStyleType::scroll};
    for (int i = 0; i < 3; ++i) {
        AppDTO app;
        app.id = QStringLiteral("app%1").arg(i);
        // Only index 2 is hidden, so the preview's Hidden Apps count is 1 while Apps is 3.
        app.hidden = i == 2;
        backup.data.apps.append(app);
    }
    backup.data.groups = {GroupDTO{QStringLiteral("g1"), QStringLiteral("Tools"), true, 0, 0},
                          GroupDTO{QStringLiteral("g2"), QString(), false, 0, 1}};
    backup.data.sources = {SourceDTO{QUuid::createUuid(), QStringLiteral("/opt/apps"), 0, true}};
    return backup;
}

// Builds the Advanced page at a fixed size, gives the operations fake a window and a backup to
// return from reads, and collects the setting carried by each preferencesChanged notification into
// settings.
struct AdvancedTabTest : ::testing::Test {
    AdvancedTabTest()
    {
        view = std::make_unique<AdvancedTabView>(fakes.services, ops.ops);
        view->resize(400, 540);
        view->show();
        // The window can only be set once the page exists; one test later clears it to check that
        // the choosers then do nothing.
        ops.window = view.get();
        ops.backup = fixtureBackup();
        // The observer is keyed to context, so its lifetime follows this fixture rather than the
        // page.
        NotificationChannel::center().addObserver(NotificationChannel::preferencesChanged, &context,
                                                  [this](const platform::Notification& n) {
                                                      settings.push_back(NotificationChannel::setting(n));
                                                  });
    }
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    std::unique_ptr<AdvancedTabView> view;
    QObject context;
    std::vector<std::optional<SettingDTO>> settings;
};

// Unlike AdvancedTabTest, the page is built in open() and not in the constructor, so a test can
// fill ops.hidden or set other fakes before the page reads them.
struct AppsTabTest : ::testing::Test {
    void open()
    {
        // open() replaces any directories set earlier with the default system folder alone; hidden
        // apps set before open() are kept.
        ops.directories = {AppDirectory::makeDefault(AppDirectoryPath::system(QStringLiteral("/Applications")))};
        view = std::make_unique<AppsTabView>(fakes.services, ops.ops);
        view->resize(400, 540);
        view->show();
        ops.window = view.get();
        // Counts scanApp notifications from this point, so building the page adds nothing to
        // scans.
        scans = 0;
        NotificationChannel::center().addObserver(NotificationChannel::scanApp, &context,
                                                  [this](const platform::Notification&) { ++scans; });
        // Clearing the log after construction leaves only the calls the test itself triggers.
        ops.log.clear();
    }
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    std::unique_ptr<AppsTabView> view;
    QObject context;
    int scans = 0;
};

} // namespace

TEST_F(AdvancedTabTest, TheMenusStoreTheirRawValueAtOnceInMenuOrderAndPostNothing)
{
    // Raw values in menu order: the seventh entry, "Never", carries raw value 1, which is why
    // picking never below stores 1.
    EXPECT_EQ(view->returnToHomePicker()->values(), (QList<int>{0, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(view->returnToHomePicker()->itemText(6), QStringLiteral("Never"));
    EXPECT_EQ(view->showOnPicker()->values(), (QList<int>{0, 1, 2, 3}));
    emit view->returnToHomePicker()->pickedByUser(rawValue(ReturnToHome::never));
    emit view->showOnPicker()->pickedByUser(rawValue(ShowOnType::cursor));
    // Each pick is written at once to defaults under its key as an integer, and read back here
    // with toLongLong.
    EXPECT_EQ(fakes.defaults->object(QStringLiteral("ReturnToHome"))->toLongLong(), 1);
    EXPECT_EQ(fakes.defaults->object(QStringLiteral("LaunchShowOn"))->toLongLong(), 2);
    // Writing defaults posts no notification.
    EXPECT_TRUE(fakes.posted.empty());
    // Filled from the settings without sending anything.
    fakes.state->setShowOn(ShowOnType::dock);
    // Setting showOn to dock moves the picker to raw value 3.
    EXPECT_EQ(view->showOnPicker()->currentValue(), 3);
    EXPECT_TRUE(fakes.posted.empty());
}

TEST_F(AdvancedTabTest, SystemImportCancelSuccessAndFailure)
{
    // The request only opens a confirmation alert; pressing Cancel in it must reach no operation,
    // so the log stays empty.
    view->requestSystemImport();
    ASSERT_NE(view->systemImportAlert(), nullptr);
    for (QAbstractButton* button : view->systemImportAlert()->buttons()) {
        if (button->text() == QStringLiteral("Cancel")) {
            button->click();
        }
    }
    EXPECT_TRUE(ops.log.empty());

    // Calling the import directly skips the confirmation: the path lookup runs before the import,
    // notification 7 is posted, and one success alert is built from the counts the operations fake
    // returns.
    view->importSystemLaunchpadData();
    EXPECT_EQ(ops.log, (Log{"native.path", "native.import"}));
    EXPECT_EQ(fakes.posted, std::vector<int>{7});
    ASSERT_EQ(ops.alerts.size(), 1u);
    EXPECT_EQ(ops.alerts[0].title, "Restore Success");
    EXPECT_EQ(ops.alerts[0].message, QStringLiteral("Successfully imported 1234 apps, 5 folders and 3 pages").toStdString());

    // With cantOpenDatabase the alert is a warning, posted still holds only the earlier 7, and no
    // log line is written.
    ops.importError = NativeLaunchpadError{NativeLaunchpadError::Kind::cantOpenDatabase};
    view->importSystemLaunchpadData();
    EXPECT_EQ(fakes.posted, std::vector<int>{7});
    EXPECT_EQ(ops.alerts.back(), (Alert{"Restore Failed", "Unable to open Launchpad database", true}));
    EXPECT_TRUE(ops.logLines.empty());
}

TEST_F(AdvancedTabTest, TheImportResultCountsInTheSingularForOne)
{
    // Each noun is singular exactly when its count is 1; as {0, 2, 1} shows, 0 takes the plural
    // ("0 apps") while 1 page stays singular.
    const struct {
        NativeImportCounts counts;
        const char* message;
    } cases[] = {
        {{1, 1, 1}, "Successfully imported 1 app, 1 folder and 1 page"},
        {{0, 2, 1}, "Successfully imported 0 apps, 2 folders and 1 page"},
        {{21, 0, 11}, "Successfully imported 21 apps, 0 folders and 11 pages"},
    };
    for (const auto& c : cases) {
        ops.importCounts = c.counts;
        // Alerts are cleared on each pass so alerts[0] belongs to the current case.
        ops.alerts.clear();
        view->importSystemLaunchpadData();
        ASSERT_EQ(ops.alerts.size(), 1u) << c.message;
        EXPECT_EQ(ops.alerts[0].message, std::string(c.message));
    }
}

TEST_F(AdvancedTabTest, ThePreviewShowsTheBackupsFigures)
{
    // previewFigures returns label and value pairs in a fixed order, so the whole list is compared
    // at once.
    const auto figures = AdvancedTabView::previewFigures(fixtureBackup());
    const QList<std::pair<QString, QString>> expected{
        {"Icon Grid", "6 x 4"}, {"Browsing Style", "Scroll"}, {"Apps", "3"},
        {"Folders", "1"},       {"App Sources", "1"},         {"Hidden Apps", "1"}};
    EXPECT_EQ(figures, expected);

    BackupContainer many = fixtureBackup();
    // Twelve thousand three hundred forty-five default apps; index 2 is the Apps pair, and its
    // value is formatted with the current locale, so grouping separators follow that locale.
    many.data.apps = QList<AppDTO>(12345);
    EXPECT_EQ(AdvancedTabView::previewFigures(many)[2].second, QLocale().toString(12345));
}

TEST_F(AdvancedTabTest, ReadingOpensThePreviewAndAFailedReadDoesNot)
{
    // A failed read leaves no backup data and no preview, and the log line and the warning alert
    // carry the same message under the "Import Failed" title.
    ops.readError = BackupImportError::unsupportedVersion();
    ops.chosen = QStringLiteral("/tmp/old.ambrix");
    view->chooseBackupFile();
    EXPECT_FALSE(view->backupData().has_value());
    EXPECT_EQ(view->restorePreview(), nullptr);
    EXPECT_EQ(ops.logLines, (std::vector<std::string>{"Import Failed: Backup version is not supported"}));
    EXPECT_EQ(ops.alerts.back(), (Alert{"Import Failed", "Backup version is not supported", true}));

    // A cancelled chooser does nothing.
    ops.log.clear();
    // A reset chosen path stands for a cancelled chooser: no read, no log entry.
    ops.chosen.reset();
    view->chooseBackupFile();
    EXPECT_TRUE(ops.log.empty());

    ops.readError.reset();
    ops.chosen = QStringLiteral("/tmp/new.ambrix");
    view->chooseBackupFile();
    ASSERT_TRUE(view->backupData().has_value());
    ASSERT_NE(view->restorePreview(), nullptr);
    EXPECT_TRUE(view->restorePreview()->isVisible());
    QStringList values;
    // The preview's value labels are found by the object name PreviewValue, and their order
    // matches previewFigures.
    for (QLabel* label : view->restorePreview()->findChildren<QLabel*>(QStringLiteral("PreviewValue"))) {
        values.append(label->text());
    }
    EXPECT_EQ(values, (QStringList{"6 x 4", "Scroll", "3", "1", "1", "1"}));
    // Escape in the preview is "Cancel".
    QTest::keyClick(view->restorePreview(), Qt::Key_Escape);
    // Cancelling drops the loaded data and posts nothing; the only alert is still the one from the
    // failed read.
    EXPECT_FALSE(view->backupData().has_value());
    EXPECT_TRUE(fakes.posted.empty());
    EXPECT_TRUE(ops.alerts.size() == 1u);
}

TEST_F(AdvancedTabTest, AFailedRestoreKeepsThePreviewASuccessClosesItThenPostsTheSetting)
{
    // loadBackup reads through the operations fake, which returns the fixture backup set in the
    // constructor.
    view->loadBackup(QUrl::fromLocalFile(QStringLiteral("/tmp/b.ambrix")));
    ops.restoreError = BackupImportError::dbFailed(QStringLiteral("disk full"));
    // A failed restore keeps the data and the visible preview so the user can try again, and posts
    // no setting.
    view->restoreBackup();
    EXPECT_TRUE(view->backupData().has_value());
    EXPECT_TRUE(view->restorePreview()->isVisible());
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(ops.alerts.back().title, "Import Failed");
    // The log line is the alert's title and message joined by ": ".
    EXPECT_EQ(ops.logLines.back(), "Import Failed: " + ops.alerts.back().message);

    ops.restoreError.reset();
    // A successful restore clears the data, posts the backup's setting once, and posts
    // notification 8.
    view->restoreBackup();
    EXPECT_FALSE(view->backupData().has_value());
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0], (SettingDTO{6, 4, BrowsingStyleType::scroll}));
    EXPECT_EQ(fakes.posted, std::vector<int>{8});
    EXPECT_EQ(ops.alerts.back(), (Alert{"Import Success", "Current data has been restored to 13 Dec 2026", false}));
}

TEST(AdvancedTabRestore, ColumnsAndRowsOutsideTheSteppersAreKeptInRange)
{
    BackupContainer backup = fixtureBackup();
    backup.data.setting = SettingDTO{0, 99, BrowsingStyleType::paged};
    // The restored setting is clamped: 0 columns becomes 4 and 99 rows becomes 15, while the
    // browsing style is kept.
    EXPECT_EQ(BackupManager::restoredSetting(backup), (SettingDTO{4, 15, BrowsingStyleType::paged}));
}

TEST_F(AdvancedTabTest, ExportWritesIntoTheChosenFolderAndReportsFailures)
{
    ops.chosen = QStringLiteral("/tmp/out");
    // The export runs first, then its data is written to a timestamped file inside the chosen
    // folder; the success alert names the folder, not the file.
    view->chooseExportFolder();
    EXPECT_EQ(ops.log, (Log{"backup.export", "write /tmp/out/Ambrix_Backup_20261213_1200.ambrix"}));
    EXPECT_EQ(ops.alerts.back(), (Alert{"Export Success", "Backup exported successfully to:\n/tmp/out", false}));

    ops.writeError = QStringLiteral("Permission denied");
    // exportBackup can be called with a folder directly; the write error becomes both a warning
    // alert and a log line.
    view->exportBackup(QStringLiteral("/tmp/out"));
    EXPECT_EQ(ops.alerts.back(), (Alert{"Export Failed", "Permission denied", true}));
    EXPECT_EQ(ops.logLines.back(), "Export Failed: Permission denied");

    // Without a key or main window nothing happens.
    ops.window = nullptr;
    ops.log.clear();
    // Both choosers return before logging anything when there is no window to attach to.
    view->chooseExportFolder();
    view->chooseBackupFile();
    EXPECT_TRUE(ops.log.empty());
}

TEST_F(AdvancedTabTest, LogExportDisablesTheButtonUntilItEndsAndALateEndFindsNoPage)
{
    // The first export disables the button and changes its label until the export completes.
    view->exportLogs();
    EXPECT_TRUE(view->isLogExporting());
    EXPECT_FALSE(view->logsButton()->isEnabled());
    EXPECT_EQ(view->logsButton()->text(), QStringLiteral("Exporting…"));
    // A second call while the first is running starts nothing, so only one completion is queued.
    view->exportLogs();
    EXPECT_EQ(ops.logCompletions.size(), 1u);
    // A failure re-enables the button and shows the error in a plain-text alert, so the markup in
    // the message is shown literally.
    ops.logCompletions[0](LogExportResult{QString(), LogError{QString(), 1, QStringLiteral("<b>No log file</b>")}});
    EXPECT_TRUE(view->logsButton()->isEnabled());
    ASSERT_NE(view->logExportAlert(), nullptr);
    EXPECT_EQ(view->logExportAlert()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->logExportMessage(), QStringLiteral("<b>No log file</b>"));

    view->exportLogs();
    // Starting a new export clears the previous message.
    EXPECT_TRUE(view->logExportMessage().isEmpty());
    view.reset();
    // The second completion runs after the page is destroyed and must not touch it; the test
    // passes if this call returns.
    ops.logCompletions[1](LogExportResult{QStringLiteral("/tmp/x.zip"), std::nullopt});
}

// A file manager that shows the archive is the answer; without one, the alert names the path.
TEST_F(AdvancedTabTest, ASuccessfulLogExportNamesThePathOnlyWhenNoFileManagerShowedIt)
{
    const QString archive = QStringLiteral("/home/al/Downloads/Ambrix_Logs_20261211_1705.zip");
    view->exportLogs();
    // The third field set to true means the archive was already shown in a file manager, so no
    // alert is raised and no message is kept.
    ops.logCompletions.back()(LogExportResult{archive, std::nullopt, true});
    EXPECT_EQ(view->logExportAlert(), nullptr);
    EXPECT_TRUE(view->logExportMessage().isEmpty());

    view->exportLogs();
    // With false, an information alert names the archive's full path, and the button is enabled
    // again.
    ops.logCompletions.back()(LogExportResult{archive, std::nullopt, false});
    ASSERT_NE(view->logExportAlert(), nullptr);
    EXPECT_EQ(view->logExportAlert()->text(), QStringLiteral("Logs Exported"));
    EXPECT_EQ(view->logExportAlert()->informativeText(), QStringLiteral("The logs were saved to:\n") + archive);
    EXPECT_EQ(view->logExportAlert()->icon(), QMessageBox::Information);
    EXPECT_TRUE(view->logsButton()->isEnabled());
}

// The backup's chooser never opens in the working folder of the process (wherever the program
// was started from): first in the home folder, then where the last choice was, while it exists.
TEST(FileChooser, OpensInTheHomeFolderThenWhereTheLastChoiceWas)
{
    const QString home = QDir::homePath();
    // If the working folder were home, the first check below could not tell the two apart.
    ASSERT_NE(QDir::currentPath(), home) << "the test needs a working folder other than home";
    const QString backups = test::makeTempDir(QStringLiteral("chooser")) + QStringLiteral("/backups");
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString backup = backups + QStringLiteral("/Ambrix_Backup_20261211_1705.ambrix");
    // A real file in a real folder, so the chooser can select it and later remember its folder.
    ASSERT_TRUE(test::writeFile(backup, "sealed"));

    QWidget window;
    window.show();
    FileChooserRequest request;
    request.title = QStringLiteral("Import Backup");
    request.nameFilters = {QStringLiteral("Ambrix Backup (*.ambrix)")};
    std::optional<QString> chosen;
    // Opens the standard chooser parented to window and returns the newest QFileDialog child, or
    // null if none was created.
    const auto open = [&]() -> QFileDialog* {
        PreferencesOperations::standard().chooseFile(&window, request,
                                                     [&](const std::optional<QString>& path) { chosen = path; });
        const QList<QFileDialog*> dialogs = window.findChildren<QFileDialog*>();
        return dialogs.isEmpty() ? nullptr : dialogs.back();
    };

    QFileDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), home);
    dialog->selectFile(backup);
    // Accepting with the file selected must hand its path to the callback.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    // Runs any deferred deletions now, so a closed dialog is not found by the next open.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chosen, std::optional<QString>(backup));

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    // After an accepted choice, the chooser reopens in the folder of the chosen file.
    EXPECT_EQ(dialog->directory().absolutePath(), backups);
    dialog->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Deleting the remembered folder makes the chooser fall back to home.
    ASSERT_TRUE(QDir(backups).removeRecursively());
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), home) << "the last folder is gone";
    dialog->reject();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AppsTabTest, TheDefaultRowAloneThenAddRemoveAndEnable)
{
    open();
    ASSERT_EQ(view->directories().size(), 1);
    // The default row alone cannot be removed, so the remove button starts disabled.
    EXPECT_FALSE(view->removeButton()->isEnabled());

    ops.chosen = QStringLiteral("/opt/apps/");
    view->chooseDirectory();
    // The trailing slash is dropped before adding, and the add is followed by a monitor restart
    // and exactly one scan notification.
    EXPECT_EQ(ops.log, (Log{"add /opt/apps", "monitor.restart"}));
    EXPECT_EQ(scans, 1);
    ASSERT_EQ(view->directories().size(), 2);
    // Adding a folder leaves no row selected.
    EXPECT_FALSE(view->selectedDirectory().has_value());

    // The same folder spelled otherwise, and the default folder: only a beep.
    for (const char* again : {"/opt/x/../apps", "/Applications/"}) {
        ops.log.clear();
        // "/opt/x/../apps" resolves to the folder already added, and "/Applications/" matches the
        // default row, so each is refused with a beep and nothing else.
        view->addChosenDirectory(QString::fromUtf8(again));
        EXPECT_EQ(ops.log, Log{"beep"}) << again;
    }

    ops.log.clear();
    view->selectDirectory(view->directories()[1]);
    EXPECT_TRUE(view->removeButton()->isEnabled());
    // Selecting the default row disables removal again, whatever was selected before.
    view->selectDirectory(view->directories()[0]);
    EXPECT_FALSE(view->removeButton()->isEnabled());
    view->selectDirectory(view->directories()[1]);

    AppDirectory off = view->directories()[1];
    off.enabled = false;
    // Turning a row off goes through the store, then the monitor restarts and one more scan is
    // posted.
    view->directoryEnabledChanged(off);
    EXPECT_EQ(ops.log, (Log{"disable", "monitor.restart"}));
    EXPECT_EQ(scans, 2);

    ops.log.clear();
    view->removeSelectedDirectory();
    EXPECT_EQ(ops.log, (Log{"remove", "monitor.restart"}));
    EXPECT_EQ(scans, 3);
    // Removing the selected row leaves only the default row, so removal is disabled again.
    EXPECT_EQ(view->directories().size(), 1);
    EXPECT_FALSE(view->removeButton()->isEnabled());
}

TEST_F(AppsTabTest, AFailedStoreEditIsReportedAndTheListShowsWhatIsStored)
{
    open();
    // With the store failing, an add is attempted and then the directories are read back; no
    // monitor restart and no scan follow.
    ops.storeWorks = false;
    view->addChosenDirectory(QStringLiteral("/VolumesX/Apps"));
    EXPECT_EQ(ops.log, (Log{"add /VolumesX/Apps", "directories"}));
    EXPECT_EQ(scans, 0);
    ASSERT_EQ(ops.alerts.size(), 1u);
    EXPECT_TRUE(ops.alerts[0].warning);
    // The list still shows only what the store holds, and the failure is reported as a warning
    // alert.
    EXPECT_EQ(view->directories().size(), 1);

    // A switch whose change the store refuses: reported, and the row shows the stored state again.
    ops.directories.append(
        AppDirectory{QUuid::createUuid(), AppDirectoryPath::external(QStringLiteral("/media/disk")), true, true});
    // reloadLists rebuilds the rows from ops.directories, which now holds a second, enabled row.
    view->reloadLists();
    ops.log.clear();
    auto* toggle = view->directoryRow(1)->findChild<PlacardToggle*>();
    ASSERT_NE(toggle, nullptr);
    toggle->switchControl()->click();
    // The toggle's change is handled through the main queue, so the queue is drained before
    // checking.
    test::drainMainQueue();
    EXPECT_EQ(ops.log, (Log{"disable", "directories"}));
    EXPECT_EQ(ops.alerts.size(), 2u);
    // The refused change is reported as a second alert, and the switch shows the stored state, on,
    // again.
    EXPECT_TRUE(view->directoryRow(1)->findChild<PlacardToggle*>()->isOn());
    EXPECT_EQ(scans, 0);
}

TEST_F(AppsTabTest, UnhidingTheLastAppShowsTheEmptyStateAndTheSearchSwitchPostsOnce)
{
    ops.hidden = {hiddenApp(QStringLiteral("a1"), QStringLiteral("<b>Calc</b>"))};
    open();
    EXPECT_EQ(view->hiddenSection()->header(), QStringLiteral("Hidden Apps (1)"));
    // The name is shown as plain text, so "<b>" appears literally and is not read as markup.
    EXPECT_EQ(view->hiddenList()->findChildren<QLabel*>().constFirst()->textFormat(), Qt::PlainText);
    view->hiddenList()->findChild<QToolButton*>(QStringLiteral("UnhideButton"))->click();
    test::advance(AppsTabView::unhideFadeDuration + 0.02); // the row fades out first
    test::drainMainQueue();
    EXPECT_EQ(ops.log, Log{"unhide a1"});
    // With no hidden apps left, the header drops its count and an empty-state widget takes the
    // list's place.
    EXPECT_EQ(view->hiddenSection()->header(), QStringLiteral("Hidden Apps"));
    EXPECT_NE(view->hiddenList()->findChild<QWidget*>(QStringLiteral("NoHiddenApps")), nullptr);

    // The switch writes the state and posts notification 9 once.
    view->hiddenSearchSwitch()->click();
    EXPECT_TRUE(fakes.state->showHiddenAppsInSearch());
    EXPECT_EQ(fakes.posted, std::vector<int>{9});
}

// Pictures of the two pages and the guide's two pages, for a look.
// Every page of the preferences, the guide and the import's result speak of the tray icon and the
// file manager, never of another platform's menu bar, file manager or releases.
TEST(PreferenceWords, NoPageNorTheGuideUsesAnotherPlatformsWords)
{
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    // Counts of 1 make the import's success message use singular nouns.
    ops.importCounts = {1, 1, 1};
    GeneralTabView general(fakes.services);
    InterfaceTabView interface(fakes.services);
    AppsTabView apps(fakes.services, ops.ops);
    AdvancedTabView advanced(fakes.services, ops.ops);
    AboutTabView about;
    GuideView guide(fakes.services, ops.ops, {});
    // Runs an import so the success alert's text can be checked with the pages.
    advanced.importSystemLaunchpadData();
    ASSERT_EQ(ops.alerts.size(), 1u);
    const struct {
        const char* surface;
        QStringList texts;
    } surfaces[] = {
        {"General", test::visibleTexts(general)},
        {"Interface", test::visibleTexts(interface)},
        {"Apps", test::visibleTexts(apps)},
        {"Advanced", test::visibleTexts(advanced)},
        {"About", test::visibleTexts(about)},
        {"the guide", test::visibleTexts(guide)},
        {"the import's result", {QString::fromStdString(ops.alerts[0].title), QString::fromStdString(ops.alerts[0].message)}},
    };
    for (const auto& surface : surfaces) {
        // At least two texts per surface, so a page that captured nothing cannot pass the word
        // check.
        EXPECT_GT(surface.texts.size(), 1) << surface.surface;
        EXPECT_EQ(test::foreignWordsIn(surface.texts), QStringList()) << surface.surface;
    }
    // Positive checks that the expected wording is really there, not only that foreign words are
    // absent.
    EXPECT_TRUE(test::visibleTexts(general).contains(QStringLiteral("Show Tray Icon")));
    EXPECT_TRUE(test::visibleTexts(guide).contains(QStringLiteral("The Launchpad you know, refined")));
}

TEST(PreferencePictures, AppsAdvancedAndTheGuide)
{
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    // AMBRIX_PICTURE_DIR keeps them after the run.
    const QString dir = qEnvironmentVariable("AMBRIX_PICTURE_DIR", QDir::temp().filePath(QStringLiteral("pictures")));
    QDir().mkpath(dir);
    ops.directories = {AppDirectory::makeDefault(AppDirectoryPath::system(QStringLiteral("/Applications"))),
                       AppDirectory{QUuid::createUuid(), AppDirectoryPath::system(QStringLiteral("/opt/apps")), true, true}};
    ops.hidden = {hiddenApp(QStringLiteral("a1"), QStringLiteral("Calculator"))};
    AppsTabView apps(fakes.services, ops.ops);
    apps.resize(400, 540);
    apps.show();
    QCoreApplication::processEvents();
    // The height shrinks to the size hint, capped at 540, so the picture has no empty space below
    // the content.
    apps.resize(400, std::min(540, apps.sizeHint().height()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(apps.grab().save(dir + QStringLiteral("/apps.png")));
    AdvancedTabView advanced(fakes.services, ops.ops);
    advanced.resize(400, 400);
    advanced.show();
    QCoreApplication::processEvents();
    advanced.resize(400, std::min(540, advanced.sizeHint().height()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(advanced.grab().save(dir + QStringLiteral("/advanced.png")));
    // This first load uses whatever ops.backup held before; it is cancelled, and the preview is
    // grabbed only after reloading with the fixture's figures.
    advanced.loadBackup(QUrl::fromLocalFile(QStringLiteral("/tmp/b.ambrix")));
    ops.backup = fixtureBackup();
    advanced.cancelRestore();
    advanced.loadBackup(QUrl::fromLocalFile(QStringLiteral("/tmp/b.ambrix")));
    ASSERT_NE(advanced.restorePreview(), nullptr);
    EXPECT_TRUE(advanced.restorePreview()->grab().save(dir + QStringLiteral("/preview.png")));
    advanced.cancelRestore();

    GuideView guide(fakes.services, ops.ops, {});
    guide.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(guide.grab().save(dir + QStringLiteral("/guide0.png")));
    guide.advance();
    // Two seconds lets the slide to the second page settle before the grab.
    test::advance(2); // the pages slide
    QCoreApplication::processEvents();
    EXPECT_TRUE(guide.grab().save(dir + QStringLiteral("/guide1.png")));
}

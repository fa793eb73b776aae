/*
 * Builds the Advanced page and runs its import and export flows. The two pickers mirror AppState
 * and are refreshed on each settingChanged. Three flows go through PreferencesOperations: the
 * system restore (confirmation alert, then importSystemLaunchpadData), the backup export (folder
 * chooser, then exportBackup and writeFile) and the backup import (file chooser, then loadBackup,
 * then a preview sheet that stays open while backupData_ holds a backup, then restoreBackup or
 * cancelRestore). The log export is asynchronous: isLogExporting_ blocks a second start and drives
 * the button's busy state. Open dialogs are tracked with QPointer so that the destructor can
 * delete them.
 */
#include "preferences/AdvancedTabView.h"

#include "app/AppState.h"
#include "app/BusySpinner.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "app/SettingsEnums.h"
#include "backup/BackupManager.h"
#include "preferences/PreferencesOperations.h"
#include "preferences/PreferencesServices.h"
#include "preferences/SettingsRows.h"

#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ambrix {

namespace {

// "1 folder", "5 folders": English has one form for one and another for every other count.
QString countPhrase(int count, const char* one, const char* other)
{
    // The chosen form, with its %1, is translated first and then filled in: countPhrase(1, "%1
    // app", "%1 apps") gives "1 app", and a count of 0 gives "0 apps".
    return localized(count == 1 ? one : other, "Advanced tab").arg(count);
}

QString confirmImportMessage()
{
    return localized("The current app layout and folders will be overwritten.\nThis action cannot be undone.\nDo you "
                     "want to continue?",
                     "Advanced tab");
}

QString count(qsizetype n)
{
    // Formats the count in the current locale, so 1234 becomes "1,234" in an English locale.
    return QLocale().toString(static_cast<qlonglong>(n));
}

// One figure of the restore preview: its label, the value under it and an optional divider.
QWidget* previewStatCell(const QString& label, const QString& value, bool divider)
{
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 5, 0, 3);
    column->setSpacing(2);
    column->addWidget(makePlainLabel(label, cell));
    QLabel* figure = makePlainLabel(value, cell);
    figure->setObjectName(QStringLiteral("PreviewValue"));
    QFont font = figure->font();
    // The value is drawn at 90% of the label font's point size in the placeholder colour.
    font.setPointSizeF(font.pointSizeF() * 0.9);
    figure->setFont(font);
    figure->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(figure);
    if (divider) {
        column->addSpacing(2);
        auto* line = new QFrame(cell);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.3);"));
        column->addWidget(line);
    }
    return cell;
}

} // namespace

// Delegates to the full constructor with the current services and operations.
AdvancedTabView::AdvancedTabView(QWidget* parent)
    : AdvancedTabView(PreferencesServices::current(), PreferencesOperations::current(), parent)
{
}

AdvancedTabView::AdvancedTabView(PreferencesServices& services, PreferencesOperations& operations, QWidget* parent)
    : QWidget(parent), services_(services), operations_(operations)
{
    setObjectName(QStringLiteral("AdvancedTabView"));
    setMaximumHeight(540);
    build();
    // build must run first, because refreshFromSettings writes into the pickers it creates.
    refreshFromSettings();
    // Every setting change re-reads both pickers, whichever setting changed.
    connect(services_.appState, &AppState::settingChanged, this, [this] { refreshFromSettings(); });
}

// The dialogs are parented to window(), not to this page, so they could outlive it. Any that are
// still open are deleted here, and a QPointer to a dialog that is already gone yields null, which
// delete ignores.
AdvancedTabView::~AdvancedTabView()
{
    delete preview_.data();
    delete systemImportAlert_.data();
    delete logAlert_.data();
}

QList<int> AdvancedTabView::showOnChoices()
{
    // The order here is the order of the picker's menu entries.
    return {rawValue(ShowOnType::primary), rawValue(ShowOnType::active), rawValue(ShowOnType::cursor),
            rawValue(ShowOnType::dock)};
}

QList<int> AdvancedTabView::returnToHomeChoices()
{
    // "Never" (raw value 1) closes the menu, after the longest delay.
    return {rawValue(ReturnToHome::always),    rawValue(ReturnToHome::after5Sec), rawValue(ReturnToHome::after15Sec),
            rawValue(ReturnToHome::after30Sec), rawValue(ReturnToHome::after1Min), rawValue(ReturnToHome::after5Min),
            rawValue(ReturnToHome::never)};
}

// Returns six label and value pairs in a fixed order. For example, 7 columns and 5 rows give "7 x
// 5". Folders count only the groups flagged isFolder, and hidden apps count only the apps flagged
// hidden.
QList<std::pair<QString, QString>> AdvancedTabView::previewFigures(const BackupContainer& backup)
{
    const BackupPayload& data = backup.data;
    const auto folders = std::count_if(data.groups.begin(), data.groups.end(), [](const GroupDTO& g) { return g.isFolder; });
    const auto hidden = std::count_if(data.apps.begin(), data.apps.end(), [](const AppDTO& a) { return a.hidden; });
    return {
        {localized("Icon Grid", "Advanced tab"),
         QString::number(data.setting.columns) + QStringLiteral(" x ") + QString::number(data.setting.rows)},
        {localized("Browsing Style", "Advanced tab"), title(data.setting.browsingStyle)},
        {localized("Apps", "Advanced tab"), count(data.apps.size())},
        {localized("Folders", "Advanced tab"), count(folders)},
        {localized("App Sources", "Advanced tab"), count(data.sources.size())},
        {localized("Hidden Apps", "Advanced tab"), count(hidden)},
    };
}

void AdvancedTabView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    form_ = new CustomForm(this);
    root->addWidget(form_);

    SettingsSection* advanced = form_->addSection(localized("Advanced", "Advanced tab"));
    QList<PickerOption> screens;
    for (int raw : showOnChoices()) {
        // The raw values come from rawValue, so enumFromRaw yields a value for each one.
        screens.append(pickerOptionLabel(*enumFromRaw<ShowOnType>(raw), [](ShowOnType t) { return title(t); }));
    }
    showOnPicker_ = new MenuPicker(screens);
    showOnPicker_->setObjectName(QStringLiteral("ShowOnPicker"));
    connect(showOnPicker_, &MenuPicker::pickedByUser, this, [this](int value) {
        if (const auto choice = enumFromRaw<ShowOnType>(value)) {
            services_.appState->setShowOn(*choice);
        }
    });
    advanced->addRow(new SettingsRow(localized("Show Ambrix on", "Advanced tab"), showOnPicker_));

    QList<PickerOption> returns;
    for (int raw : returnToHomeChoices()) {
        returns.append(pickerOptionLabel(*enumFromRaw<ReturnToHome>(raw), [](ReturnToHome r) { return title(r); }));
    }
    returnToHomePicker_ = new MenuPicker(returns);
    returnToHomePicker_->setObjectName(QStringLiteral("ReturnToHomePicker"));
    connect(returnToHomePicker_, &MenuPicker::pickedByUser, this, [this](int value) {
        if (const auto choice = enumFromRaw<ReturnToHome>(value)) {
            services_.appState->setReturnToHome(*choice);
        }
    });
    advanced->addRow(new SettingsRow(localized("Return To Main Page", "Advanced tab"), returnToHomePicker_));

    SettingsSection* system = form_->addSection();
    auto* restore = new QPushButton(localized("Restore", "Advanced tab"));
    restore->setObjectName(QStringLiteral("SystemImportButton"));
    connect(restore, &QPushButton::clicked, this, &AdvancedTabView::requestSystemImport);
    system->addRow(new SettingsRow(localized("System Launchpad Data", "Advanced tab"),
                                   localized("Restore the system launchpad layout data", "Advanced tab"), restore));

    SettingsSection* backup = form_->addSection();
    auto* description = new SettingsRow(
        localized("Layout Data Backup", "Advanced tab"),
        localized("Import or export your Ambrix layout to back up, restore, or transfer it between devices", "Advanced tab"),
        nullptr);
    // The description row's labels wrap so that the long description fits the row.
    for (QLabel* label : description->findChildren<QLabel*>()) {
        label->setWordWrap(true);
    }
    backup->addRow(description);
    auto* buttons = new QWidget;
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    auto* importButton = new QPushButton(localized("Import", "Advanced tab"));
    importButton->setObjectName(QStringLiteral("BackupImportButton"));
    auto* exportButton = new QPushButton(localized("Export", "Advanced tab"));
    exportButton->setObjectName(QStringLiteral("BackupExportButton"));
    connect(importButton, &QPushButton::clicked, this, &AdvancedTabView::chooseBackupFile);
    connect(exportButton, &QPushButton::clicked, this, &AdvancedTabView::chooseExportFolder);
    buttonRow->addWidget(importButton);
    buttonRow->addWidget(exportButton);
    // A row with an empty title holds the Import and Export buttons side by side.
    backup->addRow(new SettingsRow(QString(), buttons));

    SettingsSection* diagnostics = form_->addSection(localized("Diagnostics", "Advanced tab"));
    logsButton_ = new QPushButton;
    logsButton_->setObjectName(QStringLiteral("LogsExportButton"));
    connect(logsButton_, &QPushButton::clicked, this, &AdvancedTabView::exportLogs);
    diagnostics->addRow(new SettingsRow(localized("Logs", "Advanced tab"), logsButton_));
    // Gives the logs button its idle text before anything has been exported.
    refreshLogsButton();
}

void AdvancedTabView::refreshFromSettings()
{
    showOnPicker_->setCurrentValue(rawValue(services_.appState->showOn()));
    returnToHomePicker_->setCurrentValue(rawValue(services_.appState->returnToHome()));
}

void AdvancedTabView::refreshLogsButton()
{
    // The busy flag chooses between the "Export" and "Exporting…" texts.
    BusySpinner::showInButton(logsButton_, isLogExporting_, localized("Export", "Advanced tab"),
                              localized("Exporting…", "Advanced tab"));
}

void AdvancedTabView::requestSystemImport()
{
    // Only one confirmation alert at a time: while it is open, another click does nothing. The
    // QPointer clears when WA_DeleteOnClose deletes the alert.
    if (systemImportAlert_) {
        return;
    }
    auto* alert = new QMessageBox(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(localized("Confirm Import?", "Advanced tab"));
    alert->setInformativeText(confirmImportMessage());
    alert->setIcon(QMessageBox::Warning);
    alert->addButton(localized("Cancel", "Advanced tab"), QMessageBox::RejectRole);
    QPushButton* proceed = alert->addButton(localized("Continue", "Advanced tab"), QMessageBox::AcceptRole);
    QPointer<AdvancedTabView> weakSelf(this);
    // Only the Continue button starts the import, and weakSelf skips it when the page was deleted
    // while the alert was open.
    connect(alert, &QMessageBox::buttonClicked, this, [weakSelf, proceed](QAbstractButton* button) {
        if (weakSelf && button == proceed) {
            weakSelf->importSystemLaunchpadData();
        }
    });
    systemImportAlert_ = alert;
    openSheet(window(), alert);
}

void AdvancedTabView::importSystemLaunchpadData()
{
    PreferencesOperations& ops = operations_;
    // nativeDatabasePath returns either a path or an error. Both failure points fall through to
    // the single "Restore Failed" alert, and only success posts the notification and returns
    // early.
    const auto path = ops.nativeDatabasePath();
    std::optional<NativeLaunchpadError> failure;
    if (const auto* error = std::get_if<NativeLaunchpadError>(&path)) {
        failure = *error;
    } else {
        const auto result = ops.importNativeLaunchpad(std::get<QString>(path));
        if (const auto* error = std::get_if<NativeLaunchpadError>(&result)) {
            failure = *error;
        } else {
            const NativeImportCounts& counts = std::get<NativeImportCounts>(result);
            // For example, 12 placed apps, 1 folder and 0 extra pages give "Successfully imported
            // 12 apps, 1 folder and 0 pages".
            const QString message = localized("Successfully imported %1, %2 and %3", "Advanced tab")
                                        .arg(countPhrase(counts.placedApps, "%1 app", "%1 apps"),
                                             countPhrase(counts.folders, "%1 folder", "%1 folders"),
                                             countPhrase(counts.extraPage, "%1 page", "%1 pages"));
            NotificationChannel::postPreferencesChanged(PreferenceModule::systemData);
            ops.showAlert(localized("Restore Success", "Advanced tab"), message, false);
            return;
        }
    }
    ops.showAlert(localized("Restore Failed", "Advanced tab"), failure->errorDescription(), true);
}

void AdvancedTabView::chooseExportFolder()
{
    // Without an active window the export silently does nothing.
    QWidget* window = operations_.activeWindow ? operations_.activeWindow() : nullptr;
    if (!window) {
        return;
    }
    FileChooserRequest request;
    request.title = localized("Export Backup", "Advanced tab");
    request.message = localized("Please select a folder to save the backup file", "Advanced tab");
    request.prompt = localized("Export", "Advanced tab");
    request.chooseFolders = true;
    request.canCreateFolders = true;
    QPointer<AdvancedTabView> weakSelf(this);
    operations_.chooseFile(window, request, [weakSelf](const std::optional<QString>& folder) {
        // A cancelled chooser delivers no folder, and then nothing happens.
        if (folder && weakSelf) {
            weakSelf->exportBackup(*folder);
        }
    });
}

void AdvancedTabView::exportBackup(const QString& folder)
{
    // The export is built first and written second. An error from either step becomes the failure
    // text, and an empty failure text means success.
    const auto exported = operations_.exportBackup();
    QString failure;
    if (const auto* error = std::get_if<BackupExportFailure>(&exported)) {
        failure = error->errorDescription;
    } else {
        const BackupExport& result = std::get<BackupExport>(exported);
        // The file name from the export is joined onto the chosen folder.
        failure = operations_.writeFile(QDir(folder).filePath(result.fileName), result.data);
    }
    if (!failure.isEmpty()) {
        operations_.log(QStringLiteral("Export Failed: ") + failure, LogLevel::error);
        operations_.showAlert(localized("Export Failed", "Advanced tab"), failure, true);
        return;
    }
    operations_.showAlert(localized("Export Success", "Advanced tab"),
                          localized("Backup exported successfully to:\n%1", "Advanced tab").arg(folder), false);
}

void AdvancedTabView::chooseBackupFile()
{
    QWidget* window = operations_.activeWindow ? operations_.activeWindow() : nullptr;
    if (!window) {
        return;
    }
    FileChooserRequest request;
    request.title = localized("Import Backup", "Advanced tab");
    request.message = localized("Please select a Ambrix backup file to import", "Advanced tab");
    request.prompt = localized("Import", "Advanced tab");
    // The chooser offers only .ambrix files.
    request.nameFilters = {localized("Ambrix backup (*.ambrix)", "Advanced tab")};
    QPointer<AdvancedTabView> weakSelf(this);
    operations_.chooseFile(window, request, [weakSelf](const std::optional<QString>& file) {
        if (file && weakSelf) {
            // The chosen local path becomes a file URL, because readBackup takes a URL.
            weakSelf->loadBackup(QUrl::fromLocalFile(*file));
        }
    });
}

// A read error is logged and shown; a readable backup opens the preview through setBackupData.
void AdvancedTabView::loadBackup(const QUrl& url)
{
    const auto read = operations_.readBackup(url);
    if (const auto* error = std::get_if<BackupImportError>(&read)) {
        const QString message = error->errorDescription();
        operations_.log(QStringLiteral("Import Failed: ") + message, LogLevel::error);
        operations_.showAlert(localized("Import Failed", "Advanced tab"), message, true);
        return;
    }
    setBackupData(std::get<BackupContainer>(read));
}

// The preview sheet is opened and closed only here. Passing nullopt hides the sheet and clears the
// pointer; passing a backup replaces any earlier sheet with a new one for it.
void AdvancedTabView::setBackupData(std::optional<BackupContainer> backup)
{
    backupData_ = std::move(backup);
    if (!backupData_) {
        if (preview_) {
            preview_->hide();
            // The deletion is deferred because this can run from the sheet's own rejected signal
            // or from its Cancel button's click.
            preview_->deleteLater();
        }
        preview_ = nullptr;
        return;
    }
    // An earlier sheet is deleted at once, before its replacement is built.
    delete preview_.data();
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("RestorePreview"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedWidth(360);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    QLabel* heading = makePlainLabel(localized("Replace Current Layout?", "Advanced tab"), sheet);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    QLabel* message = makePlainLabel(confirmImportMessage(), sheet);
    message->setWordWrap(true);
    column->addWidget(message);

    auto* panel = new QFrame(sheet);
    panel->setObjectName(QStringLiteral("PreviewPanel"));
    panel->setStyleSheet(QStringLiteral("#PreviewPanel { background: rgba(128,128,128,0.12); border-radius: 12px; }"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 6, 10, 6);
    grid->setSpacing(0);
    const auto figures = previewFigures(*backupData_);
    for (int i = 0; i < figures.size(); ++i) {
        // The figures fill a two-column grid with i/2 as the row and i%2 as the column: the fourth
        // figure (i = 3) lands in row 1, column 1. The first four figures, in rows 0 and 1, get a
        // divider below; the last row gets none.
        grid->addWidget(previewStatCell(figures[i].first, figures[i].second, i < 4), i / 2, i % 2);
    }
    column->addWidget(panel);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 10, 0, 0);
    footer->setSpacing(10);
    // The backup's export date is shown in local time, in the locale's short format.
    QLabel* date = makePlainLabel(
        QLocale().toString(backupData_->metadata.exportDate.toLocalTime(), QLocale::ShortFormat), sheet);
    date->setObjectName(QStringLiteral("PreviewDate"));
    date->setForegroundRole(QPalette::PlaceholderText);
    footer->addWidget(date);
    footer->addStretch(1);
    auto* cancel = new QPushButton(localized("Cancel", "Advanced tab"), sheet);
    cancel->setObjectName(QStringLiteral("PreviewCancel"));
    // Only Replace is the default button, so Enter replaces the layout and never cancels.
    cancel->setAutoDefault(false);
    auto* replace = new QPushButton(localized("Replace", "Advanced tab"), sheet);
    replace->setObjectName(QStringLiteral("PreviewReplace"));
    replace->setDefault(true);
    footer->addWidget(cancel);
    footer->addWidget(replace);
    column->addLayout(footer);

    // Escape rejects the dialog: the same as "Cancel". The sheet closes only by clearing the backup.
    connect(sheet, &QDialog::rejected, this, &AdvancedTabView::cancelRestore);
    connect(cancel, &QPushButton::clicked, this, &AdvancedTabView::cancelRestore);
    connect(replace, &QPushButton::clicked, this, &AdvancedTabView::restoreBackup);
    preview_ = sheet;
    openSheet(window(), sheet);
}

void AdvancedTabView::cancelRestore()
{
    // Acts only while a backup is held, so a second cancel, or one with no backup, does nothing.
    if (backupData_) {
        setBackupData(std::nullopt);
    }
}

void AdvancedTabView::restoreBackup()
{
    if (!backupData_) {
        return;
    }
    // A copy is taken because setBackupData(std::nullopt) below clears backupData_ while the
    // backup is still needed for the notification.
    const BackupContainer backup = *backupData_;
    const auto result = operations_.importBackup(backup);
    // On failure the preview and its backup stay in place, so the user can replace again or
    // cancel.
    if (const auto* error = std::get_if<BackupImportError>(&result)) {
        const QString message = error->errorDescription();
        operations_.log(QStringLiteral("Import Failed: ") + message, LogLevel::error);
        operations_.showAlert(localized("Import Failed", "Advanced tab"), message, true);
        return;
    }
    const QString message =
        localized("Current data has been restored to %1", "Advanced tab").arg(std::get<QString>(result));
    setBackupData(std::nullopt);
    // The restored setting is taken from the copy, after the preview has been closed.
    NotificationChannel::postBackupRestored(BackupManager::restoredSetting(backup));
    operations_.showAlert(localized("Import Success", "Advanced tab"), message, false);
}

void AdvancedTabView::exportLogs()
{
    // A second click during an export does nothing. The flag is set before the call so that the
    // button shows its busy state at once.
    if (isLogExporting_) {
        return;
    }
    isLogExporting_ = true;
    logExportMessage_.clear();
    refreshLogsButton();
    QPointer<AdvancedTabView> weakSelf(this);
    operations_.exportLogs([weakSelf](const LogExportResult& result) {
        // The page may be gone by now (the window closed): nothing to show then.
        if (weakSelf) {
            weakSelf->handleLogExportResult(result);
        }
    });
}

void AdvancedTabView::handleLogExportResult(const LogExportResult& result)
{
    // The flag is reset first, so the button returns to idle even when no alert follows.
    isLogExporting_ = false;
    refreshLogsButton();
    // A file manager that shows the archive says where it went; without one, the alert does.
    if (result.succeeded() && result.revealed) {
        return;
    }
    const bool failed = !result.succeeded();
    // A failed result supplies the error's localized description, and a successful one supplies
    // the archive path.
    logExportMessage_ = failed ? result.error->localizedDescription
                               : localized("The logs were saved to:\n%1", "Advanced tab").arg(result.archivePath);
    // Any earlier log alert is deleted, so at most one is open at a time.
    delete logAlert_.data();
    auto* alert = new QMessageBox(window());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(failed ? localized("Error", "Advanced tab") : localized("Logs Exported", "Advanced tab"));
    alert->setInformativeText(logExportMessage_);
    alert->setIcon(failed ? QMessageBox::Warning : QMessageBox::Information);
    // The path can be copied from the alert.
    alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
    alert->addButton(localized("Done", "Advanced tab"), QMessageBox::AcceptRole);
    logAlert_ = alert;
    openSheet(window(), alert);
}

} // namespace ambrix

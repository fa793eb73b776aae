#pragma once

#include "app/LogManager.h"
#include "backup/BackupContainer.h"

#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QPushButton;

namespace ambrix {

class CustomForm;
class MenuPicker;
struct PreferencesOperations;
struct PreferencesServices;

// The fourth preference page: the screen the launcher opens on, when it returns to its first page,
// and four one-shot operations: the system Launchpad import, the backup export, the backup import
// through a restore preview, and the log export. The store-replacing operations tell the launcher
// through "PreferencesChanged"; their outcome shows in an alert on the preferences window.
class AdvancedTabView : public QWidget {
    Q_OBJECT

public:
    explicit AdvancedTabView(QWidget* parent = nullptr);
    AdvancedTabView(PreferencesServices& services, PreferencesOperations& operations, QWidget* parent = nullptr);
    ~AdvancedTabView() override;

    // The choices of the two menus, in menu order (raw values).
    static QList<int> showOnChoices();
    static QList<int> returnToHomeChoices();
    // The preview's six figures, row by row: (label, value).
    static QList<std::pair<QString, QString>> previewFigures(const BackupContainer& backup);

    // "Restore": asks "Confirm Import?"; "Continue" runs the import.
    void requestSystemImport();
    void importSystemLaunchpadData();
    void chooseExportFolder();
    void exportBackup(const QString& folder);
    void chooseBackupFile();
    void loadBackup(const QUrl& url);
    void cancelRestore();
    void restoreBackup();
    void exportLogs();
    void handleLogExportResult(const LogExportResult& result);

    // For tests and pictures.
    MenuPicker* showOnPicker() const { return showOnPicker_; }
    MenuPicker* returnToHomePicker() const { return returnToHomePicker_; }
    QMessageBox* systemImportAlert() const { return systemImportAlert_; }
    const std::optional<BackupContainer>& backupData() const { return backupData_; }
    QDialog* restorePreview() const { return preview_; }
    bool isLogExporting() const { return isLogExporting_; }
    QPushButton* logsButton() const { return logsButton_; }
    QMessageBox* logExportAlert() const { return logAlert_; }
    QString logExportMessage() const { return logExportMessage_; }

private:
    void build();
    void refreshFromSettings();
    void setBackupData(std::optional<BackupContainer> backup);
    void refreshLogsButton();

    PreferencesServices& services_;
    PreferencesOperations& operations_;
    CustomForm* form_ = nullptr;
    MenuPicker* showOnPicker_ = nullptr;
    MenuPicker* returnToHomePicker_ = nullptr;
    QPushButton* logsButton_ = nullptr;
    QPointer<QMessageBox> systemImportAlert_;
    QPointer<QDialog> preview_;
    QPointer<QMessageBox> logAlert_;
    std::optional<BackupContainer> backupData_;
    bool isLogExporting_ = false;
    QString logExportMessage_;
};

} // namespace ambrix

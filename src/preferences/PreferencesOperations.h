#pragma once

#include "app/LogManager.h"
#include "backup/BackupContainer.h"
#include "backup/BackupImportError.h"
#include "backup/BackupManager.h"
#include "backup/NativeLaunchpad.h"
#include "catalog/AppDirectory.h"
#include "catalog/LaunchpadApp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

class QDialog;
class QWidget;

namespace ambrix {

// Opens `sheet` window-modal on `window`; on a StandardWindow it is attached, so that Escape
// reaches the sheet and never closes the window under it.
void openSheet(QWidget* window, QDialog* sheet);

// What a file chooser is asked for.
struct FileChooserRequest {
    QString title;
    QString message;
    QString prompt;
    bool chooseFolders = false;
    bool canCreateFolders = false;
    // Name filters of the files offered (none: every file).
    QStringList nameFilters;

    // Where a chooser opens: the folder of the last choice while it still exists, else `home`.
    static QString startFolder(const QString& lastFolder, const QString& home);
    // The folder a choice leaves for the next chooser: a chosen folder itself, a file's folder.
    static QString folderOfChoice(const QString& chosen);
};

// The operations the Apps and Advanced pages and the guide start outside the settings: the
// catalogue's application folders and hidden applications, the backup files, the system
// Launchpad import, the log export, file choosers and result alerts. The application's own unless
// a test installed others. Main thread only.
struct PreferencesOperations {
    // Application folders: the list (the default row first), and the three edits, each telling
    // whether the store took it.
    std::function<QList<AppDirectory>()> appDirectories;
    std::function<bool(const AppDirectory&)> addAppDirectory;
    std::function<bool(const QUuid&)> removeAppDirectory;
    std::function<bool(const QUuid&, bool enabled)> setAppDirectoryEnabled;
    // The folder watcher re-reads the enabled folders.
    std::function<void()> restartFolderMonitoring;
    std::function<QList<LaunchpadAppPtr>()> hiddenApps;
    std::function<void(const LaunchpadAppPtr&)> unhideApp;
    // Scans the folders and brings the catalogue up to date; `completion` on the main thread.
    std::function<void(std::function<void()> completion)> scanAndSync;

    std::function<std::variant<BackupExport, BackupExportFailure>()> exportBackup;
    std::function<std::variant<BackupContainer, BackupImportError>(const QUrl&)> readBackup;
    std::function<std::variant<QString, BackupImportError>(const BackupContainer&)> importBackup;
    std::function<std::variant<QString, NativeLaunchpadError>()> nativeDatabasePath;
    std::function<std::variant<NativeImportCounts, NativeLaunchpadError>(const QString&)> importNativeLaunchpad;
    // Writes `data` to the file atomically; the error's text, empty on success.
    std::function<QString(const QString& path, const QByteArray& data)> writeFile;

    std::function<void(LogManager::ExportCompletion)> exportLogs;
    std::function<void(const QString& message, LogLevel level)> log;

    // The window a chooser attaches to: the key window, else the main one; null for none.
    std::function<QWidget*()> activeWindow;
    // Runs a chooser as a sheet on `window`; `completion` gets the chosen path, none when the
    // user cancelled or chose nothing.
    std::function<void(QWidget* window, const FileChooserRequest& request,
                       std::function<void(std::optional<QString>)> completion)>
        chooseFile;
    // A result alert on the preferences window (nothing while it is closed).
    std::function<void(const QString& title, const QString& message, bool warning)> showAlert;
    std::function<void()> beep;

    static PreferencesOperations& current();
    // Installs `operations` (not owned); null restores the application's.
    static void install(PreferencesOperations* operations);
    static PreferencesOperations& standard();
};

} // namespace ambrix

/*
 * Supplies the application's own PreferencesOperations, binding each operation to the shared
 * catalogue, backup, native-data, log and folder-watch managers. It also adds a file chooser and a
 * result alert, both opened as sheets through openSheet. current() gives the set passed to install
 * when there is one, and otherwise the standard set, which is built on the first call. Choosers
 * share one remembered folder: each accepted choice records it, and the next chooser starts there
 * while that folder still exists.
 */
#include "preferences/PreferencesOperations.h"

#include "app/Localized.h"
#include "app/StandardWindow.h"
#include "backup/BackupManager.h"
#include "backup/NativeDataManager.h"
#include "catalog/ApplicationManager.h"
#include "catalog/LaunchpadDataManager.h"
#include "preferences/PreferencesWindowController.h"
#include "system/FinderMonitor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

namespace ambrix {

namespace {

// Not owned; null means that current() gives the standard set.
PreferencesOperations* installed = nullptr;

} // namespace

void openSheet(QWidget* window, QDialog* sheet)
{
    // qobject_cast gives null for a null window or for any other window type, and those take the
    // plain window-modal path.
    if (auto* standard = qobject_cast<StandardWindow*>(window)) {
        standard->attachSheet(sheet);
        return;
    }
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once; the result arrives later through the dialog's finished signal.
    sheet->open();
}

namespace {

// The folder of the last choice, where the next chooser opens (none yet: the home folder).
QString& lastChooserFolder()
{
    // Empty until the first accepted choice, so startFolder falls back to the home folder.
    static QString folder;
    return folder;
}

void runChooser(QWidget* window, const FileChooserRequest& request,
                std::function<void(std::optional<QString>)> completion)
{
    auto* dialog = new QFileDialog(window, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Never the process's working folder, which is wherever the program was started from.
    dialog->setDirectory(FileChooserRequest::startFolder(lastChooserFolder(), QDir::homePath()));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // When canCreateFolders is false the dialog is read-only, which keeps the user from making
    // folders in it.
    dialog->setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    if (request.chooseFolders) {
        dialog->setFileMode(QFileDialog::Directory);
        // In folder mode only folders are listed, and nameFilters are not applied.
        dialog->setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!request.nameFilters.isEmpty()) {
            dialog->setNameFilters(request.nameFilters);
        }
    }
    // Holds the completion once, behind a pointer shared by the handler.
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(completion));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, shared](int result) {
        std::optional<QString> chosen;
        // A cancel, or an accept with nothing selected, passes no path and leaves the remembered
        // folder as it was.
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
            chosen = dialog->selectedFiles().constFirst();
            lastChooserFolder() = FileChooserRequest::folderOfChoice(*chosen);
        }
        // An empty completion is skipped and never called.
        if (*shared) {
            (*shared)(chosen);
        }
    });
    openSheet(window, dialog);
}

void showResultAlert(const QString& title, const QString& message, bool warning)
{
    // With no preferences window there is no alert, and the message is dropped.
    QWidget* window = PreferencesWindowController::shared().window();
    if (!window) {
        return;
    }
    auto* alert = new QMessageBox(window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // Messages carry outside text (paths, error descriptions): never read as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setText(title);
    alert->setInformativeText(message);
    alert->setIcon(warning ? QMessageBox::Warning : QMessageBox::Information);
    alert->addButton(localized("Done", "Advanced tab"), QMessageBox::AcceptRole);
    openSheet(window, alert);
}

} // namespace

PreferencesOperations& PreferencesOperations::standard()
{
    // The lambda runs once, on the first call; every later call returns the same set.
    static PreferencesOperations* operations = [] {
        auto* o = new PreferencesOperations;
        o->appDirectories = [] { return ApplicationManager::shared().customAppDirectories(); };
        o->addAppDirectory = [](const AppDirectory& d) { return ApplicationManager::shared().addCustomAppDirectory(d); };
        o->removeAppDirectory = [](const QUuid& id) { return ApplicationManager::shared().removeCustomAppDirectory(id); };
        o->setAppDirectoryEnabled = [](const QUuid& id, bool enabled) {
            return ApplicationManager::shared().setCustomAppDirectoryEnabled(id, enabled);
        };
        o->restartFolderMonitoring = [] { FinderMonitor::shared().restartMonitoring(); };
        o->hiddenApps = [] { return ApplicationManager::shared().hiddenApps(); };
        o->unhideApp = [](const LaunchpadAppPtr& app) { LaunchpadDataManager::shared().unhideApp(app); };
        o->scanAndSync = [](std::function<void()> completion) {
            ApplicationManager::shared().scanAndSync(false, std::move(completion));
        };
        o->exportBackup = [] { return BackupManager::shared().exportBackup(); };
        o->readBackup = [](const QUrl& url) { return BackupManager::shared().readBackup(url); };
        o->importBackup = [](const BackupContainer& c) { return BackupManager::shared().importBackup(c); };
        o->nativeDatabasePath = [] { return NativeDataManager::shared().nativeDatabasePath(); };
        o->importNativeLaunchpad = [](const QString& path) {
            return NativeDataManager::shared().importNativeLaunchpad(path);
        };
        o->writeFile = [](const QString& path, const QByteArray& data) -> QString {
            QSaveFile file(path);
            // QSaveFile writes beside the target and replaces it only on commit, so a failed or
            // short write leaves the old file in place and returns the error text.
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
                return file.errorString();
            }
            return QString();
        };
        o->exportLogs = [](LogManager::ExportCompletion completion) {
            LogManager::shared().exportLogsInBackground(std::move(completion));
        };
        o->log = [](const QString& message, LogLevel level) { LogManager::shared().log(message, level); };
        o->activeWindow = []() -> QWidget* {
            // The active window comes first; otherwise the preferences window, but only while it
            // is visible; otherwise null.
            if (QWidget* key = QApplication::activeWindow()) {
                return key;
            }
            QWidget* preferences = PreferencesWindowController::shared().window();
            return preferences && preferences->isVisible() ? preferences : nullptr;
        };
        o->chooseFile = runChooser;
        o->showAlert = showResultAlert;
        o->beep = [] { QApplication::beep(); };
        return o;
    }();
    return *operations;
}

QString FileChooserRequest::startFolder(const QString& lastFolder, const QString& home)
{
    // A folder removed since the last choice falls back to home, and so does an empty string.
    return !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : home;
}

QString FileChooserRequest::folderOfChoice(const QString& chosen)
{
    const QFileInfo info(chosen);
    // A chosen folder is kept as an absolute path; for a file such as /a/b/list.json the result is
    // /a/b. A path that is not an existing folder counts as a file.
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

PreferencesOperations& PreferencesOperations::current()
{
    return installed ? *installed : standard();
}

void PreferencesOperations::install(PreferencesOperations* operations)
{
    // Only the pointer is stored; the caller keeps ownership, and passing null brings back the
    // standard set.
    installed = operations;
}

} // namespace ambrix

/*
 * Fakes every outside operation of the preferences pages: the constructor fills each member of
 * `ops` with a lambda that appends a tag to `log` and answers from the public fields below, which
 * a test sets before acting. `ops` is installed globally for the object's lifetime and uninstalled
 * by the destructor. Scanning and log export store their completions so the test decides when they
 * finish, while chooseFile calls its completion at once with `chosen`. Log messages, alerts and
 * chooser requests are kept apart from `log`, so `log` holds only the order of calls.
 */
#pragma once

#include "catalog/LaunchpadApp.h"
#include "preferences/PreferencesOperations.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace ambrix::test {

// An application the user hid, as the Apps tab lists it.
inline LaunchpadAppPtr hiddenApp(const QString& id, const QString& name)
{
    // Only id, name and hidden are set; hidden is true, as the Apps tab lists such apps.
    LaunchpadApp::Fields fields;
    fields.id = id;
    fields.name = name;
    fields.hidden = true;
    return LaunchpadApp::make(fields);
}

// The outside operations of the Apps and Advanced pages and the guide, each recording its call
// into `log` and answering what the test set. Installed for the fixture's lifetime.
struct OperationsFakes {
    OperationsFakes()
    {
        // Every lambda captures `this`, and `ops` is installed by address, so the object must stay
        // where it was built.
        ops.appDirectories = [this] {
            log.push_back("directories");
            return directories;
        };
        ops.addAppDirectory = [this](const AppDirectory& d) {
            log.push_back("add " + d.path.payload().toStdString());
            // With storeWorks false the add is logged but the list stays unchanged; remove and
            // enable answer storeWorks as well.
            if (!storeWorks) {
                return false;
            }
            directories.append(d);
            return true;
        };
        ops.removeAppDirectory = [this](const QUuid&) {
            log.push_back("remove");
            return storeWorks;
        };
        ops.setAppDirectoryEnabled = [this](const QUuid&, bool enabled) {
            log.push_back(enabled ? "enable" : "disable");
            return storeWorks;
        };
        ops.restartFolderMonitoring = [this] { log.push_back("monitor.restart"); };
        ops.hiddenApps = [this] { return hidden; };
        // Only logs the id; `hidden` is not changed.
        ops.unhideApp = [this](const LaunchpadAppPtr& app) { log.push_back("unhide " + app->id().toStdString()); };
        ops.scanAndSync = [this](std::function<void()> completion) {
            log.push_back("scan");
            // The completion is kept, not run; a test finishes the scan by calling the stored
            // entry.
            scanCompletions.push_back(std::move(completion));
        };
        ops.exportBackup = [this]() -> std::variant<BackupExport, BackupExportFailure> {
            log.push_back("backup.export");
            // Fails with the set message when exportFailure is set, otherwise gives fixed sealed
            // bytes and a file name.
            if (exportFailure) {
                return BackupExportFailure{*exportFailure};
            }
            return BackupExport{QByteArrayLiteral("sealed"), QStringLiteral("Ambrix_Backup_20261213_1200.ambrix")};
        };
        ops.readBackup = [this](const QUrl& url) -> std::variant<BackupContainer, BackupImportError> {
            log.push_back("backup.read " + url.toLocalFile().toStdString());
            if (readError) {
                return *readError;
            }
            return backup;
        };
        ops.importBackup = [this](const BackupContainer&) -> std::variant<QString, BackupImportError> {
            log.push_back("backup.import");
            if (restoreError) {
                return *restoreError;
            }
            return QStringLiteral("13 Dec 2026");
        };
        ops.nativeDatabasePath = [this]() -> std::variant<QString, NativeLaunchpadError> {
            log.push_back("native.path");
            if (pathError) {
                return *pathError;
            }
            return QStringLiteral("/tmp/launchpad.db");
        };
        ops.importNativeLaunchpad = [this](const QString&) -> std::variant<NativeImportCounts, NativeLaunchpadError> {
            log.push_back("native.import");
            if (importError) {
                return *importError;
            }
            return importCounts;
        };
        // Logs the path and returns writeError as it stands, which a test sets to make the write
        // fail.
        ops.writeFile = [this](const QString& path, const QByteArray&) {
            log.push_back("write " + path.toStdString());
            return writeError;
        };
        ops.exportLogs = [this](LogManager::ExportCompletion completion) {
            log.push_back("logs.export");
            logCompletions.push_back(std::move(completion));
        };
        // Messages go to logLines, not `log`, so the call order in `log` stays free of message
        // text.
        ops.log = [this](const QString& message, LogLevel) { logLines.push_back(message.toStdString()); };
        ops.activeWindow = [this]() -> QWidget* { return window; };
        ops.chooseFile = [this](QWidget*, const FileChooserRequest& request,
                                std::function<void(std::optional<QString>)> completion) {
            requests.push_back(request);
            // Runs the completion at once with `chosen`, which is empty unless a test sets it.
            completion(chosen);
        };
        ops.showAlert = [this](const QString& title, const QString& message, bool warning) {
            alerts.push_back({title.toStdString(), message.toStdString(), warning});
        };
        ops.beep = [this] { log.push_back("beep"); };
        // Installs the address of the `ops` member.
        PreferencesOperations::install(&ops);
    }
    // Uninstalls so nothing reaches these lambdas once the object is gone.
    ~OperationsFakes() { PreferencesOperations::install(nullptr); }

    struct Alert {
        std::string title;
        std::string message;
        bool warning = false;
        // The defaulted comparison lets tests compare vectors of alerts with EXPECT_EQ.
        bool operator==(const Alert&) const = default;
    };

    PreferencesOperations ops;
    std::vector<std::string> log;
    std::vector<std::string> logLines;
    std::vector<Alert> alerts;
    std::vector<FileChooserRequest> requests;
    std::vector<std::function<void()>> scanCompletions;
    std::vector<LogManager::ExportCompletion> logCompletions;

    QList<AppDirectory> directories;
    QList<LaunchpadAppPtr> hidden;
    bool storeWorks = true;
    std::optional<QString> exportFailure;
    QString writeError;
    std::optional<BackupImportError> readError;
    std::optional<BackupImportError> restoreError;
    std::optional<NativeLaunchpadError> pathError;
    std::optional<NativeLaunchpadError> importError;
    NativeImportCounts importCounts{1234, 5, 3};
    BackupContainer backup;
    QWidget* window = nullptr;
    std::optional<QString> chosen;
};

} // namespace ambrix::test

#pragma once

#include "backup/BackupContainer.h"
#include "backup/BackupImportError.h"
#include "platform/store/StoreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <variant>

namespace ambrix {

class AppState;
class ApplicationManager;

namespace platform {
class StoreContext;
}

// Why an export failed: the store's or the cipher's own description.
struct BackupExportFailure {
    QString errorDescription;
};

// A finished export: the sealed bytes and the name proposed for them. Nothing is on disk yet.
struct BackupExport {
    QByteArray data;
    QString fileName;
};

// The whole arrangement in and out of backup files: an export seals every application, group
// and application-folder record with the three layout settings; a read opens and checks a file;
// a restore replaces the whole store with a backup's records.
//
// A restore is one unit of work of its own context: it deletes every record and inserts the
// backup's, and saves once. A failure at any point rolls the whole unit back, so the previous
// arrangement stays as it was. While it runs (and until the turns after it in which the caller
// has the display model take up the new layout), the catalogue's write-back is refused, so that
// no arrangement held in memory is written over the restored one. A restore that succeeded writes
// the backup's layout settings through the settings object; the caller then has the display
// model take up the restored layout.
//
// Main thread. The manager logs nothing; reporting is the caller's.
class BackupManager {
public:
    static const QString importContextName; // "importBackup"

    // Over the shared catalogue, settings and the key from the settings.
    static BackupManager& shared();

    BackupManager(ApplicationManager& catalog, AppState& appState, QByteArray key);
    BackupManager(const BackupManager&) = delete;
    BackupManager& operator=(const BackupManager&) = delete;

    const QByteArray& key() const { return key_; }

    // Every group, application and source record (in store sequence), the layout settings, the
    // build number and the moment, sealed; and "Ambrix_Backup_yyyyMMdd_HHmm.ambrix" for that
    // moment. Application records without a file URL cannot be restored and are left out;
    // a source record without identifier gets a new one.
    std::variant<BackupExport, BackupExportFailure> exportBackup() const;

    // The file's container, by the reading steps of BackupFile::read. Only local file URLs
    // are read; any other URL finds no file.
    std::variant<BackupContainer, BackupImportError> readBackup(const QUrl& url) const;

    // Replaces the store with the container's records and writes its layout settings (the
    // browsing style; the grid size when it differs); the export date in the medium date style,
    // or dbFailed with the store's description (the store and the settings then are as they were).
    std::variant<QString, BackupImportError> importBackup(const BackupContainer& container);

    // The replacement itself, as one unit of the context; the error of the step that failed.
    platform::StoreError replaceStore(const BackupContainer& container, const platform::StoreContext& context);

    // The layout settings a restore of the container writes: its own, the grid size clamped to
    // what the settings allow.
    static SettingDTO restoredSetting(const BackupContainer& container);

    // The date in the current locale's medium date style, without time.
    static QString formatExportDate(const QDateTime& date);

    // Tests: called inside the replacement after each record written, with the count so far,
    // so that a failure can be armed in the middle of it.
    void setRecordWritten(std::function<void(qsizetype written)> observer) { recordWritten_ = std::move(observer); }

private:
    void writeSetting(const SettingDTO& setting);

    ApplicationManager& catalog_;
    AppState& appState_;
    QByteArray key_;
    std::function<void(qsizetype)> recordWritten_;
};

} // namespace ambrix

#pragma once

#include <QString>

namespace ambrix {

// Why reading or restoring a backup failed. The texts are the error's own (errorDescription);
// callers show them as they are.
struct BackupImportError {
    enum class Kind {
        // The restore into the store failed; `underlying` is the store's description.
        dbFailed,
        // No file at the given location.
        invalidFile,
        // The document's version is greater than this program reads.
        unsupportedVersion,
        // Reading, opening or decoding the file failed.
        decodeFailed,
    };

    Kind kind = Kind::decodeFailed;
    QString underlying = {};

    static BackupImportError dbFailed(const QString& underlying) { return {Kind::dbFailed, underlying}; }
    static BackupImportError invalidFile() { return {Kind::invalidFile}; }
    static BackupImportError unsupportedVersion() { return {Kind::unsupportedVersion}; }
    static BackupImportError decodeFailed() { return {Kind::decodeFailed}; }

    // "Failed to save to database: …", "Backup file not found", "Backup version is not
    // supported" or "Failed to read backup file".
    QString errorDescription() const;

    bool operator==(const BackupImportError&) const = default;
};

} // namespace ambrix

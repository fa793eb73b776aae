#pragma once

#include "backup/BackupContainer.h"
#include "backup/BackupImportError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace ambrix {

namespace platform {
class UserDefaults;
}

// A backup file on disk: the JSON document sealed with AES-256-GCM (nonce, ciphertext, tag,
// nothing else), under a key every installation shares so that any build opens any other
// build's files.
class BackupFile {
public:
    BackupFile() = delete;

    // The settings key of the text the key is derived from, and its default. Every build must
    // keep the same default, or it could no longer open the files of the others.
    static const QString keyStringSettingKey; // "BackupKeyString"
    static const QString defaultKeyString;    // 13 ASCII characters
    // Files larger than this are refused unread: a backup of thousands of applications is a few
    // megabytes.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;
    // The file type of open and save dialogs.
    static const QString typeIdentifier;  // "app.veltrano.Ambrix.backup"
    static const QString mimeType;        // "application/x-ambrix-backup"
    static const QString fileExtension;   // "ambrix"
    static const QString nameFilter;      // "Ambrix Backup (*.ambrix)"

    // The SHA-256 digest of the text's UTF-8 bytes.
    static QByteArray keyFromString(const QString& text);
    // The key of the string in the settings, the default when it is absent, empty or ill-typed.
    static QByteArray keyFromSettings(const platform::UserDefaults& defaults);

    // The document as JSON, sealed with a fresh nonce; none when sealing fails.
    static std::optional<QByteArray> seal(const BackupContainer& container, const QByteArray& key);

    // Reads a file, in this order (the first failing step decides): no file at the path →
    // invalidFile; larger than the cap, unreadable, shorter than 28 bytes, a tag that does not
    // verify, or a document that does not decode → decodeFailed; a version above 1 →
    // unsupportedVersion. Nothing is changed on disk.
    static std::variant<BackupContainer, BackupImportError> read(const QString& path, const QByteArray& key);
    // The steps after reading the file's bytes.
    static std::variant<BackupContainer, BackupImportError> open(const QByteArray& sealed, const QByteArray& key);
    // The steps after opening the seal: decode, then check the version.
    static std::variant<BackupContainer, BackupImportError> decodeDocument(const QByteArray& json);

    // Asks for the MIME database in a folder (<dataHome>/mime) to be built again.
    using MimeDatabaseRefresh = std::function<void(const QString& mimeFolder)>;

    // Installs the file type's description (the MIME type with the "*.ambrix" glob) into
    // <dataHome>/mime/packages when it is missing or differs, so that file dialogs and file
    // managers know the type. False when it cannot be written. Most readers of the type (the
    // desktop's file managers, xdg-mime, gio, file) read only the database built from the
    // descriptions, so `refresh` is asked for <dataHome>/mime whenever the description was
    // written or the database is missing or older than it. Blocks: background work only.
    static bool registerFileType(const QString& dataHome, const MimeDatabaseRefresh& refresh = refreshMimeDatabase);
    // Runs `update-mime-database <mimeFolder>` to its end when the program is installed (Debian's
    // shared-mime-info); does nothing without it. Blocks: background work only.
    static void refreshMimeDatabase(const QString& mimeFolder);

    // "Ambrix_Backup_" + the moment in local time as "yyyyMMdd_HHmm" + ".ambrix".
    static QString suggestedFileName(const QDateTime& moment);
};

} // namespace ambrix

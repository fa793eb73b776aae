/*
 * Turns backup documents into sealed bytes and back, and installs the backup file type for the
 * desktop. seal encodes the container to JSON through BackupCoding and seals it under a key. read
 * checks and reads the file and hands its bytes to open, which opens the seal and passes the JSON
 * to decodeDocument, so each later stage can also be entered with bytes already in hand. The key
 * is the SHA-256 digest of a text kept in the settings. registerFileType copies a description
 * bundled in the resources into the user's MIME packages folder and asks for the MIME database to
 * be rebuilt when it is out of date.
 */
#include "backup/BackupFile.h"

#include "backup/BackupCoding.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/PlatformLog.h"
#include "platform/system/Process.h"
#include "platform/system/SealedBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// The resource file lives in the static core library; this makes sure it is linked and loaded.
static void initBackupResources()
{
    // Q_INIT_RESOURCE has to be used outside any namespace, hence this free function;
    // registerFileType calls it before it opens the ":/backup/" path.
    Q_INIT_RESOURCE(backup);
}

namespace ambrix {

const QString BackupFile::keyStringSettingKey = QStringLiteral("BackupKeyString");
const QString BackupFile::defaultKeyString = QStringLiteral("AmbrixBackup1");
const QString BackupFile::typeIdentifier = QStringLiteral("app.veltrano.Ambrix.backup");
const QString BackupFile::mimeType = QStringLiteral("application/x-ambrix-backup");
const QString BackupFile::fileExtension = QStringLiteral("ambrix");
const QString BackupFile::nameFilter = QStringLiteral("Ambrix Backup (*.ambrix)");

QByteArray BackupFile::keyFromString(const QString& text)
{
    // A SHA-256 digest is 32 bytes, the AES-256 key length, and any text, even an empty one,
    // yields a key, so the empty case is handled by keyFromSettings instead.
    return platform::SealedBox::sha256(text.toUtf8());
}

QByteArray BackupFile::keyFromSettings(const platform::UserDefaults& defaults)
{
    QString text = defaults.stringValue(keyStringSettingKey, defaultKeyString);
    // An empty stored text would hash to a key other than the default's and leave every shared
    // file unreadable, so it falls back to the default text.
    if (text.isEmpty()) {
        text = defaultKeyString;
    }
    return keyFromString(text);
}

std::optional<QByteArray> BackupFile::seal(const BackupContainer& container, const QByteArray& key)
{
    return platform::SealedBox::seal(BackupCoding::encode(container), key);
}

std::variant<BackupContainer, BackupImportError> BackupFile::read(const QString& path, const QByteArray& key)
{
    const QFileInfo info(path);
    // Only a path with nothing at it is reported as a missing file; every later refusal is a
    // decode failure.
    if (path.isEmpty() || !info.exists()) {
        return BackupImportError::invalidFile();
    }
    // A folder exists but is not a file, and the size is checked before anything is read, so an
    // oversized file is never loaded into memory.
    if (!info.isFile() || info.size() > maximumFileSize) {
        return BackupImportError::decodeFailed();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return BackupImportError::decodeFailed();
    }
    // Read at most one byte past the cap, so that a file that grew since the check is refused too.
    const QByteArray sealed = file.read(maximumFileSize + 1);
    // For example, with the cap at 67108864 bytes, a file that grew to 67108865 bytes after the
    // size check reads back 67108865 bytes and is refused here.
    if (file.error() != QFileDevice::NoError || sealed.size() > maximumFileSize) {
        return BackupImportError::decodeFailed();
    }
    return open(sealed, key);
}

std::variant<BackupContainer, BackupImportError> BackupFile::open(const QByteArray& sealed, const QByteArray& key)
{
    // No result here covers input too short to hold a nonce and tag, a wrong key and altered bytes
    // alike, and all of them become decodeFailed.
    const std::optional<QByteArray> json = platform::SealedBox::open(sealed, key);
    if (!json) {
        return BackupImportError::decodeFailed();
    }
    return decodeDocument(*json);
}

std::variant<BackupContainer, BackupImportError> BackupFile::decodeDocument(const QByteArray& json)
{
    std::optional<BackupContainer> container = BackupCoding::decode(json);
    if (!container) {
        return BackupImportError::decodeFailed();
    }
    // The version is looked at only after a successful decode, so a newer document that also fails
    // to decode reports decodeFailed; version 0 or a negative version passes.
    if (container->metadata.version > 1) {
        return BackupImportError::unsupportedVersion();
    }
    return std::move(*container);
}

bool BackupFile::registerFileType(const QString& dataHome, const MimeDatabaseRefresh& refresh)
{
    initBackupResources();
    QFile source(QStringLiteral(":/backup/") + typeIdentifier + QStringLiteral(".xml"));
    // An empty dataHome is refused before anything is written, since the paths below would
    // otherwise start at "/mime".
    if (dataHome.isEmpty() || !source.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray description = source.readAll();
    const QString mimeFolder = dataHome + QStringLiteral("/mime");
    const QString folder = mimeFolder + QStringLiteral("/packages");
    const QString path = folder + QLatin1Char('/') + typeIdentifier + QStringLiteral(".xml");
    bool written = false;
    QFile existing(path);
    // An identical existing description is left alone; a missing, unreadable or different one is
    // rewritten. It is closed first so that it is no longer held open during the replace.
    if (!existing.open(QIODevice::ReadOnly) || existing.readAll() != description) {
        existing.close();
        if (!QDir().mkpath(folder)) {
            return false;
        }
        // QSaveFile writes to a temporary file and renames it only on commit, so a short write
        // returns false before commit and leaves the old description in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(description) != description.size() || !file.commit()) {
            return false;
        }
        written = true;
    }
    // A description written by an earlier start that never built the database (or one that
    // something else changed) still needs it, so the database's age decides too, not only this
    // write: at every other start nothing runs.
    const QFileInfo database(mimeFolder + QStringLiteral("/mime.cache"));
    // Example: a mime.cache modified at 10:00 and a description modified at 10:05 count as stale,
    // so the refresh runs even when this call wrote nothing.
    const bool stale = !database.exists() || database.lastModified() < QFileInfo(path).lastModified();
    // An empty refresh function skips the rebuild, and the call still returns true because the
    // description is in place.
    if ((written || stale) && refresh) {
        refresh(mimeFolder);
    }
    return true;
}

void BackupFile::refreshMimeDatabase(const QString& mimeFolder)
{
    // findExecutable searches the PATH; without the program the database is simply not rebuilt.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (program.isEmpty()) {
        return;
    }
    const platform::ProcessResult result = platform::Process::run(program, {mimeFolder}, QString());
    // A failure is only logged, and the caller learns nothing of it. The message carries the exit
    // status when the program ran and the start error when it did not.
    if (!result.started || result.crashed || result.exitStatus != 0) {
        platform::platformLog(platform::PlatformLogLevel::warning,
                              QStringLiteral("update-mime-database %1 failed: %2")
                                  .arg(mimeFolder,
                                       result.started ? QStringLiteral("exit status %1").arg(result.exitStatus)
                                                      : result.errorDescription));
    }
}

QString BackupFile::suggestedFileName(const QDateTime& moment)
{
    // Minute resolution means two exports within the same minute suggest the same name.
    return QStringLiteral("Ambrix_Backup_") + moment.toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmm"))
           + QStringLiteral(".") + fileExtension;
}

} // namespace ambrix

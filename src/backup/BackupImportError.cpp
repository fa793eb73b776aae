/*
 * Maps each error kind to the localized text shown to the user, adding the store's own description
 * for a database failure.
 */
#include "backup/BackupImportError.h"

#include "app/Localized.h"

namespace ambrix {

QString BackupImportError::errorDescription() const
{
    switch (kind) {
    case Kind::dbFailed:
        // The "%@" placeholder in the translated text is replaced by the store's description, and
        // the replace works on the returned copy.
        return localized("Failed to save to database: %@", "Backup restore: the store could not be replaced")
            .replace(QStringLiteral("%@"), underlying);
    case Kind::invalidFile:
        return localized("Backup file not found", "Backup import: no file at the chosen location");
    case Kind::unsupportedVersion:
        return localized("Backup version is not supported", "Backup import: made by a newer version");
    case Kind::decodeFailed:
        // decodeFailed leaves the switch to share the final return, which also catches any value
        // outside the enum.
        break;
    }
    return localized("Failed to read backup file", "Backup import: the file cannot be opened or decoded");
}

} // namespace ambrix

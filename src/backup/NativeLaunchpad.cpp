/*
 * Maps the database's raw item type numbers onto NativeLaunchpadItemType, and turns each import
 * error kind into its localized text for the user.
 */
#include "backup/NativeLaunchpad.h"

#include "app/Localized.h"

namespace ambrix {

NativeLaunchpadItemType nativeLaunchpadItemType(int raw)
{
    // Example: raw 2 gives page, which the layout walk treats as a folder; 0, 4 or 99 all give
    // app.
    switch (raw) {
    case 1:
        return NativeLaunchpadItemType::root;
    case 2:
        return NativeLaunchpadItemType::page;
    case 3:
        return NativeLaunchpadItemType::folder;
    default:
        return NativeLaunchpadItemType::app;
    }
}

QString NativeLaunchpadError::errorDescription() const
{
    switch (kind) {
    case Kind::databaseNotFound:
        return localized("Launchpad database file not found", "Launchpad import: no database to read");
    case Kind::cantOpenDatabase:
        return localized("Unable to open Launchpad database", "Launchpad import: the database cannot be opened");
    case Kind::saveFailed:
        // The store's description fills the %@ placeholder, e.g. underlying "disk full" gives
        // "Failed to save to database: disk full".
        return localized("Failed to save to database: %@", "Backup restore: the store could not be replaced")
            .replace(QStringLiteral("%@"), underlying);
    case Kind::dataError:
        // dataError falls through to the read-error text, which is also returned for any value
        // outside the listed kinds.
        break;
    }
    return localized("Database Read Error", "Launchpad import: the database cannot be read");
}

} // namespace ambrix

#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <variant>

namespace ambrix {

// The records of the system Launchpad's database, as read from it.

// One row of "apps": a tile of the layout. `itemId` is item_id in decimal.
struct NativeLaunchpadApp {
    QString itemId;
    QString title;
    QString bundleId;

    bool operator==(const NativeLaunchpadApp&) const = default;
};

// One row of "groups": a folder's title.
struct NativeLaunchpadGroup {
    QString itemId;
    QString title;

    bool operator==(const NativeLaunchpadGroup&) const = default;
};

// The raw type numbers of "items". The case names are the database's older ones: in the tree, 3
// (`folder`) are pages and 2 (`page`) are folders. Every number but 1, 2 and 3 reads as `app`.
enum class NativeLaunchpadItemType { root = 1, page = 2, folder = 3, app = 4 };

NativeLaunchpadItemType nativeLaunchpadItemType(int raw);

// One row of "items": a node of the layout tree. `rowId` is the rowid in decimal.
struct NativeLaunchpadItem {
    QString rowId;
    NativeLaunchpadItemType type = NativeLaunchpadItemType::app;
    int parentId = 0;
    int ordering = 0;

    bool operator==(const NativeLaunchpadItem&) const = default;
};

// Everything an import reads from the database.
struct NativeLaunchpadTree {
    QList<NativeLaunchpadItem> items;
    QHash<QString, NativeLaunchpadGroup> groups;
    QHash<QString, NativeLaunchpadApp> apps;
};

// Why an import failed. The texts are the error's own (errorDescription).
struct NativeLaunchpadError {
    enum class Kind {
        // No database is configured, or no file is at the configured path.
        databaseNotFound,
        // The database cannot be opened.
        cantOpenDatabase,
        // It is no database, a table is missing or a query cannot be prepared.
        dataError,
        // The new arrangement could not be saved; the store is as it was. `underlying` tells why.
        saveFailed,
    };

    Kind kind = Kind::dataError;
    QString underlying = {};

    // "Launchpad database file not found", "Unable to open Launchpad database", "Database Read
    // Error" or "Failed to save to database: …".
    QString errorDescription() const;

    bool operator==(const NativeLaunchpadError&) const = default;
};

// What an import did: the applications placed from the system layout (not those added on the
// extra page), the folders made, and the number of the extra page (= the system pages used).
struct NativeImportCounts {
    int placedApps = 0;
    int folders = 0;
    int extraPage = 0;

    bool operator==(const NativeImportCounts&) const = default;
};

} // namespace ambrix

#pragma once

#include "backup/NativeLaunchpad.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

struct sqlite3;

namespace ambrix {

// Reading the system Launchpad's SQLite database. The file belongs to another program: it is
// opened read only and immutable, so that nothing is written to it and no journal or shared-
// memory file appears beside it. Every query is constant text; the file's contents only ever
// arrive as column values.
class NativeLaunchpadDatabase {
public:
    NativeLaunchpadDatabase() = delete;

    // The three tables, read in the import's order: apps, groups, items. cantOpenDatabase when
    // the file cannot be opened; dataError when it is no database, a table is missing (logged as
    // "Native data missing tables: …") or a query cannot be prepared. The connection is closed
    // on every path.
    static std::variant<NativeLaunchpadTree, NativeLaunchpadError> read(const QString& path);

    // True when the tables apps, groups and items all exist; otherwise logs the missing ones.
    static bool checkNativeTables(sqlite3* db);
    // Keyed by item id; a later row replaces an earlier one. None when the query cannot be
    // prepared; a failing step ends the rows silently.
    static std::optional<QHash<QString, NativeLaunchpadApp>> readNativeApps(sqlite3* db);
    static std::optional<QHash<QString, NativeLaunchpadGroup>> readNativeGroups(sqlite3* db);
    // In query order (parent_id, ordering).
    static std::optional<QList<NativeLaunchpadItem>> readNativeItems(sqlite3* db);
};

} // namespace ambrix

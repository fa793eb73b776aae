#pragma once

#include "backup/NativeLaunchpad.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

struct sqlite3;

namespace ambrix {

// Reading the system Launchpad's SQLite database. The file belongs to another program, which may
// be writing it: it is copied with its write-ahead log (and the log's index, and a rollback
// journal) into a private temporary folder and read there, so that the latest changes are seen,
// nothing is written beside the user's files and they stay byte-identical. The copy is read
// defensively: the schema is not trusted, no statement writes, and every table is read to its
// end within a bound on its rows. Every query is constant text; the file's contents only ever
// arrive as column values.
class NativeLaunchpadDatabase {
public:
    NativeLaunchpadDatabase() = delete;

    // More rows than this in one table is no layout a person made: the read fails rather than
    // fill the memory.
    static constexpr int maxRowsPerTable = 100000;

    // The three tables, read in the import's order: apps, groups, items. cantOpenDatabase when
    // the file (or a companion file beside it) cannot be copied or opened; dataError when it is
    // no database, a table is missing (logged as "Native data missing tables: …"), a query cannot
    // be prepared, a row cannot be read or a table is longer than maxRowsPerTable. The
    // connection is closed and the copy removed on every path.
    static std::variant<NativeLaunchpadTree, NativeLaunchpadError> read(const QString& path);

    // True when the tables apps, groups and items all exist; otherwise logs the missing ones.
    static bool checkNativeTables(sqlite3* db);
    // Keyed by item id; a later row replaces an earlier one. None when the query cannot be
    // prepared, a step fails or the table is longer than maxRowsPerTable.
    static std::optional<QHash<QString, NativeLaunchpadApp>> readNativeApps(sqlite3* db);
    static std::optional<QHash<QString, NativeLaunchpadGroup>> readNativeGroups(sqlite3* db);
    // In query order (parent_id, ordering).
    static std::optional<QList<NativeLaunchpadItem>> readNativeItems(sqlite3* db);
};

} // namespace ambrix

/*
 * Lists the catalogue store's schema steps, built once on the first call and kept for the life of
 * the process. It reports the newest version as the version of the last step.
 */
#include "catalog/CatalogSchema.h"

namespace ambrix::CatalogSchema {

const std::vector<platform::StoreMigration>& migrations()
{
    // Each step pairs a version with its SQL. Step 1 creates the three tables with their indexes.
    // It quotes "order" because ORDER is an SQL keyword, and it declares group_rowid's foreign key
    // deferrable so that it is checked only at commit.
    static const std::vector<platform::StoreMigration> steps = {
        {1,
         {QStringLiteral("CREATE TABLE GroupEntity ("
                         "pk INTEGER PRIMARY KEY, "
                         "id TEXT NOT NULL DEFAULT '', "
                         "isFolder INTEGER NOT NULL DEFAULT 0, "
                         "name TEXT NOT NULL DEFAULT '', "
                         "\"order\" INTEGER NOT NULL DEFAULT 0, "
                         "page INTEGER NOT NULL DEFAULT 0);"
                         "CREATE INDEX GroupEntityById ON GroupEntity(id);"
                         "CREATE INDEX GroupEntityByPage ON GroupEntity(page, \"order\");"),
          QStringLiteral("CREATE TABLE AppEntity ("
                         "pk INTEGER PRIMARY KEY, "
                         "id TEXT NOT NULL DEFAULT '', "
                         "bundleId TEXT NOT NULL DEFAULT '', "
                         "bundleName TEXT NOT NULL DEFAULT '', "
                         "version TEXT NOT NULL DEFAULT '', "
                         "build TEXT NOT NULL DEFAULT '', "
                         "name TEXT NOT NULL DEFAULT '', "
                         "\"order\" INTEGER NOT NULL DEFAULT 0, "
                         "url TEXT NOT NULL DEFAULT '', "
                         "alias TEXT, "
                         "hidden INTEGER, "
                         "group_rowid INTEGER REFERENCES GroupEntity(pk) ON DELETE SET NULL "
                         "DEFERRABLE INITIALLY DEFERRED, "
                         "group_index INTEGER NOT NULL DEFAULT 0);"
                         "CREATE INDEX AppEntityById ON AppEntity(id);"
                         "CREATE INDEX AppEntityByGroup ON AppEntity(group_rowid, group_index);"),
          QStringLiteral("CREATE TABLE SourceEntity ("
                         "pk INTEGER PRIMARY KEY, "
                         "id TEXT NOT NULL DEFAULT '', "
                         "path TEXT NOT NULL DEFAULT '', "
                         "type INTEGER NOT NULL DEFAULT 0, "
                         "enabled INTEGER NOT NULL DEFAULT 1);")}},
    };
    return steps;
}

int currentVersion()
{
    // back() gives the newest version only while the steps stay in ascending version order, so a
    // new step goes at the end with a higher number, and the list must never be empty.
    return migrations().back().version;
}

} // namespace ambrix::CatalogSchema

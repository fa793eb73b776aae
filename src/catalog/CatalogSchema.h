#pragma once

#include "platform/store/StoreConfiguration.h"

#include <vector>

namespace ambrix {

// The catalogue's tables in the object store, one per entity, each with an integer primary key
// `pk` (an alias of SQLite's rowid). No other column is unique: identifiers may repeat (a
// restored backup can bring repeats), and the layout load repairs them.
//
// GroupEntity — one grid cell
//   pk INTEGER PRIMARY KEY
//   id TEXT NOT NULL ''          upper-case UUID string
//   isFolder INTEGER NOT NULL 0  0/1
//   name TEXT NOT NULL ''
//   "order" INTEGER NOT NULL 0   position on its page
//   page INTEGER NOT NULL 0      -1: the own cell of a hidden application; 100: parked after a restore
//
// AppEntity — one known application
//   pk INTEGER PRIMARY KEY
//   id, bundleId, bundleName, version, build, name TEXT NOT NULL ''
//   "order" INTEGER NOT NULL 0   position inside its group (what readers sort by)
//   url TEXT NOT NULL ''         the URL's fully encoded form ("file:///Applications/Foo.app")
//   alias TEXT                   NULL or "": no alias
//   hidden INTEGER               NULL counts as 0 (queries test "hidden = 0 OR hidden IS NULL")
//   group_rowid INTEGER          → GroupEntity.pk; NULL: no group. Deleting a group leaves its
//                                applications without one (ON DELETE SET NULL), and the next
//                                sync removes applications without a group.
//   group_index INTEGER NOT NULL 0
//                                the application's place in the group's ordered relationship
//                                "apps" (ascending, ties by pk). It is kept apart from "order":
//                                readers sort by "order" and fall back on this sequence for
//                                equal orders. Only the relative sequence counts; gaps are fine.
//
// SourceEntity — one application folder the user added
//   pk INTEGER PRIMARY KEY
//   id TEXT NOT NULL ''          UUID, upper case without braces; compared without regard to case
//   path TEXT NOT NULL ''        the AppDirectoryPath payload
//   type INTEGER NOT NULL 0      0 system, 1 userHome, 2 external; other values are skipped
//   enabled INTEGER NOT NULL 1
//
// The relationship is checked at save time (deferred), so a writer may insert applications
// before the group they point to, as long as the group exists when the unit saves.
namespace CatalogSchema {

// Schema versions of the catalogue store; additive only.
const std::vector<platform::StoreMigration>& migrations();

// The newest version.
int currentVersion();

} // namespace CatalogSchema

} // namespace ambrix

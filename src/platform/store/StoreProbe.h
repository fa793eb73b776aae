#pragma once

#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreError.h"

#include <QString>

#include <vector>

namespace ambrix::platform {

// Looks at an existing store file before anything opens it for writing, so that a file the
// program cannot use is refused without a byte of it changed: opening a database for writing
// can change it before its first query (switching the journal mode rewrites the header, a
// closing connection copies its write-ahead log into the file), and running the migrations
// over a database of another program would add this program's tables beside its own.
//
// The file is read as it would be opened: with the frames of its write-ahead log (`-wal`) and
// after rolling back an unfinished transaction of its rollback journal (`-journal`), and SQLite's
// own check runs over it there, so that damage, or a log or journal of another database that
// would damage the file once read with it, refuses the store before it is used: the full check
// of every page and of every index against its table, or only the quick check of the pages when
// the file alone is exactly as the store's last close left it (see noteClosed). The file and its
// `-wal` and `-shm` are left exactly as they were: without a log the file is read as immutable;
// with a log that holds frames and its index the index is used read-only; in every other case a
// private copy of the file and its logs, in a temporary folder, is opened and read instead.
class StoreProbe {
public:
    // Success when the file is absent or empty (a new store is made there), or holds a database
    // without tables and without a schema version (made into a new store as well), or a store
    // whose schema version `migrations` knows and which has every table and column that the
    // migrations up to that version make. Otherwise the reason:
    // - newerSchema: a version above the last migration's;
    // - incompatible: tables but no version (a database of another program), a negative version,
    //   or a known version with tables or columns missing;
    // - corrupt: not a database, or one that SQLite's check finds damaged as it would be opened
    //   (its log read, its journal rolled back), an index that disagrees with its table included;
    // - cannotOpen: the file cannot be read.
    // A file refused as damaged or not this program's while a journal or a log lies beside it
    // names that file in the reason.
    static StoreError check(const QString& path, const std::vector<StoreMigration>& migrations);

    // Looks at a copy of the store that the program kept, as it would be once put in place of
    // the store: the file alone (nothing beside it is read), never through a link, checked in
    // full, and judged as check() judges a store. Unlike check(), an absent or empty file fails.
    static StoreError checkCopy(const QString& path, const std::vector<StoreMigration>& migrations);

    // Called once the store is closed with its log folded in: notes the file's identity, size
    // and times in "<path>-closed", so that the next check, finding the file unchanged since,
    // passes over the full check of its indexes (which costs several times the quick one). A
    // file changed in any other way, copied or put in place, or left by a crash, is checked in
    // full.
    static void noteClosed(const QString& path);

private:
    static StoreError checkContents(const QString& path, const std::vector<StoreMigration>& migrations);
};

} // namespace ambrix::platform

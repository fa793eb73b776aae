#pragma once

#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreError.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace ambrix::platform {

// The copies of a store that the program writes itself, beside the path: the one it puts in
// place of a file that was deleted, replaced or written over while it ran, and the one a quit
// leaves when the path cannot take the store. A copy that the program left is never written
// over or deleted by a later one: each takes a name that nothing stands at.
//
// Where copies go: "<store>.rewrite" (then "-2", "-3"…) beside the store; when the store's
// folder cannot hold one (a file stands in its place), "<name>.rewrite" beside that folder.
class StoreCopies {
public:
    // Something stands at `name`: a file, a folder, or a link, even one that leads nowhere.
    static bool taken(const QString& name);

    // The first of `base`, `base-2`, `base-3`… at which nothing stands (nor at its "-wal").
    static QString freeName(const QString& base);

    // Where what stood at the store's file `file` (and a log beside it) is kept aside:
    // "<file>.replaced-<yyyyMMdd-HHmmss>", or the next free name after it (see freeName).
    static QString keptNameFor(const QString& file);

    // Flushes the names in the folder that holds `path`: a rename is only lasting once its folder
    // is on the disk. File systems that cannot flush a folder have nothing to flush.
    static void flushFolderOf(const QString& path);

    // Writes `size` bytes to a new file at `path` (which must not exist), with exactly the
    // permissions `mode` (not narrowed by the umask): under "<path>.part" first (or "-2", "-3"…
    // after it, where something stands there), flushed to the disk, then renamed to `path` (never
    // over a file that came to stand there meanwhile), and the folder flushed, so that a kill or
    // a full disk at any moment leaves nothing at `path` or a whole copy. A file that could not be
    // written whole is removed; nothing that stood at a temporary name is.
    static StoreError write(const QString& path, const char* data, qint64 size, mode_t mode = 0644);

    // The files that a write of `copy` left under its temporary names, whole or not.
    static QStringList temporariesOf(const QString& copy);
    // The files that writes of copies of the store at `storePath` left under their temporary
    // names, where copies go (see placeFor).
    static QStringList unfinished(const QString& storePath);

    // Renames `from` to `to` unless something stands at `to`, even something that came there
    // meanwhile: 0, or the reason (errno), EEXIST when something stands there.
    static int moveWithoutReplacing(const QString& from, const QString& to);

    // Where a copy of the store at `storePath` goes: beside it, or beside its folder when that
    // folder cannot be made. Empty when neither can take one.
    static QString placeFor(const QString& storePath);

    // The copies that the program left for the store at `storePath`, newest first.
    static QStringList left(const QString& storePath);

    // When nothing usable stands at `storePath` (no file, or an empty one) but a copy that the
    // program left does: puts the newest copy that is a store of these `migrations` there (see
    // StoreProbe::checkCopy) and answers its former name. Empty when there is none. A copy
    // passed over (damaged, cut short, not a regular file, or one with other names: a hard link
    // to a file elsewhere) stays where it is, named in a warning. A log or journal left beside
    // the path is kept aside first as "<store>.replaced-<yyyyMMdd-HHmmss>-wal" (and "-shm",
    // "-journal"), never read with the copy. When copies are there but none can be opened, or
    // the newest good one cannot be put there, `error` says so, so that the store is not started
    // anew while the user's arrangement lies beside it.
    static QString putLatestInPlace(const QString& storePath, const std::vector<StoreMigration>& migrations,
                                    StoreError* error);
};

} // namespace ambrix::platform

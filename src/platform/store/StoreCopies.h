#pragma once

#include "platform/store/StoreError.h"

#include <QString>
#include <QStringList>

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
    // The first of `base`, `base-2`, `base-3`… at which nothing stands (nor at its "-wal").
    static QString freeName(const QString& base);

    // Writes `size` bytes to a new file at `path` (which must not exist) and flushes them to the
    // disk. A file that could not be written whole is removed.
    static StoreError write(const QString& path, const char* data, qint64 size);

    // Where a copy of the store at `storePath` goes: beside it, or beside its folder when that
    // folder cannot be made. Empty when neither can take one.
    static QString placeFor(const QString& storePath);

    // The copies that the program left for the store at `storePath`, newest first.
    static QStringList left(const QString& storePath);

    // When nothing usable stands at `storePath` (no file, or an empty one) but a copy that the
    // program left does: puts the newest copy there and answers its former name. Empty when
    // there is none. A copy that cannot be put there is reported in `error`, so that the store
    // is not started anew while the user's arrangement lies beside it.
    static QString putLatestInPlace(const QString& storePath, StoreError* error);
};

} // namespace ambrix::platform

#pragma once

#include "platform/store/StoreError.h"
#include "platform/store/StoreFileState.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace ambrix::platform {

class StoreFaults;

// Puts the program's copy of a store (a database image) at the store's path in place of what
// stands there, in steps that a kill may cut at any point:
//
// 1. a note "<file>-placing" names the copy, its size and digest, where what stands at the path
//    is kept and the one file there that may be replaced, so that a start can finish what a
//    kill cut short;
// 2. the copy is written whole beside the file, under a name of its own (see StoreCopies);
// 3. a log of another database beside the file goes aside with it ("<kept>-wal"), and the
//    program's own log and index go, so that neither is ever read with the copy;
// 4. the copy and whatever stands at the path trade places in one rename (RENAME_EXCHANGE), so
//    that the path never holds nothing and the file kept never shares its inode with the store
//    (into an empty path the copy is renamed without replacing anything); then what came out
//    is removed if it is the program's own file as it was checked, and otherwise takes its
//    kept name, so that a file that came to the path meanwhile is never lost;
// 5. the note goes.
//
// A store path that is a symbolic link stays one: its target receives the copy, and what stood
// there is kept beside the target.
class StorePlacement {
public:
    struct Request {
        // The store's path as the program was given it (it may be a link).
        QString path;
        const char* data = nullptr;
        qint64 size = 0;
        // The program's own file at the path as it was checked, and what it holds: the one file
        // that the copy may replace (none when `ownFile` does not exist). Anything else at the
        // path when the copy goes in is kept aside.
        StoreFileState ownFile;
        QByteArray ownDigest;
        // The log beside it belongs to another database: it is kept beside the kept file.
        bool keepLog = false;
        // The mode of the copy when no file stands at the path (else that file's mode is kept).
        mode_t mode = 0644;
        // At the program's close nothing opens the store after it: a folder at its log's or
        // index's path does not keep the copy from the path.
        bool closing = false;
        StoreFaults* faults = nullptr;
    };
    struct Result {
        StoreError error;
        // Where what stood at the path, and a log of another database beside it, were kept;
        // empty when nothing was.
        QString keptAs;
        QString logKeptAs;
    };

    static Result place(const Request& request);

    // The file that the path names: the path itself, or the file that a link at it leads to
    // (even one that does not exist yet).
    static QString fileAt(const QString& path);

    // Run before the store at `path` is opened: where a kill cut a placement short, finishes it
    // from the whole copy, under its name or a temporary one (the copy takes the path, what
    // stood there its kept name), and answers a line for the log that says what was done; empty
    // when there was nothing to finish. A temporary copy that the note shows was never whole is
    // removed; one that no note names is named in the log and left.
    // `faults` lets tests fail or watch its steps.
    static QString finishInterrupted(const QString& path, StoreFaults* faults = nullptr);
};

} // namespace ambrix::platform

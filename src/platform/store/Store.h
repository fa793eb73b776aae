#pragma once

#include "platform/store/StoreChanges.h"
#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreContext.h"
#include "platform/store/StoreError.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace ambrix::platform {

class DispatchQueue;
class StoreConnection;
struct StoreImage;
class StoreFaults;

// An object store over one SQLite file: a connection in WAL mode owned by one serial store
// thread, schema versions kept in `PRAGMA user_version` and brought up to date by the caller's
// additive migrations, and contexts whose units of work run one at a time on that thread.
// No store work ever waits for the main thread: completions and change notifications are
// queued to it.
//
// Rows are identified by their rowid only; nothing here assumes that any other column is
// unique.
//
//     StoreError error;
//     std::shared_ptr<Store> store = Store::open({.path = file, .migrations = schema}, &error);
//     if (!store) { ... fatal alert with error.description() ... }
//     store->addChangeObserver(view, [](const StoreChanges& changes) { ... refresh ... });
//     store->mainContext().performAndWait([&](StoreTransaction& unit) { ... });
class Store : public std::enable_shared_from_this<Store> {
public:
    using ChangeHandler = std::function<void(const StoreChanges&)>;
    using ObserverToken = quint64;

    // Opens (or makes) the store and migrates it, on the store thread, and waits for that.
    // Returns null and fills `error` when the file cannot be opened, is not a database, can
    // only be read, is newer than the migrations, is not a store the migrations made (see
    // StoreProbe), or a migration fails. A file refused before its migrations is left exactly
    // as it was, with its -wal and -shm; a failed migration leaves the store at the last
    // version that completed.
    static std::shared_ptr<Store> open(const StoreConfiguration& configuration, StoreError* error = nullptr);

    // Runs the work already queued, then closes the connection as close() does. Destroy the
    // store on a thread other than the store thread.
    ~Store();

    // Runs the work already queued, then folds the write-ahead log into the file and closes the
    // connection, which removes the log: the file alone then holds every save, for whoever
    // copies it or deletes its log. Files deleted or replaced meanwhile are written again first
    // (see below). Later work reports StoreErrorCode::closed. Any thread; a second call does
    // nothing.
    //
    // While open, the log is folded in and emptied once a unit of work that saved finds no other
    // work waiting (a checkpoint that waits for nobody), so that a file copied or a log deleted
    // while the program runs misses little. A write that finds the file or its log deleted,
    // replaced or written over (by another program, a person cleaning up or putting back a
    // copy) is refused with StoreErrorCode::fileReplaced, and the program's own copy of what it
    // saved is put at the path, whatever stood there kept aside (see
    // StoreConnection::placeImageAtPath); after that unit the store opens it and takes writes
    // again. While that cannot be done (a folder at the path or at its log's, a full disk) the
    // connection stays open as it was, reads go on, and each later write is refused again and
    // tries again. A close that still cannot put it at the path folds the log into the file
    // when only the log is kept from its path, and otherwise leaves the copy beside the path
    // (see StoreCopies), which the next start opens while nothing stands at the path.
    void close();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    QString path() const { return path_; }
    // The copy that a quit or a write left, opened because nothing stood at the path; empty
    // when the store at the path was opened.
    QString openedFromCopy() const { return openedFromCopy_; }
    // The schema version after opening (the last migration's version).
    int schemaVersion() const { return schemaVersion_; }
    // "wal", or what SQLite kept when the file system does not support WAL.
    QString journalMode() const { return journalMode_; }

    static QString mainContextName();
    StoreContext mainContext();
    StoreContext newBackgroundContext(const QString& name);

    // Observers run on the main thread after each save that changed rows, in save order, for
    // saves of every context (StoreChanges tells which). An observer lives as long as its
    // context object (null: until removed). Call these on the main thread.
    ObserverToken addChangeObserver(QObject* context, ChangeHandler handler);
    void removeChangeObserver(ObserverToken token);

    // Failures for tests to inject (see StoreFaults).
    StoreFaults& faults();

    struct Observers;

private:
    friend class StoreContext;
    explicit Store(const StoreConfiguration& configuration);

    StoreError runUnit(const QString& contextName, bool mainContext, const StoreContext::Work& work);
    StoreError runWork(const QString& contextName, bool mainContext, const StoreContext::Work& work);
    void enqueue(const QString& contextName, bool mainContext, StoreContext::Work work,
                 StoreContext::Completion completion);
    StoreError performAndWait(const QString& contextName, bool mainContext, const StoreContext::Work& work);
    // On the store thread: what a unit of work leaves to do (a rewrite, a checkpoint).
    void afterUnit();
    // After a write or the close found the files changed: opens the copy put at the path, or
    // logs why none could be put there (once, until the reason changes). At the close, what
    // the program holds is then kept as keepAtClose says. False when nothing was written.
    bool finishRewrite(bool closing);
    void keepAtClose(const QString& changed, const QString& reason);
    // Opens the file at the path as the store again, after a rewrite; `placed` is the copy put
    // there (see StoreConnection::rememberFiles).
    StoreError reopen(StoreImage placed);
    // Before a unit: files changed at the path are dealt with before anything reads them.
    void lookBeforeUnit();
    void closeConnection();

    StoreConfiguration configuration_;
    QString path_;
    int schemaVersion_ = 0;
    QString journalMode_;
    std::shared_ptr<StoreFaults> faults_;
    std::unique_ptr<StoreConnection> connection_;
    std::shared_ptr<Observers> observers_;
    std::unique_ptr<DispatchQueue> queue_;
    // Units queued for the store thread that have not started.
    std::atomic<int> waiting_{0};
    // The file written again at the path could not be opened: the next unit tries.
    bool reopenPending_ = false;
    // What the next write is refused with after the files were found changed before a unit.
    StoreError pendingRefusal_;
    // The last reason a rewrite failed for, logged once until it changes.
    QString lastRewriteFailure_;
    QString openedFromCopy_;
    // Frames in the log past which it is folded in even while work waits (SQLite's own default).
    static constexpr int checkpointFrames = 1000;
};

} // namespace ambrix::platform

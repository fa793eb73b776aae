#include "platform/store/Store.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreCopies.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreMigrator.h"
#include "platform/store/StorePlacement.h"
#include "platform/store/StoreProbe.h"
#include "platform/store/StoreTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace ambrix::platform {

// The change observers, shared with the notifications queued to the main thread so that a
// notification that arrives after the store is gone finds nobody and does nothing.
struct Store::Observers {
    struct Entry {
        ObserverToken token;
        QPointer<QObject> context;
        bool hasContext;
        std::shared_ptr<ChangeHandler> handler;
    };

    std::mutex mutex;
    std::vector<Entry> entries;
    ObserverToken nextToken = 1;

    void deliver(const StoreChanges& changes)
    {
        std::vector<Entry> targets;
        {
            std::lock_guard lock(mutex);
            std::erase_if(entries, [](const Entry& entry) { return entry.hasContext && !entry.context; });
            targets = entries;
        }
        for (const Entry& entry : targets) {
            if (entry.hasContext && !entry.context) {
                continue;
            }
            (*entry.handler)(changes);
        }
    }
};

Store::Store(const StoreConfiguration& configuration)
    : configuration_(configuration), path_(configuration.path),
      faults_(configuration.faults ? configuration.faults : std::make_shared<StoreFaults>()),
      connection_(std::make_unique<StoreConnection>(faults_)), observers_(std::make_shared<Observers>()),
      queue_(std::make_unique<DispatchQueue>(configuration.threadLabel, QualityOfService::userInitiated))
{
}

std::shared_ptr<Store> Store::open(const StoreConfiguration& configuration, StoreError* error)
{
    std::shared_ptr<Store> store(new Store(configuration));
    StoreError failure;
    store->queue_->sync([&] {
        // A placement of the program's copy that a kill cut short is finished first: the copy,
        // once whole, is what the program saved.
        if (const QString finished = StorePlacement::finishInterrupted(configuration.path, store->faults_.get()); !finished.isEmpty()) {
            platformLog(PlatformLogLevel::warning, finished);
        }
        // Nothing at the path but a copy that a quit or a write left beside it: the copy is the
        // user's arrangement, not a reason to start anew.
        store->openedFromCopy_ = StoreCopies::putLatestInPlace(configuration.path, configuration.migrations, &failure);
        // What is there is looked at before anything may write to it; a store this program
        // cannot use is left exactly as it is.
        if (!failure) {
            failure = StoreProbe::check(configuration.path, configuration.migrations);
        }
        if (!failure) {
            failure = store->connection_->open(configuration);
        }
        if (!failure) {
            failure = StoreMigrator::migrate(*store->connection_, configuration.migrations, &store->schemaVersion_);
        }
        // Only a store that is at its newest version switches to the write-ahead log, which
        // rewrites the file's header.
        if (!failure) {
            failure = store->connection_->useWriteAheadLog();
        }
        if (failure) {
            store->connection_->close();
            if (!store->openedFromCopy_.isEmpty()) {
                platformLog(PlatformLogLevel::error,
                            QStringLiteral("The store %1 was missing; the copy %2 that the program kept was put in "
                                           "its place but cannot be opened: %3")
                                .arg(configuration.path, store->openedFromCopy_, failure.description()));
            }
        } else {
            store->journalMode_ = store->connection_->journalMode();
            store->connection_->rememberFiles();
            if (!store->openedFromCopy_.isEmpty()) {
                platformLog(PlatformLogLevel::warning,
                            QStringLiteral("The store %1 was missing; the copy %2 that the program kept was opened "
                                           "in its place")
                                .arg(configuration.path, store->openedFromCopy_));
            }
        }
    });
    if (error) {
        *error = failure;
    }
    if (failure) {
        return nullptr;
    }
    return store;
}

Store::~Store()
{
    if (queue_->isCurrent()) {
        // Dropped by work on its own thread: the thread cannot wait for itself, so the
        // connection closes here and the idle thread is left behind.
        closeConnection();
        (void)queue_.release();
        return;
    }
    // The queue is first in, first out: the work queued before now runs before the close.
    queue_->sync([this] { closeConnection(); });
    queue_.reset();
}

void Store::close()
{
    if (queue_->isCurrent()) {
        closeConnection();
        return;
    }
    queue_->sync([this] { closeConnection(); });
}

void Store::closeConnection()
{
    // A store written again that could not be opened holds everything in its file already.
    reopenPending_ = false;
    if (!connection_->isOpen()) {
        return;
    }
    // Files deleted, replaced or written over since the last write: what the program holds is
    // put at the path first, as a write would.
    const bool changed = connection_->noticeChangedFiles().isError();
    if (changed || connection_->needsRewrite()) {
        if (!finishRewrite(true) || !connection_->isOpen()) {
            return;
        }
    }
    StoreError notFolded = connection_->checkpoint(true);
    if (notFolded.code == StoreErrorCode::fileReplaced) {
        // Written over while the log was folded in: what the program holds goes to the path, as
        // at any other change.
        (void)connection_->noticeChangedFiles();
        if (!finishRewrite(true) || !connection_->isOpen()) {
            return;
        }
        notFolded = connection_->checkpoint(true);
    }
    if (notFolded) {
        // The log stays beside the file and SQLite applies it at the next start.
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The store's log could not be folded into %1 at its close: %2")
                        .arg(path_, notFolded.description()));
    }
    // Noted only for the file that this program wrote and closed, as it left it.
    const bool whole = !notFolded && connection_->changedFile().isEmpty() && connection_->fileIsAsWritten();
    connection_->close();
    if (whole && !QFileInfo::exists(path_ + QStringLiteral("-wal"))) {
        StoreProbe::noteClosed(path_);
    }
}

void Store::lookBeforeUnit()
{
    if (!connection_->isOpen() || connection_->inMemory() || connection_->changedFile().isEmpty()) {
        return;
    }
    // A unit reads before it writes, and reads through the log's index into whatever file stands
    // at the path: once another program put or wrote a file there, its pages would be read as the
    // program's (and a write made from them saved). So the files are looked at before a unit's
    // first statement, and what the program holds is put at the path and opened, or, while it
    // cannot be, read from memory. The unit's first write is refused as a write that found the
    // files changed is, so that it is told once and made again.
    StoreError refused = connection_->noticeChangedFiles();
    if (!refused) {
        return;
    }
    if (refused.writtenAgain) {
        (void)finishRewrite(false);
        pendingRefusal_ = refused;
    } else if (connection_->continueInMemory()) {
        // The unit's write does not try the placement again: it goes on in memory and is refused.
        connection_->refuseNextWrite(refused);
    }
}

void Store::afterUnit()
{
    if (connection_->needsRewrite()) {
        (void)finishRewrite(false);
    } else if (connection_->savedSinceCheckpoint()
               && (waiting_.load() == 0 || connection_->logFrames() >= checkpointFrames)) {
        // Once no other work waits, so that the checkpoint delays no load or write (or once the
        // log has grown long under a run of writes); it does not wait for readers of other
        // processes either: what it cannot fold in now, a later one or the close does.
        (void)connection_->checkpoint(false);
    }
}

bool Store::finishRewrite(bool closing)
{
    connection_->clearNeedsRewrite();
    const QString now = connection_->changedFile();
    // As the refused write found it (a file put there is kept aside by now).
    const QString changed = connection_->noticedChange().isEmpty() ? now : connection_->noticedChange();
    if (!connection_->imagePlaced()) {
        if (now.isEmpty() && !connection_->inMemory()) {
            // The files at the path are this connection's own again (their folder moved away and
            // back): nothing it saved is missing there.
            lastRewriteFailure_.clear();
            return true;
        }
        const QString reason = connection_->placementFailure();
        if (closing) {
            keepAtClose(changed, reason);
            return false;
        }
        // The write that was refused logged its own error line; this reason is told once, until
        // it changes or the store is written.
        const QString line = QStringLiteral("The store file %1; what the program holds cannot be written there "
                                            "yet (%2); the next write tries again")
                                 .arg(changed, reason);
        if (reason != lastRewriteFailure_) {
            lastRewriteFailure_ = reason;
            platformLog(PlatformLogLevel::warning, line);
        }
        return false;
    }
    // The copy is at the path, and whatever stood there is kept aside.
    StoreImage placed = connection_->image();
    connection_->closeWithoutFolding();
    lastRewriteFailure_.clear();
    if (StoreError failure = reopen(std::move(placed))) {
        // What the program held is in the file at the path; the next unit opens it again.
        reopenPending_ = true;
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store file %1; what the program held was written to the path again, but "
                                   "it cannot be opened: %2")
                        .arg(changed, failure.description()));
        return true;
    }
    platformLog(PlatformLogLevel::warning,
                QStringLiteral("The store file %1; what the program held was written to the path again").arg(changed));
    return true;
}

void Store::keepAtClose(const QString& changed, const QString& reason)
{
    // Only the log is kept from its path (a folder there): the file at the path is this
    // program's own, and folding the log into it leaves everything there; or, once the units went
    // on in memory, the copy put at the path (nothing opens it before the next start).
    QString keptAs;
    if (connection_->inMemory() ? !connection_->placeImageAtPath(&keptAs, true)
                                : connection_->fileIsAsWritten() && !connection_->checkpoint(true)) {
        if (connection_->inMemory()) {
            connection_->closeWithoutFolding();
        } else {
            connection_->close();
        }
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The store file %1; at the close its log could not be removed (%2); what the "
                                   "program holds is in %3")
                        .arg(changed, reason, path_));
        return;
    }
    // Otherwise a copy beside the path (or beside its folder, when that is a file), which the
    // next start opens once nothing stands at the path.
    const QString copy = StoreCopies::placeFor(path_);
    const StoreError notKept = copy.isEmpty()
                                   ? StoreError::make(StoreErrorCode::cannotOpen, QStringLiteral("no folder takes a copy"))
                                   : connection_->writeImage(copy);
    connection_->closeWithoutFolding();
    if (notKept) {
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store file %1; at the close what the program holds could not be written to "
                                   "the path (%2) nor kept beside it (%3) and is lost")
                        .arg(changed, reason, notKept.message));
        return;
    }
    platformLog(PlatformLogLevel::error,
                QStringLiteral("The store file %1; at the close what the program holds could not be written to the "
                               "path (%2); it stays at %3")
                    .arg(changed, reason, copy));
}

StoreError Store::reopen(StoreImage placed)
{
    StoreError failure = connection_->open(configuration_);
    int version = 0;
    if (!failure) {
        failure = StoreMigrator::migrate(*connection_, configuration_.migrations, &version);
    }
    if (!failure) {
        failure = connection_->useWriteAheadLog();
    }
    if (failure) {
        connection_->close();
        return failure;
    }
    reopenPending_ = false;
    connection_->rememberFiles(std::move(placed));
    return {};
}

QString Store::mainContextName()
{
    return QStringLiteral("viewContext");
}

StoreContext Store::mainContext()
{
    return StoreContext(weak_from_this(), mainContextName(), true);
}

StoreContext Store::newBackgroundContext(const QString& name)
{
    return StoreContext(weak_from_this(), name, false);
}

Store::ObserverToken Store::addChangeObserver(QObject* context, ChangeHandler handler)
{
    std::lock_guard lock(observers_->mutex);
    const ObserverToken token = observers_->nextToken++;
    observers_->entries.push_back(Observers::Entry{token, QPointer<QObject>(context), context != nullptr,
                                                   std::make_shared<ChangeHandler>(std::move(handler))});
    return token;
}

void Store::removeChangeObserver(ObserverToken token)
{
    std::lock_guard lock(observers_->mutex);
    std::erase_if(observers_->entries, [token](const Observers::Entry& entry) { return entry.token == token; });
}

StoreFaults& Store::faults()
{
    return *faults_;
}

StoreError Store::runWork(const QString& contextName, bool mainContext, const StoreContext::Work& work)
{
    if (!connection_->isOpen() && reopenPending_) {
        if (StoreError failure = reopen(StoreImage())) {
            failure.message = QStringLiteral("The store written again at %1 cannot be opened: %2")
                                  .arg(path_, failure.message);
            return failure;
        }
    }
    lookBeforeUnit();
    if (!connection_->isOpen()) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
    }
    if (pendingRefusal_) {
        connection_->refuseNextWrite(std::exchange(pendingRefusal_, {}));
    }
    std::weak_ptr<Observers> observers = observers_;
    StoreTransaction unit(*connection_, contextName, mainContext, [observers](StoreChanges changes) {
        DispatchQueue::main().async([observers, changes = std::move(changes)] {
            if (auto alive = observers.lock()) {
                alive->deliver(changes);
            }
        });
    });
    if (work) {
        work(unit);
    }
    return {};
}

StoreError Store::runUnit(const QString& contextName, bool mainContext, const StoreContext::Work& work)
{
    const StoreError notRun = runWork(contextName, mainContext, work);
    if (!notRun) {
        afterUnit();
    }
    return notRun;
}

void Store::enqueue(const QString& contextName, bool mainContext, StoreContext::Work work,
                    StoreContext::Completion completion)
{
    ++waiting_;
    queue_->async([this, contextName, mainContext, work = std::move(work), completion = std::move(completion)] {
        --waiting_;
        const StoreError notRun = runUnit(contextName, mainContext, work);
        if (completion) {
            DispatchQueue::main().async([completion, notRun] { completion(notRun); });
        }
    });
}

StoreError Store::performAndWait(const QString& contextName, bool mainContext, const StoreContext::Work& work)
{
    if (queue_->isCurrent()) {
        if (connection_->isInUnit()) {
            return StoreError::make(StoreErrorCode::misuse,
                                    QStringLiteral("A unit of work of \"%1\" cannot run inside another unit; use "
                                                   "perform to queue it")
                                        .arg(contextName));
        }
        return runUnit(contextName, mainContext, work);
    }
    StoreError notRun;
    ++waiting_;
    queue_->sync([&] {
        --waiting_;
        notRun = runUnit(contextName, mainContext, work);
    });
    return notRun;
}

} // namespace ambrix::platform

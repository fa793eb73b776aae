#include "platform/store/Store.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/log/PlatformLog.h"
#include "platform/store/StoreConnection.h"
#include "platform/store/StoreFaults.h"
#include "platform/store/StoreMigrator.h"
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
        // What is there is looked at before anything may write to it; a store this program
        // cannot use is left exactly as it is.
        failure = StoreProbe::check(configuration.path, configuration.migrations);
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
        } else {
            store->journalMode_ = store->connection_->journalMode();
            store->connection_->rememberFiles();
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
    if (!connection_->changedFile().isEmpty() && !rewriteAtPath(true)) {
        // Told at error level with where a copy stays, if one could be made; what the
        // connection holds goes with it.
        connection_->close();
        return;
    }
    if (!connection_->isOpen()) {
        return;
    }
    const StoreError notFolded = connection_->checkpoint(true);
    if (notFolded) {
        // The log stays beside the file and SQLite applies it at the next start.
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The store's log could not be folded into %1 at its close: %2")
                        .arg(path_, notFolded.description()));
    }
    const bool whole = !notFolded && connection_->changedFile().isEmpty();
    connection_->close();
    if (whole && !QFileInfo::exists(path_ + QStringLiteral("-wal"))) {
        StoreProbe::noteClosed(path_);
    }
}

void Store::afterUnit()
{
    if (connection_->needsRewrite()) {
        (void)rewriteAtPath(false);
    } else if (connection_->savedSinceCheckpoint() && waiting_.load() == 0) {
        // Once no other work waits, so that the checkpoint delays no load or write; it does not
        // wait for readers of other processes either: what it cannot fold in now, a later one or
        // the close does.
        (void)connection_->checkpoint(false);
    }
}

bool Store::rewriteAtPath(bool closing)
{
    // Tried once for each write refused, not after every later unit: the next write that finds
    // the files changed asks again.
    connection_->clearNeedsRewrite();
    const QString now = connection_->changedFile();
    // As the refused write found it (a file put there is gone aside by now).
    const QString changed = connection_->noticedChange().isEmpty() ? now : connection_->noticedChange();
    if (now.isEmpty()) {
        // The files at the path are this connection's own again (their folder moved away and
        // back): nothing it saved is missing there.
        lastRewriteFailure_.clear();
        return true;
    }
    const QString copy = path_ + QStringLiteral(".rewrite");
    const QString log = path_ + QStringLiteral("-wal");
    const QString index = path_ + QStringLiteral("-shm");
    // Until the copy is in place the connection stays open and holds everything; the next write
    // that is refused tries again.
    const auto fail = [&](const QString& reason, bool copyKept) {
        if (closing) {
            platformLog(PlatformLogLevel::error,
                        copyKept ? QStringLiteral("The store file %1; at the close what the program holds could not "
                                                  "be written to the path (%2); it stays at %3")
                                       .arg(changed, reason, copy)
                                 : QStringLiteral("The store file %1; at the close what the program holds could not "
                                                  "be written to the path (%2) and is lost")
                                       .arg(changed, reason));
            return false;
        }
        // The write that was refused logged its own error line; this reason is told once, until
        // it changes or the store is written.
        const QString line = QStringLiteral("The store file %1; what the program holds cannot be written there "
                                            "yet (%2); the next write tries again")
                                 .arg(changed, reason);
        if (line != lastRewriteFailure_) {
            lastRewriteFailure_ = line;
            platformLog(PlatformLogLevel::warning, line);
        }
        return false;
    };

    QString keptAs;
    if (StoreError notKept = connection_->keepFilesPutInPlace(&keptAs)) {
        return fail(notKept.message, false);
    }
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        return fail(QStringLiteral("the folder %1 cannot be made").arg(folder), false);
    }
    // A folder where the file or its log must go: neither could be made there, and closing the
    // connection now would keep nothing.
    for (const QString& name : {path_, log, index}) {
        if (QFileInfo(name).isDir()) {
            return fail(QStringLiteral("%1 is a folder").arg(name), false);
        }
    }
    QFile::remove(copy);
    if (StoreError error = connection_->copyTo(copy)) {
        QFile::remove(copy);
        return fail(error.description(), false);
    }
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path_).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (!closing) {
            QFile::remove(copy);
        }
        return fail(QStringLiteral("the copy could not be put in place: %1").arg(reason), closing);
    }
    // The copy is at the path. Closing folds the old log into the old file, which no name leads
    // to any more, and SQLite deletes the log and its index by their names: both are the old
    // file's (one put there by another program was moved aside above). Any left would be
    // applied to the copy.
    connection_->close();
    QFile::remove(log);
    QFile::remove(index);
    if (StoreError failure = reopen()) {
        // What the program held is in the file at the path; the next unit opens it again.
        reopenPending_ = true;
        lastRewriteFailure_.clear();
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store file %1; what the program held was written to the path again, but "
                                   "it cannot be opened: %2")
                        .arg(changed, failure.description()));
        return true;
    }
    lastRewriteFailure_.clear();
    platformLog(PlatformLogLevel::warning,
                QStringLiteral("The store file %1; what the program held was written to the path again").arg(changed));
    return true;
}

StoreError Store::reopen()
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
    connection_->rememberFiles();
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
        if (StoreError failure = reopen()) {
            failure.message = QStringLiteral("The store written again at %1 cannot be opened: %2")
                                  .arg(path_, failure.message);
            return failure;
        }
    }
    if (!connection_->isOpen()) {
        return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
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

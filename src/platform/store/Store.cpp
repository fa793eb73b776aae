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

#include <cstdio>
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
    if (!connection_->isOpen()) {
        return;
    }
    if (!connection_->changedFile().isEmpty()) {
        // Whatever was saved since then went into files no name leads to: it goes to the path.
        rewriteAtPath();
        if (!connection_->isOpen()) {
            return;
        }
    }
    if (StoreError error = connection_->checkpoint(true)) {
        // The log stays beside the file and SQLite applies it at the next start.
        platformLog(PlatformLogLevel::warning,
                    QStringLiteral("The store's log could not be folded into %1 at its close: %2")
                        .arg(path_, error.description()));
    }
    connection_->close();
}

void Store::afterUnit()
{
    if (connection_->needsRewrite()) {
        rewriteAtPath();
    } else if (connection_->savedSinceCheckpoint() && waiting_.load() == 0) {
        // Once no other work waits, so that the checkpoint delays no load or write; it does not
        // wait for readers of other processes either: what it cannot fold in now, a later one or
        // the close does.
        (void)connection_->checkpoint(false);
    }
}

void Store::rewriteAtPath()
{
    const QString changed = connection_->changedFile();
    const QString copy = path_ + QStringLiteral(".rewrite");
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile::remove(copy);
    if (StoreError error = connection_->copyTo(copy)) {
        QFile::remove(copy);
        // The connection stays as it is, holding everything; the next write tries again.
        platformLog(PlatformLogLevel::error, QStringLiteral("The store file %1; what the program holds could not be "
                                                            "written to the path again: %2")
                                                 .arg(changed, error.description()));
        return;
    }
    // Closing folds the old log into the old file, which no name leads to any more. A log or
    // shared-memory file left at the path belongs to that file or to the one put in its place,
    // and would be applied to the copy: both go.
    connection_->close();
    QFile::remove(path_ + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    if (std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path_).constData()) != 0) {
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store could not be put in place at %1 (its copy stays at %2)").arg(path_, copy));
    }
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
        platformLog(PlatformLogLevel::error,
                    QStringLiteral("The store written again at %1 cannot be opened: %2").arg(path_, failure.description()));
        return;
    }
    connection_->rememberFiles();
    platformLog(PlatformLogLevel::warning,
                QStringLiteral("The store file %1; what the program held was written to the path again").arg(changed));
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

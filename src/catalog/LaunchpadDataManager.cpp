#include "catalog/LaunchpadDataManager.h"

#include "app/AppState.h"
#include "app/LogManager.h"
#include "catalog/CatalogStore.h"
#include "catalog/DisplayDataStructureSnapshot.h"
#include "catalog/LocalizedCompare.h"
#include "catalog/PageCapacity.h"
#include "catalog/PersistenceController.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/system/NotificationCenter.h"

#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <map>

namespace ambrix {

// --- Paging ---------------------------------------------------------------------------------

namespace {

// At most this many removed page numbers are listed. A stored page number far out (a hand-edited
// store, a restored backup) would otherwise make the list hundreds of megabytes long; the
// numbers beyond the bound are left out of it, the paging itself is the same.
constexpr qsizetype kMaxListedRemovedPages = 10'000;

// The numbers from 0 to the highest of `used` (ascending, unique) that none of them is. Walks the
// gaps between the pages in use, never the numbers themselves.
QList<int> removedPageNumbers(const std::vector<qint64>& used)
{
    QList<int> removed;
    qint64 next = 0;
    for (const qint64 page : used) {
        for (qint64 gap = next; gap < page && removed.size() < kMaxListedRemovedPages; ++gap) {
            removed.append(static_cast<int>(gap));
        }
        next = std::max(next, page + 1);
        if (removed.size() >= kMaxListedRemovedPages) {
            break;
        }
    }
    return removed;
}

// Posts "MissingPages" with the removed page numbers, later, from the main queue, on the
// process's default centre. Nothing in the application listens to it.
void postMissingPages(const QList<int>& removed)
{
    if (removed.isEmpty()) {
        return;
    }
    platform::DispatchQueue::main().async([removed] {
        platform::NotificationCenter::defaultCenter().post(NotificationChannel::missingPages, QVariant::fromValue(removed));
    });
}

} // namespace

QList<LaunchpadGroupPtr> paginateGroups(int capacity, const QList<LaunchpadGroupPtr>& groups)
{
    const qsizetype room = std::max(capacity, 1);
    // Ordered by page number, so concatenating the pages needs no sort of the groups. The keys
    // are wider than a page number: a group that asks for the highest page number and finds it
    // full moves on to the one after it.
    std::map<qint64, QList<LaunchpadGroupPtr>> pages;
    for (const LaunchpadGroupPtr& group : groups) {
        qint64 page = group->page();
        auto slot = pages.find(page);
        while (slot != pages.end() && slot->second.size() >= room) {
            ++page;
            slot = pages.find(page);
        }
        if (slot == pages.end()) {
            slot = pages.emplace(page, QList<LaunchpadGroupPtr>()).first;
        }
        group->setOrder(static_cast<int>(slot->second.size()));
        slot->second.append(group);
    }

    // Pages left empty (the gap before page 100 after a restore, a page emptied by an edit) are
    // closed up: the pages in use are numbered densely from 0, in their sequence.
    QList<LaunchpadGroupPtr> placed;
    placed.reserve(groups.size());
    std::vector<qint64> used;
    used.reserve(pages.size());
    int dense = 0;
    for (auto& [page, onPage] : pages) {
        used.push_back(page);
        for (const LaunchpadGroupPtr& group : onPage) {
            group->setPage(dense);
        }
        placed.append(std::move(onPage));
        ++dense;
    }
    postMissingPages(removedPageNumbers(used));
    return placed;
}

CompactedPages compactEmptyPages(const QList<LaunchpadGroupPtr>& groups)
{
    CompactedPages result{groups, {}};
    if (groups.isEmpty()) {
        return result;
    }
    std::vector<qint64> used;
    used.reserve(static_cast<std::size_t>(groups.size()));
    for (const LaunchpadGroupPtr& group : groups) {
        used.push_back(group->page());
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());

    result.removedPages = removedPageNumbers(used);
    // A used page's new number is its position among the pages in use.
    for (const LaunchpadGroupPtr& group : groups) {
        const auto position = std::lower_bound(used.begin(), used.end(), static_cast<qint64>(group->page()));
        group->setPage(static_cast<int>(position - used.begin()));
    }
    return result;
}

// --- The display model ----------------------------------------------------------------------

LaunchpadDataManager& LaunchpadDataManager::shared()
{
    static auto* manager = [] {
        auto* made = new LaunchpadDataManager(applicationCatalogStore(), AppState::shared());
        // A store that opened but cannot be read gets the alert of one that cannot be opened.
        made->setDidFailFirstLoad(
            [](const platform::StoreError& failure) { PersistenceController::shared().reportUnreadable(failure); });
        return made;
    }();
    return *manager;
}

LaunchpadDataManager::LaunchpadDataManager(CatalogStore& store, AppState& appState, QObject* parent)
    : QObject(parent), store_(store), appState_(appState)
{
}

int LaunchpadDataManager::capacity() const
{
    return pageCapacity(appState_);
}

int LaunchpadDataManager::pageCountFor(qsizetype cellCount) const
{
    const qsizetype room = capacity();
    return static_cast<int>(std::max<qsizetype>(1, (cellCount + room - 1) / room));
}

int LaunchpadDataManager::countPages(const QList<LaunchpadGroupPtr>& groups)
{
    QSet<int> pages;
    for (const LaunchpadGroupPtr& group : groups) {
        pages.insert(group->page());
    }
    return static_cast<int>(pages.size());
}

void LaunchpadDataManager::startReloadFromStore(std::function<void()> completion)
{
    QPointer<LaunchpadDataManager> self(this);
    platform::DispatchQueue::main().async([self, completion = std::move(completion)]() mutable {
        if (!self) {
            return;
        }
        // This is a turn of its own already: the layout is applied in it, not another turn later
        // behind whatever the main thread draws meanwhile (the launcher's fade-in at the start).
        self->applyLoadedGroups(self->store_.loadDisplayGroups());
        if (completion) {
            completion();
        }
    });
}

void LaunchpadDataManager::rescanAndReload(bool fromBackup, std::function<void()> completion)
{
    // Queued before the sync, so that the reload after it finds what the screen shows.
    writeUnsavedChanges();
    QPointer<LaunchpadDataManager> self(this);
    store_.scanAndSync(fromBackup, [self, completion = std::move(completion)]() mutable {
        if (self) {
            self->startReloadFromStore(std::move(completion));
        }
    });
}

void LaunchpadDataManager::reloadFromStore(std::function<void()> completion)
{
    LoadedLayout loaded = store_.loadDisplayGroups();
    // The rest runs in a later turn of the main queue; a publish queued in between (a search
    // keystroke) still sees the previous arrangement.
    QPointer<LaunchpadDataManager> self(this);
    platform::DispatchQueue::main().async(
        [self, loaded = std::move(loaded), completion = std::move(completion)]() mutable {
            if (!self) {
                return;
            }
            self->applyLoadedGroups(std::move(loaded));
            if (completion) {
                completion();
            }
        });
}

void LaunchpadDataManager::applyLoadedGroups(LoadedLayout loaded)
{
    if (!loaded.ok) {
        // Keep the last good arrangement rather than show an empty grid, and leave the published
        // view alone. A restore emptied the arrangement; its groups come back for display, but
        // stay unwritten until a load succeeds, since the store now holds the restored layout.
        LogManager::shared().log(QStringLiteral("The layout could not be loaded; keeping the last one shown"),
                                 LogLevel::warning);
        if (allGroups_.isEmpty() && !groupsBeforeRestore_.isEmpty()) {
            allGroups_ = groupsBeforeRestore_;
        }
        if (!loadedOnce_ && didFailFirstLoad_) {
            didFailFirstLoad_(loaded.error);
        }
        return;
    }
    loadedOnce_ = true;
    if (hasUnsavedChanges()) {
        // The store lacks what the screen shows; loading it would undo the user's edits on
        // screen and leave nothing to write once the store can take writes again.
        LogManager::shared().log(
            QStringLiteral("The arrangement shown is not saved yet; the reload waits until it is"), LogLevel::warning);
        reloadHeldBack_ = true;
        return;
    }
    storedGroupIds_ = loaded.groupIds();
    allGroups_ = paginateGroups(capacity(), loaded.groups);
    layoutFromStore_ = true;
    groupsBeforeRestore_.clear();
    publishDisplayUpdate(DisplayUpdateMode::structure);
    prepareSearchKeysLater();
}

void LaunchpadDataManager::prepareSearchKeysLater()
{
    QPointer<LaunchpadDataManager> self(this);
    // Only the last load's keys are made: loads in quick succession (a rescan after a rescan)
    // would otherwise each make every key again, and hand back keys of applications gone.
    const quint64 generation = ++searchKeysGeneration_;
    platform::DispatchQueue::main().asyncAfter(searchKeysDelay, [self, generation] {
        if (!self || self->searchKeysGeneration_ != generation) {
            return;
        }
        QList<LaunchpadAppPtr> apps;
        for (const LaunchpadGroupPtr& group : std::as_const(self->allGroups_)) {
            apps.append(group->apps());
        }
        // Keys already made (an earlier load's names, a search typed meanwhile) cost a look-up.
        // The names' collation keys, which a search sorts its results by, are made there too:
        // the first letter typed would otherwise collate every application it finds.
        platform::DispatchQueue::global(platform::QualityOfService::background)
            .async([self, generation, apps = std::move(apps), locale = QLocale().name()]() mutable {
                const LocalizedStandardComparator order;
                QList<QByteArray> nameKeys;
                nameKeys.reserve(apps.size());
                for (const LaunchpadAppPtr& app : std::as_const(apps)) {
                    app->prepareSearchKeys();
                    nameKeys.append(order.sortKey(app->boundedName()));
                }
                // The applications are let go of on the main thread, which owns them.
                platform::DispatchQueue::main().async(
                    [self, generation, apps = std::move(apps), nameKeys = std::move(nameKeys),
                     locale = std::move(locale)] {
                        if (self && self->searchKeysGeneration_ == generation) {
                            self->adoptNameKeys(apps, nameKeys, locale);
                        }
                    });
            });
    });
}

void LaunchpadDataManager::publishDisplayUpdate(DisplayUpdateMode mode)
{
    const std::optional<LaunchpadDisplayUpdate> previous = lastDisplayUpdate_;
    const int pages = selectDisplayedGroups();
    totalPages_ = pages;

    LaunchpadDisplayChangeKind kind = LaunchpadDisplayChangeKind::structure;
    switch (mode) {
    case DisplayUpdateMode::contentOnly:
        kind = LaunchpadDisplayChangeKind::contentOnly;
        break;
    case DisplayUpdateMode::structure:
        kind = LaunchpadDisplayChangeKind::structure;
        break;
    case DisplayUpdateMode::automatic:
        // Both snapshots are taken now, from the objects as they are: a change made in place
        // to a group that both lists hold does not count as a difference.
        if (previous
            && makeSnapshot(previous->groups, previous->totalPages) == makeSnapshot(filteredGroups_, pages)) {
            kind = LaunchpadDisplayChangeKind::contentOnly;
        }
        break;
    }

    lastDisplayUpdate_ = LaunchpadDisplayUpdate{filteredGroups_, pages, kind};
    if (didDataChange_) {
        // Copies: the receiver may publish again or replace the handler while it runs.
        const DisplayUpdateHandler handler = didDataChange_;
        const LaunchpadDisplayUpdate update = *lastDisplayUpdate_;
        handler(update);
    }
}

void LaunchpadDataManager::writeBack()
{
    if (!layoutFromStore_) {
        // Before the first good load, or while a restore is pending, allGroups_ is not the
        // store's layout: writing it back would delete every stored group it lacks.
        return;
    }
    retryUnsavedHides();
    store_.syncViewDataToDatabase(allGroups_, storedGroupIds_, trackWrite(true));
    // What this write stores becomes part of the layout the next one is made from.
    for (const LaunchpadGroupPtr& group : allGroups_) {
        storedGroupIds_.insert(group->id());
    }
}

CatalogStore::WriteCompletion LaunchpadDataManager::trackWrite(bool wholeArrangement)
{
    const quint64 sequence = ++writeSequence_;
    if (wholeArrangement) {
        lastWriteBack_ = sequence;
    }
    QPointer<LaunchpadDataManager> self(this);
    return [self, sequence, wholeArrangement](const platform::StoreError& failure) {
        if (self) {
            self->finishWrite(sequence, wholeArrangement, failure);
        }
    };
}

void LaunchpadDataManager::finishWrite(quint64 sequence, bool wholeArrangement, const platform::StoreError& failure)
{
    if (sequence <= forgottenThrough_) {
        // Asked for before what was unsaved was given up: it held an arrangement the store no
        // longer stands for, and its failure leaves nothing unsaved.
        return;
    }
    if (failure) {
        if (!unsavedSince_ || sequence > *unsavedSince_) {
            unsavedSince_ = sequence;
        }
        handleFailure(failure);
        return;
    }
    // Only a whole write-back asked for after the failure holds every edit made since.
    if (wholeArrangement && unsavedSince_ && sequence > *unsavedSince_) {
        unsavedSince_.reset();
    }
    endUnsavedSpellIfSaved();
}

void LaunchpadDataManager::scheduleRetry()
{
    if (!hasUnsavedChanges() || retryWorkItem_) {
        return;
    }
    QPointer<LaunchpadDataManager> self(this);
    retryWorkItem_ = platform::DispatchWorkItem::make([self] {
        if (!self) {
            return;
        }
        self->retryWorkItem_.reset();
        self->writeUnsavedChanges();
        // A write still under way when this came answers later; a failure schedules the next.
        self->scheduleRetry();
    });
    platform::DispatchQueue::main().asyncAfter(retryDelay_, retryWorkItem_);
    retryDelay_ = std::min(retryDelay_ * 2, maximumRetryDelay);
}

bool LaunchpadDataManager::writeEditWithArrangement()
{
    if (!unsavedSince_) {
        return false;
    }
    // Only a write-back asked for from now on holds the edit.
    unsavedSince_ = ++writeSequence_;
    writeUnsavedChanges();
    return true;
}

void LaunchpadDataManager::handleFailure(const platform::StoreError& failure)
{
    if (!failure.writtenAgain) {
        tellFailure(failure);
        scheduleRetry();
        return;
    }
    if (didWriteAgain_) {
        const auto handler = didWriteAgain_;
        handler(failure);
    }
    // The store takes writes again now: what was refused is written at once, not after the
    // wait that a store which cannot be written asks for.
    platform::cancelAndReset(retryWorkItem_);
    QPointer<LaunchpadDataManager> self(this);
    retryWorkItem_ = platform::DispatchWorkItem::make([self] {
        if (self) {
            self->retryWorkItem_.reset();
            self->writeUnsavedChanges();
        }
    });
    platform::DispatchQueue::main().async(retryWorkItem_);
}

void LaunchpadDataManager::tellFailure(const platform::StoreError& failure)
{
    if (!failureTold_ && didFailToSave_) {
        failureTold_ = true;
        const auto handler = didFailToSave_;
        handler(failure);
    }
}

void LaunchpadDataManager::setHiddenInStore(const QString& appId, bool hidden, std::function<void()> then)
{
    const quint64 sequence = ++writeSequence_;
    QPointer<LaunchpadDataManager> self(this);
    store_.setHidden(appId, hidden, [self, sequence, appId, hidden, then = std::move(then)](const platform::StoreError& failure) {
        if (self && sequence > self->forgottenThrough_) {
            // Completions come in the order of the calls: the last one tells the stored state.
            if (failure) {
                self->unsavedHides_.insert(appId, UnsavedHide{hidden, false});
                self->handleFailure(failure);
            } else {
                self->unsavedHides_.remove(appId);
                self->endUnsavedSpellIfSaved();
            }
        }
        if (then) {
            then();
        }
    });
}

void LaunchpadDataManager::retryUnsavedHides()
{
    QList<QPair<QString, bool>> retries;
    for (auto entry = unsavedHides_.begin(); entry != unsavedHides_.end(); ++entry) {
        if (!entry->inFlight) {
            // One retry at a time: showing an application twice would move its cell twice.
            entry->inFlight = true;
            retries.append({entry.key(), entry->hidden});
        }
    }
    for (const auto& [appId, hidden] : std::as_const(retries)) {
        setHiddenInStore(appId, hidden, {});
    }
}

void LaunchpadDataManager::endUnsavedSpellIfSaved()
{
    if (hasUnsavedChanges()) {
        return;
    }
    platform::cancelAndReset(retryWorkItem_);
    retryDelay_ = firstRetryDelay;
    if (failureTold_) {
        failureTold_ = false;
        LogManager::shared().log(QStringLiteral("The arrangement is saved again"), LogLevel::info);
        if (didSaveAfterFailure_) {
            const auto handler = didSaveAfterFailure_;
            handler();
        }
    }
    if (reloadHeldBack_) {
        reloadHeldBack_ = false;
        startReloadFromStore();
    }
}

void LaunchpadDataManager::writeUnsavedChanges()
{
    if (unsavedSince_ && lastWriteBack_ <= *unsavedSince_) {
        writeBack(); // the unsaved hides go first
    } else {
        retryUnsavedHides();
    }
}

void LaunchpadDataManager::forgetUnsavedChanges()
{
    forgottenThrough_ = writeSequence_;
    unsavedSince_.reset();
    unsavedHides_.clear();
    reloadHeldBack_ = false;
    platform::cancelAndReset(retryWorkItem_);
    retryDelay_ = firstRetryDelay;
    if (failureTold_) {
        failureTold_ = false;
        // The spell ends without a save: what told the user of it goes, and nothing says saved.
        if (didGiveUpUnsavedChanges_) {
            const auto handler = didGiveUpUnsavedChanges_;
            handler();
        }
    }
}

} // namespace ambrix

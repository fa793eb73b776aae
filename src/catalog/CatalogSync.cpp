#include "catalog/CatalogSync.h"

#include "app/AppState.h"
#include "app/Localized.h"
#include "app/NotificationChannel.h"
#include "catalog/AppEntity.h"
#include "catalog/ApplicationManager.h"
#include "catalog/ApplicationScanner.h"
#include "catalog/ApplicationSources.h"
#include "catalog/BundleMetadataCache.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/GroupEntity.h"
#include "catalog/GroupPlacement.h"
#include "catalog/LocalizedCompare.h"
#include "catalog/PageCapacity.h"
#include "platform/bundle/BundleReader.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/BundlePaths.h"
#include "platform/store/Store.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace ambrix {

using platform::DispatchQueue;
using platform::StoreError;
using platform::StoreStatement;
using platform::StoreTransaction;

const QStringList CatalogSync::blocklistAppsId = {
    QStringLiteral("com.apple.QuickTimePlayerX"), QStringLiteral("com.apple.TextEdit"),
    QStringLiteral("com.apple.Preview"), QStringLiteral("com.apple.Stickies")};

const QStringList CatalogSync::allowlistAppsId = {
    QStringLiteral("com.apple.AppStore"),   QStringLiteral("com.apple.mobilephone"),
    QStringLiteral("com.apple.clock"),      QStringLiteral("com.apple.Passwords"),
    QStringLiteral("com.apple.ScreenContinuity"), QStringLiteral("com.apple.systempreferences"),
    QStringLiteral("com.apple.Home"),       QStringLiteral("com.apple.findmy"),
    QStringLiteral("com.apple.calculator")};

namespace {

// Icon refreshes: changed applications soon, new ones once they have settled on disk.
constexpr double kChangedIconDelay = 0.5;
constexpr double kNewIconDelay = 5.0;

const QString kUtilities = QStringLiteral("Utilities");
const QString kGames = QStringLiteral("Games");
const QString kOther = QStringLiteral("Other");

// The fields a scan finds in the bundle; the rest of a row is the user's arrangement.
void copyBundleFields(AppEntity& row, const LaunchpadApp& app)
{
    row.bundleId = app.bundleId();
    row.bundleName = app.bundleName();
    row.version = app.version();
    row.build = app.build();
    row.name = app.name();
    row.url = app.url();
}

AppEntity newRow(const LaunchpadApp& app)
{
    AppEntity row;
    row.id = app.id();
    copyBundleFields(row, app);
    return row;
}

void postIconRefresh(const void* sender, const QList<QUrl>& urls, double delay)
{
    NotificationChannel::center().post(
        NotificationChannel::refreshPendingIcon, QVariant::fromValue(const_cast<void*>(sender)),
        QVariantMap{{NotificationChannel::urlsKey, QVariant::fromValue(urls)}, {NotificationChannel::delayKey, delay}});
}

} // namespace

// ---- Runs --------------------------------------------------------------------------------------

void CatalogSync::scanAndSync(bool fromBackup, std::function<void()> completion)
{
    {
        std::lock_guard lock(scanQueue_->mutex);
        if (scanQueue_->running) {
            // One run at most waits behind the running one; every later caller joins it.
            if (!scanQueue_->pending) {
                scanQueue_->pending.emplace();
            }
            scanQueue_->pending->fromBackup = scanQueue_->pending->fromBackup || fromBackup;
            if (completion) {
                scanQueue_->pending->completions.push_back(std::move(completion));
            }
            return;
        }
        scanQueue_->running = true;
    }
    ScanQueue::Request request;
    request.fromBackup = fromBackup;
    if (completion) {
        request.completions.push_back(std::move(completion));
    }
    DispatchQueue::global(platform::QualityOfService::userInitiated)
        .async([this, request = std::move(request)]() mutable { runScans(std::move(request)); });
}

void CatalogSync::runScans(ScanQueue::Request request)
{
    // The queue outlives this manager's last run even when the manager does not.
    const std::shared_ptr<ScanQueue> queue = scanQueue_;
    // Kept here: the sync may be gone once the last completions are queued.
    const QString bundleInfoFile = bundleInfoFile_;
    for (;;) {
        if (!queue->stopped.load(std::memory_order_relaxed)) {
            // What the last start read of each bundle, so that unchanged ones are not read again.
            BundleMetadataCache::shared().finishPreload(bundleInfoFile);
            bool storedFoldersRead = false;
            ApplicationScanner::ScanResult scan =
                ApplicationScanner::scan(sources_.enabledAppDirectoryScanPaths(&storedFoldersRead));
            scan.complete = storedFoldersRead;
            // Without the list of the folders the user added, their applications would all look
            // gone: no sync at all is better than one that deletes them.
            if (scan.complete) {
                newBackgroundContext().performAndWait([&](StoreTransaction& unit) {
                    syncScannedApps(unit, request.fromBackup, scan);
                });
            }
        }
        std::optional<ScanQueue::Request> next;
        {
            std::lock_guard lock(queue->mutex);
            next.swap(queue->pending);
            queue->running = next.has_value();
            ++queue->finishedRuns;
        }
        if (!request.completions.empty()) {
            DispatchQueue::main().async([completions = std::move(request.completions)] {
                for (const std::function<void()>& completion : completions) {
                    completion();
                }
            });
        }
        // After the completions: the reload they start need not wait for the file.
        if (!queue->stopped.load(std::memory_order_relaxed)) {
            BundleMetadataCache::shared().writeFile(bundleInfoFile);
        }
        if (!next) {
            return;
        }
        request = std::move(*next);
    }
}

CatalogSync::CatalogSync(std::shared_ptr<platform::Store> container, ApplicationSources& sources)
    : container_(std::move(container)), sources_(sources), bundleInfoFile_(BundleMetadataCache::standardPath())
{
}

platform::StoreContext CatalogSync::newBackgroundContext() const
{
    return container_ ? container_->newBackgroundContext(ApplicationManager::syncContextName) : platform::StoreContext();
}

quint64 CatalogSync::finishedScanRuns() const
{
    std::lock_guard lock(scanQueue_->mutex);
    return scanQueue_->finishedRuns;
}

void CatalogSync::stop()
{
    scanQueue_->stopped.store(true, std::memory_order_relaxed);
}

bool CatalogSync::isStopped() const
{
    return scanQueue_->stopped.load(std::memory_order_relaxed);
}

// ---- Sync --------------------------------------------------------------------------------------

void CatalogSync::syncScannedApps(StoreTransaction& unit, bool fromBackup, const QList<LaunchpadAppPtr>& scanned)
{
    syncScannedApps(unit, fromBackup, ApplicationScanner::ScanResult{scanned, {}, true});
}

void CatalogSync::syncScannedApps(StoreTransaction& unit, bool fromBackup, const ApplicationScanner::ScanResult& scan)
{
    if (isStopped()) {
        return;
    }
    const QList<LaunchpadAppPtr>& scanned = scan.apps;
    const AppState& state = AppState::shared();
    const int capacity = pageCapacity(state);
    const BrowsingStyleType browsingStyle = state.browsingStyle();

    std::optional<QList<AppEntity>> rows = AppEntity::fetch(unit);
    if (!rows) {
        return;
    }
    if (rows->isEmpty()) {
        fillInitialStore(unit, scanned, capacity);
    } else {
        syncIncrementally(unit, fromBackup, scanned, std::move(*rows), capacity, browsingStyle, scan.unreadableFolders);
    }
}

void CatalogSync::fillInitialStore(StoreTransaction& unit, const QList<LaunchpadAppPtr>& scanned, int capacity)
{
    const CatalogEnvironment environment = CatalogEnvironment::current();
    const qint64 perPage = std::max(1, capacity);

    QList<AppEntity> rows;
    rows.reserve(scanned.size());
    QList<qsizetype> systemSingles, utilities, other, games, otherSingles;
    for (const LaunchpadAppPtr& app : scanned) {
        const qsizetype index = rows.size();
        rows.append(newRow(*app));
        if (!environment.isInSystemAppDirectory(app->url())) {
            otherSingles.append(index);
            continue;
        }
        const std::optional<QString> folder = defaultFolderName(*app);
        if (!folder) {
            systemSingles.append(index);
        } else if (*folder == kUtilities) {
            utilities.append(index);
        } else if (*folder == kGames) {
            games.append(index);
        } else {
            other.append(index);
        }
    }
    auto byName = [&rows](qsizetype a, qsizetype b) { return fixedLocaleNameCompare(rows[a].name, rows[b].name) < 0; };
    for (QList<qsizetype>* list : {&systemSingles, &utilities, &other, &games, &otherSingles}) {
        std::stable_sort(list->begin(), list->end(), byName);
    }

    struct PlannedGroup {
        GroupEntity group;
        QList<qsizetype> members;
    };
    QList<PlannedGroup> groups;
    auto addSingle = [&groups](qsizetype member) {
        PlannedGroup planned;
        planned.group.id = newEntityIdentifier();
        planned.members = {member};
        groups.append(std::move(planned));
    };
    auto addFolder = [&groups](const QString& name, const QList<qsizetype>& members) {
        if (members.isEmpty()) {
            return;
        }
        PlannedGroup planned;
        planned.group.id = newEntityIdentifier();
        planned.group.name = name;
        planned.group.isFolder = true;
        planned.members = members;
        groups.append(std::move(planned));
    };
    for (qsizetype member : systemSingles) {
        addSingle(member);
    }
    addFolder(localized("Utilities", "Folder Name"), utilities);
    addFolder(localized("Other", "Folder Name"), other);
    addFolder(localized("Games", "Folder Name"), games);
    for (qsizetype member : otherSingles) {
        addSingle(member);
    }

    for (qsizetype index = 0; index < groups.size(); ++index) {
        GroupEntity& group = groups[index].group;
        group.order = index;
        group.page = index / perPage;
        if (group.insert(unit)) {
            return; // the unit discards what it wrote
        }
        const QList<qsizetype>& members = groups[index].members;
        for (qsizetype position = 0; position < members.size(); ++position) {
            rows[members[position]].group = group.rowid;
            rows[members[position]].groupIndex = position;
        }
    }
    // Rows go in in scan order, which later syncs meet them in.
    for (AppEntity& row : rows) {
        if (row.insert(unit)) {
            return;
        }
    }
    if (unit.hasChanges()) {
        unit.save();
    }
}

std::optional<QString> CatalogSync::defaultFolderName(const LaunchpadApp& app)
{
    const CatalogEnvironment environment = CatalogEnvironment::current();
    if (environment.isBelowSystemFolder(app.url(), QStringLiteral("/System/Applications/Utilities"))
        || environment.isBelowSystemFolder(app.url(), QStringLiteral("/System/Library/CoreServices"))) {
        return kUtilities;
    }
    const QString& category = app.categoryType();
    if (category == QLatin1String("public.app-category.games")
        || category == QLatin1String("public.app-category.board-games")) {
        return kGames;
    }
    static const QStringList otherCategories = {
        QStringLiteral("public.app-category.education"), QStringLiteral("public.app-category.reference"),
        QStringLiteral("public.app-category.utilities"), QStringLiteral("public.app-category.graphics-design")};
    if (category.isEmpty() || otherCategories.contains(category) || blocklistAppsId.contains(app.bundleId())) {
        if (allowlistAppsId.contains(app.bundleId())) {
            return std::nullopt;
        }
        return kOther;
    }
    return std::nullopt;
}

void CatalogSync::syncIncrementally(StoreTransaction& unit, bool fromBackup,
                                           const QList<LaunchpadAppPtr>& scanned, QList<AppEntity> rows,
                                           int capacity, BrowsingStyleType browsingStyle,
                                           const QStringList& unreadableFolders)
{
    // Rows below a folder that is not there now (an unmounted volume) or that could not be
    // read stay as they are until a scan can see them. Without the list of external folders
    // nothing can be told apart, so nothing is synced.
    std::optional<QStringList> unavailable = ApplicationSources::fetchUnavailableSourcePaths(unit);
    if (!unavailable) {
        return;
    }
    unavailable->append(unreadableFolders);

    // A quit does not wait for a long sync: it gives up between rows, and the unit's unsaved
    // writes are discarded with it.
    auto stopping = [this, &unit] {
        if (!isStopped()) {
            return false;
        }
        unit.discard();
        return true;
    };

    // Rows stored before bundle names and versions were kept learn them now, so that they take
    // part in the identity keys below.
    for (AppEntity& row : rows) {
        if (stopping()) {
            return;
        }
        if (!row.bundleName.isEmpty() || !row.version.isEmpty() || !row.build.isEmpty()) {
            continue;
        }
        QUrl location = row.url;
        const QString path = platform::BundlePaths::standardized(row.url);
        if (!path.isEmpty() && QFileInfo(path).isSymLink()) {
            const platform::LinkResolution resolution = platform::BundleReader::resolveLinks(path);
            if (resolution.isResolved()) {
                location = QUrl::fromLocalFile(resolution.path);
            }
        }
        if (const std::optional<ApplicationScanner::ApplicationBundleMetadata> metadata = ApplicationScanner::findBundleMetadata(location)) {
            row.bundleName = metadata->bundleName;
            row.version = metadata->version;
            row.build = metadata->build;
            row.update(unit);
        }
    }

    const QList<LaunchpadAppPtr> apps = ApplicationScanner::dedupeScannedApps(scanned);
    QSet<QString> matchedKeys;
    QSet<qsizetype> matchedRows;
    QSet<qsizetype> usedIndices;
    QList<QUrl> changedUrls;

    // A key is looked for once (later rows of the same key are skipped), so the lowest unused
    // index of a key is always its first.
    QHash<QString, qsizetype> firstIndexByKey;
    firstIndexByKey.reserve(apps.size());
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QString key = ApplicationScanner::identityKey(*apps[i]);
        if (!firstIndexByKey.contains(key)) {
            firstIndexByKey.insert(key, i);
        }
    }

    auto match = [&](qsizetype row, qsizetype index) {
        matchedRows.insert(row);
        usedIndices.insert(index);
        if (updateStoredApp(unit, rows[row], *apps[index])) {
            changedUrls.append(apps[index]->url());
        }
    };

    // Pass 1: same identity key.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!rows[row].group) {
            continue;
        }
        const QString key = ApplicationScanner::identityKey(rows[row]);
        if (matchedKeys.contains(key)) {
            continue;
        }
        const auto found = firstIndexByKey.constFind(key);
        if (found == firstIndexByKey.constEnd() || usedIndices.contains(*found)) {
            continue;
        }
        matchedKeys.insert(key);
        match(row, *found);
    }
    // Pass 2: same place and identifier, or same identifier and bundle name.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (stopping()) {
            return;
        }
        if (!rows[row].group || matchedRows.contains(row)) {
            continue;
        }
        if (const std::optional<qsizetype> index = ApplicationScanner::findScannedMatch(rows[row], apps, usedIndices)) {
            match(row, *index);
        }
    }
    // Pass 3: rows whose application is gone. Those under an external folder that is not
    // there now stay until it comes back. They go all at once, however many there are.
    QList<AppEntity> doomed;
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (matchedRows.contains(row)) {
            continue;
        }
        if (rows[row].group && ApplicationSources::isUnderUnavailableSource(rows[row].url, *unavailable)) {
            continue;
        }
        doomed.append(rows[row]);
    }
    if (stopping()) {
        return;
    }
    if (!doomed.isEmpty()) {
        // A removal that fails leaves its row for the next sync; what went is kept.
        (void)deleteStoredApps(doomed, unit);
        if (unit.hasChanges()) {
            unit.save();
        }
    }
    // Pass 4: new applications, each a single cell of its own, in name order.
    QList<QUrl> newUrls;
    const bool scroll = browsingStyle == BrowsingStyleType::scroll;
    for (qsizetype index = 0; index < apps.size(); ++index) {
        if (stopping()) {
            return;
        }
        if (usedIndices.contains(index)) {
            continue;
        }
        newUrls.append(apps[index]->url());
        const std::optional<GroupPlacement> placement = placementForNewGroup(unit, fromBackup, capacity, scroll);
        GroupEntity group;
        group.id = newEntityIdentifier();
        group.page = placement ? placement->page : 0;
        group.order = placement ? placement->order : 0;
        if (group.insert(unit)) {
            continue;
        }
        AppEntity row = newRow(*apps[index]);
        row.group = group.rowid;
        row.insert(unit);
    }
    if (unit.hasChanges()) {
        unit.save();
    }

    if (!changedUrls.isEmpty()) {
        postIconRefresh(this, changedUrls, kChangedIconDelay);
    }
    if (!newUrls.isEmpty()) {
        postIconRefresh(this, newUrls, kNewIconDelay);
    }
}

bool CatalogSync::updateStoredApp(StoreTransaction& unit, AppEntity& entity, const LaunchpadApp& app)
{
    const bool iconFieldsDiffer =
        entity.version != app.version() || entity.build != app.build() || entity.name != app.name() || entity.url != app.url();
    if (!iconFieldsDiffer && entity.bundleId == app.bundleId() && entity.bundleName == app.bundleName()) {
        return false;
    }
    copyBundleFields(entity, app);
    entity.update(unit);
    return iconFieldsDiffer;
}

StoreError CatalogSync::deleteStoredApps(const QList<AppEntity>& entities, StoreTransaction& unit)
{
    // A single cell goes with its application, unless another row still names it: a stray row
    // that claims the cell of an installed application takes nothing of that application's
    // place with it. A folder stays, emptied or not, until the next layout load. Neither test
    // reads the cell's other applications (one indexed look for any), so the cost of a row does
    // not grow with its folder.
    StoreStatement dropApp = unit.prepare(QStringLiteral("DELETE FROM AppEntity WHERE pk = ?"));
    StoreStatement dropSingle = unit.prepare(
        QStringLiteral("DELETE FROM GroupEntity WHERE pk = ?1 AND isFolder = 0 AND NOT EXISTS "
                       "(SELECT 1 FROM AppEntity WHERE group_rowid = ?1)"));
    for (const AppEntity& entity : entities) {
        dropApp.bind(1, entity.rowid);
        if (StoreError error = dropApp.run()) {
            return error;
        }
        if (entity.group) {
            dropSingle.bind(1, *entity.group);
            if (StoreError error = dropSingle.run()) {
                return error;
            }
        }
    }
    if (dropSingle.failed()) {
        return dropSingle.error();
    }
    if (dropApp.failed()) {
        return dropApp.error();
    }
    return {};
}

} // namespace ambrix

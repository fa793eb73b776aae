#include "catalog/ApplicationSources.h"

#include "app/AppState.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/SourceEntity.h"
#include "platform/files/BundlePaths.h"
#include "platform/store/Store.h"
#include "platform/store/StoreTransaction.h"

#include <QSet>

namespace ambrix {

using platform::StoreTransaction;
namespace BundlePaths = platform::BundlePaths;

namespace {

// One folder to scan and whether it is one of the fixed default folders.
struct EnabledFolder {
    AppDirectoryPath path;
    bool isDefault = false;
};

// The folders to scan. `storedFoldersRead` tells whether the folders the user added could be
// fetched; without them the list is only the default folders.
QList<EnabledFolder> enabledFolders(platform::StoreContext mainContext, bool* storedFoldersRead)
{
    QList<EnabledFolder> folders;
    std::optional<QList<SourceEntity>> rows;
    // Inside the main context's own unit, so that this is safe on any thread.
    mainContext.performAndWait([&rows](platform::StoreTransaction& unit) {
        rows = SourceEntity::fetch(unit, FetchRequest{.predicate = QStringLiteral("enabled = 1")});
    });
    if (storedFoldersRead) {
        *storedFoldersRead = rows.has_value();
    }
    if (rows) {
        for (const SourceEntity& row : *rows) {
            if (std::optional<AppDirectoryPath> path = AppDirectoryPath::fromStored(row.type, row.path)) {
                folders.append({*path, false});
            }
        }
    }

    const CatalogEnvironment environment = CatalogEnvironment::current();
    QSet<QString> disabled;
    const QStringList disabledPaths = AppState::shared().disabledDefaultAppDirectoryPaths();
    for (const QString& path : disabledPaths) {
        disabled.insert(BundlePaths::standardized(path));
    }
    for (const AppDirectoryPath& path : AppDirectoryPath::defaultPaths()) {
        // The settings name a default folder by its full path, as the program sees it.
        const QString full = path.kind() == AppDirectoryPath::Kind::userHome ? environment.homePath() + path.payload()
                                                                             : path.payload();
        if (!disabled.contains(BundlePaths::standardized(full))) {
            folders.append({path, true});
        }
    }
    return folders;
}

// Saves, or rolls back what the unit wrote when the save fails; whether it saved.
bool saveOrDiscard(StoreTransaction& unit)
{
    if (unit.save()) {
        unit.discard();
        return false;
    }
    return true;
}

} // namespace

ApplicationSources::ApplicationSources(std::shared_ptr<platform::Store> container) : container_(std::move(container)) {}

platform::StoreContext ApplicationSources::mainContext() const
{
    return container_ ? container_->mainContext() : platform::StoreContext();
}

QList<AppDirectoryPath> ApplicationSources::enabledAppDirectoryPaths()
{
    QList<AppDirectoryPath> paths;
    const QList<EnabledFolder> folders = enabledFolders(mainContext(), nullptr);
    for (const EnabledFolder& folder : folders) {
        paths.append(folder.path);
    }
    return paths;
}

QStringList ApplicationSources::enabledAppDirectoryScanPaths(bool* storedFoldersRead)
{
    const CatalogEnvironment environment = CatalogEnvironment::current();
    QStringList paths;
    const QList<EnabledFolder> folders = enabledFolders(mainContext(), storedFoldersRead);
    for (const EnabledFolder& folder : folders) {
        paths.append(environment.scanPath(folder.path, folder.isDefault));
    }
    return paths;
}

QList<AppDirectory> ApplicationSources::customAppDirectories()
{
    QList<AppDirectory> result = {AppDirectory::makeDefault(AppDirectoryPath::defaultPaths().first())};
    std::optional<QList<SourceEntity>> rows;
    mainContext().performAndWait([&](StoreTransaction& unit) { rows = SourceEntity::fetch(unit); });
    if (!rows) {
        return result;
    }
    for (const SourceEntity& row : *rows) {
        if (std::optional<AppDirectory> directory = AppDirectory::fromSource(row.record())) {
            result.append(*directory);
        }
    }
    return result;
}

bool ApplicationSources::addCustomAppDirectory(const AppDirectory& directory)
{
    bool saved = false;
    mainContext().performAndWait([&](StoreTransaction& unit) {
        SourceEntity row = SourceEntity::fromRecord(directory.toSource());
        if (row.insert(unit)) {
            unit.discard();
            return;
        }
        saved = saveOrDiscard(unit);
    });
    return saved;
}

bool ApplicationSources::removeCustomAppDirectory(const QUuid& id)
{
    bool saved = true;
    mainContext().performAndWait([&](StoreTransaction& unit) {
        const std::optional<SourceEntity> row = SourceEntity::fetchEntity(unit, id);
        if (!row) {
            return;
        }
        if (row->remove(unit)) {
            unit.discard();
            saved = false;
            return;
        }
        saved = saveOrDiscard(unit);
    });
    return saved;
}

bool ApplicationSources::setCustomAppDirectoryEnabled(const QUuid& id, bool enabled)
{
    bool saved = true;
    mainContext().performAndWait([&](StoreTransaction& unit) {
        std::optional<SourceEntity> row = SourceEntity::fetchEntity(unit, id);
        if (!row) {
            return;
        }
        row->enabled = enabled;
        if (row->update(unit)) {
            unit.discard();
            saved = false;
            return;
        }
        saved = saveOrDiscard(unit);
    });
    return saved;
}

QStringList ApplicationSources::unavailableSourcePaths(platform::StoreTransaction& unit)
{
    return fetchUnavailableSourcePaths(unit).value_or(QStringList());
}

std::optional<QStringList> ApplicationSources::fetchUnavailableSourcePaths(platform::StoreTransaction& unit)
{
    const std::optional<QList<SourceEntity>> rows = SourceEntity::fetch(
        unit, FetchRequest{.predicate = QStringLiteral("enabled = 1 AND type = ?"),
                           .arguments = {static_cast<qint64>(AppDirectoryPath::Kind::external)}});
    if (!rows) {
        return std::nullopt;
    }
    QStringList paths;
    if (rows->isEmpty()) {
        return paths;
    }
    // A folder on a removable volume counts only while the volume is mounted: the empty folder
    // left where it was mounted must not make the sync delete every application on it.
    const CatalogEnvironment environment = CatalogEnvironment::current();
    const platform::MountTable mounts = environment.mounts();
    for (const SourceEntity& row : *rows) {
        if (!environment.isExternalFolderAvailable(row.path, mounts)) {
            paths.append(row.path);
        }
    }
    return paths;
}

bool ApplicationSources::isUnderUnavailableSource(const QUrl& url, const QStringList& paths)
{
    // Asked for every application of every load and sync; almost always there is no such folder.
    if (paths.isEmpty()) {
        return false;
    }
    const QString path = BundlePaths::standardized(url);
    if (path.isEmpty()) {
        return false;
    }
    for (const QString& folder : paths) {
        const QString standardizedFolder = BundlePaths::standardized(folder);
        if (standardizedFolder.isEmpty()) {
            continue;
        }
        if (path == standardizedFolder || path.startsWith(standardizedFolder + QLatin1Char('/'))) {
            return true;
        }
    }
    return false;
}

} // namespace ambrix

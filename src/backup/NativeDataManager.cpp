/*
 * Finds the configured Launchpad database and runs the import. The database is read first, then
 * the installed applications are scanned, then one background unit deletes and rebuilds the
 * arrangement through NativeLaunchpadLayout. The unit saves only when the build gave counts and
 * has pending changes, and it discards on any error, so a failed import leaves the store
 * unchanged. A RestoreWriteGuard is held across the unit and is finished only after success.
 */
#include "backup/NativeDataManager.h"

#include "backup/NativeLaunchpadDatabase.h"
#include "backup/NativeLaunchpadLayout.h"
#include "backup/RestoreWriteGuard.h"
#include "catalog/ApplicationManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/Store.h"
#include "platform/store/StoreContext.h"
#include "platform/store/StoreTransaction.h"

#include <QDir>
#include <QFileInfo>

namespace ambrix {

using platform::StoreError;
using platform::StoreTransaction;

const QString NativeDataManager::databasePathSettingKey = QStringLiteral("LaunchpadDatabasePath");
const QString NativeDataManager::importContextName = QStringLiteral("importNativeLaunchpad");

NativeDataManager& NativeDataManager::shared()
{
    // Created once and never destroyed, so the returned reference stays valid for the program's
    // whole run.
    static NativeDataManager* manager =
        new NativeDataManager(ApplicationManager::shared(), platform::UserDefaults::standard());
    return *manager;
}

NativeDataManager::NativeDataManager(ApplicationManager& catalog, platform::UserDefaults& defaults, Scan scan)
    : catalog_(catalog), defaults_(defaults), scan_(std::move(scan))
{
}

std::variant<QString, NativeLaunchpadError> NativeDataManager::nativeDatabasePath() const
{
    const NativeLaunchpadError notFound{NativeLaunchpadError::Kind::databaseNotFound};
    QString path = defaults_.stringValue(databasePathSettingKey, QString()).trimmed();
    // Only "~" alone or a leading "~/" expands, e.g. "~/lp/db" becomes the home path plus
    // "/lp/db"; "~user/db" stays as written and then fails the absolute-path check.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        path = QDir::homePath() + path.mid(1);
    }
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
        return notFound;
    }
    const QFileInfo info(path);
    // A directory at the path is reported as not found, the same as a missing file.
    if (!info.exists() || !info.isFile()) {
        return notFound;
    }
    return path;
}

std::variant<NativeImportCounts, NativeLaunchpadError> NativeDataManager::importNativeLaunchpad(const QString& path)
{
    // A database that cannot be read returns here, before the scan or any store work.
    std::variant<NativeLaunchpadTree, NativeLaunchpadError> read = NativeLaunchpadDatabase::read(path);
    if (auto* error = std::get_if<NativeLaunchpadError>(&read)) {
        return *error;
    }
    const NativeLaunchpadTree& tree = std::get<NativeLaunchpadTree>(read);
    // The store is still unchanged here.
    const QList<LaunchpadAppPtr> installed = scan_ ? scan_() : catalog_.scanApplications();

    // With no open store there is no context to run the unit in, so this is checked before the
    // guard is taken.
    if (!catalog_.container()) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::saveFailed, QStringLiteral("The store is not open")};
    }
    RestoreWriteGuard guard(catalog_);
    // Starts in the error alternative, so the outcome never holds counts unless the build produced
    // them.
    std::variant<NativeImportCounts, StoreError> outcome = StoreError();
    const StoreError notRun = catalog_.newBackgroundContext(importContextName).performAndWait([&](StoreTransaction& unit) {
        outcome = buildStoreFromNativeTree(unit, tree, installed, recordWritten_);
        // The save happens only after a successful build that left pending changes; a failed save
        // turns the outcome into the save's error.
        if (std::holds_alternative<NativeImportCounts>(outcome) && unit.hasChanges()) {
            if (StoreError error = unit.save()) {
                outcome = error;
            }
        }
        // Discarding on any error drops the deletions and inserts made so far in this unit.
        if (std::holds_alternative<StoreError>(outcome)) {
            unit.discard();
        }
    });
    // notRun is the context's own error when the block could not be performed. It and any build or
    // save error all become saveFailed with the store's description.
    if (notRun) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::saveFailed, notRun.description()};
    }
    if (const auto* error = std::get_if<StoreError>(&outcome)) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::saveFailed, error->description()};
    }
    // The guard is finished only on this successful path; every earlier return leaves it
    // unfinished.
    guard.finish();
    return std::get<NativeImportCounts>(outcome);
}

std::variant<NativeImportCounts, StoreError> NativeDataManager::buildStoreFromNativeTree(
    StoreTransaction& unit, const NativeLaunchpadTree& tree, const QList<LaunchpadAppPtr>& installed,
    const std::function<void(qsizetype)>& recordWritten)
{
    // The whole walk is NativeLaunchpadLayout::build, given the same unit, scan result and
    // observer.
    return NativeLaunchpadLayout::build(unit, tree, installed, recordWritten);
}

} // namespace ambrix

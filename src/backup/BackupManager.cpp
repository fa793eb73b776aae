/*
 * Exports the catalog store as a sealed backup and restores a backup into it. exportBackup fetches
 * groups, applications and sources in one transaction on the main context, turns group row ids
 * into group id strings, and seals the result with the key read from the settings at construction.
 * importBackup takes a container already returned by readBackup and replaces every record in a
 * background context under a RestoreWriteGuard. Only after that succeeds does it write the layout
 * settings to AppState and return the export date formatted for display.
 */
#include "backup/BackupManager.h"

#include "app/AppState.h"
#include "app/Bundle.h"
#include "backup/BackupFile.h"
#include "backup/RestoreWriteGuard.h"
#include "catalog/AppEntity.h"
#include "catalog/ApplicationManager.h"
#include "catalog/GroupEntity.h"
#include "catalog/SourceEntity.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/Clock.h"
#include "platform/store/Store.h"
#include "platform/store/StoreContext.h"
#include "platform/store/StoreTransaction.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>

namespace ambrix {

using platform::StoreError;
using platform::StoreErrorCode;
using platform::StoreTransaction;

const QString BackupManager::importContextName = QStringLiteral("importBackup");

BackupManager& BackupManager::shared()
{
    // Built on first use and never deleted, so it lives until the program exits. The key is read
    // once here, so a later change to the settings text does not reach this instance.
    static BackupManager* manager = new BackupManager(ApplicationManager::shared(), AppState::shared(),
                                                      BackupFile::keyFromSettings(platform::UserDefaults::standard()));
    return *manager;
}

BackupManager::BackupManager(ApplicationManager& catalog, AppState& appState, QByteArray key)
    : catalog_(catalog), appState_(appState), key_(std::move(key))
{
}

namespace {

StoreError noStore()
{
    return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is not open"));
}

struct StoreRecords {
    QList<GroupEntity> groups;
    QList<AppEntity> apps;
    QList<SourceEntity> sources;
};

// Puts the applications of each group in its relationship's sequence, within the slots the
// group's applications hold in the list; the others keep theirs. The backup carries "order" alone,
// and applications of equal order (a folder a scan made) keep their sequence only through the
// array's.
void inRelationshipSequence(QList<AppEntity>& apps)
{
    // Maps each group's row id to the list positions its applications hold, in list order.
    QHash<qint64, QList<qsizetype>> places;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        if (apps[i].group) {
            places[*apps[i].group].append(i);
        }
    }
    // The copy keeps the original entries readable while slots are overwritten. Example: a group
    // whose applications sit at positions 1, 4 and 6 with groupIndex 2, 0 and 1 sorts to 4, 6, 1,
    // so slot 1 receives old entry 4, slot 4 receives old entry 6, and slot 6 receives old entry
    // 1.
    const QList<AppEntity> listed = apps;
    for (const QList<qsizetype>& held : std::as_const(places)) {
        QList<qsizetype> sequence = held;
        std::stable_sort(sequence.begin(), sequence.end(),
                         [&listed](qsizetype a, qsizetype b) { return listed[a].groupIndex < listed[b].groupIndex; });
        for (qsizetype k = 0; k < held.size(); ++k) {
            apps[held[k]] = listed[sequence[k]];
        }
    }
}

} // namespace

std::variant<BackupExport, BackupExportFailure> BackupManager::exportBackup() const
{
    const std::shared_ptr<platform::Store>& store = catalog_.container();
    if (!store) {
        return BackupExportFailure{noStore().description()};
    }
    StoreRecords records;
    StoreError failure;
    const StoreError notRun = store->mainContext().performAndWait([&](StoreTransaction& unit) {
        std::optional<QList<GroupEntity>> groups = GroupEntity::fetch(unit);
        // Each fetch runs only when the one before it succeeded, so any failure leaves sources
        // empty and ends up in the single check below.
        std::optional<QList<AppEntity>> apps = groups ? AppEntity::fetch(unit) : std::nullopt;
        std::optional<QList<SourceEntity>> sources = apps ? SourceEntity::fetch(unit) : std::nullopt;
        if (!sources) {
            failure = StoreError::make(StoreErrorCode::sql, QStringLiteral("The records could not be fetched"));
            return;
        }
        inRelationshipSequence(*apps);
        records = StoreRecords{std::move(*groups), std::move(*apps), std::move(*sources)};
    });
    // notRun is the context's error when the block could not run at all, and failure is the error
    // set inside the block; either one ends the export with its description.
    if (notRun || failure) {
        return BackupExportFailure{(notRun ? notRun : failure).description()};
    }

    BackupContainer container;
    const double now = platform::Clock::current().now();
    // The clock gives seconds as a double, rounded here to whole milliseconds in UTC.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qRound64(now * 1000.0), Qt::UTC);
    container.metadata = BackupMetadata{1, Bundle::main().buildVersion(), moment};
    container.data.setting = SettingDTO{appState_.columnsPerPage(), appState_.rowsPerPage(), appState_.browsingStyle()};

    QHash<qint64, QString> groupIds;
    for (const GroupEntity& group : records.groups) {
        groupIds.insert(group.rowid, group.id);
        container.data.groups.append(GroupDTO{group.id, group.name, group.isFolder, group.page, group.order});
    }
    for (const AppEntity& app : records.apps) {
        // Decoding refuses any application whose URL is not an absolute file URL, so leaving it
        // out keeps the rest of the backup readable.
        if (!app.url.isValid() || !app.url.isLocalFile()) {
            continue; // a backup that held it could not be read back
        }
        AppDTO dto;
        // A row id that names no fetched group leaves groupId absent rather than dangling.
        if (app.group && groupIds.contains(*app.group)) {
            dto.groupId = groupIds.value(*app.group);
        }
        dto.id = app.id;
        dto.bundleId = app.bundleId;
        dto.bundleName = app.bundleName;
        dto.version = app.version;
        dto.build = app.build;
        dto.name = app.name;
        dto.order = app.order;
        dto.url = app.url;
        dto.alias = app.alias;
        dto.hidden = app.isHidden();
        container.data.apps.append(dto);
    }
    for (const SourceEntity& source : records.sources) {
        // The reader refuses a source id that is not a UUID, so a null id is given a fresh one.
        // The store itself keeps the null id, so each export writes a different one.
        container.data.sources.append(
            SourceDTO{source.id.isNull() ? QUuid::createUuid() : source.id, source.path, source.type, source.enabled});
    }

    std::optional<QByteArray> sealed = BackupFile::seal(container, key_);
    if (!sealed) {
        return BackupExportFailure{QStringLiteral("The backup could not be encrypted")};
    }
    return BackupExport{std::move(*sealed), BackupFile::suggestedFileName(moment)};
}

std::variant<BackupContainer, BackupImportError> BackupManager::readBackup(const QUrl& url) const
{
    if (!url.isLocalFile()) {
        return BackupImportError::invalidFile();
    }
    return BackupFile::read(url.toLocalFile(), key_);
}

std::variant<QString, BackupImportError> BackupManager::importBackup(const BackupContainer& container)
{
    if (!catalog_.container()) {
        return BackupImportError::dbFailed(noStore().description());
    }
    // finish is called only after the replace succeeds; on failure the guard is destroyed without
    // it.
    RestoreWriteGuard guard(catalog_);
    const StoreError error = replaceStore(container, catalog_.newBackgroundContext(importContextName));
    if (error) {
        return BackupImportError::dbFailed(error.description());
    }
    guard.finish();
    // The settings change only after the store was replaced, so a failed restore leaves the layout
    // as it was.
    writeSetting(restoredSetting(container));
    return formatExportDate(container.metadata.exportDate);
}

SettingDTO BackupManager::restoredSetting(const BackupContainer& container)
{
    SettingDTO setting = container.data.setting;
    // Columns and rows go through the same clamp as the preferences use, whatever range the backup
    // held.
    setting.columns = AppState::clampedGridDimension(setting.columns);
    setting.rows = AppState::clampedGridDimension(setting.rows);
    return setting;
}

void BackupManager::writeSetting(const SettingDTO& setting)
{
    // The browsing style is always written; columns and rows are set together, columns first, and
    // only when either one differs.
    appState_.setBrowsingStyle(setting.browsingStyle);
    // The grid pages itself again only when its size really changes.
    if (setting.columns != appState_.columnsPerPage() || setting.rows != appState_.rowsPerPage()) {
        appState_.setColumnsPerPage(setting.columns);
        appState_.setRowsPerPage(setting.rows);
    }
}

StoreError BackupManager::replaceStore(const BackupContainer& container, const platform::StoreContext& context)
{
    StoreError failure;
    // All deletes and inserts share one unit of work, and fail discards it, so an error leaves the
    // earlier records untouched rather than half replaced.
    const StoreError notRun = context.performAndWait([&](StoreTransaction& unit) {
        qsizetype written = 0;
        // The callback receives the running count of records inserted, starting at 1, across
        // groups, applications and sources together.
        auto wrote = [&] {
            ++written;
            if (recordWritten_) {
                recordWritten_(written);
            }
        };
        auto fail = [&](const StoreError& error) {
            failure = error;
            unit.discard();
        };

        // Every record goes, in the model's order; the relationship is checked at the save.
        for (const char* table : {GroupEntity::entityName, AppEntity::entityName, SourceEntity::entityName}) {
            // The table names are the program's own constants, never data.
            if (StoreError error = unit.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)))) {
                return fail(error);
            }
        }

        // Repeated group ids: both are inserted, and a later one takes the id in the lookup.
        QHash<QString, qint64> groupRows;
        for (const GroupDTO& dto : container.data.groups) {
            GroupEntity group;
            group.id = dto.id;
            group.name = dto.name;
            group.isFolder = dto.isFolder;
            group.page = dto.page;
            group.order = dto.order;
            if (StoreError error = group.insert(unit)) {
                return fail(error);
            }
            // The row id is the one the insert assigned; applications refer to their group through
            // it.
            groupRows.insert(dto.id, group.rowid);
            wrote();
        }

        // The relationship's sequence is the one "order" gives within each group (the one every
        // reader sorts by), the backup's array order among equal orders: numbered by the array
        // alone, a folder whose order differs from its rows' sequence would show one order to a
        // reader that follows the relationship and another to one that follows "order".
        QHash<qint64, QList<qsizetype>> members;
        for (qsizetype i = 0; i < container.data.apps.size(); ++i) {
            const std::optional<QString>& groupId = container.data.apps[i].groupId;
            if (groupId && groupRows.contains(*groupId)) {
                members[groupRows.value(*groupId)].append(i);
            }
        }
        QHash<qsizetype, qint64> groupIndex;
        for (QList<qsizetype>& list : members) {
            // Example: applications at array positions 0, 2 and 5 in one group with orders 3, 1
            // and 3 sort to 2, 0, 5, giving groupIndex 0 to position 2, 1 to position 0 and 2 to
            // position 5; the stable sort keeps 0 before 5.
            std::stable_sort(list.begin(), list.end(), [&container](qsizetype a, qsizetype b) {
                return container.data.apps[a].order < container.data.apps[b].order;
            });
            for (qsizetype position = 0; position < list.size(); ++position) {
                groupIndex.insert(list[position], position);
            }
        }
        for (qsizetype i = 0; i < container.data.apps.size(); ++i) {
            const AppDTO& dto = container.data.apps[i];
            AppEntity app;
            app.id = dto.id;
            app.bundleId = dto.bundleId;
            // Optional strings that are absent in the backup are stored as empty strings.
            app.bundleName = dto.bundleName.value_or(QString());
            app.version = dto.version.value_or(QString());
            app.build = dto.build.value_or(QString());
            app.name = dto.name;
            app.order = dto.order;
            app.url = dto.url;
            app.alias = dto.alias;
            app.hidden = dto.hidden;
            // An application whose groupId names no inserted group is stored with no group and
            // keeps the default groupIndex.
            if (dto.groupId && groupRows.contains(*dto.groupId)) {
                const qint64 row = groupRows.value(*dto.groupId);
                app.group = row;
                app.groupIndex = groupIndex.value(i);
            }
            if (StoreError error = app.insert(unit)) {
                return fail(error);
            }
            wrote();
        }

        for (const SourceDTO& dto : container.data.sources) {
            SourceEntity source;
            source.id = dto.id;
            source.path = dto.path;
            source.type = dto.type;
            source.enabled = dto.enabled;
            if (StoreError error = source.insert(unit)) {
                return fail(error);
            }
            wrote();
        }

        // The save runs only when the unit reports changes, and a failing save discards everything
        // written above.
        if (unit.hasChanges()) {
            if (StoreError error = unit.save()) {
                return fail(error);
            }
        }
    });
    // An error from the context itself takes precedence over one raised inside the block.
    return notRun ? notRun : failure;
}

QString BackupManager::formatExportDate(const QDateTime& date)
{
    // The locale name, for example "en_US", is passed to ICU as a Latin-1 string.
    const QByteArray locale = QLocale().name().toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_NONE, UDAT_MEDIUM, locale.constData(), nullptr, -1, nullptr, 0, &status), &udat_close);
    if (U_FAILURE(status) || !format) {
        // If ICU cannot open a formatter, the date falls back to the locale's short format in
        // local time.
        return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
    }
    UChar buffer[256];
    status = U_ZERO_ERROR;
    const int32_t length = udat_format(format.get(), static_cast<UDate>(date.toMSecsSinceEpoch()), buffer,
                                       static_cast<int32_t>(std::size(buffer)), nullptr, &status);
    // An empty result or a length beyond the buffer falls back to the same short local date
    // instead of reading past the buffer.
    if (U_FAILURE(status) || length <= 0 || length > static_cast<int32_t>(std::size(buffer))) {
        return QLocale().toString(date.toLocalTime().date(), QLocale::ShortFormat);
    }
    // UChar and QChar are both UTF-16 code units, so the buffer is taken as it is.
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

} // namespace ambrix

/*
 * Checks the migration list, reads the stored user_version and refuses a store newer than the
 * newest known version. It then applies each later migration's scripts and its new version number
 * together in one immediate transaction, committing before the next one begins. When a step fails,
 * it rolls back and reports a migration error; the store stays at the last version that committed.
 */
#include "platform/store/StoreMigrator.h"

#include "platform/store/StoreConnection.h"

namespace ambrix::platform {

StoreError StoreMigrator::migrate(StoreConnection& connection, const std::vector<StoreMigration>& migrations,
                                  int* version)
{
    int previous = 0;
    for (const StoreMigration& migration : migrations) {
        // previous starts at 0, so versions must be positive and strictly ascending: [1, 2, 2]
        // fails at the third with "2 follows 2", before the store is read.
        if (migration.version <= previous) {
            return StoreError::make(StoreErrorCode::misuse,
                                    QStringLiteral("Schema versions must ascend from 1; %1 follows %2")
                                        .arg(QString::number(migration.version), QString::number(previous)));
        }
        previous = migration.version;
    }

    StoreError error;
    const std::optional<qint64> stored = connection.queryInteger(QStringLiteral("PRAGMA user_version"), &error);
    if (error || !stored) {
        return error ? error : StoreError::make(StoreErrorCode::corrupt, QStringLiteral("No schema version"));
    }
    int current = int(*stored);
    // With an empty list, newest is 0: any store above version 0 is refused as newer, and a store
    // at 0 passes with version 0.
    const int newest = migrations.empty() ? 0 : migrations.back().version;
    if (current > newest) {
        return StoreError::make(StoreErrorCode::newerSchema,
                                QStringLiteral("The store has schema version %1, newer than version %2 that this "
                                               "program knows")
                                    .arg(QString::number(current), QString::number(newest)));
    }

    for (const StoreMigration& migration : migrations) {
        if (migration.version <= current) {
            // Already applied: with current 2 and migrations 1 to 4, only 3 and 4 run.
            continue;
        }
        auto failed = [&](const StoreError& cause) {
            // The rollback's result is ignored. It undoes only this migration's statements,
            // because the earlier migrations are already committed.
            connection.execute(QStringLiteral("ROLLBACK"));
            StoreError result = StoreError::make(
                StoreErrorCode::migration,
                QStringLiteral("Schema version %1 failed: %2").arg(QString::number(migration.version), cause.message),
                cause.sqliteCode);
            // Corrupt and readOnly stay as they are, so the caller sees the file's condition
            // rather than a plain migration failure.
            if (cause.code == StoreErrorCode::corrupt || cause.code == StoreErrorCode::readOnly) {
                result.code = cause.code;
            }
            return result;
        };
        // IMMEDIATE takes SQLite's write lock at the start rather than at the first write.
        if (StoreError begin = connection.execute(QStringLiteral("BEGIN IMMEDIATE"))) {
            return failed(begin);
        }
        for (const QString& script : migration.scripts) {
            if (StoreError step = connection.execute(script)) {
                return failed(step);
            }
        }
        // The version is a number of the program's own, not outside data; PRAGMA takes no
        // bound values.
        if (StoreError step = connection.execute(QStringLiteral("PRAGMA user_version = %1").arg(migration.version))) {
            return failed(step);
        }
        // The version commits with its scripts, so the store has either both or neither.
        if (StoreError commit = connection.execute(QStringLiteral("COMMIT"))) {
            return failed(commit);
        }
        // current moves only after a commit, so a later failure leaves it at the last committed
        // version.
        current = migration.version;
    }
    *version = current;
    return {};
}

} // namespace ambrix::platform

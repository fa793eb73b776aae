/*
 * Gives one unit's work access to a StoreConnection. Construction and destruction bracket the unit
 * on the connection, and statements are prepared from the connection's cache. Writing, committing
 * and rolling back are left to the connection; save() adds the context's name and main-context
 * flag to the tables the commit reports and passes them to the save handler.
 */
#include "platform/store/StoreTransaction.h"

#include "platform/store/StoreConnection.h"

#include <sqlite3.h>

namespace ambrix::platform {

StoreTransaction::StoreTransaction(StoreConnection& connection, const QString& contextName, bool mainContext,
                                   SaveHandler didSave)
    : connection_(connection), contextName_(contextName), mainContext_(mainContext), didSave_(std::move(didSave))
{
    connection_.beginUnit();
}

StoreTransaction::~StoreTransaction()
{
    connection_.endUnit();
}

// A statement that cannot be prepared is still returned, carrying the error, so callers check
// failed() on a single path; the failure is also recorded with the connection.
StoreStatement StoreTransaction::prepare(const QString& sql)
{
    StoreError error;
    sqlite3_stmt* statement = connection_.acquire(sql, &error);
    if (!statement) {
        connection_.recordFailure(error);
        return StoreStatement(sql, error);
    }
    return StoreStatement(&connection_, sql, statement);
}

StoreStatement StoreTransaction::query(const QString& sql, const std::vector<StoreValue>& values)
{
    StoreStatement statement = prepare(sql);
    statement.bindAll(values);
    return statement;
}

StoreError StoreTransaction::execute(const QString& sql, const std::vector<StoreValue>& values, qint64* changes)
{
    StoreStatement statement = query(sql, values);
    StoreError error = statement.run();
    // Reports zero when the run failed, even if rows changed before the failure.
    if (changes) {
        *changes = error ? 0 : statement.changes();
    }
    return error;
}

bool StoreTransaction::hasChanges() const
{
    return connection_.hasChanges();
}

StoreError StoreTransaction::save()
{
    StoreChanges changes;
    changes.contextName = contextName_;
    changes.fromMainContext = mainContext_;
    if (StoreError error = connection_.commit(&changes.tables)) {
        return error;
    }
    // The handler is called only when the changes are not empty and a handler was given; otherwise
    // a successful commit tells no one.
    if (!changes.isEmpty() && didSave_) {
        didSave_(std::move(changes));
    }
    return {};
}

void StoreTransaction::discard()
{
    connection_.rollback();
}

StoreError StoreTransaction::lastFailure() const
{
    return connection_.lastFailure();
}

qint64 StoreTransaction::lastInsertRowId() const
{
    return connection_.handle() ? sqlite3_last_insert_rowid(connection_.handle()) : 0;
}

} // namespace ambrix::platform

/*
 * Wraps one prepared SQLite statement borrowed from a StoreConnection. Binding sets one flag per
 * placeholder, and step() will not start until every flag is set. Before the first step of a
 * statement that may write, step() has the connection open its write transaction, and when a write
 * finishes it keeps the row count and last rowid. Every failure goes through fail(), which keeps
 * only the first error and reports it to the connection; after that, bind, bindAll and step do
 * nothing. The destructor hands the raw statement back to the connection together with its SQL
 * text.
 */
#include "platform/store/StoreStatement.h"

#include "platform/store/StoreConnection.h"
#include "platform/store/StoreFaults.h"

#include <sqlite3.h>

#include <utility>

namespace ambrix::platform {

StoreStatement::StoreStatement(StoreConnection* connection, const QString& sql, sqlite3_stmt* statement)
    : connection_(connection), sql_(sql), statement_(statement)
{
    // One flag per placeholder, all false at first; step() refuses to run until bind has set each
    // one, so a statement with no placeholders has an empty list and may step at once.
    bound_.assign(std::size_t(sqlite3_bind_parameter_count(statement_)), false);
}

// Used when preparing failed: there is no connection and no handle, so isValid() is false and
// every bind, step and read returns early, leaving this error in error().
StoreStatement::StoreStatement(const QString& sql, StoreError error) : sql_(sql), error_(std::move(error)) {}

StoreStatement::~StoreStatement()
{
    release();
}

// The source is left with no connection and no handle, so its destructor's release() returns
// nothing; only the target hands the statement back.
StoreStatement::StoreStatement(StoreStatement&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)), sql_(std::move(other.sql_)),
      statement_(std::exchange(other.statement_, nullptr)), bound_(std::move(other.bound_)),
      started_(other.started_), hasRow_(other.hasRow_), finished_(other.finished_), changes_(other.changes_),
      lastInsertRowId_(other.lastInsertRowId_), error_(std::move(other.error_))
{
}

StoreStatement& StoreStatement::operator=(StoreStatement&& other) noexcept
{
    if (this != &other) {
        // The statement this object held goes back to its connection before it takes over the
        // other's.
        release();
        connection_ = std::exchange(other.connection_, nullptr);
        sql_ = std::move(other.sql_);
        statement_ = std::exchange(other.statement_, nullptr);
        bound_ = std::move(other.bound_);
        started_ = other.started_;
        hasRow_ = other.hasRow_;
        finished_ = other.finished_;
        changes_ = other.changes_;
        lastInsertRowId_ = other.lastInsertRowId_;
        error_ = std::move(other.error_);
    }
    return *this;
}

// Either pointer being null (a moved-from or never-prepared statement) means there is nothing to
// return; both are cleared, so a second call does nothing.
void StoreStatement::release()
{
    if (statement_ && connection_) {
        connection_->release(sql_, statement_);
    }
    statement_ = nullptr;
    connection_ = nullptr;
}

// Only the first failure is kept and recorded with the connection; later ones are dropped, so
// error() names the cause rather than a consequence. It is const because reads fail through it,
// which is why error_ is mutable.
void StoreStatement::fail(StoreError error) const
{
    if (!error_.isError()) {
        error_ = std::move(error);
        if (connection_) {
            connection_->recordFailure(error_);
        }
    }
}

bool StoreStatement::isReadOnly() const
{
    return statement_ && sqlite3_stmt_readonly(statement_) != 0;
}

int StoreStatement::parameterCount() const
{
    return int(bound_.size());
}

StoreStatement& StoreStatement::bind(int index, const StoreValue& value)
{
    if (!statement_ || failed()) {
        return *this;
    }
    if (index < 1 || index > parameterCount()) {
        fail(StoreError::make(StoreErrorCode::misuse, QStringLiteral("There is no value %1 to bind in: %2")
                                                          .arg(QString::number(index), sql_)));
        return *this;
    }
    // Rebinding after stepping resets first, which also clears changes_, so the next step starts
    // over with the new value; sqlite3_reset keeps earlier bindings, so the other placeholders
    // keep their values.
    if (started_) {
        reset();
    }
    int rc = SQLITE_OK;
    switch (value.type()) {
    case StoreValue::Type::null: rc = sqlite3_bind_null(statement_, index); break;
    case StoreValue::Type::integer: rc = sqlite3_bind_int64(statement_, index, value.toInt64()); break;
    case StoreValue::Type::real: rc = sqlite3_bind_double(statement_, index, value.toDouble()); break;
    case StoreValue::Type::text: {
        const QByteArray utf8 = value.toString().toUtf8();
        // A null pointer would bind null; an empty text stays an empty text.
        rc = sqlite3_bind_text64(statement_, index, utf8.isEmpty() ? "" : utf8.constData(),
                                 sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case StoreValue::Type::blob: {
        const QByteArray blob = value.toBlob();
        // Likewise an empty blob is a zero-length blob, not null.
        rc = blob.isEmpty() ? sqlite3_bind_zeroblob(statement_, index, 0)
                            : sqlite3_bind_blob64(statement_, index, blob.constData(), sqlite3_uint64(blob.size()),
                                                  SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK) {
        fail(connection_->lastError(rc));
        return *this;
    }
    // Only a successful bind marks its placeholder.
    bound_[std::size_t(index - 1)] = true;
    return *this;
}

StoreStatement& StoreStatement::bindAll(const std::vector<StoreValue>& values)
{
    if (!statement_ || failed()) {
        return *this;
    }
    // The counts must match exactly: two values for three placeholders fail before any is bound,
    // instead of waiting for step() to find the third unbound.
    if (int(values.size()) != parameterCount()) {
        fail(StoreError::make(StoreErrorCode::misuse,
                              QStringLiteral("%1 values given for %2 placeholders in: %3")
                                  .arg(QString::number(values.size()), QString::number(parameterCount()), sql_)));
        return *this;
    }
    // Once one bind fails, each later bind returns early, so the remaining values are skipped.
    for (std::size_t i = 0; i < values.size(); ++i) {
        bind(int(i) + 1, values[i]);
    }
    return *this;
}

bool StoreStatement::step()
{
    if (!statement_ || failed() || finished_) {
        hasRow_ = false;
        return false;
    }
    // These checks run only before the first step of a run; reset() clears started_, so they run
    // again.
    if (!started_) {
        for (std::size_t i = 0; i < bound_.size(); ++i) {
            if (!bound_[i]) {
                fail(StoreError::make(StoreErrorCode::misuse, QStringLiteral("Value %1 is not bound in: %2")
                                                                  .arg(QString::number(i + 1), sql_)));
                return false;
            }
        }
        // A statement that may write first makes the connection open its write transaction; if
        // that fails, the statement fails before SQLite runs it.
        if (!isReadOnly()) {
            if (StoreError error = connection_->ensureWriteTransaction()) {
                fail(error);
                return false;
            }
        }
        started_ = true;
    }
    // A fault point armed through the connection's StoreFaults: when consumed, the step fails as
    // an I/O error without reaching sqlite3_step, and the statement is reset as after a real
    // failure.
    if (connection_->faults().consume(StoreFaults::Point::step)) {
        hasRow_ = false;
        sqlite3_reset(statement_);
        fail(StoreError::make(StoreErrorCode::sql, QStringLiteral("Injected failure while running: %1").arg(sql_),
                              SQLITE_IOERR));
        return false;
    }
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        hasRow_ = true;
        return true;
    }
    hasRow_ = false;
    // The count and rowid are read from the connection as soon as the write finishes, before
    // another statement on it can change them; read-only statements leave both untouched.
    if (rc == SQLITE_DONE) {
        finished_ = true;
        if (!isReadOnly()) {
            sqlite3* db = sqlite3_db_handle(statement_);
            changes_ = sqlite3_changes64(db);
            lastInsertRowId_ = sqlite3_last_insert_rowid(db);
        }
        return false;
    }
    // The error gains the SQL text, and the handle is reset so it can be reused; the connection
    // judges the error before it is kept, and is then told of the failure.
    StoreError error = connection_->lastError(rc);
    error.message += QStringLiteral(" in: ") + sql_;
    sqlite3_reset(statement_);
    fail(connection_->judgeFailure(std::move(error)));
    connection_->noteStatementFailure();
    return false;
}

// Rows are discarded, so this suits writes. The result is empty when the statement finished, and
// an earlier error is returned unchanged because step() then does nothing.
StoreError StoreStatement::run()
{
    while (step()) {
    }
    return error_;
}

// Clears the run state only: bindings, lastInsertRowId_ and any kept error stay, so a failed
// statement stays failed.
void StoreStatement::reset()
{
    if (statement_) {
        sqlite3_reset(statement_);
    }
    started_ = false;
    hasRow_ = false;
    finished_ = false;
    changes_ = 0;
}

int StoreStatement::columnCount() const
{
    return statement_ ? sqlite3_column_count(statement_) : 0;
}

// A null name matches nothing and gives -1, just as an unknown name does.
int StoreStatement::columnIndex(const char* name) const
{
    const int count = columnCount();
    for (int column = 0; column < count; ++column) {
        const char* candidate = sqlite3_column_name(statement_, column);
        if (candidate && name && sqlite3_stricmp(candidate, name) == 0) {
            return column;
        }
    }
    return -1;
}

// Unlike columnIndex, an unknown name fails the statement; the -1 then fails readable() too, but
// the missing-name error is the one kept.
int StoreStatement::named(const char* column) const
{
    const int index = columnIndex(column);
    if (index < 0 && statement_) {
        fail(StoreError::make(StoreErrorCode::misuse, QStringLiteral("No column named %1 in: %2")
                                                          .arg(QString::fromUtf8(column ? column : ""), sql_)));
    }
    return index;
}

// Guards every read. Without a handle it returns false silently, since the failed statement
// already holds its error; with no current row, or a column out of range, it fails the statement.
bool StoreStatement::readable(int column) const
{
    if (!statement_) {
        return false;
    }
    if (!hasRow_) {
        fail(StoreError::make(StoreErrorCode::misuse, QStringLiteral("No row to read in: %1").arg(sql_)));
        return false;
    }
    if (column < 0 || column >= columnCount()) {
        fail(StoreError::make(StoreErrorCode::misuse,
                              QStringLiteral("No column %1 in: %2").arg(QString::number(column), sql_)));
        return false;
    }
    return true;
}

bool StoreStatement::isNull(int column) const
{
    // An unreadable column counts as null, so isNull is true after a read error.
    return !readable(column) || sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

qint64 StoreStatement::int64(int column) const
{
    return readable(column) ? sqlite3_column_int64(statement_, column) : 0;
}

QString StoreStatement::text(int column) const
{
    if (!readable(column)) {
        return QString();
    }
    // The text is fetched before its byte count, so the count is of the UTF-8 form; a null value
    // gives a null pointer and so an empty QString.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray StoreStatement::blob(int column) const
{
    if (!readable(column)) {
        return QByteArray();
    }
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    // Null and a zero-length blob both come back as a null pointer, so both read as an empty
    // QByteArray.
    return data ? QByteArray(data, size) : QByteArray();
}

bool StoreStatement::boolean(int column) const
{
    return int64(column) != 0;
}

StoreValue StoreStatement::value(int column) const
{
    if (!readable(column)) {
        return StoreValue();
    }
    // The type follows the value stored in this row, not the column's declared type; null gives a
    // default StoreValue.
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER: return StoreValue(qint64(sqlite3_column_int64(statement_, column)));
    case SQLITE_FLOAT: return StoreValue(sqlite3_column_double(statement_, column));
    case SQLITE_TEXT: return StoreValue(text(column));
    case SQLITE_BLOB: return StoreValue(blob(column));
    default: return StoreValue();
    }
}

} // namespace ambrix::platform

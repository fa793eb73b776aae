#pragma once

#include "platform/store/StoreError.h"
#include "platform/store/StoreValue.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct sqlite3_stmt;

namespace ambrix::platform {

class StoreConnection;

// One prepared statement, handed out by StoreTransaction::prepare and used only inside the
// work of that unit (never keep one beyond it). Values are bound to the `?` placeholders by
// position from 1; every placeholder must be bound before the first step, so a forgotten value
// is an error, never a silent null. A failure at any point (prepare, bind, step, read) is kept
// in error(); once failed, the statement does not run.
//
//     StoreStatement groups = unit.query("SELECT rowid, id, page FROM GroupEntity WHERE page != ? "
//                                        "ORDER BY \"order\", rowid", {-1});
//     while (groups.step()) { use(groups.int64(0), groups.text("id"), groups.int64("page")); }
//     if (groups.failed()) { report(groups.error()); }
//
// Moving is allowed; copying is not. The handle returns the statement to the connection's cache
// when it is destroyed.
class StoreStatement {
public:
    StoreStatement() = default;
    ~StoreStatement();
    StoreStatement(StoreStatement&& other) noexcept;
    StoreStatement& operator=(StoreStatement&& other) noexcept;
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    bool isValid() const { return statement_ != nullptr; }
    bool failed() const { return error_.isError(); }
    const StoreError& error() const { return error_; }
    QString sql() const { return sql_; }
    // Whether the statement only reads (a write begins the unit's transaction).
    bool isReadOnly() const;

    int parameterCount() const;
    // Binds one value to placeholder `index` (from 1). Binding after stepping starts over.
    StoreStatement& bind(int index, const StoreValue& value);
    // Binds all placeholders in order; the number of values must match.
    StoreStatement& bindAll(const std::vector<StoreValue>& values);

    // Steps once: true when a row is ready to read; false when the statement has finished or
    // failed (see failed()). After finishing, it keeps returning false until reset().
    bool step();
    // Steps to the end (for writes and batch updates or deletes).
    StoreError run();
    // Ready to run again with the same bindings.
    void reset();

    // Of the last run of a write: rows it changed (not counting triggers and cascades) and the
    // rowid of the last row inserted on the connection.
    qint64 changes() const { return changes_; }
    qint64 lastInsertRowId() const { return lastInsertRowId_; }

    // Columns of the current row. Reading without a row, or a column that does not exist,
    // gives the type's empty value and marks the statement failed.
    int columnCount() const;
    // The index of a result column by its name (case-insensitive), or -1.
    int columnIndex(const char* name) const;

    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // An integer column read as a flag; null reads as false (use isNull to tell them apart).
    bool boolean(int column) const;
    StoreValue value(int column) const;

    bool isNull(const char* column) const { return isNull(named(column)); }
    qint64 int64(const char* column) const { return int64(named(column)); }
    QString text(const char* column) const { return text(named(column)); }
    QByteArray blob(const char* column) const { return blob(named(column)); }
    bool boolean(const char* column) const { return boolean(named(column)); }
    StoreValue value(const char* column) const { return value(named(column)); }

private:
    friend class StoreTransaction;
    StoreStatement(StoreConnection* connection, const QString& sql, sqlite3_stmt* statement);
    explicit StoreStatement(const QString& sql, StoreError error);

    int named(const char* column) const;
    bool readable(int column) const;
    void fail(StoreError error) const;
    void release();

    StoreConnection* connection_ = nullptr;
    QString sql_;
    sqlite3_stmt* statement_ = nullptr;
    std::vector<bool> bound_;
    bool started_ = false;
    bool hasRow_ = false;
    bool finished_ = false;
    qint64 changes_ = 0;
    qint64 lastInsertRowId_ = 0;
    mutable StoreError error_;
};

} // namespace ambrix::platform

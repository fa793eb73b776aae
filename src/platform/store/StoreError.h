#pragma once

#include <QString>

namespace ambrix::platform {

enum class StoreErrorCode {
    none = 0,
    // The file or its folder cannot be made or opened (a folder in its place, no permission…).
    cannotOpen,
    // The file can only be read.
    readOnly,
    // Not a database, or a damaged one.
    corrupt,
    // The file was written by a newer program: its schema version is above every known one.
    newerSchema,
    // A schema step failed; the store stays at the last version that completed.
    migration,
    // A statement, or the beginning or end of a transaction, failed (see sqliteCode).
    sql,
    // The program used the store wrongly: an unbound value, several statements in one text,
    // transaction control in a statement, a unit of work started inside another.
    misuse,
    // The store is gone, or was never opened.
    closed,
    // A database, but not one this program can use: another program's tables without a schema
    // version of this program's, or a known version with tables or columns missing.
    incompatible,
    // The store's file or its write-ahead log was deleted or replaced while the store was open:
    // what was written would no longer reach the file at the path.
    fileReplaced,
};

// What went wrong in the store. A default-constructed error means success; like
// std::error_code it converts to true when it holds an error.
struct StoreError {
    StoreErrorCode code = StoreErrorCode::none;
    // The extended SQLite result code when SQLite reported the failure, else 0.
    int sqliteCode = 0;
    QString message;
    // fileReplaced: where the file that another program put at the store's path (or at its
    // log's) was moved aside to, so that nothing of it is lost; empty when there was none.
    QString keptAs;
    // fileReplaced: the program's own copy of what it saved is at the path again, so the write
    // can be made again at once; false while the path cannot take it (the write waits).
    bool writtenAgain = false;

    static StoreError make(StoreErrorCode code, const QString& message, int sqliteCode = 0);
    // The system's words for an errno value ("No space left on device"), for messages.
    static QString reasonOf(int error);
    // Maps an SQLite result code to the nearest code above: "not a database" and damage to
    // corrupt, write protection to readOnly, "cannot open" to cannotOpen, the rest to `fallback`.
    static StoreError fromSqlite(int sqliteCode, const QString& message, StoreErrorCode fallback = StoreErrorCode::sql);

    bool isError() const { return code != StoreErrorCode::none; }
    explicit operator bool() const { return isError(); }

    // The code's name ("corrupt", "sql"…), for logs and alert details.
    QString codeName() const;
    // "message (codeName, SQLite code n)".
    QString description() const;
};

} // namespace ambrix::platform

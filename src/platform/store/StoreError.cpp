/*
 * Builds store errors and turns them into text: make fills the code, message and SQLite code,
 * fromSqlite picks the code from an SQLite result, and codeName and description render an error
 * for logs.
 */
#include "platform/store/StoreError.h"

#include <sqlite3.h>

#include <cstring>

namespace ambrix::platform {

StoreError StoreError::make(StoreErrorCode code, const QString& message, int sqliteCode)
{
    StoreError error;
    error.code = code;
    error.message = message;
    error.sqliteCode = sqliteCode;
    return error;
}

QString StoreError::reasonOf(int error)
{
    // The C library's message follows the locale, so it is read in the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(error));
}

StoreError StoreError::fromSqlite(int sqliteCode, const QString& message, StoreErrorCode fallback)
{
    StoreErrorCode code = fallback;
    // Only the low byte is the primary result code: an extended code such as 267
    // (SQLITE_CORRUPT_VTAB) masks to 11 (SQLITE_CORRUPT), while the full extended value is kept in
    // sqliteCode.
    switch (sqliteCode & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: code = StoreErrorCode::corrupt; break;
    case SQLITE_READONLY: code = StoreErrorCode::readOnly; break;
    case SQLITE_CANTOPEN: code = StoreErrorCode::cannotOpen; break;
    case SQLITE_MISUSE: code = StoreErrorCode::misuse; break;
    default: break;
    }
    return make(code, message, sqliteCode);
}

QString StoreError::codeName() const
{
    switch (code) {
    case StoreErrorCode::none: return QStringLiteral("none");
    case StoreErrorCode::cannotOpen: return QStringLiteral("cannotOpen");
    case StoreErrorCode::readOnly: return QStringLiteral("readOnly");
    case StoreErrorCode::corrupt: return QStringLiteral("corrupt");
    case StoreErrorCode::newerSchema: return QStringLiteral("newerSchema");
    case StoreErrorCode::migration: return QStringLiteral("migration");
    case StoreErrorCode::sql: return QStringLiteral("sql");
    case StoreErrorCode::misuse: return QStringLiteral("misuse");
    case StoreErrorCode::closed: return QStringLiteral("closed");
    case StoreErrorCode::incompatible: return QStringLiteral("incompatible");
    case StoreErrorCode::fileReplaced: return QStringLiteral("fileReplaced");
    }
    // Reached only when code holds a value that none of the enumerators has.
    return QStringLiteral("unknown");
}

QString StoreError::description() const
{
    // A success has no description, only an empty string.
    if (!isError()) {
        return QString();
    }
    QString text = message + QStringLiteral(" (") + codeName();
    // With message "Disk I/O", code sql and sqliteCode 10 this gives "Disk I/O (sql, SQLite code
    // 10)"; with sqliteCode 0 it gives "Disk I/O (sql)".
    if (sqliteCode != 0) {
        text += QStringLiteral(", SQLite code ") + QString::number(sqliteCode);
    }
    return text + QLatin1Char(')');
}

} // namespace ambrix::platform

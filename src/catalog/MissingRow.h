#pragma once

#include "platform/store/StoreError.h"

#include <QString>

namespace ambrix {

// A write that found no row to change: `what` ("the group \"G\"") is not in the store, or its row
// is there but the index that finds it by its id does not lead to it (a damaged store). The store
// changed nothing, so the edit is not saved: a failure like any other, never a success.
inline QString missingRowPrefix()
{
    return QStringLiteral("No stored row to change: ");
}

inline platform::StoreError missingRow(const QString& what, bool pastItsIndex = false)
{
    return platform::StoreError::make(
        platform::StoreErrorCode::sql,
        missingRowPrefix() + what
            + (pastItsIndex ? QStringLiteral(" is stored, but the index of its id does not find it")
                            : QStringLiteral(" is not in the store")));
}

// Whether `error` is one missingRow made.
inline bool isMissingRow(const platform::StoreError& error)
{
    return error.code == platform::StoreErrorCode::sql && error.sqliteCode == 0
           && error.message.startsWith(missingRowPrefix());
}

// The outcome of an update by primary key that changed `changes` rows: missingRow when none.
// SQLite counts a row whose values stay as they were as changed, so none means no row matched.
inline platform::StoreError changedNoRow(qint64 changes, const QString& what)
{
    return changes == 0 ? missingRow(what) : platform::StoreError();
}

} // namespace ambrix

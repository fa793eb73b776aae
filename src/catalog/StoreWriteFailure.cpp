/*
 * Turns store write failures into a log line and a reason the user reads. keepingFailure wraps a
 * write's work so that, on the store thread, the unit's own failure or else the one the work
 * returned is logged and stored in a shared StoreError. failureOfWrite then chooses between that
 * kept failure and a failure to run at all. storeWriteFailureReason maps SQLite's primary code and
 * the store's own error codes to localized text, which the toast messages embed, and
 * noticeReadingDuration sets how long a toast stays.
 */
#include "catalog/StoreWriteFailure.h"

#include "app/Localized.h"
#include "app/LogManager.h"
#include "platform/store/StoreTransaction.h"

#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace ambrix {

void logStoreWriteFailure(const QString& contextName, const platform::StoreError& error)
{
    // A write that was made again is only a warning; any other failure is logged as an error.
    if (error.writtenAgain) {
        LogManager::shared().log(
            QStringLiteral("A write of the arrangement (%1) was refused and is made again: %2").arg(contextName, error.description()),
            LogLevel::warning);
        return;
    }
    LogManager::shared().log(
        QStringLiteral("The arrangement could not be saved (%1): %2").arg(contextName, error.description()),
        LogLevel::error);
}

platform::StoreContext::Work keepingFailure(const QString& contextName, std::shared_ptr<platform::StoreError> failure,
                                            WriteWork work)
{
    // failure is shared with the caller, who reads it in the completion; it is left untouched when
    // nothing failed.
    return [contextName, failure = std::move(failure), work = std::move(work)](platform::StoreTransaction& unit) {
        platform::StoreError own;
        if (work) {
            own = work(unit);
        }
        // A fetch that failed also reads as a row not found: SQLite's reason comes first.
        platform::StoreError error = unit.lastFailure();
        // The work's own failure counts only when the unit saw none, and discard rolls back what
        // the work wrote so that a partial change is not saved.
        if (!error && own) {
            unit.discard();
            error = std::move(own);
        }
        if (error) {
            logStoreWriteFailure(contextName, error);
            *failure = std::move(error);
        }
    };
}

platform::StoreError failureOfWrite(const QString& contextName, const platform::StoreError& failure,
                                    const platform::StoreError& notRun)
{
    // A reason for not running takes precedence over the kept failure and is logged here; a kept
    // failure was already logged by keepingFailure.
    if (notRun) {
        logStoreWriteFailure(contextName, notRun);
        return notRun;
    }
    return failure;
}

QString storeWriteFailureReason(const platform::StoreError& error)
{
    // Masking with 0xff reduces an extended result code to its primary one, e.g.
    // SQLITE_IOERR_WRITE (778) gives SQLITE_IOERR (10).
    switch (error.sqliteCode & 0xff) {
    case SQLITE_FULL:
        return localized("the disk is full", "Reason an arrangement could not be saved");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return localized("another program is using the store", "Reason an arrangement could not be saved");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return localized("the store can only be read", "Reason an arrangement could not be saved");
    case SQLITE_IOERR:
        return localized("the disk could not be written", "Reason an arrangement could not be saved");
    default:
        break;
    }
    if (error.code == platform::StoreErrorCode::fileReplaced) {
        // Only what happened: whether the store could be written to the path again shows in
        // the next write, which says the arrangement is saved again.
        if (!error.keptAs.isEmpty()) {
            return localized("the store file was replaced; what was put there is kept as %1",
                             "Reason an arrangement could not be saved")
                .arg(QFileInfo(error.keptAs).fileName());
        }
        return localized("the store file was deleted or replaced", "Reason an arrangement could not be saved");
    }
    if (isMissingRow(error)) {
        return localized("the store could not find what was changed", "Reason an arrangement could not be saved");
    }
    if (error.code == platform::StoreErrorCode::readOnly) {
        return localized("the store can only be read", "Reason an arrangement could not be saved");
    }
    // SQLite's message without the statement the store adds for the log.
    QString message = error.message;
    // The check statement > 0 keeps a message that starts with the marker from being cut to
    // nothing.
    if (const qsizetype statement = message.indexOf(QStringLiteral(" in: ")); statement > 0) {
        message.truncate(statement);
    }
    return message;
}

QString arrangementNotSavedMessage(const platform::StoreError& error)
{
    return localized("The arrangement could not be saved: %1", "Toast").arg(storeWriteFailureReason(error));
}

QString arrangementWrittenAgainMessage(const platform::StoreError& error)
{
    if (!error.keptAs.isEmpty()) {
        return localized("The store file was replaced while Ambrix ran; what was put there is kept as %1, and the "
                         "arrangement was written again",
                         "Toast")
            .arg(QFileInfo(error.keptAs).fileName());
    }
    return localized("The store file was deleted or replaced while Ambrix ran; the arrangement was written again",
                     "Toast");
}

double noticeReadingDuration(const QString& message)
{
    // About fifteen characters a second, after a moment to notice it, never shorter than a
    // short notice stays.
    return std::max(4.0, 2.0 + double(message.size()) / 15.0);
}

QString arrangementSavedAgainMessage()
{
    return localized("The arrangement is saved again", "Toast");
}

} // namespace ambrix

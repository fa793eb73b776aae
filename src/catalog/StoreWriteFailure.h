#pragma once

#include "catalog/MissingRow.h"
#include "platform/store/StoreContext.h"
#include "platform/store/StoreError.h"

#include <QString>

#include <functional>
#include <memory>

namespace ambrix {

// A write of the arrangement that the store could not take (a full disk, a file that can only
// be read, a lock that another program held past the wait): the line for the log, and the
// reason as the user reads it.

// Logs one ERROR line naming the context whose save failed and SQLite's reason. Any thread.
void logStoreWriteFailure(const QString& contextName, const platform::StoreError& error);

// The work of a write. It returns what kept its change out of the store when the unit itself
// saw no failure: a row it was to change that it did not find (see missingRow).
using WriteWork = std::function<platform::StoreError(platform::StoreTransaction&)>;

// Wraps the work of a write: once it has run, the unit's last failure (a fetch, a write or the
// save that failed, with SQLite's reason), or else the failure the work returned (what it wrote
// is then rolled back), is logged on the store thread, so that the line is written even when
// the completion never runs (a quit), and kept in `failure`.
platform::StoreContext::Work keepingFailure(const QString& contextName, std::shared_ptr<platform::StoreError> failure,
                                            WriteWork work);

// What the completion of a write tells: the unit's failure, or why it did not run at all (no
// store: nothing was saved either, which is logged here).
platform::StoreError failureOfWrite(const QString& contextName, const platform::StoreError& failure,
                                    const platform::StoreError& notRun);

// The reason in the program's own words and the user's language for the failures a person can
// do something about (space, a lock, write protection); SQLite's own message for the others.
QString storeWriteFailureReason(const platform::StoreError& error);

// "The arrangement could not be saved: <reason>".
QString arrangementNotSavedMessage(const platform::StoreError& error);

// "The arrangement is saved again": what could not be saved has been written since.
// A write refused because the store file was changed under the program, whose own copy was
// written at the path at once: what was put there and where it is kept, and that the
// arrangement was written again.
QString arrangementWrittenAgainMessage(const platform::StoreError& error);
// Seconds a notice of `message` stays on screen: long enough to read it.
double noticeReadingDuration(const QString& message);
QString arrangementSavedAgainMessage();

} // namespace ambrix

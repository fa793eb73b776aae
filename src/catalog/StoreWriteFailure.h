#pragma once

#include "platform/store/StoreError.h"

#include <QString>

namespace ambrix {

// A write of the arrangement that the store could not take (a full disk, a file that can only
// be read, a lock that another program held past the wait): the line for the log, and the
// reason as the user reads it.

// Logs one ERROR line naming the context whose save failed and SQLite's reason. Any thread.
void logStoreWriteFailure(const QString& contextName, const platform::StoreError& error);

// The reason in the program's own words and the user's language for the failures a person can
// do something about (space, a lock, write protection); SQLite's own message for the others.
QString storeWriteFailureReason(const platform::StoreError& error);

// "The arrangement could not be saved: <reason>".
QString arrangementNotSavedMessage(const platform::StoreError& error);

} // namespace ambrix

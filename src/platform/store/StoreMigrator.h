#pragma once

#include "platform/store/StoreConfiguration.h"
#include "platform/store/StoreError.h"

#include <vector>

namespace ambrix::platform {

class StoreConnection;

// Brings an open store to the newest schema version: reads `PRAGMA user_version` and runs, in
// ascending order, each migration above it, each in a transaction of its own together with
// the new version number.
class StoreMigrator {
public:
    // The list must be strictly ascending with versions from 1. On success `version` holds the
    // store's version afterwards.
    static StoreError migrate(StoreConnection& connection, const std::vector<StoreMigration>& migrations,
                              int* version);
};

} // namespace ambrix::platform

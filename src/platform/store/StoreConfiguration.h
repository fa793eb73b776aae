#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ambrix::platform {

class StoreFaults;

// One schema version: the scripts that bring a store from the version before to this one.
// Migrations only add (tables, columns, indexes, filling new columns), so that a store keeps
// every row its user made. The scripts are constant SQL text written in the program; each may
// hold several statements. A version's scripts and the new version number are committed
// together, so a failed step leaves the store at the version before it.
struct StoreMigration {
    int version = 0;
    QStringList scripts;
};

struct StoreConfiguration {
    // The database file; its folder is made when missing.
    QString path = {};
    // Ascending, strictly increasing versions from 1. A new store runs them all; an older one
    // runs those above its `PRAGMA user_version`.
    std::vector<StoreMigration> migrations = {};
    bool foreignKeys = true;
    // How long a statement waits for another process that holds the file locked.
    int busyTimeoutMs = 5000;
    // Failures for tests to inject; the store makes its own set when none is given.
    std::shared_ptr<StoreFaults> faults = nullptr;
    // Label of the store thread.
    QString threadLabel = QStringLiteral("ambrix.store");
};

} // namespace ambrix::platform

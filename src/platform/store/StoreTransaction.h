#pragma once

#include "platform/store/StoreChanges.h"
#include "platform/store/StoreError.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreValue.h"

#include <QString>

#include <functional>
#include <vector>

namespace ambrix::platform {

class StoreConnection;

// One unit of work of a context, handed to the work that StoreContext::perform or
// performAndWait runs on the store thread; valid only during that work.
//
// The first statement that writes begins a transaction. Everything the work reads after that
// sees its own unsaved inserts, updates and deletes; no other unit sees them, because units
// run one after another on the store thread. save() commits, discard() rolls back; whatever
// is unsaved when the work returns is discarded. After a save the unit may write again (a new
// transaction) and save again; each successful save with row changes is told to the store's
// change observers on the main thread.
class StoreTransaction {
public:
    StoreTransaction(const StoreTransaction&) = delete;
    StoreTransaction& operator=(const StoreTransaction&) = delete;

    QString contextName() const { return contextName_; }
    bool isMainContext() const { return mainContext_; }

    // A prepared statement for constant SQL text with `?` placeholders (see StoreStatement).
    // Values never go into the text: bind them.
    StoreStatement prepare(const QString& sql);
    // prepare() and bindAll(): ready to step.
    StoreStatement query(const QString& sql, const std::vector<StoreValue>& values = {});
    // Runs one statement to its end (an insert, an update, a batch delete…). `changes`, when
    // given, receives the number of rows it changed.
    StoreError execute(const QString& sql, const std::vector<StoreValue>& values = {}, qint64* changes = nullptr);

    // Rows written since the last save or discard.
    bool hasChanges() const;
    // Commits. Nothing written: success, nothing is told. A failed save rolls the unsaved
    // changes back and reports the error; further writes of this unit are refused until discard().
    StoreError save();
    // Rolls back everything unsaved; the unit can go on with a clean slate.
    void discard();
    // Why the unit's work since its last successful save did not reach the file: the last
    // statement (a fetch among them) or save that failed, with SQLite's reason; empty when
    // nothing failed. A discard keeps it, so that work which gives up can still say why.
    StoreError lastFailure() const;
    qint64 lastInsertRowId() const;

private:
    friend class Store;
    using SaveHandler = std::function<void(StoreChanges)>;
    StoreTransaction(StoreConnection& connection, const QString& contextName, bool mainContext, SaveHandler didSave);
    ~StoreTransaction();

    StoreConnection& connection_;
    QString contextName_;
    bool mainContext_;
    SaveHandler didSave_;
};

} // namespace ambrix::platform

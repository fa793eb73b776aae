/*
 * Folds SQLite's row reports within one transaction into one net change per table and rowid, then
 * hands them out as ascending rowid lists per table. `record` updates the state kept for each row.
 * `take` turns that state into lists and empties the recorder for the next transaction.
 */
#include "platform/store/StoreChanges.h"

#include <algorithm>

namespace ambrix::platform {

void StoreChangeRecorder::record(const QString& table, Operation operation, qint64 rowid)
{
    QHash<qint64, State>& rows = rows_[table];
    const auto found = rows.find(rowid);
    if (found == rows.end()) {
        // A rowid reported for the first time takes the state of its operation as it stands.
        rows.insert(rowid, operation == Operation::insert ? State::inserted
                           : operation == Operation::update ? State::updated
                                                            : State::deleted);
        return;
    }
    State& state = found.value();
    switch (operation) {
    case Operation::insert:
        // A rowid deleted earlier in the transaction and used again holds other content now.
        state = state == State::deleted ? State::updated : state;
        break;
    // An update keeps the state already held, so inserted then updated stays inserted.
    case Operation::update:
        break;
    case Operation::remove:
        // Inserted then deleted cancels out; a table left with no rows is dropped, so `isEmpty`
        // stays true for a transaction with no net change.
        if (state == State::inserted) {
            rows.erase(found);
            if (rows.isEmpty()) {
                rows_.remove(table);
            }
        } else {
            state = State::deleted;
        }
        break;
    }
}

QMap<QString, TableChanges> StoreChangeRecorder::take()
{
    QMap<QString, TableChanges> tables;
    for (auto table = rows_.cbegin(); table != rows_.cend(); ++table) {
        TableChanges changes;
        for (auto row = table.value().cbegin(); row != table.value().cend(); ++row) {
            switch (row.value()) {
            case State::inserted: changes.inserted.append(row.key()); break;
            case State::updated: changes.updated.append(row.key()); break;
            case State::deleted: changes.deleted.append(row.key()); break;
            }
        }
        // QHash iteration order is arbitrary; sorting makes each list ascending, as TableChanges
        // promises.
        std::sort(changes.inserted.begin(), changes.inserted.end());
        std::sort(changes.updated.begin(), changes.updated.end());
        std::sort(changes.deleted.begin(), changes.deleted.end());
        if (!changes.isEmpty()) {
            tables.insert(table.key(), changes);
        }
    }
    // Emptied so that the next transaction's reports start from nothing.
    rows_.clear();
    return tables;
}

} // namespace ambrix::platform

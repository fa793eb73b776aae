#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ambrix::platform {

// The rows of one table that a save changed, by rowid, each list ascending. A row is listed
// once, with its net change over the saved transaction: inserted then updated is inserted,
// inserted then deleted is not listed at all.
struct TableChanges {
    QList<qint64> inserted;
    QList<qint64> updated;
    QList<qint64> deleted;

    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// What one successful save wrote, told to the change observers on the main thread.
// Rows removed by REPLACE conflict resolution are not listed (SQLite does not report them),
// but the table that received the replacing row is. Only rowid tables (the default) are
// reported; keep the store's tables that way. A row touched by a statement that then failed
// and was undone may still be listed: observers re-read, they do not replay the lists.
struct StoreChanges {
    QString contextName;
    bool fromMainContext = false;
    QMap<QString, TableChanges> tables;

    bool isEmpty() const { return tables.isEmpty(); }
    bool touches(const QString& table) const { return tables.contains(table); }
    QStringList tableNames() const { return tables.keys(); }
};

// Gathers row changes as SQLite reports them during a transaction.
class StoreChangeRecorder {
public:
    enum class Operation { insert, update, remove };

    void record(const QString& table, Operation operation, qint64 rowid);
    bool isEmpty() const { return rows_.isEmpty(); }
    void clear() { rows_.clear(); }
    // The net changes so far, then empty.
    QMap<QString, TableChanges> take();

private:
    enum class State { inserted, updated, deleted };
    QHash<QString, QHash<qint64, State>> rows_;
};

} // namespace ambrix::platform

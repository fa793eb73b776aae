/*
 * Maps SourceEntity rows to and from the struct through a StoreTransaction: fetch reads the rows a
 * FetchRequest selects, fetchEntity narrows that to one id, and insert, update and remove each
 * write a single row keyed by its rowid. Identifiers are stored as upper-case text without braces,
 * and lookups compare them case-insensitively. A new entity must be inserted before update or
 * remove, since insert sets the rowid they match on.
 */
#include "catalog/SourceEntity.h"

#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

namespace ambrix {

using platform::StoreError;
using platform::StoreStatement;
using platform::StoreTransaction;

SourceEntity SourceEntity::fromRecord(const SourceRecord& record)
{
    SourceEntity entity;
    entity.id = record.id;
    entity.path = record.path;
    entity.type = record.type;
    entity.enabled = record.enabled;
    return entity;
}

QString SourceEntity::uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QList<SourceEntity>> SourceEntity::fetch(StoreTransaction& unit, const FetchRequest& request)
{
    // Columns are read back by position, so the order in this list must match the indexes used
    // below.
    StoreStatement rows = unit.query(request.selectSql(entityName, "pk, id, path, type, enabled"), request.values());
    QList<SourceEntity> result;
    while (rows.step()) {
        SourceEntity entity;
        entity.rowid = rows.int64(0);
        entity.id = QUuid::fromString(rows.text(1));
        entity.path = rows.text(2);
        entity.type = rows.int64(3);
        entity.enabled = rows.boolean(4);
        result.append(std::move(entity));
    }
    // A failed step ends the loop like the last row; the partial list is then dropped rather than
    // returned.
    if (rows.failed()) {
        return std::nullopt;
    }
    return result;
}

std::optional<SourceEntity> SourceEntity::fetchEntity(StoreTransaction& unit, const QUuid& id)
{
    const std::optional<QList<SourceEntity>> rows =
        fetch(unit, FetchRequest{.predicate = QStringLiteral("id = ? COLLATE NOCASE"), .arguments = {uuidText(id)},
                                 .fetchLimit = 1});
    if (!rows || rows->isEmpty()) {
        return std::nullopt;
    }
    return rows->first();
}

StoreError SourceEntity::insert(StoreTransaction& unit)
{
    StoreStatement statement =
        unit.query(QStringLiteral("INSERT INTO SourceEntity (id, path, type, enabled) VALUES (?, ?, ?, ?)"),
                   {uuidText(id), path, type, enabled});
    if (StoreError error = statement.run()) {
        return error;
    }
    // rowid stays 0 until this succeeds; update and remove match on it.
    rowid = statement.lastInsertRowId();
    return {};
}

StoreError SourceEntity::update(StoreTransaction& unit) const
{
    return unit.execute(QStringLiteral("UPDATE SourceEntity SET id = ?, path = ?, type = ?, enabled = ? WHERE pk = ?"),
                        {uuidText(id), path, type, enabled, rowid});
}

StoreError SourceEntity::remove(StoreTransaction& unit) const
{
    return unit.execute(QStringLiteral("DELETE FROM SourceEntity WHERE pk = ?"), {rowid});
}

} // namespace ambrix

/*
 * Maps AppEntity values to and from rows of the AppEntity table inside a caller's unit of work.
 * columns() and fromRow() share one column order, and fetch() runs a FetchRequest's select over
 * those columns. insert writes every field but the key and then records the new key; update writes
 * every field back by key and reports a missing row when nothing changed. URLs are stored as their
 * fully encoded text.
 */
#include "catalog/AppEntity.h"

#include "catalog/MissingRow.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <QUuid>

namespace ambrix {

using platform::StoreError;
using platform::StoreStatement;
using platform::StoreTransaction;
using platform::StoreValue;

QString newEntityIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

AppRecord AppEntity::record() const
{
    // A slicing copy: rowid, group and groupIndex are left behind.
    return static_cast<const AppRecord&>(*this);
}

AppEntity AppEntity::fromRecord(const AppRecord& record)
{
    AppEntity entity;
    // Only the AppRecord part is assigned, so rowid stays 0, group stays absent and groupIndex
    // stays 0, and the result counts as not yet inserted.
    static_cast<AppRecord&>(entity) = record;
    return entity;
}

const char* AppEntity::columns()
{
    // "order" is quoted because it is an SQL keyword; each name's position here is the index that
    // fromRow reads.
    return "pk, id, bundleId, bundleName, version, build, name, \"order\", url, alias, hidden, group_rowid, "
           "group_index";
}

AppEntity AppEntity::fromRow(const StoreStatement& row)
{
    AppEntity entity;
    entity.rowid = row.int64(0);
    entity.id = row.text(1);
    entity.bundleId = row.text(2);
    entity.bundleName = row.text(3);
    entity.version = row.text(4);
    entity.build = row.text(5);
    entity.name = row.text(6);
    entity.order = row.int64(7);
    // The stored text's own UTF-8 bytes: no round trip through a QString for every row.
    entity.url = QUrl::fromEncoded(row.blob(8), QUrl::TolerantMode);
    // A NULL column leaves the optional field absent, so a stored NULL stays distinct from false
    // or an empty string.
    if (!row.isNull(9)) {
        entity.alias = row.text(9);
    }
    if (!row.isNull(10)) {
        entity.hidden = row.boolean(10);
    }
    if (!row.isNull(11)) {
        entity.group = row.int64(11);
    }
    entity.groupIndex = row.int64(12);
    return entity;
}

std::optional<QList<AppEntity>> AppEntity::fetch(StoreTransaction& unit, const FetchRequest& request)
{
    StoreStatement rows = unit.query(request.selectSql(entityName, columns()), request.values());
    QList<AppEntity> result;
    while (rows.step()) {
        result.append(fromRow(rows));
    }
    // A failure part-way through the rows discards the partial list rather than returning it.
    if (rows.failed()) {
        return std::nullopt;
    }
    return result;
}

std::optional<AppEntity> AppEntity::fetchEntity(StoreTransaction& unit, const QString& id)
{
    const std::optional<QList<AppEntity>> rows =
        fetch(unit, FetchRequest{.predicate = QStringLiteral("id = ?"), .arguments = {id}, .fetchLimit = 1});
    // A failed fetch and a missing id both give none, so callers cannot tell them apart here.
    if (!rows || rows->isEmpty()) {
        return std::nullopt;
    }
    return rows->first();
}

StoreError AppEntity::insert(StoreTransaction& unit)
{
    if (StoreError error = unit.execute(
            QStringLiteral("INSERT INTO AppEntity (id, bundleId, bundleName, version, build, name, \"order\", url, alias, "
                           "hidden, group_rowid, group_index) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, bundleId, bundleName, version, build, name, order, encodeUrl(url), alias, hidden, group, groupIndex})) {
        return error;
    }
    // rowid is set only after a successful insert; on an error it keeps its previous value.
    rowid = unit.lastInsertRowId();
    return {};
}

StoreError AppEntity::update(StoreTransaction& unit) const
{
    qint64 changes = 0;
    if (StoreError error = unit.execute(
            QStringLiteral("UPDATE AppEntity SET id = ?, bundleId = ?, bundleName = ?, version = ?, build = ?, name = ?, "
                           "\"order\" = ?, url = ?, alias = ?, hidden = ?, group_rowid = ?, group_index = ? WHERE pk = ?"),
            {id, bundleId, bundleName, version, build, name, order, encodeUrl(url), alias, hidden, group, groupIndex,
             rowid},
            &changes)) {
        return error;
    }
    // When no row has the key, changes stays 0, and that count is what turns into the error naming
    // the id.
    return changedNoRow(changes, QStringLiteral("the application \"%1\"").arg(id));
}

QString AppEntity::encodeUrl(const QUrl& url)
{
    // The fully encoded text is what fromRow reads back from the column's bytes with
    // QUrl::fromEncoded.
    return QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded));
}

} // namespace ambrix

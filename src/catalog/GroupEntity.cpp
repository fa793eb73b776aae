/*
 * Reads and writes rows of the GroupEntity table and the ordered link from a group to its
 * applications, all inside a StoreTransaction the caller supplies. fetch builds a GroupEntity from
 * each selected row. When prefetchApps is set, it then fills `apps` in one of two ways: a single
 * query whose subquery repeats the same condition, or, when a limit is set, loadApps for each
 * group in turn. setApps rewrites only the AppEntity link columns (group_rowid, group_index),
 * while insert, update and remove touch only the group row. Failures come back either as an empty
 * optional or as a StoreError.
 */
#include "catalog/GroupEntity.h"

#include "catalog/MissingRow.h"
#include "platform/store/StoreStatement.h"
#include "platform/store/StoreTransaction.h"

#include <QHash>

#include <algorithm>

namespace ambrix {

using platform::StoreError;
using platform::StoreStatement;
using platform::StoreTransaction;

namespace {

// Selects the applications of one group; its single argument is that group's rowid.
const QString kAppsOfGroup = QStringLiteral("group_rowid = ?");

// Orders by group first, then by position within the group, so a query over many groups returns
// each group's members together and in link order.
QString relationshipSort()
{
    return QStringLiteral("group_rowid, group_index");
}

bool textReadsAsTrue(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes") || word == QLatin1String("y")
        || word == QLatin1String("t")) {
        return true;
    }
    bool number = false;
    const double value = word.toDouble(&number);
    return number && value != 0;
}

} // namespace

// stable_sort keeps the link order among equal orders: A(2), B(1), C(1) becomes B, C, A.
QList<AppEntity> GroupEntity::sortedByOrder(QList<AppEntity> apps)
{
    std::stable_sort(apps.begin(), apps.end(),
                     [](const AppEntity& left, const AppEntity& right) { return left.order < right.order; });
    return apps;
}

QList<AppEntity> GroupEntity::appEntities() const
{
    if (!apps) {
        return {};
    }
    return sortedByOrder(*apps);
}

// fetch reads these columns by index 0 to 5, so their order here must match it; "order" is quoted
// because it is an SQL keyword.
const char* GroupEntity::columns()
{
    return "pk, id, isFolder, name, \"order\", page";
}

std::optional<QList<GroupEntity>> GroupEntity::fetch(StoreTransaction& unit, const FetchRequest& request)
{
    QList<GroupEntity> result;
    {
        // The braces end this statement's life before the application queries below run on the
        // same unit.
        StoreStatement rows = unit.query(request.selectSql(entityName, columns()), request.values());
        while (rows.step()) {
            GroupEntity group;
            group.rowid = rows.int64(0);
            group.id = rows.text(1);
            // The flag is read by its stored type: a text or blob value goes through
            // textReadsAsTrue and sets folderFlagIsText, and any other value is read as a boolean.
            const platform::StoreValue flag = rows.value(2);
            group.folderFlagIsText =
                flag.type() == platform::StoreValue::Type::text || flag.type() == platform::StoreValue::Type::blob;
            group.isFolder = group.folderFlagIsText ? textReadsAsTrue(rows.text(2)) : rows.boolean(2);
            group.name = rows.text(3);
            group.order = rows.int64(4);
            group.page = rows.int64(5);
            result.append(std::move(group));
        }
        // A step that stopped on an error, rather than at the end of the rows, fails the whole
        // fetch and drops the rows already read.
        if (rows.failed()) {
            return std::nullopt;
        }
    }
    if (!request.prefetchApps || result.isEmpty()) {
        return result;
    }

    // One query for the applications of every fetched group: those whose group the same
    // condition selects (a limit could cut the groups short, so it then goes group by group).
    if (request.fetchLimit > 0) {
        for (GroupEntity& group : result) {
            // A StoreError tests true on failure, and a single group whose applications cannot be
            // read fails the entire result.
            if (group.loadApps(unit)) {
                return std::nullopt;
            }
        }
        return result;
    }
    // Every group first gets an empty list that is present, so a group with no applications still
    // shows as fetched. indexByRowid maps each rowid to its position in result.
    QHash<qint64, qsizetype> indexByRowid;
    for (qsizetype i = 0; i < result.size(); ++i) {
        result[i].apps = QList<AppEntity>();
        indexByRowid.insert(result[i].rowid, i);
    }
    FetchRequest members;
    // For example, the predicate "page = ?" becomes "group_rowid IN (SELECT pk FROM GroupEntity
    // WHERE (page = ?))" with the same arguments. An empty predicate selects the members of every
    // group.
    members.predicate = QStringLiteral("group_rowid IN (SELECT pk FROM GroupEntity%1)")
                            .arg(request.predicate.isEmpty() ? QString() : QStringLiteral(" WHERE (%1)").arg(request.predicate));
    members.arguments = request.arguments;
    members.sortBy = relationshipSort();
    const std::optional<QList<AppEntity>> apps = AppEntity::fetch(unit, members);
    if (!apps) {
        return std::nullopt;
    }
    // Because members arrive sorted by group and then index, appending keeps each group's link
    // order. An application with no group is looked up under 0 and skipped unless a fetched group
    // has that rowid.
    for (const AppEntity& app : *apps) {
        const auto found = indexByRowid.constFind(app.group.value_or(0));
        if (found != indexByRowid.constEnd()) {
            result[*found].apps->append(app);
        }
    }
    return result;
}

std::optional<GroupEntity> GroupEntity::fetchEntity(StoreTransaction& unit, const QString& id)
{
    // A limit of 1 sends fetch down the group-by-group path when it loads the applications.
    std::optional<QList<GroupEntity>> rows =
        fetch(unit, FetchRequest{.predicate = QStringLiteral("id = ?"), .arguments = {id}, .fetchLimit = 1,
                                 .prefetchApps = true});
    if (!rows || rows->isEmpty()) {
        return std::nullopt;
    }
    return rows->first();
}

std::optional<GroupEntity> GroupEntity::fetchByRowid(StoreTransaction& unit, qint64 rowid, bool* failed)
{
    std::optional<QList<GroupEntity>> rows =
        fetch(unit, FetchRequest{.predicate = QStringLiteral("pk = ?"), .arguments = {rowid}, .fetchLimit = 1,
                                 .prefetchApps = true});
    // `failed` separates a fetch error from a missing row, since both return none.
    if (failed) {
        *failed = !rows.has_value();
    }
    if (!rows || rows->isEmpty()) {
        return std::nullopt;
    }
    return rows->first();
}

StoreError GroupEntity::loadApps(StoreTransaction& unit)
{
    const std::optional<QList<AppEntity>> members =
        AppEntity::fetch(unit, FetchRequest{.predicate = kAppsOfGroup, .arguments = {rowid}, .sortBy = relationshipSort()});
    if (!members) {
        // Any failure is reported as a single sql error, and `apps` keeps its previous value.
        return StoreError::make(platform::StoreErrorCode::sql,
                                QStringLiteral("The applications of a group could not be read"));
    }
    apps = *members;
    return {};
}

StoreError GroupEntity::setApps(StoreTransaction& unit, QList<AppEntity> members)
{
    // First, every current member is detached (group cleared, index set to 0), so applications
    // absent from `members` end up without a group; the loop below then places each member.
    if (StoreError error = unit.execute(
            QStringLiteral("UPDATE AppEntity SET group_rowid = NULL, group_index = 0 WHERE group_rowid = ?"), {rowid})) {
        return error;
    }
    // One statement for every member, bound anew each time.
    StoreStatement place = unit.prepare(QStringLiteral("UPDATE AppEntity SET group_rowid = ?, group_index = ? WHERE pk = ?"));
    // Each member's index is its position in the list (members X and Y get group_index 0 and 1),
    // and the in-memory copies are updated to match.
    for (qsizetype i = 0; i < members.size(); ++i) {
        members[i].group = rowid;
        members[i].groupIndex = i;
        place.bind(1, rowid).bind(2, qint64(i)).bind(3, members[i].rowid);
        if (StoreError error = place.run()) {
            return error;
        }
        // A run that changed no row means the member's row is gone; changedNoRow then returns an
        // error naming it.
        if (StoreError error = changedNoRow(place.changes(), QStringLiteral("the application \"%1\"").arg(members[i].id))) {
            return error;
        }
    }
    // This check also runs when there are no members, so a statement that could not be prepared is
    // still reported.
    if (place.failed()) {
        return place.error();
    }
    // `apps` is replaced only after every write has succeeded.
    apps = std::move(members);
    return {};
}

StoreError GroupEntity::insert(StoreTransaction& unit)
{
    if (StoreError error = unit.execute(
            QStringLiteral("INSERT INTO GroupEntity (id, isFolder, name, \"order\", page) VALUES (?, ?, ?, ?, ?)"),
            {id, isFolder, name, order, page})) {
        return error;
    }
    // The rowid is read right after the insert, before any other statement runs on the unit.
    rowid = unit.lastInsertRowId();
    return {};
}

StoreError GroupEntity::update(StoreTransaction& unit) const
{
    qint64 changes = 0;
    // `changes` receives the number of rows the update touched, which changedNoRow needs.
    if (StoreError error = unit.execute(
            QStringLiteral("UPDATE GroupEntity SET id = ?, isFolder = ?, name = ?, \"order\" = ?, page = ? WHERE pk = ?"),
            {id, isFolder, name, order, page, rowid}, &changes)) {
        return error;
    }
    return changedNoRow(changes, QStringLiteral("the group \"%1\"").arg(id));
}

StoreError GroupEntity::remove(StoreTransaction& unit) const
{
    // The change count is not checked here, so deleting a row that is already gone still succeeds.
    return unit.execute(QStringLiteral("DELETE FROM GroupEntity WHERE pk = ?"), {rowid});
}

} // namespace ambrix

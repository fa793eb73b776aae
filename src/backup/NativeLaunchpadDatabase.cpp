#include "backup/NativeLaunchpadDatabase.h"

#include "app/LogManager.h"

#include <QSet>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace ambrix {

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return Statement(statement, &sqlite3_finalize);
}

// A text column as UTF-8; none for NULL.
std::optional<QString> text(sqlite3_stmt* statement, int column)
{
    const unsigned char* value = sqlite3_column_text(statement, column);
    if (!value) {
        return std::nullopt;
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(value), sqlite3_column_bytes(statement, column));
}

} // namespace

std::variant<NativeLaunchpadTree, NativeLaunchpadError> NativeLaunchpadDatabase::read(const QString& path)
{
    // The URI form carries the read-only and immutable flags; the path is percent-encoded in it,
    // so no character of it can add parameters of its own.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?mode=ro&immutable=1";
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(uri.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::cantOpenDatabase};
    }
    if (!checkNativeTables(db.get())) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QHash<QString, NativeLaunchpadApp>> apps = readNativeApps(db.get());
    if (!apps) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QHash<QString, NativeLaunchpadGroup>> groups = readNativeGroups(db.get());
    if (!groups) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    std::optional<QList<NativeLaunchpadItem>> items = readNativeItems(db.get());
    if (!items) {
        return NativeLaunchpadError{NativeLaunchpadError::Kind::dataError};
    }
    return NativeLaunchpadTree{std::move(*items), std::move(*groups), std::move(*apps)};
}

bool NativeLaunchpadDatabase::checkNativeTables(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT name FROM sqlite_master WHERE type='table';");
    if (!statement) {
        return false;
    }
    QSet<QString> names;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (std::optional<QString> name = text(statement.get(), 0)) {
            names.insert(*name);
        }
    }
    QStringList missing;
    for (const char* table : {"apps", "groups", "items"}) {
        if (!names.contains(QLatin1String(table))) {
            missing.append(QLatin1String(table));
        }
    }
    if (missing.isEmpty()) {
        return true;
    }
    LogManager::shared().log(QStringLiteral("Native data missing tables: ") + missing.join(QStringLiteral(", ")),
                             LogLevel::error);
    return false;
}

std::optional<QHash<QString, NativeLaunchpadApp>> NativeLaunchpadDatabase::readNativeApps(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT item_id, title, bundleid, storeid FROM apps");
    if (!statement) {
        return std::nullopt;
    }
    QHash<QString, NativeLaunchpadApp> apps;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        NativeLaunchpadApp app;
        app.itemId = QString::number(sqlite3_column_int(statement.get(), 0));
        app.title = text(statement.get(), 1).value_or(QStringLiteral("Unknown App"));
        app.bundleId = text(statement.get(), 2).value_or(QString());
        apps.insert(app.itemId, app);
    }
    return apps;
}

std::optional<QHash<QString, NativeLaunchpadGroup>> NativeLaunchpadDatabase::readNativeGroups(sqlite3* db)
{
    const Statement statement = prepare(db, "SELECT item_id, title FROM groups");
    if (!statement) {
        return std::nullopt;
    }
    QHash<QString, NativeLaunchpadGroup> groups;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        NativeLaunchpadGroup group;
        group.itemId = QString::number(sqlite3_column_int(statement.get(), 0));
        group.title = text(statement.get(), 1).value_or(QString()).trimmed();
        if (group.title.isEmpty()) {
            group.title = QStringLiteral("Untitled");
        }
        groups.insert(group.itemId, group);
    }
    return groups;
}

std::optional<QList<NativeLaunchpadItem>> NativeLaunchpadDatabase::readNativeItems(sqlite3* db)
{
    const Statement statement = prepare(db, "    SELECT rowid, uuid, flags, type, parent_id, ordering\n"
                                            "    FROM items\n"
                                            "    ORDER BY parent_id, ordering");
    if (!statement) {
        return std::nullopt;
    }
    QList<NativeLaunchpadItem> items;
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        NativeLaunchpadItem item;
        item.rowId = QString::number(sqlite3_column_int(statement.get(), 0));
        item.type = nativeLaunchpadItemType(sqlite3_column_int(statement.get(), 3));
        item.parentId = sqlite3_column_int(statement.get(), 4);
        item.ordering = sqlite3_column_int(statement.get(), 5);
        items.append(item);
    }
    return items;
}

} // namespace ambrix

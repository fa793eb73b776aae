#pragma once

#include "catalog/AppRecord.h"
#include "catalog/FetchRequest.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace ambrix {

namespace platform {
class StoreStatement;
class StoreTransaction;
} // namespace platform

// One stored application (a row of AppEntity, see CatalogSchema.h), read and written inside a
// unit of work. A plain value: changing a field changes nothing in the store until update().
struct AppEntity : AppRecord {
    static constexpr const char* entityName = "AppEntity";
    // The condition of every visible application: an absent `hidden` counts as false.
    static constexpr const char* notHiddenPredicate = "hidden = 0 OR hidden IS NULL";

    // The row's primary key; 0 until inserted.
    qint64 rowid = 0;
    // The primary key of the group that holds the application; absent when it has none.
    std::optional<qint64> group;
    // The application's place in its group's ordered relationship.
    qint64 groupIndex = 0;

    bool isHidden() const { return hidden.value_or(false); }
    QString aliasOrEmpty() const { return alias.value_or(QString()); }

    // The plain row the models are built from, and back (the relationship is not part of it).
    AppRecord record() const;
    static AppEntity fromRecord(const AppRecord& record);

    // The rows the request asks for; none when the fetch failed.
    static std::optional<QList<AppEntity>> fetch(platform::StoreTransaction& unit, const FetchRequest& request = {});
    // The first row (store sequence) whose id is `id`; none when there is none or the fetch failed.
    static std::optional<AppEntity> fetchEntity(platform::StoreTransaction& unit, const QString& id);

    // Inserts the row with every field and sets `rowid`.
    platform::StoreError insert(platform::StoreTransaction& unit);
    // Writes every field, the relationship included, to the row `rowid`; no such row fails it
    // (missingRow).
    platform::StoreError update(platform::StoreTransaction& unit) const;

    // The columns in the order `fromRow` reads them.
    static const char* columns();
    static AppEntity fromRow(const platform::StoreStatement& row);

    // How `url` is kept: the URL's fully encoded string.
    static QString encodeUrl(const QUrl& url);
};

// A new identifier for an application or a group: a random UUID's upper-case string form.
QString newEntityIdentifier();

} // namespace ambrix

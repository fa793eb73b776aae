#pragma once

#include "catalog/AppEntity.h"
#include "catalog/FetchRequest.h"
#include "platform/store/StoreError.h"

#include <QList>
#include <QString>

#include <optional>

namespace ambrix {

// One stored grid cell (a row of GroupEntity, see CatalogSchema.h) with, when it was fetched
// or loaded, its ordered relationship `apps`. A plain value used inside a unit of work.
struct GroupEntity {
    static constexpr const char* entityName = "GroupEntity";
    // The page of the own cell of a hidden application.
    static constexpr qint64 hiddenPage = -1;
    // The page a sync after a restore gives newly found applications.
    static constexpr qint64 restorePage = 100;

    qint64 rowid = 0;
    QString id;
    bool isFolder = false;
    QString name;
    qint64 order = 0;
    qint64 page = 0;
    // The applications in the relationship's own sequence; absent until fetched or loaded.
    std::optional<QList<AppEntity>> apps;
    // The stored `isFolder` was not a number but text (or bytes), as a store written by another
    // tool can hold; `isFolder` then says whether the text reads as true ("true", "yes", a
    // number other than 0). The layout load settles such a flag (LayoutStore).
    bool folderFlagIsText = false;

    // The applications sorted by `order` ascending, equal orders keeping the relationship's
    // sequence; empty when the relationship is absent or empty.
    QList<AppEntity> appEntities() const;
    static QList<AppEntity> sortedByOrder(QList<AppEntity> apps);
    bool hasApps() const { return apps && !apps->isEmpty(); }

    // The rows the request asks for (with their applications when it says prefetchApps); none
    // when a fetch failed.
    static std::optional<QList<GroupEntity>> fetch(platform::StoreTransaction& unit, const FetchRequest& request = {});
    // The first row (store sequence) whose id is `id`, with its applications; none when there
    // is none or a fetch failed.
    static std::optional<GroupEntity> fetchEntity(platform::StoreTransaction& unit, const QString& id);

    // The row with the primary key (an AppEntity's `group`), with its applications; none when
    // there is none or a fetch failed (`failed`, when given, tells which).
    static std::optional<GroupEntity> fetchByRowid(platform::StoreTransaction& unit, qint64 rowid,
                                                   bool* failed = nullptr);

    // Reads the relationship into `apps`.
    platform::StoreError loadApps(platform::StoreTransaction& unit);

    // Replaces the relationship by `members`, in that order: each member joins this group
    // (leaving the group that held it) at its position, and every other application of this
    // group is left without a group. Only the relationship columns of the members are written;
    // `apps` becomes the new list. A member whose row is gone fails it (missingRow).
    platform::StoreError setApps(platform::StoreTransaction& unit, QList<AppEntity> members);

    // Inserts the row (not the relationship) and sets `rowid`.
    platform::StoreError insert(platform::StoreTransaction& unit);
    // Writes the attributes (not the relationship) to the row `rowid`; no such row fails it
    // (missingRow).
    platform::StoreError update(platform::StoreTransaction& unit) const;
    // Deletes the row; its applications are left without a group. A row already gone is no
    // failure: what the delete is for holds.
    platform::StoreError remove(platform::StoreTransaction& unit) const;

    static const char* columns();
};

} // namespace ambrix

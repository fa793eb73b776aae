#pragma once

#include "platform/store/StoreValue.h"

#include <QString>

#include <vector>

namespace ambrix {

// What a typed fetch of an entity asks for, in the manner of a fetch request: a condition, a
// sort and a limit. `predicate` and `sortBy` are constant SQL text written in the program (never
// built from data); every value goes into `arguments`, bound to the predicate's `?` in order.
//
//     FetchRequest visible{.predicate = QStringLiteral("page != ?"), .arguments = {-1},
//                          .sortBy = QStringLiteral("\"order\""), .prefetchApps = true};
//     std::optional<QList<GroupEntity>> groups = GroupEntity::fetch(unit, visible);
struct FetchRequest {
    // An SQL condition on the entity's columns; empty fetches every row.
    QString predicate = {};
    std::vector<platform::StoreValue> arguments = {};
    // An ORDER BY list; the primary key always follows as the last key, so rows that tie (and
    // every row when this is empty) come in the store's own sequence.
    QString sortBy = {};
    // At most this many rows; 0 for no limit.
    int fetchLimit = 0;
    // Groups only: read each fetched group's applications in the same unit with one query.
    bool prefetchApps = false;

    // "SELECT <columns> FROM <table> [WHERE (<predicate>)] ORDER BY [<sortBy>, ]pk [LIMIT ?]".
    QString selectSql(const char* table, const char* columns) const;
    // The arguments followed by the limit when there is one.
    std::vector<platform::StoreValue> values() const;
};

} // namespace ambrix

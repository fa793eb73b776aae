/*
 * Turns a fetch request into SQL text and its bound values. Use selectSql and values together:
 * both add the limit last, so the values line up with the placeholders.
 */
#include "catalog/FetchRequest.h"

namespace ambrix {

QString FetchRequest::selectSql(const char* table, const char* columns) const
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(QLatin1String(columns), QLatin1String(table));
    if (!predicate.isEmpty()) {
        sql += QStringLiteral(" WHERE (%1)").arg(predicate);
    }
    sql += QStringLiteral(" ORDER BY ");
    if (!sortBy.isEmpty()) {
        sql += sortBy + QStringLiteral(", ");
    }
    sql += QStringLiteral("pk");
    if (fetchLimit > 0) {
        sql += QStringLiteral(" LIMIT ?");
    }
    return sql;
}

std::vector<platform::StoreValue> FetchRequest::values() const
{
    std::vector<platform::StoreValue> result = arguments;
    if (fetchLimit > 0) {
        // It binds to the trailing LIMIT placeholder, after the predicate's arguments. A limit of
        // zero or below adds neither the value nor the placeholder.
        result.emplace_back(fetchLimit);
    }
    return result;
}

} // namespace ambrix

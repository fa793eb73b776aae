#include "catalog/GroupPlacement.h"

#include "catalog/FetchRequest.h"
#include "catalog/GroupEntity.h"
#include "platform/store/StoreTransaction.h"

#include <QMap>

#include <algorithm>

namespace ambrix {

// Chooses the page and order for a new single-application cell by counting the visible cells on
// each page. One fetch of the groups that are not hidden, sorted by order, produces a count and a
// highest order per page. The page then follows the restore, scroll or paged rule, and the order
// follows from the chosen page.
std::optional<GroupPlacement> placementForNewGroup(platform::StoreTransaction& unit, bool fromBackup, int capacity,
                                                   bool scroll)
{
    const std::optional<QList<GroupEntity>> groups = GroupEntity::fetch(
        unit, FetchRequest{.predicate = QStringLiteral("page != ?"), .arguments = {GroupEntity::hiddenPage},
                           .sortBy = QStringLiteral("\"order\"")});
    if (!groups) {
        return std::nullopt;
    }
    // A capacity of 0 or below becomes 1, so any page that holds a cell counts as full.
    const qint64 perPage = std::max(capacity, 1);
    // Cells per page and the highest order on each page, pages ascending.
    QMap<qint64, qint64> counts;
    QMap<qint64, qint64> highestOrder;
    for (const GroupEntity& group : *groups) {
        counts[group.page] += 1;
        const auto found = highestOrder.constFind(group.page);
        if (found == highestOrder.constEnd() || group.order > *found) {
            highestOrder[group.page] = group.order;
        }
    }

    qint64 page = 1;
    if (fromBackup) {
        page = GroupEntity::restorePage;
    } else if (counts.isEmpty()) {
        page = 1;
    } else if (scroll) {
        // With 30 cells per page in scroll style, a last page holding 30 cells sends the new cell
        // to the next page, while one holding 12 keeps it there.
        page = counts.lastKey();
        if (counts.value(page) >= perPage) {
            page += 1;
        }
    } else {
        page = counts.lastKey() + 1;
        // Paged style: counts {1: 30, 2: 12} give page 2, and {1: 30, 2: 30} give page 3.
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            if (it.value() < perPage) {
                page = it.key();
                break;
            }
        }
    }
    const auto found = highestOrder.constFind(page);
    // A page with no cells yet gets order 1; otherwise the order is the page's highest plus one,
    // so orders 4 and 9 give 10.
    const qint64 order = found == highestOrder.constEnd() ? 1 : *found + 1;
    return GroupPlacement{page, order};
}

} // namespace ambrix

#pragma once

#include <QtGlobal>

#include <optional>

namespace ambrix {

namespace platform {
class StoreTransaction;
} // namespace platform

// Where a new single-application cell goes.
struct GroupPlacement {
    qint64 page = 0;
    qint64 order = 0;

    bool operator==(const GroupPlacement&) const = default;
};

// The place of a new single cell: page 100 after a restore; in scroll style the last page
// holding a cell (1 when none), or the one after it when it is full; in paged style the first
// page with room, else one past the last (1 when none). The order is one above the highest order
// on that page, 1 on an empty page. None when the groups cannot be fetched. A capacity below 1
// counts as 1. Call inside a unit; the sync and the unhiding edit share it.
std::optional<GroupPlacement> placementForNewGroup(platform::StoreTransaction& unit, bool fromBackup, int capacity,
                                                   bool scroll);

} // namespace ambrix

/*
 * Builds a layout snapshot from a group list in one pass, keeping the ids in list order and each
 * id's page and order.
 */
#include "catalog/DisplayDataStructureSnapshot.h"

namespace ambrix {

DisplayDataStructureSnapshot makeSnapshot(const QList<LaunchpadGroupPtr>& groups, int totalPages)
{
    DisplayDataStructureSnapshot snapshot;
    snapshot.totalPages = totalPages;
    snapshot.groupIDsInOrder.reserve(groups.size());
    snapshot.pageAndOrderByGroupID.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        snapshot.groupIDsInOrder.append(group->id());
        // A repeated id overwrites its earlier page and order here, but is still listed twice in
        // groupIDsInOrder.
        snapshot.pageAndOrderByGroupID.insert(group->id(), {group->page(), group->order()});
    }
    return snapshot;
}

} // namespace ambrix

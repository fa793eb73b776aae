#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace ambrix {

// The layout of a list of groups, as the automatic publish mode compares it: the page count,
// the group ids in list order, and each group's page and order. Two snapshots are equal when all
// three are equal. The comparison relies on the ids of one list being unique.
struct DisplayDataStructureSnapshot {
    struct PageOrder {
        int page = 0;
        int order = 0;

        bool operator==(const PageOrder&) const = default;
    };

    int totalPages = 0;
    QStringList groupIDsInOrder;
    QHash<QString, PageOrder> pageAndOrderByGroupID;

    bool operator==(const DisplayDataStructureSnapshot&) const = default;
};

// The snapshot of the groups as they are now, with the given page count.
DisplayDataStructureSnapshot makeSnapshot(const QList<LaunchpadGroupPtr>& groups, int totalPages);

} // namespace ambrix

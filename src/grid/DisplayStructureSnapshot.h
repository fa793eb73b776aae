#pragma once

#include "app/SettingsEnums.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace ambrix {

// What the grid's last build showed: a content-only update may refresh the cells in place only
// while all three stay the same.
struct DisplayStructureSnapshot {
    BrowsingStyleType browsingStyle = BrowsingStyleType::paged;
    int totalPages = 0;
    // Group identifiers of each page in display order; in scroll mode one list of all of them;
    // empty when the update had no groups.
    QList<QList<QString>> pageGroupIDs;

    bool operator==(const DisplayStructureSnapshot&) const = default;
};

// Where the user was when a search began, so that ending it returns there.
struct SearchReturnPosition {
    BrowsingStyleType browsingStyle = BrowsingStyleType::paged;
    int pageIndex = 0;
    // The scroll sheet's visible origin (Qt coordinates of its document).
    QPointF scrollOrigin;
};

} // namespace ambrix

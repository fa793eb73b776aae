#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QList>

namespace ambrix {

// What the grid has to do with a published update.
enum class LaunchpadDisplayChangeKind {
    // The same cells stand in the same order on the same pages: refresh the content (title,
    // icon, folder preview) of the cells the grid already has.
    contentOnly,
    // Rebuild the pages from the update's groups.
    structure,
};

// How a publish decides its change kind.
enum class DisplayUpdateMode {
    // structure, unless the new layout equals the previous one (compared by snapshot).
    automatic = 0,
    contentOnly = 1,
    structure = 2,
};

// One publish of the display model: the cells to show in display order, the page count and the
// change kind. The groups are shared references: an edit made in place to a group is seen
// through every update that holds it.
struct LaunchpadDisplayUpdate {
    QList<LaunchpadGroupPtr> groups;
    // 0 only for the custom order of an empty arrangement; at least 1 otherwise.
    int totalPages = 0;
    LaunchpadDisplayChangeKind changeKind = LaunchpadDisplayChangeKind::structure;
};

} // namespace ambrix

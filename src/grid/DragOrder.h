#pragma once

#include "catalog/LaunchpadDataManager.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace ambrix {

class LaunchpadGroupView;

// Where a drop put the dragged cell, read off the grid's tile lists (the drag's working copy) as
// a place the data manager understands: beside a neighbouring cell on its page, or alone on a
// page of its own next to a neighbour's page. Only the dragged cell moves during a drag; the
// other cells keep their sequence, so that one place is the whole of the move. Cells in `ignored`
// (a folder a drag out emptied, still shown while it closes) are no neighbours.
namespace DragOrder {

using GroupPlace = LaunchpadDataManager::GroupPlace;

// Paged browsing: each list is a page in its sequence (a page added during the drag included);
// a cell in no list (carried to a page that was not there) goes on a page of its own at the end.
GroupPlace placeOnPages(const QList<QStringList>& pages, const QString& sourceId, const QSet<QString>& ignored = {});
// The sheet: the cells in sequence with their groups' pages; the dragged cell took the page of
// the cell it was dropped beside.
GroupPlace placeOnSheet(const QStringList& sheet, const QList<int>& pages, const QString& sourceId,
                        const QSet<QString>& ignored = {});

GroupPlace placeOnPages(const QList<QList<LaunchpadGroupView*>>& pages, const QString& sourceId,
                        const QSet<QString>& ignored);
GroupPlace placeOnSheet(const QList<LaunchpadGroupView*>& sheet, const QString& sourceId, const QSet<QString>& ignored);

} // namespace DragOrder

} // namespace ambrix

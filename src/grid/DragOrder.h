#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QList>
#include <QSet>
#include <QString>

namespace ambrix {

class LaunchpadGroupView;

// The arrangement a drop writes, read off the grid's tile lists (the drag's working copy): each
// cell's group once, copied (the cells keep their own group objects, the model its own), with the
// page and order its place gives it. A group of the model that the grid does not show (none
// should be missing in custom sort) keeps its place after the others rather than leaving the
// store; a folder in `dropped` (a drag out emptied it) is gone with the drop.
namespace DragOrder {

// Paged browsing: the page is the list's index, the order the place in it.
QList<LaunchpadGroupPtr> fromPages(const QList<QList<LaunchpadGroupView*>>& pages,
                                   const QList<LaunchpadGroupPtr>& modelGroups, const QSet<QString>& dropped);
// The sheet: every cell keeps its group's page and is numbered within it in sheet order.
QList<LaunchpadGroupPtr> fromSheet(const QList<LaunchpadGroupView*>& sheet, const QList<LaunchpadGroupPtr>& modelGroups,
                                   const QSet<QString>& dropped);

} // namespace DragOrder

} // namespace ambrix

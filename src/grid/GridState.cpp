#include "grid/GridState_p.h"

#include "cells/LaunchpadGroupView.h"
#include "grid/BrowsingLayout.h"
#include "platform/ui/FlippedGeometry.h"

#include <QWidget>

namespace ambrix {

bool GridState::adoptLayout(BrowsingLayout& next, BrowsingLayout& other)
{
    if (layout == &next) {
        return false;
    }
    // The old layout's cells all go back to the pool before the new layout takes any: a cell is
    // on the pages, on the sheet or in the pool, never in two of them. A cell left listed by the
    // layout that is no longer used outlives its pooling and is deleted under that list.
    releaseAllCells();
    next.releaseCells();
    other.releaseCells();
    if (layout) {
        layout->container()->hide();
    }
    snapshot.reset();
    layout = &next;
    return true;
}

void GridState::releaseAllCells()
{
    for (LaunchpadGroupView* cell : std::as_const(mountedGroupViewsByID)) {
        pool->put(cell);
    }
    // A listed cell the index lost (a drag's working copy) is pooled too, or it would stay
    // listed nowhere and parented to a page about to go.
    for (const QList<LaunchpadGroupView*>& page : std::as_const(pageGroupViews)) {
        for (LaunchpadGroupView* cell : page) {
            if (mountedGroupViewsByID.value(cell->group()->id()) != cell) {
                pool->put(cell);
            }
        }
    }
    for (LaunchpadGroupView* cell : std::as_const(scrollGroupViews)) {
        if (mountedGroupViewsByID.value(cell->group()->id()) != cell) {
            pool->put(cell);
        }
    }
    mountedGroupViewsByID.clear();
    // The pages go with the cells that are not reused: those wait on them, hidden, and move only
    // when they are placed again.
    for (QWidget* page : std::as_const(pageViews)) {
        pool->retire(page);
    }
    pageViews.clear();
    pageGroupViews.clear();
    scrollGroupViews.clear();
}

void GridState::rebuildMountedIndex()
{
    mountedGroupViewsByID.clear();
    for (LaunchpadGroupView* cell : std::as_const(scrollGroupViews)) {
        mountedGroupViewsByID.insert(cell->group()->id(), cell);
    }
    for (const QList<LaunchpadGroupView*>& page : std::as_const(pageGroupViews)) {
        for (LaunchpadGroupView* cell : page) {
            mountedGroupViewsByID.insert(cell->group()->id(), cell);
        }
    }
}

LaunchpadGroupView* GridState::findCell(const LaunchpadGroupPtr& group, QWidget* parent)
{
    LaunchpadGroupView* cell = mountedGroupViewsByID.value(group->id());
    if (!cell) {
        cell = pool->take(group->id());
    }
    if (cell) {
        cell->applyGroup(group);
        return cell;
    }
    // The cell gets a group object of its own, which later updates overwrite by value: what a
    // drag edits in a cell (a folder's applications, a tile's page) never reaches the display
    // model before the drop writes it, and a drag cut off leaves the model as it was loaded.
    return new LaunchpadGroupView(group->copy(), parent ? parent : pool->holder());
}

QList<LaunchpadGroupView*> GridState::allCells() const
{
    QList<LaunchpadGroupView*> cells;
    for (const QList<LaunchpadGroupView*>& page : pageGroupViews) {
        cells += page;
    }
    cells += scrollGroupViews;
    cells += folderCells;
    return cells;
}

QRectF GridState::pageCellOrigin(int index) const
{
    const double h = widget.height();
    const QRectF yUp = pageCellFrame(index, geometry.columns, geometry.columnSize, geometry.contentX, geometry.contentY, h);
    return QRectF(platform::toQtRect(yUp, h).toRect());
}

QRectF GridState::scrollCellOrigin(int index) const
{
    return QRectF(
        sheetCellFrame(index, geometry.columns, geometry.columnSize, geometry.contentX, geometry.contentY).toRect());
}

QRectF GridState::cellFrameOnPage(int page, int index) const
{
    const double h = widget.height();
    const QRectF yUp = pageCellFrame(index, geometry.columns, geometry.columnSize, geometry.contentX, geometry.contentY, h);
    // Page p lies at p × W inside the pages container, which shows page currentPage at x 0.
    return platform::toQtRect(yUp, h).translated((page - currentPage) * widget.width(), 0);
}

QList<LaunchpadAppPtr> GridState::tileApps(const LaunchpadGroup& group)
{
    return group.isFolder() ? group.displayApps().mid(0, 9) : group.apps().mid(0, 1);
}

} // namespace ambrix

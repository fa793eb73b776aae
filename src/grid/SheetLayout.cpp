#include "grid/SheetLayout.h"

#include "app/AppState.h"
#include "catalog/PageCapacity.h"
#include "cells/LaunchpadGroupView.h"
#include "grid/FlippedView.h"
#include "grid/GridState_p.h"
#include "grid/PagedLayout.h"
#include "grid/VerticalOnlyScrollView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ambrix {

SheetLayout::SheetLayout(GridState& state, GridHost& host) : BrowsingLayout(state, host)
{
    auto* scroll = new VerticalOnlyScrollView(&state.widget);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAllowsVerticalScrolling(true);
    // A press on the sheet's empty space is one on the grid's.
    QPointer<QWidget> weakView(&state.widget);
    scroll->onMouseDown = [weakView, &host](QMouseEvent* event) {
        if (weakView) {
            host.emptySpacePressed(event);
        }
    };
    scroll->hide();
    scrollArea_ = scroll;
}

QWidget* SheetLayout::container() const
{
    return scrollArea_;
}

QList<QList<QString>> SheetLayout::pageGroupIDs(const QList<LaunchpadGroupPtr>& groups, int) const
{
    QList<QString> ids;
    ids.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        ids.append(group->id());
    }
    return {ids};
}

QList<LaunchpadGroupPtr> SheetLayout::firstScreenGroups() const
{
    const QList<LaunchpadGroupPtr>& groups = state_.displayGroups;
    const qsizetype capacity = pageCapacity(AppState::shared());
    return groups.mid(0, std::min(groups.size(), capacity));
}

QList<LaunchpadGroupView*> SheetLayout::visibleCells() const
{
    return state_.scrollGroupViews;
}

void SheetLayout::returnFromSearch(const SearchReturnPosition& position)
{
    setOffset(position.scrollOrigin.y());
}

// --- Offset ----------------------------------------------------------------------------------------

double SheetLayout::contentHeight() const
{
    const GridGeometry& g = state_.geometry;
    return scrollContentHeight(static_cast<int>(state_.scrollGroupViews.size()), g.columns, g.columnSize.height(),
                               g.contentY, state_.widget.height());
}

double SheetLayout::offset() const
{
    return scrollArea_->verticalScrollBar()->value();
}

void SheetLayout::setOffset(double y)
{
    const double maximum = std::max(contentHeight() - state_.widget.height(), 0.0);
    const double clamped = std::min(std::max(y, 0.0), maximum);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::ceil(maximum)));
    bar->setValue(static_cast<int>(std::lround(clamped)));
}

// --- Building the sheet ----------------------------------------------------------------------------

void SheetLayout::releaseDocument()
{
    // The cells leave while the document is still in the window: taken out first, the document
    // would be a window of its own, and moving each cell from it into this window walks the
    // focus chain of all the cells still there (thousands, each time).
    if (QWidget* document = scrollArea_->widget()) {
        state_.pool->releaseCellsOf(document);
        delete scrollArea_->takeWidget();
    }
}

void SheetLayout::rebuild()
{
    const double previousOffset = offset();
    state_.releaseAllCells();
    host_.hidePageIndicator();
    host_.pagedLayout().container()->hide();
    if (!host_.isLoading() || !state_.displayGroups.isEmpty()) {
        scrollArea_->show();
    }

    // The old document goes; its cells wait in the holder until they are placed again.
    releaseDocument();
    // The new document is in the window before the cells move in, for the same reason.
    auto* document = new FlippedView;
    document->setAttribute(Qt::WA_NoSystemBackground);
    scrollArea_->setGeometry(state_.widget.rect());
    scrollArea_->setWidget(document);
    const GridGeometry& g = state_.geometry;
    const QList<LaunchpadGroupPtr>& groups = state_.displayGroups;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        LaunchpadGroupView* cell = state_.findCell(groups[i]);
        state_.pool->remove(groups[i]->id());
        cell->setParent(document);
        host_.bringCellToState(cell, true);
        cell->setGeometry(sheetCellFrame(static_cast<int>(i), g.columns, g.columnSize, g.contentX, g.contentY).toRect());
        state_.scrollGroupViews.append(cell);
    }
    document->resize(state_.widget.width(), static_cast<int>(std::ceil(contentHeight())));
    document->show();
    state_.rebuildMountedIndex();
    setOffset(previousOffset);
    host_.restoreSelection();
}

// --- Input -----------------------------------------------------------------------------------------

void SheetLayout::wheel(QWheelEvent* event, const ScrollInput&)
{
    QApplication::sendEvent(scrollArea_, event);
}

bool SheetLayout::stepPastEdge(int, int, SelectionDirection direction)
{
    const double row = state_.geometry.columnSize.height();
    const double step = direction == SelectionDirection::left || direction == SelectionDirection::up ? -row : row;
    const double y = offset();
    const double target = std::min(std::max(y + step, 0.0), std::max(contentHeight() - state_.widget.height(), 0.0));
    if (std::abs(target - y) <= 0.5) {
        return false;
    }
    setOffset(target);
    return true;
}

void SheetLayout::revealCell(LaunchpadGroupView* cell)
{
    if (!state_.scrollGroupViews.contains(cell)) {
        return;
    }
    const QRect frame = cell->geometry();
    const double y = offset();
    const double visible = state_.widget.height();
    if (frame.top() < y) {
        setOffset(frame.top());
    } else if (frame.bottom() + 1 > y + visible) {
        setOffset(frame.bottom() + 1 - visible);
    }
}

} // namespace ambrix

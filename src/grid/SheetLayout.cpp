#include "grid/SheetLayout.h"

#include "catalog/PageCapacity.h"
#include "grid/FlippedView.h"
#include "grid/LaunchpadContentView.h"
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

SheetLayout::SheetLayout(LaunchpadContentView& view) : BrowsingLayout(view)
{
    auto* scroll = new VerticalOnlyScrollView(&view);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAllowsVerticalScrolling(true);
    // A press on the sheet's empty space is one on the grid's.
    QPointer<LaunchpadContentView> weakView(&view);
    scroll->onMouseDown = [weakView](QMouseEvent* event) {
        if (weakView) {
            weakView->mousePressEvent(event);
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
    const QList<LaunchpadGroupPtr>& groups = view_.displayGroups_;
    const qsizetype capacity = pageCapacity(view_.appState());
    return groups.mid(0, std::min(groups.size(), capacity));
}

QList<LaunchpadGroupView*> SheetLayout::visibleCells() const
{
    return view_.scrollGroupViews_;
}

void SheetLayout::returnFromSearch(const SearchReturnPosition& position)
{
    setOffset(position.scrollOrigin.y());
}

// --- Offset ----------------------------------------------------------------------------------------

double SheetLayout::contentHeight() const
{
    const GridGeometry& g = view_.geometry_;
    return scrollContentHeight(static_cast<int>(view_.scrollGroupViews_.size()), g.columns, g.columnSize.height(),
                               g.contentY, view_.height());
}

double SheetLayout::offset() const
{
    return scrollArea_->verticalScrollBar()->value();
}

void SheetLayout::setOffset(double y)
{
    const double maximum = std::max(contentHeight() - view_.height(), 0.0);
    const double clamped = std::min(std::max(y, 0.0), maximum);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::ceil(maximum)));
    bar->setValue(static_cast<int>(std::lround(clamped)));
}

// --- Building the sheet ----------------------------------------------------------------------------

void SheetLayout::releaseDocument()
{
    if (QWidget* document = scrollArea_->takeWidget()) {
        view_.pool_->releaseCellsOf(document);
        delete document;
    }
}

void SheetLayout::rebuild()
{
    LaunchpadContentView& v = view_;
    const double previousOffset = offset();
    v.releaseAllCells();
    v.hidePageIndicator();
    v.paged_->container()->hide();
    if (!v.isLoading() || !v.displayGroups_.isEmpty()) {
        scrollArea_->show();
    }

    // The old document goes; its cells wait in the holder until they are placed again.
    releaseDocument();
    auto* document = new FlippedView;
    document->setAttribute(Qt::WA_NoSystemBackground);
    const GridGeometry& g = v.geometry_;
    const QList<LaunchpadGroupPtr>& groups = v.displayGroups_;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        LaunchpadGroupView* cell = v.findCell(groups[i]);
        v.pool_->remove(groups[i]->id());
        cell->setParent(document);
        v.bringCellToState(cell, true);
        cell->setGeometry(sheetCellFrame(static_cast<int>(i), g.columns, g.columnSize, g.contentX, g.contentY).toRect());
        v.scrollGroupViews_.append(cell);
    }
    document->resize(v.width(), static_cast<int>(std::ceil(contentHeight())));
    scrollArea_->setGeometry(v.rect());
    scrollArea_->setWidget(document);
    document->show();
    v.rebuildMountedIndex();
    setOffset(previousOffset);
    v.restoreSelection();
}

// --- Input -----------------------------------------------------------------------------------------

void SheetLayout::wheel(QWheelEvent* event, const ScrollInput&)
{
    QApplication::sendEvent(scrollArea_, event);
}

bool SheetLayout::stepPastEdge(int, int, SelectionDirection direction)
{
    const double row = view_.geometry_.columnSize.height();
    const double step = direction == SelectionDirection::left || direction == SelectionDirection::up ? -row : row;
    const double y = offset();
    const double target = std::min(std::max(y + step, 0.0), std::max(contentHeight() - view_.height(), 0.0));
    if (std::abs(target - y) <= 0.5) {
        return false;
    }
    setOffset(target);
    return true;
}

void SheetLayout::revealCell(LaunchpadGroupView* cell)
{
    if (!view_.scrollGroupViews_.contains(cell)) {
        return;
    }
    const QRect frame = cell->geometry();
    const double y = offset();
    const double visible = view_.height();
    if (frame.top() < y) {
        setOffset(frame.top());
    } else if (frame.bottom() + 1 > y + visible) {
        setOffset(frame.bottom() + 1 - visible);
    }
}

} // namespace ambrix

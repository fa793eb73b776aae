#include "grid/SheetLayout.h"

#include "app/AppState.h"
#include "catalog/PageCapacity.h"
#include "cells/LaunchpadGroupView.h"
#include "grid/FlippedView.h"
#include "grid/GridState_p.h"
#include "grid/PagedLayout.h"
#include "grid/VerticalOnlyScrollView.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/NextFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ambrix {

namespace {

// How long one turn of the main queue places cells before it lets input and paints in.
constexpr qint64 sliceNanoseconds = 4'000'000;
// Seconds the cells left for later wait for the window's next picture before they come anyway.
constexpr double pendingCellsTimeout = 0.5;
// How far beyond the view, in screens, chunks are shown: their cells hold their pictures, so a
// scroll finds them drawn. The chunks farther away are hidden and let their pictures go.
constexpr double shownMarginScreens = 0.5;

} // namespace

// A chunk of the sheet's rows: a widget at the document's origin, so that its cells' frames are
// the document's, as high as its last row. Outside a drag its mask is its rows.
class SheetLayout::Chunk final : public FlippedView {
public:
    Chunk(QWidget* document, int top, int bottom) : FlippedView(document), top(top), bottom(bottom)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(0, 0, document->width(), bottom);
    }
    void maskToRows() { setMask(QRegion(0, top, width(), bottom - top)); }

    // The rows of the document it holds cells of: from `top` to `bottom`, exclusive.
    int top;
    int bottom;
    // On the sheet; false once retired to the pool.
    bool live = true;
};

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
    // A scroll (wheel, keys, a reveal, a jump) past the cells placed so far places those in view
    // and a screen below first.
    const auto placeInView = [this, weakView](int value) {
        if (!weakView || !isActive()) {
            return;
        }
        if (hasPendingCells()) {
            placeThrough(value + 2.0 * state_.widget.height());
        }
        showChunksNearView();
    };
    offsetWatch_ = QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll, placeInView);
}

SheetLayout::~SheetLayout()
{
    // The scroll area outlives the layout by a little (it goes with the grid view's children).
    QObject::disconnect(offsetWatch_);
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
    // The groups still to come count from the start: the scroll range stays as the slices come.
    qsizetype count = state_.scrollGroupViews.size();
    if (hasPendingCells()) {
        count += state_.displayGroups.size() - placedGroups_;
    }
    const GridGeometry& g = state_.geometry;
    return scrollContentHeight(static_cast<int>(count), g.columns, g.columnSize.height(), g.contentY,
                               state_.widget.height());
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

bool SheetLayout::hasPendingCells() const
{
    return pendingActive_ && placedGroups_ < state_.displayGroups.size();
}

bool SheetLayout::isActive() const
{
    return state_.layout == this;
}

int SheetLayout::rowsPerChunk() const
{
    const double row = state_.geometry.columnSize.height();
    const int screenRows = row > 0 ? static_cast<int>(std::ceil(state_.widget.height() / row)) : 1;
    return std::max(1, (screenRows + 1) / 2);
}

void SheetLayout::retire(Chunk* chunk)
{
    // Moved above the document, out of view, in one step: hiding it would send an event to each
    // of its cells. Its cells wait there, pooled, until they are placed again or pruned.
    chunk->live = false;
    chunk->move(0, -chunk->height() - 1);
    state_.pool->retire(chunk, CellPool::Retirement::outOfView);
}

void SheetLayout::releaseDocument()
{
    ++generation_;
    pendingActive_ = false;
    placedGroups_ = 0;
    for (Chunk* chunk : std::as_const(chunks_)) {
        retire(chunk);
    }
    chunks_.clear();
    dragging_ = false;
}

void SheetLayout::fitDocument()
{
    QWidget* document = scrollArea_->widget();
    if (!document) {
        return;
    }
    const int height = static_cast<int>(std::ceil(contentHeight()));
    document->resize(state_.widget.width(), height);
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

    // The old chunks go out of view with their cells in them; those of groups still shown are
    // taken from there.
    releaseDocument();
    scrollArea_->setGeometry(state_.widget.rect());
    if (!scrollArea_->widget()) {
        // The document is in the window before any cell moves in: a cell moved from another
        // window walks the focus chain of every cell still there.
        auto* document = new FlippedView;
        document->setAttribute(Qt::WA_NoSystemBackground);
        scrollArea_->setWidget(document);
    }
    pendingActive_ = !state_.displayGroups.isEmpty();
    fitDocument();
    // The rows in view come at once (setting the offset may already place more); the rows
    // below follow from the top in later turns.
    setOffset(previousOffset);
    placeThrough(offset() + state_.widget.height());
    state_.rebuildMountedIndex();
    host_.restoreSelection();
    if (hasPendingCells()) {
        if (state_.widget.isVisible()) {
            placeSlicesAfterNextFrame();
        } else {
            // No picture is coming to wait for.
            placeSliceLater();
        }
    }
}

void SheetLayout::placeThrough(double y)
{
    const GridGeometry& g = state_.geometry;
    while (hasPendingCells()) {
        const double top = sheetCellFrame(static_cast<int>(placedGroups_), g.columns, g.columnSize, g.contentX,
                                          g.contentY).top();
        if (top >= y) {
            return;
        }
        placeNextChunk();
    }
}

void SheetLayout::placeNextChunk()
{
    QWidget* document = scrollArea_->widget();
    const GridGeometry& g = state_.geometry;
    const QList<LaunchpadGroupPtr>& groups = state_.displayGroups;
    const qsizetype first = placedGroups_;
    const qsizetype chunkCells = static_cast<qsizetype>(rowsPerChunk()) * std::max(g.columns, 1);
    const qsizetype last = std::min(groups.size(), first + chunkCells);
    const auto frame = [&g](qsizetype i) {
        return sheetCellFrame(static_cast<int>(i), g.columns, g.columnSize, g.contentX, g.contentY).toRect();
    };
    const int top = frame(first).top();
    const int bottom = frame(last - 1).bottom() + 1;
    // Hidden while its cells go in, shown once: one question to the X server for the chunk. It
    // takes the pointer and paints within its rows only (but during a drag).
    auto* chunk = new Chunk(document, top, bottom);
    chunk->hide();
    if (!dragging_) {
        chunk->maskToRows();
    }
    for (qsizetype i = first; i < last; ++i) {
        LaunchpadGroupView* cell = state_.findCell(groups[i], chunk);
        state_.pool->remove(groups[i]->id());
        if (cell->parentWidget() != chunk) {
            cell->setParent(chunk);
        }
        host_.bringCellToState(cell, true);
        cell->setGeometry(frame(i));
        if (cell->isHidden()) {
            cell->show();
        }
        state_.scrollGroupViews.append(cell);
        state_.mountedGroupViewsByID.insert(groups[i]->id(), cell);
    }
    chunk->setVisible(isNearView(top, bottom));
    chunks_.append(chunk);
    placedGroups_ = last;
    if (placedGroups_ >= groups.size()) {
        pendingActive_ = false;
    }
}

bool SheetLayout::isNearView(int top, int bottom) const
{
    const double height = state_.widget.height();
    const double y = offset();
    return bottom > y - shownMarginScreens * height && top < y + (1.0 + shownMarginScreens) * height;
}

void SheetLayout::showChunksNearView()
{
    for (Chunk* chunk : std::as_const(chunks_)) {
        const bool near = isNearView(chunk->top, chunk->bottom);
        // During a drag none is hidden: the dragged cell's chunk keeps it.
        if (near ? chunk->isHidden() : !chunk->isHidden() && !dragging_) {
            chunk->setVisible(near);
        }
    }
}

void SheetLayout::placeSliceLater()
{
    const int generation = generation_;
    QPointer<QWidget> weakView(&state_.widget);
    platform::DispatchQueue::main().async([this, weakView, generation] {
        if (!weakView || generation != generation_ || !isActive() || !hasPendingCells()) {
            return;
        }
        // A few milliseconds' worth a turn, so that frames and input come in between.
        QElapsedTimer clock;
        clock.start();
        do {
            placeNextChunk();
        } while (hasPendingCells() && clock.nsecsElapsed() < sliceNanoseconds);
        if (hasPendingCells()) {
            placeSliceLater();
        }
    });
}

void SheetLayout::placeSlicesAfterNextFrame()
{
    if (waitsForFrame_) {
        return;
    }
    waitsForFrame_ = true;
    QPointer<QWidget> weakView(&state_.widget);
    platform::afterNextFrame(state_.widget.window(), pendingCellsTimeout, [this, weakView] {
        if (weakView) {
            waitsForFrame_ = false;
            if (isActive() && hasPendingCells()) {
                placeSliceLater();
            }
        }
    });
}

bool SheetLayout::prepareForDrag()
{
    if (!scrollArea_->widget()) {
        return false;
    }
    if (dragging_) {
        return true;
    }
    // The drag reorders the whole sheet: every cell is placed. Cells move across rows, and so
    // across chunks: the chunks paint their cells wherever they are until the drag ends. The
    // pointer is the drag's meanwhile, whatever is under it.
    placeThrough(std::numeric_limits<double>::infinity());
    dragging_ = true;
    for (Chunk* chunk : std::as_const(chunks_)) {
        chunk->clearMask();
    }
    return true;
}

void SheetLayout::endDrag()
{
    if (!dragging_) {
        return;
    }
    dragging_ = false;
    for (Chunk* chunk : std::as_const(chunks_)) {
        chunk->maskToRows();
    }
    showChunksNearView();
}

SheetLayout::Chunk* SheetLayout::chunkAt(double y) const
{
    if (chunks_.isEmpty()) {
        return nullptr;
    }
    // The chunks stand in the order of their rows: a drag's reflow asks this for every cell.
    const auto it = std::upper_bound(chunks_.cbegin(), chunks_.cend(), y,
                                     [](double value, const Chunk* chunk) { return value < chunk->bottom; });
    return it != chunks_.cend() ? *it : chunks_.last();
}

QWidget* SheetLayout::chunkInView() const
{
    return chunkAt(offset());
}

void SheetLayout::keepInChunksOfRows(const QList<QWidget*>& cells, const QList<QRectF>& frames)
{
    for (qsizetype i = 0; i < cells.size() && i < frames.size(); ++i) {
        QWidget* cell = cells[i];
        const QRectF& frame = frames[i];
        Chunk* chunk = chunkAt(frame.top());
        if (!chunk || cell->parentWidget() == chunk) {
            continue;
        }
        // A row past the last chunk's (a cell more at the end) becomes that chunk's.
        if (frame.bottom() > chunk->bottom) {
            chunk->bottom = static_cast<int>(std::ceil(frame.bottom()));
            chunk->resize(chunk->width(), chunk->bottom);
        }
        // Every chunk stands at the document's origin: the cell keeps its frame.
        const bool shown = !cell->isHidden();
        const QRect current = cell->geometry();
        cell->setParent(chunk);
        cell->setGeometry(current);
        if (shown) {
            cell->show();
        }
    }
}

bool SheetLayout::holds(const QWidget* cell) const
{
    const auto* chunk = cell ? dynamic_cast<const Chunk*>(cell->parentWidget()) : nullptr;
    return chunk && chunk->live;
}

// --- Input -----------------------------------------------------------------------------------------

void SheetLayout::wheel(QWheelEvent* event, const ScrollInput&)
{
    // A scroll area takes the wheel through its viewport; sent to the area itself it is dropped
    // (a wheel over the search bar, or a carried tile near it, scrolled nothing).
    QApplication::sendEvent(scrollArea_->viewport(), event);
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
    const qsizetype index = state_.scrollGroupViews.indexOf(cell);
    if (index < 0) {
        return;
    }
    // Its place on the document (its chunk's coordinates are not the document's).
    const QRect frame = state_.scrollCellOrigin(static_cast<int>(index)).toRect();
    const double y = offset();
    const double visible = state_.widget.height();
    if (frame.top() < y) {
        setOffset(frame.top());
    } else if (frame.bottom() + 1 > y + visible) {
        setOffset(frame.bottom() + 1 - visible);
    }
}

} // namespace ambrix

#pragma once

#include "grid/BrowsingLayout.h"

#include <QObject>

class QScrollArea;

namespace ambrix {

// The scroll style: every cell on one sheet, a flipped document in a scroll area that moves only
// up and down. It owns the scroll area and its offset; the wheel scrolls the sheet, and the arrow
// keys scroll it by a row past the selection's edge.
//
// The cells stand in chunks of rows: widgets over the document that take the pointer and paint
// within their rows only, each hidden while its cells go in and shown once (showing a cell in a
// widget on screen asks the X server where the pointer is: a round trip per cell). Only the
// chunks in view and half a screen around it are shown: their cells ask for their icons and hold
// the pictures; a hidden chunk's cells let them go, so the icons of thousands of rows never
// crowd the repository's cache or the memory. A scroll shows and hides chunks as it goes. A rebuild
// places the chunks in view and a screen below; the rest follow from the top, a few
// milliseconds' worth a turn, after the window's next picture, and a scroll that reaches past
// them places what it needs first. The old chunks are moved out of view in one step each and
// retired to the pool with their cells in them: those of groups still shown are taken from there,
// the others go with the pool's prune. The sheet's cells are always the first ones of the display
// groups, in order; the document is as high as all of them from the start.
class SheetLayout final : public BrowsingLayout {
public:
    explicit SheetLayout(GridState& state, GridHost& host);
    ~SheetLayout() override;

    BrowsingStyleType style() const override { return BrowsingStyleType::scroll; }
    QWidget* container() const override;
    void rebuild() override;
    QList<QList<QString>> pageGroupIDs(const QList<LaunchpadGroupPtr>& groups, int totalPages) const override;
    QList<LaunchpadGroupPtr> firstScreenGroups() const override;
    QList<LaunchpadGroupView*> visibleCells() const override;
    void turnToGroup(const QString&) override {}
    void goHome() override { setOffset(0); }
    void showSearchFromStart() override { setOffset(0); }
    void returnFromSearch(const SearchReturnPosition& position) override;
    bool hasPages() const override { return false; }
    void previousPage() override {}
    void nextPage() override {}
    void wheel(QWheelEvent* event, const ScrollInput& input) override;
    void scroll(const ScrollInput&) override {}
    bool stepPastEdge(int index, int count, SelectionDirection direction) override;
    void revealCell(LaunchpadGroupView* cell) override;
    void releaseCells() override { releaseDocument(); }

    QScrollArea* scrollArea() const { return scrollArea_; }
    // The document's visible top, and a new one (kept within the document).
    double offset() const;
    void setOffset(double y);
    // The document's height for the cells on it: the view's height at the least.
    double contentHeight() const;
    // Moves the chunks out of view and retires them to the pool with their cells; the slices
    // still to come are dropped.
    void releaseDocument();
    // Readies the sheet for a drag, which moves cells across rows: places the cells still to
    // come, and lets every chunk paint its cells outside its rows until endDrag. False without a
    // document.
    bool prepareForDrag();
    // Back to chunks that paint and take the pointer within their rows, once no drag moves cells.
    void endDrag();
    // Puts each cell into the chunk of the rows its frame (the document's coordinates) is in, so
    // that it is shown there once the drag ends; the cells keep their frames.
    void keepInChunksOfRows(const QList<QWidget*>& cells, const QList<QRectF>& frames);
    // The chunk whose rows are in view at the top: a parent for a cell made during a drag.
    QWidget* chunkInView() const;
    // Whether the cell stands on the sheet (in one of its chunks, not a retired one).
    bool holds(const QWidget* cell) const;
    // The document (and the cells' container) as high as the sheet's content.
    void fitDocument();
    // Places the chunks still to come down to `y` in the document (all of them for infinity).
    void placeThrough(double y);
    // Whether cells are still to be placed in later turns.
    bool hasPendingCells() const;

private:
    class Chunk;

    bool isActive() const;
    // The chunk whose rows hold `y`; the last one past them; null without chunks.
    Chunk* chunkAt(double y) const;
    int rowsPerChunk() const;
    // Places the next chunk of rows: its cells taken from where they wait, or made.
    void placeNextChunk();
    void placeSliceLater();
    void placeSlicesAfterNextFrame();
    void retire(Chunk* chunk);
    // Whether rows from `top` to `bottom` of the document are in view or near enough to be shown.
    bool isNearView(int top, int bottom) const;
    // Shows the chunks in view or near it and hides the others.
    void showChunksNearView();

    QScrollArea* scrollArea_ = nullptr;
    // The chunks of the sheet, from the top.
    QList<Chunk*> chunks_;
    // Between prepareForDrag and endDrag (or the next rebuild).
    bool dragging_ = false;
    // How many display groups have their cells on the sheet; the rest come in later turns.
    qsizetype placedGroups_ = 0;
    bool pendingActive_ = false;
    // Bumped by every rebuild and release: a slice scheduled before it does nothing.
    int generation_ = 0;
    bool waitsForFrame_ = false;
    // The scroll bar's watch that places the rows a scroll reaches; it ends with the layout.
    QMetaObject::Connection offsetWatch_;
};

} // namespace ambrix

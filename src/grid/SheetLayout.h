#pragma once

#include "grid/BrowsingLayout.h"

class QScrollArea;

namespace ambrix {

// The scroll style: every cell on one sheet, a flipped document in a scroll area that moves only
// up and down. It owns the scroll area and its offset; the wheel scrolls the sheet, and the arrow
// keys scroll it by a row past the selection's edge.
class SheetLayout final : public BrowsingLayout {
public:
    explicit SheetLayout(GridState& state, GridHost& host);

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
    // Takes the document out of the scroll area; its cells wait in the pool's holder.
    void releaseDocument();

private:
    QScrollArea* scrollArea_ = nullptr;
};

} // namespace ambrix

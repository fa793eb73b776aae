#pragma once

#include "grid/TileReflow.h"

#include <functional>

namespace ambrix {

class GridHost;
class GridState;
class LaunchpadGroupView;

// The tiles' reflows during a drag: every cell of a page, of the sheet or of the opened folder
// moves in 0.36 s to the slot its place in its tile list gives it. It owns the reflows (and so
// the model frames hit tests read) and reads the tile lists the drag edits. Main thread only.
class DragTileLayout {
public:
    DragTileLayout(GridState& state, GridHost& host);

    TileReflow& reflow() { return reflow_; }
    const TileReflow& reflow() const { return reflow_; }

    // `completion` runs once the reflow has ended (at once when there is nothing to move).
    // A page: a page that took a carried tile holds one too many, hidden, until the drop pages it.
    void page(int page, std::function<void()> completion = {});
    void sheet(std::function<void()> completion = {});
    // The opened folder's tiles; `dragged`, hidden under the preview, takes its slot at once.
    void openedFolder(const LaunchpadGroupView* dragged, std::function<void()> completion = {});

private:
    double openedFolderContentHeight(int count) const;

    GridState& state_;
    GridHost& host_;
    TileReflow reflow_;
};

} // namespace ambrix

#pragma once

#include "cells/AppIconDraggingDelegate.h"

#include <QList>
#include <QPointF>

#include <optional>

namespace ambrix {

class GridHost;
class GridState;
class LaunchpadGroupView;
class TileReflow;

// Where a dragged tile would go: the cells the pointer can aim at (those shown, at their model
// frames, so a reflow in progress does not move the targets under the pointer) and what the spot
// under the pointer means: a cell's insert or merge spot, the trailing space after the last tile
// of the dragged tile's list, or nothing. It reads the grid's tile lists and changes nothing.
// Main thread only.
class DragDropTargets {
public:
    DragDropTargets(GridState& state, GridHost& host, const TileReflow& reflow);

    struct Spot {
        enum class Kind { none, cell, trailingSpace };
        Kind kind = Kind::none;
        // For a cell's spot: the cell and what its spot means.
        LaunchpadGroupView* cell = nullptr;
        DragTargetAction action = DragTargetAction::merge;
    };
    // The spot at `p` (the grid view's coordinates) for a drag of `source`; nothing while the
    // grid searches. `reorders` says whether the sort lets tiles reflow (the trailing space
    // counts only then).
    Spot spotAt(const QPointF& p, LaunchpadGroupView* source, bool reorders) const;

    // The tile list holding `cell`: the opened folder's, the sheet's or its page's; null when
    // none does.
    QList<LaunchpadGroupView*>* cellListContaining(LaunchpadGroupView* cell) const;
    // The page whose tile list holds `cell`; -1 when none does.
    int pageIndexOf(const LaunchpadGroupView* cell) const;

private:
    // The cells that can be aimed at, topmost first.
    QList<LaunchpadGroupView*> candidates() const;
    QList<LaunchpadGroupView*> openedFolderCandidates() const;
    bool isInTrailingSpace(const QPointF& p, LaunchpadGroupView* source) const;

    // The grid's tile lists are the drag's working copy; the targets name cells of them.
    GridState& state_;
    GridHost& host_;
    const TileReflow& reflow_;
};

} // namespace ambrix

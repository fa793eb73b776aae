#pragma once

#include <QPointF>

namespace ambrix {

class LaunchpadGroupView;

// The screen edge a dragged tile rests at, for turning pages during a drag.
enum class DragEdgeZone { none, left, right };

// What dropping on the hovered spot would do.
enum class DragTargetAction { insertBefore, insertAfter, merge, moveToEnd };

// How a cell hands the drag of its tile to the grid. The grid is the only implementation.
class AppIconDraggingDelegate {
public:
    virtual ~AppIconDraggingDelegate() = default;

    // A drag of the cell's tile starts. `grabOffset` is where the pointer holds the tile, in Qt
    // coordinates measured from the top-left corner of the tile's frame.
    virtual void beginDragging(LaunchpadGroupView* cell, const QPointF& grabOffset) = 0;
    // The drag ends: `cancelled` false means the pointer was released and the armed drop is to be
    // carried out.
    virtual void endDragging(bool cancelled) = 0;
};

} // namespace ambrix

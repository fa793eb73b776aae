#pragma once

#include "catalog/LaunchpadGroup.h"
#include "cells/AppIconDraggingDelegate.h"
#include "grid/DragDropTargets.h"
#include "grid/DragEdgeFlip.h"
#include "grid/DragPointer.h"
#include "grid/DragRules.h"
#include "grid/DragTileLayout.h"
#include "grid/DropArming.h"
#include "grid/OpenedFolderDrag.h"
#include "platform/anim/FrameTicker.h"
#include "platform/ui/FileUrlDrag.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ambrix {

class AppState;
class GridHost;
class GridState;
class LaunchpadGroupView;

// One tile drag: the cell carried, its floating preview and what the drop needs.
struct LaunchpadDraggingItem {
    // The cell being dragged (hidden while the drag lasts).
    QPointer<LaunchpadGroupView> source;
    // The floating picture that follows the pointer, a child of the window's top widget.
    QPointer<QWidget> preview;
    // Where the pointer holds the tile, from the tile's top-left corner.
    QPointF offset;
    // The cell armed as merge target; it shows its merge highlight.
    QPointer<LaunchpadGroupView> target;
    // The dragged application's bundle; empty for a folder.
    QUrl appURL;
    // The Dock's rectangle (Qt global coordinates) taken at the start; none for a folder.
    std::optional<QRectF> dockRect;
    // The page shown at the start in paged browsing.
    std::optional<int> pageIndex;
    // The opened folder the tile was dragged out of.
    std::optional<QString> folderId;
};

// The grid's tile drag, from the lift to the drop's write: the floating preview and the per-frame
// loop, what an armed spot does to the tile lists, and the drop (make a folder, keep the reflowed
// order, or settle back). Its collaborators find the spot (DragDropTargets), arm it after 0.1 s
// (DropArming), run the tiles' reflows (DragTileLayout), handle drags in and out of an opened
// folder (OpenedFolderDrag), turn pages at the screen edges (DragEdgeFlip), and follow the pointer
// and hand the application to the Dock (DragPointer).
//
// Until the drop writes through the data manager, the grid's tile lists are the drag's working
// copy of the arrangement. Every completion of a drop carries the token of its drag: a drag
// started while the previous drop still animates, or a cancel, makes the old completions void.
// The grid view owns the controller and is its only user. Main thread only.
class LaunchpadDragController : public QObject {
public:
    LaunchpadDragController(GridState& state, GridHost& host);
    ~LaunchpadDragController() override;

    // What the drag needs from outside the grid; tests replace them. Keeping an application in
    // the Dock is the grid's host's (LaunchpadContentDelegate::dropAppOnDock).
    struct Services {
        // The Dock's rectangle in Qt global coordinates; none without a Dock.
        std::function<std::optional<QRectF>()> dockRect;
        // A session that hands the application's file URL to whoever accepts drops.
        std::function<std::unique_ptr<platform::FileUrlDragSession>()> makeDragSession;
        // The info toast shown on a reorder outside custom sort.
        std::function<void(const QString& message, double seconds)> showInfoToast;
        static Services standard();
    };
    Services services = Services::standard();

    // A drag of `cell` starts; `grabOffset` is where the pointer holds its tile.
    void begin(LaunchpadGroupView* cell, const QPointF& grabOffset);
    // The button is up (`cancelled` false: the armed drop is carried out) or the Dock took it.
    void end(bool cancelled);
    // Stops the drag and its animations at once (a hide); a drop already decided is written.
    void cancel();
    // The per-frame step of a drag (the frame ticker calls it).
    void trackDrag();
    // A page turn during a drag: the armed spot is dropped and, in custom sort, the dragged tile
    // goes from the current page to `newPage` with the pages.
    void carryDraggedTileToPage(int newPage);

    const std::optional<LaunchpadDraggingItem>& draggingItem() const { return item_; }
    bool isDragging() const { return item_.has_value(); }
    // The drop was handled: the cell's own release must not end the drag again.
    bool draggingEnded() const { return ended_; }
    // From a tile's lift until its drop has written the order: the tile lists are the drag's.
    bool isSessionActive() const;
    // A reflow, merge gap or settle of the tiles is animating.
    bool iconAnimate() const { return layout_.reflow().isAnimating(); }
    // The model frame of a cell (where a reflow puts it), in its parent's coordinates.
    QRectF modelFrame(const QWidget* cell) const { return layout_.reflow().modelFrame(cell); }

private:
    AppState& appState() const;
    // The per-frame loop and the watch of the scrolls end.
    void stopTracking();
    // Watches the sheet and the opened folder's panel for scrolls while the drag lasts.
    void followScrolls();

    // Arming.
    void updateDropTarget(const QPointF& p);
    void aimAt(const DragDropTargets::Spot& spot);
    // The sheet or the folder's panel scrolled under a pointer that may rest: the spot is the
    // one now under it, armed anew unless it is the very spot armed.
    void contentScrolled();
    void scheduleDropAction(DragTargetAction action, LaunchpadGroupView* cell);
    void scheduleMoveToEnd();
    void clearDropTarget();
    void applyDropAction(LaunchpadGroupView* cell, DragTargetAction action);
    void applyMoveToEnd();
    static void setCellMergeHighlight(LaunchpadGroupView* cell, bool on);
    // In custom sort, a page turn takes the dragged tile from `oldPage` to the end of `newPage`.
    void moveDraggedCell(LaunchpadGroupView* cell, int newPage, int oldPage);

    // The drop and its write.
    std::function<void()> commitOrderIfDragEndedCompletion();
    void commitOrderIfDragEnded(quint64 token);
    void commitDragOrder(bool inOpenedFolder);
    void finishDrag();
    void cleanUpDraggingItem();
    void settleDraggedTile();
    void finishSettle(quint64 token);
    void completeMerge(quint64 token, QPointer<LaunchpadGroupView> target);

    // The Dock.
    void updateDockDrag(const QPointF& globalPos);
    void finishDockSession(platform::FileUrlDragOperation operation, const QPointF& globalReleasePoint, quint64 token);

    // Drags inside an opened folder and out of it.
    // Applies an armed spot when both tiles are in the opened folder; false when it is not such
    // a spot and the grid's rules apply.
    bool applyOpenedFolderDropAction(LaunchpadGroupView* cell, DragTargetAction action);
    // Once the preview has left the folder's tiles: the tile becomes a grid cell of its own and
    // the folder closes. True when the tile left.
    bool dragOutOfOpenedFolder();

    GridState& state_;
    GridHost& host_;
    DragTileLayout layout_;
    DragDropTargets targets_;
    OpenedFolderDrag folderDrag_;
    std::optional<LaunchpadDraggingItem> item_;
    DragPointer pointer_;
    bool ended_ = false;
    DropArming arming_;
    platform::FrameTicker::SubscriptionId displayLink_ = 0;
    // The scroll bars of the sheet and the folder's panel, watched while the drag lasts.
    QList<QMetaObject::Connection> scrollWatches_;
    // The cell whose spot was armed (the same kind of spot on another cell keeps it).
    QPointer<LaunchpadGroupView> armedCell_;
    DragEdgeFlip edgeFlip_;
    quint64 token_ = 0;
    // The pointer when the pages last turned under the drag; spots wait until it moves.
    std::optional<QPointF> pointerAtPageTurn_;
    // The write of a drop still animating (merge or order); `immediate` skips waiting for reflows.
    std::function<void(bool immediate)> pendingDropWrite_;
    // The drop (by its token) whose order is written once the last running reflow has ended.
    std::optional<quint64> orderWriteAfterRelayouts_;
    // Whether a drop waiting for its reflows writes the opened folder's order.
    bool orderWriteInOpenedFolder_ = false;
    // The cell a drop moved, until the write hands the move to the catalogue: its group, and for
    // a tile carried out of a folder, the folder and the application.
    struct DroppedCell {
        QString groupId;
        std::optional<QString> folderId;
        QString appId;
    };
    std::optional<DroppedCell> droppedCell_;
};

} // namespace ambrix

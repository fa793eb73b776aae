#pragma once

#include "catalog/LaunchpadGroup.h"
#include "cells/AppIconDraggingDelegate.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ambrix {

class DragTileLayout;
class GridHost;
class GridState;
class LaunchpadGroupView;

// Tile drags that begin in an opened folder: reordering the folder's tiles (the drop writes the
// folder's order), and carrying a tile out of the folder, where it becomes a grid cell of its own
// while the folder closes behind it. As everywhere in a drag, only the views and the cells' groups
// change until the drop writes.
//
// A drag out edits the folder cell's own group object (the application leaves it), never the
// display model's. The drop's write carries that edit to the store; when the drag is cut off
// instead, nothing is written and the next display update shows the folder whole again. A folder
// a drag out empties is remembered until the drop's write leaves it out. Main thread only.
class OpenedFolderDrag {
public:
    // `orderWriteCompletion` makes the completion of a reflow that the drop's write may wait for.
    OpenedFolderDrag(GridState& state, GridHost& host, DragTileLayout& layout,
                     std::function<std::function<void()>()> orderWriteCompletion);

    // Whether `source` and `cell` are both tiles of the opened folder.
    bool holdsBoth(const LaunchpadGroupView* source, const LaunchpadGroupView* cell) const;
    // Moves `source` to the spot of `cell` in the folder; true when the tiles moved (they reflow).
    bool reorder(LaunchpadGroupView* source, LaunchpadGroupView* cell, DragTargetAction action);
    // Writes the opened folder's order: its tiles' applications in order.
    void writeOrder();

    struct TakenOut {
        LaunchpadGroupView* cell = nullptr;
        QString folderId;
    };
    // Once `preview` has left the folder's tiles (custom sort only): the dragged `tile` becomes a
    // new grid cell beside the folder on the current page or sheet, and the folder closes. None
    // while the tile is still over the folder or cannot leave it.
    std::optional<TakenOut> takeOut(LaunchpadGroupView* tile, const QWidget* preview, SortByType sortBy);

    // The folders drags out emptied since the last write.
    const QSet<QString>& emptiedFolderIds() const { return emptiedFolderIds_; }
    void forgetEmptiedFolders() { emptiedFolderIds_.clear(); }

private:
    LaunchpadGroupView* mountCell(const LaunchpadAppPtr& app, const LaunchpadGroupPtr& folderGroup);
    void removeEmptiedCell(LaunchpadGroupView* cell);

    GridState& state_;
    GridHost& host_;
    DragTileLayout& layout_;
    std::function<std::function<void()>()> orderWriteCompletion_;
    QSet<QString> emptiedFolderIds_;
    // Expires with this object: the folder's close completion may come after it.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace ambrix

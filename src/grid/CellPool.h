#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QHash>
#include <QList>
#include <QString>

class QWidget;

namespace ambrix {

class LaunchpadGroupView;

// The grid's cells of groups not shown now, kept by group identifier so that a rebuild, a search
// or a style change shows each group in the cell it had. They wait, never shown, in a hidden
// holder widget, where cells in flight (a drag's, a folder's) wait too.
class CellPool {
public:
    // The holder is a hidden child of `parent`.
    explicit CellPool(QWidget* parent);

    QWidget* holder() const { return holder_; }
    const QHash<QString, LaunchpadGroupView*>& cells() const { return cells_; }
    bool isEmpty() const { return cells_.isEmpty(); }
    LaunchpadGroupView* value(const QString& id) const { return cells_.value(id); }
    LaunchpadGroupView* take(const QString& id) { return cells_.take(id); }
    void remove(const QString& id) { cells_.remove(id); }
    // Keeps `cell` for its group; a cell kept before for the same group goes.
    void put(LaunchpadGroupView* cell);
    // Hides `cell` in the holder and keeps it for its group: a cell taken off the grid by a drop (a
    // merged tile, an emptied folder) is reused if its group comes back, else pruned.
    void park(LaunchpadGroupView* cell);
    // The cells still inside a container that goes away move to the holder (pooled or about to be).
    void releaseCellsOf(QWidget* container);
    // The cells of groups not among `groups` go.
    void prune(const QList<LaunchpadGroupPtr>& groups);

private:
    QWidget* holder_ = nullptr;
    QHash<QString, LaunchpadGroupView*> cells_;
};

} // namespace ambrix

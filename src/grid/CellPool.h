#pragma once

#include "catalog/LaunchpadGroup.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace ambrix {

class LaunchpadGroupView;

// The grid's cells of groups not shown now, kept by group identifier so that a rebuild, a search
// or a style change shows each group in the cell it had. A pooled cell waits hidden where it
// stood (on its page or the sheet's document) or, a new cell or one in flight (a drag's, a
// folder's), in a hidden holder widget; it moves only when it is placed again.
//
// Moving a widget costs Qt work for every widget it holds, and taking one out of the window walks
// the window's whole focus chain; a search over thousands of applications drops and places
// thousands of cells. So the pool moves no cell it drops, and destroys the dropped cells and the
// containers left with only such cells (retired pages and documents) a few milliseconds' worth at
// a time, in later turns of the main queue, so that input and paints come in between.
class CellPool {
public:
    // The holder is a hidden child of `parent`.
    explicit CellPool(QWidget* parent);
    ~CellPool();
    CellPool(const CellPool&) = delete;
    CellPool& operator=(const CellPool&) = delete;

    QWidget* holder() const { return holder_; }
    const QHash<QString, LaunchpadGroupView*>& cells() const { return cells_; }
    bool isEmpty() const { return cells_.isEmpty(); }
    LaunchpadGroupView* value(const QString& id) const { return cells_.value(id); }
    LaunchpadGroupView* take(const QString& id) { return cells_.take(id); }
    void remove(const QString& id) { cells_.remove(id); }
    // Keeps `cell` for its group, hidden where it stands; a cell kept before for the same group
    // goes.
    void put(LaunchpadGroupView* cell);
    // Keeps a cell made in the holder ahead of the update that will show it (the first results of
    // a query waiting for its quiet): no prune drops it before the next update; the cells made
    // ahead before for other groups than `keep` go now.
    void putAhead(LaunchpadGroupView* cell);
    void keepAhead(const QSet<QString>& keep);
    // Hides `cell` in the holder and keeps it for its group: a cell taken off the grid by a drop (a
    // merged tile, an emptied folder) is reused if its group comes back, else pruned.
    void park(LaunchpadGroupView* cell);
    // The cells still inside a container that goes away move to the holder (pooled or about to be).
    void releaseCellsOf(QWidget* container);
    // How a retired container leaves the view: hidden, or moved out of view by its owner and left
    // shown (hiding it would send an event to each of its cells; its cells are not hidden one by
    // one either when they are dropped).
    enum class Retirement { hide, outOfView };
    // A container that leaves the grid (a surplus page, a chunk of the sheet): its cells are left
    // in it. It goes once none of them is pooled any more, after the cells dropped before it.
    void retire(QWidget* container, Retirement how = Retirement::hide);
    // The cells of groups not among `groups` go (reset, hidden, destroyed later), and the retired
    // containers left without a pooled cell with them: after the window's next picture (at once
    // out of view, hidden now), so that an update over thousands of cells does not wait for it.
    // A later prune before then replaces `groups`.
    void prune(const QList<LaunchpadGroupPtr>& groups);
    // Destroys every widget that waits for it now.
    void destroyPending();

private:
    // Resets a cell that leaves the pool for good and queues its destruction.
    // When a dropped widget may be destroyed: after the window's next picture (the one that
    // shows what replaced it), or in the next turn once that picture is drawn.
    enum class Destruction { afterNextPicture, nextTurn };
    void drop(LaunchpadGroupView* cell, Destruction when = Destruction::afterNextPicture);
    void pruneNow();
    void destroyLater(QWidget* widget, Destruction when = Destruction::afterNextPicture);
    // Runs `work` in a later turn of the main queue (after the window's next picture, if asked
    // and the window is on screen), unless the pool is gone by then.
    void runLater(Destruction when, std::function<void()> work);
    void destroySome();
    // Whether `cell` stands in a container moved out of view.
    bool isOutOfView(const LaunchpadGroupView* cell) const;

    QWidget* holder_ = nullptr;
    QHash<QString, LaunchpadGroupView*> cells_;
    QList<QPointer<QWidget>> retired_;
    // Destroyed in order from `doomedHead_`: the cells dropped before the container they stand in.
    QList<QPointer<QWidget>> doomed_;
    qsizetype doomedHead_ = 0;
    bool destructionScheduled_ = false;
    // The groups of the cells made ahead since the last update: a prune waiting for its turn
    // spares them.
    QSet<QString> aheadIds_;
    // The groups of the last prune, kept until its turn comes.
    QList<LaunchpadGroupPtr> keptGroups_;
    bool pruneScheduled_ = false;
};

} // namespace ambrix

#include "grid/CellPool.h"

#include "cells/LaunchpadGroupView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/NextFrame.h"

#include <QElapsedTimer>
#include <QSet>
#include <QWidget>

namespace ambrix {

namespace {

// How long one turn of the main queue destroys dropped widgets before it lets input and paints
// in.
constexpr qint64 destructionSliceNanoseconds = 4'000'000;
// Seconds the destruction waits for the window's next picture before it begins anyway.
constexpr double destructionFrameTimeout = 0.5;

void destroy(QWidget* widget)
{
    if (auto* cell = qobject_cast<LaunchpadGroupView*>(widget)) {
        cell->resetForPool();
    }
    delete widget;
}

QSet<QString> idsOf(const QList<LaunchpadGroupPtr>& groups)
{
    QSet<QString> ids;
    ids.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        ids.insert(group->id());
    }
    return ids;
}

// Set on a container retired out of view, where its cells stand visible but unseen.
const char* const outOfViewProperty = "ambrixOutOfView";

} // namespace

CellPool::CellPool(QWidget* parent) : holder_(new QWidget(parent))
{
    holder_->hide();
}

CellPool::~CellPool()
{
    destroyPending();
}

void CellPool::put(LaunchpadGroupView* cell)
{
    const QString id = cell->group()->id();
    LaunchpadGroupView* pooled = cells_.value(id);
    if (pooled && pooled != cell) {
        drop(pooled);
    }
    cells_.insert(id, cell);
}

void CellPool::putAhead(LaunchpadGroupView* cell)
{
    put(cell);
    aheadIds_.insert(cell->group()->id());
}

void CellPool::keepAhead(const QSet<QString>& keep)
{
    for (auto it = aheadIds_.begin(); it != aheadIds_.end();) {
        if (keep.contains(*it)) {
            ++it;
            continue;
        }
        // Never shown: it goes at once, without waiting for a picture.
        if (LaunchpadGroupView* cell = cells_.take(*it)) {
            drop(cell, Destruction::nextTurn);
        }
        it = aheadIds_.erase(it);
    }
}

void CellPool::park(LaunchpadGroupView* cell)
{
    cell->hide();
    cell->setParent(holder_);
    put(cell);
}

void CellPool::releaseCellsOf(QWidget* container)
{
    for (LaunchpadGroupView* cell : container->findChildren<LaunchpadGroupView*>(Qt::FindDirectChildrenOnly)) {
        cell->hide();
        cell->setParent(holder_);
    }
}

void CellPool::retire(QWidget* container, Retirement how)
{
    if (how == Retirement::hide) {
        container->hide();
    } else {
        // Marked on the container itself, so that nothing outlives it.
        container->setProperty(outOfViewProperty, true);
    }
    retired_.append(container);
}

bool CellPool::isOutOfView(const LaunchpadGroupView* cell) const
{
    const QObject* container = cell->parent();
    return container && container->property(outOfViewProperty).toBool();
}

void CellPool::prune(const QList<LaunchpadGroupPtr>& groups)
{
    // The pool may hold thousands of cells (a search over thousands of applications pools every
    // cell it shows no more): finding and dropping those whose groups went waits for a later
    // turn, after the picture of the update. Until then they wait hidden, where they stand, and
    // an update that brings their groups back takes them. A cell still in view goes out of it
    // now; after a rebuild there is rarely one.
    keptGroups_ = groups;
    // The update the cells made ahead waited for has come: those it did not take go with it.
    aheadIds_.clear();
    QList<LaunchpadGroupView*> shown;
    for (LaunchpadGroupView* cell : std::as_const(cells_)) {
        if (cell->isVisible() && !isOutOfView(cell)) {
            shown.append(cell);
        }
    }
    if (!shown.isEmpty()) {
        const QSet<QString> ids = idsOf(groups);
        for (LaunchpadGroupView* cell : std::as_const(shown)) {
            if (!ids.contains(cell->group()->id())) {
                cell->hide();
            }
        }
    }
    if (pruneScheduled_) {
        return;
    }
    pruneScheduled_ = true;
    runLater(Destruction::afterNextPicture, [this] {
        pruneScheduled_ = false;
        pruneNow();
    });
}

void CellPool::runLater(Destruction when, std::function<void()> work)
{
    QPointer<QWidget> weakHolder(holder_);
    auto guarded = [weakHolder, work = std::move(work)] {
        if (weakHolder) {
            work();
        }
    };
    if (when == Destruction::afterNextPicture && holder_->window()->isVisible()) {
        platform::afterNextFrame(holder_->window(), destructionFrameTimeout, std::move(guarded));
    } else {
        platform::DispatchQueue::main().async(std::move(guarded));
    }
}

void CellPool::pruneNow()
{
    const QSet<QString> ids = idsOf(keptGroups_);
    keptGroups_.clear();
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (ids.contains(it.key()) || aheadIds_.contains(it.key())) {
            ++it;
            continue;
        }
        LaunchpadGroupView* cell = it.value();
        it = cells_.erase(it);
        // The picture that shows what replaced it is drawn already.
        drop(cell, Destruction::nextTurn);
    }
    // A retired container goes with the dropped cells in it once none of its cells waits in the
    // pool: those that do are reused from where they stand.
    QSet<const QObject*> pooled;
    pooled.reserve(cells_.size());
    for (LaunchpadGroupView* cell : std::as_const(cells_)) {
        pooled.insert(cell->parent());
    }
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (!*it) {
            it = retired_.erase(it);
        } else if (!pooled.contains(it->data())) {
            destroyLater(*it, Destruction::nextTurn);
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

void CellPool::drop(LaunchpadGroupView* cell, Destruction when)
{
    // Destroyed later, where it stands: its destruction takes it out of its parent. It is reset
    // as prepareForReuse does when its turn comes. A cell in view is hidden now; one on a page
    // out of view stays as it is (hiding costs an event each, thousands of them for a search):
    // that page is built before it comes into view again, which hides the cells it no longer
    // lists, and a retired page is never shown again.
    if (cell->isVisible() && !isOutOfView(cell)) {
        cell->hide();
    }
    destroyLater(cell, when);
}

void CellPool::destroyLater(QWidget* widget, Destruction when)
{
    doomed_.append(widget);
    if (destructionScheduled_) {
        return;
    }
    destructionScheduled_ = true;
    // Later in any case: the cell may be the one whose click led to this update. In a window on
    // screen, after its next picture: that picture shows what replaced the cells.
    runLater(when, [this] {
        destructionScheduled_ = false;
        destroySome();
    });
}

void CellPool::destroySome()
{
    QElapsedTimer clock;
    clock.start();
    // First in, first destroyed: a retired container comes after the cells dropped in it, so that
    // no turn destroys thousands of cells with their container at once.
    while (doomedHead_ < doomed_.size() && clock.nsecsElapsed() < destructionSliceNanoseconds) {
        destroy(doomed_[doomedHead_++]);
    }
    if (doomedHead_ >= doomed_.size()) {
        doomed_.clear();
        doomedHead_ = 0;
    }
    if (!doomed_.isEmpty()) {
        destructionScheduled_ = true;
        runLater(Destruction::nextTurn, [this] {
            destructionScheduled_ = false;
            destroySome();
        });
    }
}

void CellPool::destroyPending()
{
    while (doomedHead_ < doomed_.size()) {
        destroy(doomed_[doomedHead_++]);
    }
    doomed_.clear();
    doomedHead_ = 0;
}

} // namespace ambrix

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

void CellPool::retire(QWidget* container)
{
    container->hide();
    retired_.append(container);
}

void CellPool::prune(const QList<LaunchpadGroupPtr>& groups)
{
    QSet<QString> ids;
    ids.reserve(groups.size());
    for (const LaunchpadGroupPtr& group : groups) {
        ids.insert(group->id());
    }
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        LaunchpadGroupView* cell = it.value();
        it = cells_.erase(it);
        drop(cell);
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
            destroyLater(*it);
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

void CellPool::drop(LaunchpadGroupView* cell)
{
    // Destroyed later, where it stands: its destruction takes it out of its parent. It is reset
    // as prepareForReuse does when its turn comes. A cell in view is hidden now; one on a page
    // out of view stays as it is (hiding costs an event each, thousands of them for a search):
    // that page is built before it comes into view again, which hides the cells it no longer
    // lists, and a retired page is never shown again.
    if (cell->isVisible()) {
        cell->hide();
    }
    destroyLater(cell);
}

void CellPool::destroyLater(QWidget* widget)
{
    doomed_.append(widget);
    if (destructionScheduled_) {
        return;
    }
    destructionScheduled_ = true;
    // Later in any case: the cell may be the one whose click led to this update. In a window on
    // screen, after its next picture: that picture shows what replaced the cells.
    QPointer<QWidget> weakHolder(holder_);
    auto work = [this, weakHolder] {
        if (weakHolder) {
            destructionScheduled_ = false;
            destroySome();
        }
    };
    if (holder_->window()->isVisible()) {
        platform::afterNextFrame(holder_->window(), destructionFrameTimeout, std::move(work));
    } else {
        platform::DispatchQueue::main().async(std::move(work));
    }
}

void CellPool::destroySome()
{
    QElapsedTimer clock;
    clock.start();
    while (!doomed_.isEmpty() && clock.nsecsElapsed() < destructionSliceNanoseconds) {
        destroy(doomed_.takeLast());
    }
    if (!doomed_.isEmpty()) {
        QPointer<QWidget> weakHolder(holder_);
        destructionScheduled_ = true;
        platform::DispatchQueue::main().async([this, weakHolder] {
            if (weakHolder) {
                destructionScheduled_ = false;
                destroySome();
            }
        });
    }
}

void CellPool::destroyPending()
{
    while (!doomed_.isEmpty()) {
        destroy(doomed_.takeLast());
    }
}

} // namespace ambrix

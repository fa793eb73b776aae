#include "grid/CellPool.h"

#include "cells/LaunchpadGroupView.h"

#include <QSet>
#include <QWidget>

namespace ambrix {

CellPool::CellPool(QWidget* parent) : holder_(new QWidget(parent))
{
    holder_->hide();
}

void CellPool::put(LaunchpadGroupView* cell)
{
    const QString id = cell->group()->id();
    LaunchpadGroupView* pooled = cells_.value(id);
    if (pooled && pooled != cell) {
        pooled->prepareForReuse();
        pooled->hide();
        pooled->deleteLater();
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

void CellPool::prune(const QList<LaunchpadGroupPtr>& groups)
{
    QSet<QString> ids;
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
        cell->prepareForReuse();
        cell->hide();
        // Later: the cell may be the one whose click led to this update.
        cell->deleteLater();
    }
}

} // namespace ambrix

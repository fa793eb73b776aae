#include "grid/DragOrder.h"

#include "cells/LaunchpadGroupView.h"

#include <QHash>

#include <limits>

namespace ambrix::DragOrder {

namespace {

class OrderList {
public:
    void add(const LaunchpadGroupPtr& group, int page, int order)
    {
        if (listed_.contains(group->id())) {
            return;
        }
        listed_.insert(group->id());
        list_.append(LaunchpadGroup::make({group->id(), group->name(), group->apps(), order, page, group->isFolder()}));
    }

    QList<LaunchpadGroupPtr> finish(const QList<LaunchpadGroupPtr>& modelGroups, const QSet<QString>& dropped)
    {
        for (const LaunchpadGroupPtr& group : modelGroups) {
            if (!listed_.contains(group->id()) && !dropped.contains(group->id())) {
                add(group, std::numeric_limits<int>::max() / 2, group->order());
            }
        }
        return std::move(list_);
    }

private:
    QList<LaunchpadGroupPtr> list_;
    QSet<QString> listed_;
};

} // namespace

QList<LaunchpadGroupPtr> fromPages(const QList<QList<LaunchpadGroupView*>>& pages,
                                   const QList<LaunchpadGroupPtr>& modelGroups, const QSet<QString>& dropped)
{
    OrderList list;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        for (qsizetype i = 0; i < pages[p].size(); ++i) {
            list.add(pages[p][i]->group(), static_cast<int>(p), static_cast<int>(i));
        }
    }
    return list.finish(modelGroups, dropped);
}

QList<LaunchpadGroupPtr> fromSheet(const QList<LaunchpadGroupView*>& sheet, const QList<LaunchpadGroupPtr>& modelGroups,
                                   const QSet<QString>& dropped)
{
    OrderList list;
    QHash<int, int> orderOnPage;
    for (LaunchpadGroupView* cell : sheet) {
        const int page = cell->group()->page();
        list.add(cell->group(), page, orderOnPage[page]++);
    }
    return list.finish(modelGroups, dropped);
}

} // namespace ambrix::DragOrder

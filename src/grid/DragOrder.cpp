/*
 * Turns the dragged cell's position in the working lists into a GroupPlace: an anchor id, whether
 * the cell goes before it, and whether it gets a page of its own. Each id overload first drops the
 * source and the ignored ids, and records the source's index among the ids that remain. The view
 * overloads only gather group ids, and pages for the sheet, before deferring to the id ones.
 */
#include "grid/DragOrder.h"

#include "cells/LaunchpadGroupView.h"

namespace ambrix::DragOrder {

namespace {

GroupPlace beside(const QString& anchorId, bool before, bool ownPage = false)
{
    return GroupPlace{anchorId, before, ownPage};
}

} // namespace

// Example: pages [[a,b],[s,c]] with source s give page 1, index 0 and others [c], so the place is
// before c. Pages [[a],[s]] leave s alone, so it goes after a on its own page.
GroupPlace placeOnPages(const QList<QStringList>& pages, const QString& sourceId, const QSet<QString>& ignored)
{
    // The pages without the ignored cells; where the dragged cell is.
    QList<QStringList> lists;
    qsizetype page = -1;
    qsizetype index = -1;
    for (const QStringList& each : pages) {
        QStringList list;
        for (const QString& id : each) {
            if (id == sourceId) {
                page = lists.size();
                index = list.size();
            } else if (!ignored.contains(id)) {
                list.append(id);
            }
        }
        lists.append(list);
    }
    // A source in no list goes after the last id of the last non-empty page, on its own page. The
    // place is empty when every page is empty.
    if (page < 0) {
        for (qsizetype p = lists.size() - 1; p >= 0; --p) {
            if (!lists[p].isEmpty()) {
                return beside(lists[p].last(), false, true);
            }
        }
        return {};
    }
    const QStringList& others = lists[page];
    if (!others.isEmpty()) {
        // The index counts only kept ids before the source, so index - 1 is its left neighbour.
        return index > 0 ? beside(others[index - 1], false) : beside(others.first(), true);
    }
    // Alone on its page: next to the nearest page before it that holds cells, else after it.
    for (qsizetype p = page - 1; p >= 0; --p) {
        if (!lists[p].isEmpty()) {
            return beside(lists[p].last(), false, true);
        }
    }
    for (qsizetype p = page + 1; p < lists.size(); ++p) {
        if (!lists[p].isEmpty()) {
            return beside(lists[p].first(), true, true);
        }
    }
    return {};
}

GroupPlace placeOnSheet(const QStringList& sheet, const QList<int>& pages, const QString& sourceId,
                        const QSet<QString>& ignored)
{
    QStringList ids;
    QList<int> idPages;
    qsizetype index = -1;
    int page = 0;
    // Walks only as far as the shorter of the two lists.
    for (qsizetype i = 0; i < sheet.size() && i < pages.size(); ++i) {
        if (sheet[i] == sourceId) {
            index = ids.size();
            page = pages[i];
        } else if (!ignored.contains(sheet[i])) {
            ids.append(sheet[i]);
            idPages.append(pages[i]);
        }
    }
    // Empty place when the source is absent or has no other cell to anchor on.
    if (index < 0 || ids.isEmpty()) {
        return {};
    }
    // The left neighbour on the same page is preferred. With ids [a,b], pages [0,1] and source
    // index 1 on page 1, a's page differs and b's matches, so the place is before b.
    if (index > 0 && idPages[index - 1] == page) {
        return beside(ids[index - 1], false);
    }
    if (index < ids.size() && idPages[index] == page) {
        return beside(ids[index], true);
    }
    // No neighbour shares its page: it has that page to itself, between its neighbours'.
    return index > 0 ? beside(ids[index - 1], false, true) : beside(ids[index], true, true);
}

GroupPlace placeOnPages(const QList<QList<LaunchpadGroupView*>>& pages, const QString& sourceId,
                        const QSet<QString>& ignored)
{
    QList<QStringList> ids;
    ids.reserve(pages.size());
    for (const QList<LaunchpadGroupView*>& page : pages) {
        QStringList list;
        list.reserve(page.size());
        for (const LaunchpadGroupView* cell : page) {
            list.append(cell->group()->id());
        }
        ids.append(list);
    }
    return placeOnPages(ids, sourceId, ignored);
}

GroupPlace placeOnSheet(const QList<LaunchpadGroupView*>& sheet, const QString& sourceId, const QSet<QString>& ignored)
{
    QStringList ids;
    QList<int> pages;
    for (const LaunchpadGroupView* cell : sheet) {
        ids.append(cell->group()->id());
        pages.append(cell->group()->page());
    }
    return placeOnSheet(ids, pages, sourceId, ignored);
}

} // namespace ambrix::DragOrder

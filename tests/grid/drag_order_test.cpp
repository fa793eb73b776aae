// The drop hands the catalogue one move (the cell and where it landed) instead of the whole
// arrangement read off the tile lists. Long random series of drags, in paged browsing and on the
// sheet, out of folders and onto cells, check that the catalogue arrives at exactly the
// arrangement (ids, pages, orders, names, folders and their applications) that paging the tile
// lists themselves gives, which is what the grid showed when the tile came to rest.
#include "catalog/DataManagerFixture.h"
#include "catalog/GroupMerge.h"
#include "grid/DragOrder.h"

#include <QHash>

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace ambrix::test {
namespace {

// Every group fully, one a line: "id@page.order[apps] name {apps}".
std::string fullDescription(const QList<LaunchpadGroupPtr>& groups)
{
    QStringList texts;
    for (const LaunchpadGroupPtr& group : groups) {
        texts.append(describe(group) + QLatin1Char(' ') + group->name() + QStringLiteral(" {")
                     + appIds(group->apps()).join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return texts.join(QLatin1Char('\n')).toStdString();
}

LaunchpadGroupPtr copyOf(const LaunchpadGroupPtr& group)
{
    return LaunchpadGroup::make({group->id(), group->name(), group->apps(), group->order(), group->page(), group->isFolder()});
}

// The arrangement paged straight from the tile lists: every listed cell's group with the list's
// page and its place in it, then the catalogue's groups no list holds (but the dropped ones).
QList<LaunchpadGroupPtr> pagedFromLists(const QList<QStringList>& pages, const QHash<QString, LaunchpadGroupPtr>& cells,
                                        const QList<LaunchpadGroupPtr>& model, const QSet<QString>& dropped, int capacity)
{
    QList<LaunchpadGroupPtr> list;
    QSet<QString> listed;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        for (qsizetype i = 0; i < pages[p].size(); ++i) {
            LaunchpadGroupPtr group = copyOf(cells.value(pages[p][i]));
            group->setPage(static_cast<int>(p));
            group->setOrder(static_cast<int>(i));
            list.append(group);
            listed.insert(group->id());
        }
    }
    for (const LaunchpadGroupPtr& group : model) {
        if (!listed.contains(group->id()) && !dropped.contains(group->id())) {
            LaunchpadGroupPtr copy = copyOf(group);
            copy->setPage(std::numeric_limits<int>::max() / 2);
            list.append(copy);
        }
    }
    return paginateGroups(capacity, list);
}

// The same from the sheet: every cell keeps its group's page and is numbered in sheet order.
QList<LaunchpadGroupPtr> pagedFromSheet(const QStringList& sheet, const QHash<QString, LaunchpadGroupPtr>& cells,
                                        int capacity)
{
    QList<LaunchpadGroupPtr> list;
    QHash<int, int> orderOnPage;
    for (const QString& id : sheet) {
        LaunchpadGroupPtr group = copyOf(cells.value(id));
        group->setOrder(orderOnPage[group->page()]++);
        list.append(group);
    }
    return paginateGroups(capacity, list);
}

class DragOrderTest : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        // The smallest grid: pages fill up and overflow often.
        setGrid(1, 1);
        capacity = manager.capacity();
        QList<LaunchpadGroupPtr> groups;
        int serial = 0;
        // 40 cells over three pages, ten of them folders of two to four applications.
        for (int i = 0; i < 40; ++i) {
            const QString id = QStringLiteral("g%1").arg(i);
            if (i % 4 == 1) {
                QList<LaunchpadAppPtr> apps;
                for (int a = 0; a < 2 + i % 3; ++a) {
                    apps.append(makeApp(QStringLiteral("app%1").arg(serial++)));
                }
                groups.append(folder(id, QStringLiteral("Folder %1").arg(i), apps, i / capacity, i % capacity));
            } else {
                groups.append(single(id, i / capacity, i % capacity, makeApp(QStringLiteral("app%1").arg(serial++))));
            }
        }
        loadGroups(groups);
    }

    // The tile lists as the grid builds them from the catalogue.
    QList<QStringList> pageLists() const
    {
        QList<QStringList> pages(LaunchpadDataManager::countPages(manager.allGroups()));
        for (const LaunchpadGroupPtr& group : manager.allGroups()) {
            if (group->page() < pages.size() && pages[group->page()].size() < capacity) {
                pages[group->page()].append(group->id());
            }
        }
        return pages;
    }

    QHash<QString, LaunchpadGroupPtr> cellCopies() const
    {
        QHash<QString, LaunchpadGroupPtr> cells;
        for (const LaunchpadGroupPtr& group : manager.allGroups()) {
            cells.insert(group->id(), copyOf(group));
        }
        return cells;
    }

    void expectTheStoredArrangement(const QList<LaunchpadGroupPtr>& expected, const QString& step)
    {
        ASSERT_EQ(fullDescription(manager.allGroups()), fullDescription(expected)) << step.toStdString();
        ASSERT_FALSE(store.writeBacks.empty()) << step.toStdString();
        EXPECT_EQ(store.writeBacks.back(), describe(expected)) << step.toStdString();
    }

    // Carries the tile in `pages` from its page to `to`, as a page turn does: it goes at the end,
    // or in the last slot of a full page, pushing that page's last cell beyond it.
    void carry(QList<QStringList>& pages, const QString& id, int to) const
    {
        for (QStringList& page : pages) {
            page.removeOne(id);
        }
        QStringList& list = pages[to];
        list.insert(std::min<qsizetype>(capacity - 1, list.size()), id);
    }

    int capacity = 0;
    std::mt19937 random_;
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }
};

TEST_F(DragOrderTest, EveryDropHandsTheCatalogueTheArrangementTheTileListsShow)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        random_.seed(seed);
        for (int step = 0; step < 60; ++step) {
            const QString where = QStringLiteral("seed %1 step %2").arg(seed).arg(step);
            QList<QStringList> pages = pageLists();
            QHash<QString, LaunchpadGroupPtr> cells = cellCopies();
            const QList<LaunchpadGroupPtr> model = manager.allGroups();
            const int moves = pick(5);
            QList<LaunchpadGroupPtr> folders;
            for (const LaunchpadGroupPtr& group : model) {
                if (group->isFolder() && group->apps().size() > 0) {
                    folders.append(group);
                }
            }

            if (moves == 4 && !folders.isEmpty()) {
                // A tile carried out of a folder on the folder's page, then maybe on to another
                // page, dropped on free space or on a cell.
                const LaunchpadGroupPtr from = folders[pick(static_cast<int>(folders.size()))];
                const LaunchpadAppPtr app = from->apps()[pick(static_cast<int>(from->apps().size()))];
                const QString carried = QStringLiteral("n%1-%2").arg(seed).arg(step);
                LaunchpadGroupPtr folderCell = cells.value(from->id());
                folderCell->apps().removeOne(app);
                cells.insert(carried, LaunchpadGroup::make({carried, QString(), {app}, from->order() + 1, from->page(), false}));
                pages[from->page()].insert(std::min<qsizetype>(capacity - 1, pages[from->page()].size()), carried);
                QSet<QString> dropped;
                if (folderCell->apps().isEmpty()) {
                    dropped.insert(from->id());
                    pages[from->page()].removeOne(from->id());
                }
                if (pick(2) == 0) {
                    carry(pages, carried, pick(static_cast<int>(pages.size())));
                }
                QStringList targets;
                for (const QStringList& page : pages) {
                    for (const QString& id : page) {
                        if (id != carried && id != from->id()) {
                            targets.append(id);
                        }
                    }
                }
                if (pick(3) == 0 && !targets.isEmpty()) {
                    const QString target = targets[pick(static_cast<int>(targets.size()))];
                    const auto merged = GroupMerge::merge(GroupMerge::sideOf(*cells.value(carried)),
                                                          GroupMerge::sideOf(*cells.value(target)));
                    ASSERT_TRUE(merged);
                    GroupMerge::apply(*merged, *cells.value(target));
                    for (QStringList& page : pages) {
                        page.removeOne(carried);
                    }
                    const QList<LaunchpadGroupPtr> expected = pagedFromLists(pages, cells, model, dropped, capacity);
                    ASSERT_TRUE(manager.moveAppOutOfFolderOnto(app->id(), from->id(), carried, target)) << where.toStdString();
                    expectTheStoredArrangement(expected, where + QStringLiteral(" out onto ") + target);
                } else {
                    const QList<LaunchpadGroupPtr> expected = pagedFromLists(pages, cells, model, dropped, capacity);
                    ASSERT_TRUE(manager.moveAppOutOfFolder(app->id(), from->id(), carried,
                                                           DragOrder::placeOnPages(pages, carried)))
                        << where.toStdString();
                    expectTheStoredArrangement(expected, where + QStringLiteral(" out"));
                }
                continue;
            }

            const QString source = model[pick(static_cast<int>(model.size()))]->id();
            if (moves == 3) {
                // The sheet: the tile goes beside another and takes its page.
                QStringList sheet;
                for (const LaunchpadGroupPtr& group : model) {
                    sheet.append(group->id());
                }
                sheet.removeOne(source);
                const qsizetype beside = pick(static_cast<int>(sheet.size()));
                cells.value(source)->setPage(cells.value(sheet[beside])->page());
                sheet.insert(beside + pick(2), source);
                QList<int> sheetPages;
                for (const QString& id : sheet) {
                    sheetPages.append(cells.value(id)->page());
                }
                const QList<LaunchpadGroupPtr> expected = pagedFromSheet(sheet, cells, capacity);
                ASSERT_TRUE(manager.moveGroup(source, DragOrder::placeOnSheet(sheet, sheetPages, source))) << where.toStdString();
                expectTheStoredArrangement(expected, where + QStringLiteral(" sheet ") + source);
                continue;
            }
            // Paged: up to three page turns (to an empty page added at either end among them),
            // then a reorder on the page the tile is on.
            const int turns = moves;
            for (int turn = 0; turn < turns; ++turn) {
                if (pick(4) == 0) {
                    if (pick(2) == 0) {
                        pages.prepend({});
                        carry(pages, source, 0);
                    } else {
                        pages.append(QStringList());
                        carry(pages, source, static_cast<int>(pages.size() - 1));
                    }
                } else {
                    carry(pages, source, pick(static_cast<int>(pages.size())));
                }
            }
            for (QStringList& page : pages) {
                if (const qsizetype from = page.indexOf(source); from >= 0 && pick(2) == 0) {
                    page.move(from, pick(static_cast<int>(page.size())));
                }
            }
            const QList<LaunchpadGroupPtr> expected = pagedFromLists(pages, cells, model, {}, capacity);
            ASSERT_TRUE(manager.moveGroup(source, DragOrder::placeOnPages(pages, source))) << where.toStdString();
            expectTheStoredArrangement(expected, where + QStringLiteral(" paged ") + source);
        }
    }
}

TEST_F(DragOrderTest, AMoveTheCatalogueCannotPlaceChangesNothing)
{
    const std::string before = fullDescription(manager.allGroups());
    EXPECT_FALSE(manager.moveGroup(QStringLiteral("gone"), {QStringLiteral("g0"), false, false}));
    EXPECT_FALSE(manager.moveGroup(QStringLiteral("g0"), {QStringLiteral("gone"), false, false}));
    // g0 is no folder; g1 does not hold app0; an emptied folder cannot be the anchor.
    EXPECT_FALSE(manager.moveAppOutOfFolder(QStringLiteral("app0"), QStringLiteral("g0"), QStringLiteral("n"), {}));
    EXPECT_FALSE(manager.moveAppOutOfFolder(QStringLiteral("app0"), QStringLiteral("g1"), QStringLiteral("n"), {}));
    EXPECT_FALSE(manager.moveAppOutOfFolderOnto(QStringLiteral("app1"), QStringLiteral("g1"), QStringLiteral("n"),
                                                QStringLiteral("g1")));
    // A merge the rule refuses (the carried cell bears the target's id) leaves the application in
    // its folder.
    EXPECT_FALSE(manager.moveAppOutOfFolderOnto(QStringLiteral("app1"), QStringLiteral("g1"), QStringLiteral("g0"),
                                                QStringLiteral("g0")));
    EXPECT_EQ(fullDescription(manager.allGroups()), before);
    EXPECT_TRUE(updates.empty());
    EXPECT_TRUE(store.writeBacks.empty());
}

} // namespace
} // namespace ambrix::test

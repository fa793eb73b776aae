// A switch of browsing style, by each way the grid hears of one, followed by what a user does next:
// a search, its end as a hide ends it, an application hidden and another search, the keyboard's
// highlights cleared. Each cell must then stand in one place only (a page, the sheet or the pool):
// a cell kept listed by the layout no longer in use was once pooled, deleted and touched again.
#include "ContentViewFixture.h"

#include "cells/LaunchpadGroupView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/LaunchpadSearchView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QScrollArea>
#include <QSet>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// How the grid learns of the new style: the preferences and the menus (home, then the last update
// again), a restore (only the restored layout's update), a change of the screen (a new layout).
enum class Entry { homeThenRepublish, republishOnly, gridLayoutOnly };

struct SwitchCase {
    const char* name;
    BrowsingStyleType start;
    QList<BrowsingStyleType> switches;
    Entry entry;
};

class StyleSwitchTest : public ContentViewFixture, public ::testing::WithParamInterface<SwitchCase> {
protected:
    void loadPages()
    {
        QList<QStringList> pages;
        for (int p = 0; p < 3; ++p) {
            QStringList page;
            for (int i = 0; i < 16; ++i) {
                page.append(QStringLiteral("%1app%2").arg(QChar(u'a' + (p * 16 + i) % 26)).arg(p * 16 + i));
            }
            pages.append(page);
        }
        load(pages);
    }

    void switchTo(BrowsingStyleType style, Entry entry)
    {
        AppState::shared().setBrowsingStyle(style);
        switch (entry) {
        case Entry::homeThenRepublish:
            view.resetToHomePage();
            data.publishDisplayUpdate(DisplayUpdateMode::structure);
            break;
        case Entry::republishOnly:
            data.publishDisplayUpdate(DisplayUpdateMode::structure);
            break;
        case Entry::gridLayoutOnly:
            view.updateGridLayout();
            break;
        }
        settle();
    }

    void type(const QString& text)
    {
        LaunchpadTextField* field = view.searchView()->inputField();
        field->setStringValue(text);
        field->onTextChanged();
        advance(LaunchpadSearchView::debounceInterval);
        settle();
    }

    // Runs the deletions a rebuild asked for, so that a cell still listed somewhere is freed under
    // that list now (AddressSanitizer reports the next touch).
    static void settle()
    {
        drainMainQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every mounted cell is in exactly one list of the layout in use, the index names exactly
    // those, and no pooled cell is mounted.
    void expectEachCellInOnePlace(const char* step)
    {
        SCOPED_TRACE(step);
        const bool paged = AppState::shared().browsingStyle() == BrowsingStyleType::paged;
        EXPECT_EQ(view.layout().style(), AppState::shared().browsingStyle());
        QList<LaunchpadGroupView*> listed;
        for (const QList<LaunchpadGroupView*>& page : view.pageGroupViews()) {
            listed += page;
        }
        listed += view.scrollGroupViews();
        if (paged) {
            EXPECT_TRUE(view.scrollGroupViews().isEmpty()) << "the sheet keeps cells while the pages show";
        } else {
            EXPECT_TRUE(view.pageGroupViews().isEmpty() || listed.size() == view.scrollGroupViews().size())
                << "the pages keep cells while the sheet shows";
        }
        const QSet<LaunchpadGroupView*> unique(listed.cbegin(), listed.cend());
        EXPECT_EQ(unique.size(), listed.size()) << "a cell is listed twice";
        const QList<LaunchpadGroupView*> mounted = view.mountedGroupViews().values();
        EXPECT_EQ(QSet<LaunchpadGroupView*>(mounted.cbegin(), mounted.cend()), unique);
        for (LaunchpadGroupView* cell : view.reusableGroupViewPool()) {
            EXPECT_FALSE(unique.contains(cell)) << "a pooled cell is mounted: " << cell->group()->id().toStdString();
        }
        for (LaunchpadGroupView* cell : std::as_const(listed)) {
            // Touches each cell: a freed one is reported here.
            EXPECT_FALSE(cell->group()->id().isEmpty());
            EXPECT_FALSE(cell->isHidden());
        }
    }
};

TEST_P(StyleSwitchTest, EveryCellStandsInOnePlaceThroughASearchAHideAndAnotherSearch)
{
    const SwitchCase& c = GetParam();
    AppState::shared().setBrowsingStyle(c.start);
    view.updateGridLayout();
    loadPages();
    for (BrowsingStyleType style : c.switches) {
        switchTo(style, c.entry);
        expectEachCellInOnePlace("after the switch");
    }

    type(QStringLiteral("b"));
    expectEachCellInOnePlace("searching");
    ASSERT_TRUE(view.activeIconView()) << "the best result is selected";
    EXPECT_TRUE(view.mountedGroupViews().values().contains(view.activeIconView()));
    // A hide ends a search this way, and a click on empty space hides.
    view.clearSearch();
    settle();
    expectEachCellInOnePlace("after the search");
    view.clearKeyboardSelection();

    data.hideApp(data.allGroups().at(3)->apps().front());
    settle();
    expectEachCellInOnePlace("after a hide");
    type(QStringLiteral("c"));
    expectEachCellInOnePlace("searching after a hide");
    view.clearKeyboardSelection();
    view.clearSearch();
    settle();
    expectEachCellInOnePlace("at the end");
    EXPECT_EQ(view.mountedGroupViews().size(), 47);
}

const SwitchCase switchCases[] = {
    {"PagedScrollPagedFromTheMenu", BrowsingStyleType::paged,
     {BrowsingStyleType::scroll, BrowsingStyleType::paged}, Entry::homeThenRepublish},
    {"ScrollPagedFromTheMenu", BrowsingStyleType::scroll, {BrowsingStyleType::paged}, Entry::homeThenRepublish},
    {"PagedScrollFromTheMenu", BrowsingStyleType::paged, {BrowsingStyleType::scroll}, Entry::homeThenRepublish},
    {"BackAndForthTwice", BrowsingStyleType::paged,
     {BrowsingStyleType::scroll, BrowsingStyleType::paged, BrowsingStyleType::scroll, BrowsingStyleType::paged},
     Entry::homeThenRepublish},
    {"PagedScrollPagedByARestore", BrowsingStyleType::paged,
     {BrowsingStyleType::scroll, BrowsingStyleType::paged}, Entry::republishOnly},
    {"ScrollPagedByARestore", BrowsingStyleType::scroll, {BrowsingStyleType::paged}, Entry::republishOnly},
    {"PagedScrollPagedByANewLayout", BrowsingStyleType::paged,
     {BrowsingStyleType::scroll, BrowsingStyleType::paged}, Entry::gridLayoutOnly},
};

INSTANTIATE_TEST_SUITE_P(Switches, StyleSwitchTest, ::testing::ValuesIn(switchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

// A folder open at a switch closes: its cell goes to the pool with the others, not left open over
// a layout that no longer shows it.
TEST_F(ContentViewFixture, AFolderOpenAtASwitchClosesWithTheOldLayout)
{
    QList<LaunchpadGroupPtr> groups;
    groups.append(folder(QStringLiteral("folder"), QStringLiteral("Folder"),
                         {makeApp(QStringLiteral("one")), makeApp(QStringLiteral("two"))}, 0, 0));
    groups.append(single(QStringLiteral("three"), 0, 1));
    loadGroups(groups);
    view.openFolder(view.pageGroupViews()[0][0], IconPrimaryActionSource::pointer);
    advance(0.6);
    ASSERT_TRUE(view.openedFolder().isOpen());

    AppState::shared().setBrowsingStyle(BrowsingStyleType::scroll);
    data.publishDisplayUpdate(DisplayUpdateMode::structure);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view.openedFolder().isOpen());
    EXPECT_EQ(view.scrollGroupViews().size(), 2);
    EXPECT_TRUE(view.pageGroupViews().isEmpty());
}

} // namespace

// The rule of dropping one cell onto another, which the grid's drop, the display model and the
// store all follow: which cell survives, its name and folder flag, and the order of the items.
#include "DataManagerFixture.h"

#include "catalog/GroupMerge.h"

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

using Side = GroupMerge::Side<QString>;

TEST(GroupMergeTest, TheTargetSurvivesAsAFolderWithItsItemsThenTheSources)
{
    struct Case {
        const char* what;
        Side source;
        Side target;
        bool becameFolder;
        QString name;
        QStringList items;
    };
    const Case cases[] = {
        {"single on single", {"s", false, "", {"a"}}, {"t", false, "", {"b"}}, true, "Untitled", {"b", "a"}},
        // A single cell's stored name (its application's) gives way to the new folder's.
        {"single on named single", {"s", false, "", {"a"}}, {"t", false, "Mail", {"b"}}, true, "Untitled", {"b", "a"}},
        {"single on folder", {"s", false, "", {"a"}}, {"t", true, "Work", {"b", "c"}}, false, "Work", {"b", "c", "a"}},
        // An emptied name stays empty: the folder shows "Untitled" without storing it.
        {"single on unnamed folder", {"s", false, "", {"a"}}, {"t", true, "", {"b"}}, false, "", {"b", "a"}},
        {"folder on folder", {"s", true, "Games", {"a", "d"}}, {"t", true, "Work", {"b"}}, false, "Work", {"b", "a", "d"}},
        {"folder on single", {"s", true, "Games", {"a", "d"}}, {"t", false, "", {"b"}}, true, "Untitled", {"b", "a", "d"}},
        {"empty source", {"s", false, "", {}}, {"t", false, "", {"b"}}, true, "Untitled", {"b"}},
    };
    for (const Case& c : cases) {
        const auto merged = GroupMerge::merge(c.source, c.target, QStringLiteral("Untitled"));
        ASSERT_TRUE(merged) << c.what;
        EXPECT_EQ(merged->keptId, "t") << c.what;
        EXPECT_EQ(merged->removedId, "s") << c.what;
        EXPECT_EQ(merged->becameFolder, c.becameFolder) << c.what;
        EXPECT_EQ(merged->name, c.name) << c.what;
        EXPECT_EQ(merged->items, c.items) << c.what;
    }
}

TEST(GroupMergeTest, ACellDroppedOnItselfChangesNothing)
{
    EXPECT_FALSE(GroupMerge::merge(Side{"t", false, "", {"a"}}, Side{"t", false, "", {"a"}}, QStringLiteral("Untitled")));
}

TEST(GroupMergeTest, TheModelsCellTakesTheMergedFolder)
{
    const LaunchpadAppPtr a = makeApp("a");
    const LaunchpadAppPtr b = makeApp("b");
    const LaunchpadGroupPtr source = LaunchpadGroup::make({"s", "", {a}, 3, 1, false});
    const LaunchpadGroupPtr target = LaunchpadGroup::make({"t", "", {b}, 5, 2, false});
    const auto merged = GroupMerge::merge(GroupMerge::sideOf(*source), GroupMerge::sideOf(*target), "Untitled");
    ASSERT_TRUE(merged);
    GroupMerge::apply(*merged, *target);
    EXPECT_TRUE(target->isFolder());
    EXPECT_EQ(target->name(), "Untitled");
    EXPECT_EQ(target->apps(), (QList<LaunchpadAppPtr>{b, a}));
    // Its place in the grid is the target's own.
    EXPECT_EQ(target->page(), 2);
    EXPECT_EQ(target->order(), 5);
}

} // namespace

// An edit that takes a cell away without paging (a merge, a hide, a move into a folder) can empty
// a page between two others. The grid shows page i as the cells numbered i, and the page count
// leaves the emptied page out: the cells of the page after it were shown nowhere until the next
// reload. The emptied page closes up at once.
#include "grid/ContentViewFixture.h"

namespace ambrix::test {
namespace {

class EmptiedPageTest : public ContentViewFixture {
protected:
    QStringList shownPages() const
    {
        QStringList pages;
        for (int p = 0; p < view.totalPages(); ++p) {
            pages.append(titlesOfPage(p).join(u','));
        }
        return pages;
    }
};

TEST_F(EmptiedPageTest, TheCellsAfterAnEmptiedPageStayInView)
{
    struct Edit {
        const char* name;
        std::function<void(LaunchpadDataManager&, FakeCatalogStore&)> run;
    };
    const Edit edits[] = {
        {"merge", [](LaunchpadDataManager& data, FakeCatalogStore&) { data.mergeGroups("b", "a"); }},
        {"hide",
         [](LaunchpadDataManager& data, FakeCatalogStore& store) {
             for (const LaunchpadGroupPtr& group : data.allGroups()) {
                 if (group->id() == QLatin1String("b")) {
                     data.hideApp(group->apps().first());
                     break;
                 }
             }
             store.finishHides();
         }},
        {"move into a folder",
         [](LaunchpadDataManager& data, FakeCatalogStore&) { data.moveAppToFolder("app-b", "a"); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        load({{"a", "x"}, {"b"}, {"c", "d"}});
        edit.run(data, store);
        drainMainQueue();
        EXPECT_EQ(shownPages(), (QStringList{"a,x", "c,d"}));
        EXPECT_EQ(describe(data.allGroups().mid(2)), (QStringList{"c@1.0", "d@1.1"}));
    }
}

} // namespace
} // namespace ambrix::test

// What a publish shows: search results with their scores and order, and the sorted views.
#include "DataManagerFixture.h"

#include "catalog/LocalizedCompare.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// Builds noon UTC on day d of one fixed month, so two dates differ only by d and no local time
// zone can shift their order.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 1, d), QTime(12, 0), Qt::UTC);
}

} // namespace

// --- Scores ---------------------------------------------------------------------------------

struct ScoreCase {
    const char* name;
    const char* appName;
    const char* alias;
    const char* defaultName;
    // The query goes straight to searchScore without normalizedSearchQuery, so each case must
    // already be trimmed and lower-case.
    const char* query; // normalised already
    int expected;      // -1: no match
};

// Each ScoreCase becomes one test, named by its name field through the lambda at the end of the
// instantiation.
class SearchScore : public ::testing::TestWithParam<ScoreCase> {};

// searchScore gives no value for no match; otherwise the lowest score over the name, alias and
// file name keys wins, and a lower score ranks earlier.
TEST_P(SearchScore, BestNameDecides)
{
    const ScoreCase& c = GetParam();
    const std::optional<int> score = searchScore(
        *makeApp(AppValues{QStringLiteral("s"), QString::fromUtf8(c.appName), QString::fromUtf8(c.alias),
                         QString::fromUtf8(c.defaultName), {}, {}}),
        QString::fromUtf8(c.query));
    if (c.expected < 0) {
        // The message is built only when the expectation fails, that is when score holds a value,
        // so it prints the unexpected score.
        EXPECT_FALSE(score) << *score;
    } else {
        ASSERT_TRUE(score);
        EXPECT_EQ(*score, c.expected);
    }
}

// The scores run 0 alias prefix, 1 name prefix, 2 alias initials, 3 alias full key, 4 name
// initials, 5 name full key, 6 file name prefix, 7 file name full key, 8 file name initials. A
// match inside a name adds 20: "ari" in Safari gives 1 + 20 = 21, "ilpr" in the alias key gives 3
// + 20 = 23, and "t" inside the file name gives 6 + 20 = 26.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchScore,
    ::testing::Values(
        ScoreCase{"namePrefix", "Safari", "", "", "saf", 1},
        ScoreCase{"nameEqual", "Safari", "", "", "safari", 1},
        ScoreCase{"nameInside", "Safari", "", "", "ari", 21},
        ScoreCase{"aliasPrefix", "Safari", "Browser", "", "b", 0},
        ScoreCase{"nameBeatsAliasInside", "Safari", "Browser", "", "saf", 1},
        ScoreCase{"aliasInitials", "Zed", "Mail Pro", "", "mp", 2},
        ScoreCase{"aliasFullKey", "Zed", "Mail Pro", "", "mailp", 3},
        ScoreCase{"aliasFullKeyInside", "Zed", "Mail Pro", "", "ilpr", 23},
        ScoreCase{"nameInitials", "Visual Studio Code", "", "", "vsc", 4},
        ScoreCase{"nameFullKey", "Visual Studio Code", "", "", "visualstu", 5},
        ScoreCase{"pinyinOfIdeographs", "计算器", "", "", "jisuan", 5},
        ScoreCase{"pinyinInitials", "计算器", "", "", "jsq", 4},
        ScoreCase{"fileNamePrefix", "Zed", "", "Hyper Terminal", "hyper t", 6},
        ScoreCase{"fileNameFullKey", "Zed", "", "Hyper Terminal", "hyperterm", 7},
        ScoreCase{"fileNameInitials", "Zed", "", "Hyper Terminal", "ht", 8},
        ScoreCase{"fileNameInside", "Zed", "", "Hyper Terminal", "t", 6 + 20},
        // Every prefix match beats every match inside a name, whatever the name.
        ScoreCase{"laterPrefixBeatsEarlierInside", "Code Visual", "", "Visual Code", "vis", 6},
        ScoreCase{"capitalsOutsideAscii", "ÜBER Notes", "", "", "über", 1},
        ScoreCase{"aliasCapitalsOutsideAscii", "Zed", "ÉCRAN", "", "écr", 0},
        // Only lower-casing: no folding of accents.
        ScoreCase{"accentsAreNotFolded", "Café", "", "", "cafe", -1},
        ScoreCase{"noMatch", "Safari", "", "", "xyz", -1},
        ScoreCase{"emptyQuery", "Safari", "", "", "", -1}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

// Tabs and newlines are trimmed too; a query of only white space becomes empty, which searchScore
// then treats as no match.
TEST(NormalizedSearchQuery, TrimsAndLowerCases)
{
    EXPECT_EQ(normalizedSearchQuery(QStringLiteral(" SaF \n")), QStringLiteral("saf"));
    EXPECT_EQ(normalizedSearchQuery(QStringLiteral("  \t ")), QString());
}

// --- Results --------------------------------------------------------------------------------

TEST_F(DataManagerTest, ResultsAreOneApplicationCellsOrderedByScoreNameThenId)
{
    // "Notes", "Note 10", "note 2" and both "Notepad" copies start with "no" and score 1; "Piano"
    // holds "no" only inside and scores 21, so it comes last.
    const auto notes = makeApp(QStringLiteral("n"), QStringLiteral("Notes"));
    const auto piano = makeApp(QStringLiteral("p"), QStringLiteral("Piano"));
    const auto app10 = makeApp(QStringLiteral("a10"), QStringLiteral("Note 10"));
    const auto app2 = makeApp(QStringLiteral("a2"), QStringLiteral("note 2"));
    const auto twinB = makeApp(QStringLiteral("twin-b"), QStringLiteral("Notepad"));
    const auto twinA = makeApp(QStringLiteral("twin-a"), QStringLiteral("Notepad"));
    // One folder holds two of the matches; the results open it into separate one-application
    // cells.
    loadGroups({single(QStringLiteral("P"), 0, 0, piano),
                folder(QStringLiteral("F"), QStringLiteral("Work"), {app10, twinB}, 0, 1),
                single(QStringLiteral("N"), 0, 2, notes), single(QStringLiteral("A2"), 0, 3, app2),
                single(QStringLiteral("TA"), 0, 4, twinA)});

    // The stored query is normalised before scoring, so "  NO " searches for "no".
    manager.setCurrentSearchQuery(QStringLiteral("  NO "));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);

    // Prefix matches first (numbers by value, equal names by id), the match inside last.
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"a2", "a10", "twin-a", "twin-b", "n", "p"}));
    EXPECT_EQ(lastUpdate().totalPages, 1);
    // Every result cell takes its id and name from its one application and sits at page 0, order
    // 0, so the result's position in the list is its only place.
    for (const LaunchpadGroupPtr& cell : lastUpdate().groups) {
        EXPECT_FALSE(cell->isFolder());
        EXPECT_EQ(cell->page(), 0);
        EXPECT_EQ(cell->order(), 0);
        ASSERT_EQ(cell->apps().size(), 1);
        EXPECT_EQ(cell->id(), cell->apps()[0]->id());
        EXPECT_EQ(cell->name(), cell->apps()[0]->name());
    }
    // The applications are the arrangement's own objects.
    EXPECT_EQ(lastUpdate().groups[0]->apps()[0], app2);
    // The search leaves the arrangement alone.
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"P", "F", "N", "A2", "TA"}));
}

TEST_F(DataManagerTest, SortSettingsPlayNoPartWhileSearching)
{
    // Both names score 1 for "mail", and "Mail A" sorts before "Mail B" by name. That puts a first
    // even though b has the older date and the order is descending.
    const auto b = makeApp(AppValues{"b", "Mail B", {}, {}, day(1), {}});
    const auto a = makeApp(AppValues{"a", "Mail A", {}, {}, day(2), {}});
    loadGroups({single(QStringLiteral("B"), 0, 0, b), single(QStringLiteral("A"), 0, 1, a)});
    manager.setCurrentSearchQuery(QStringLiteral("mail"));
    // allCases visits every sort type, so none of them may change the result order.
    for (SortByType sort : allCases<SortByType>()) {
        AppState::shared().setSortBy(sort);
        AppState::shared().setSortOrder(SortOrderType::descending);
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"a", "b"})) << rawValue(sort);
    }
}

// The arrangement is laid out 35 to a page (i / 35, i % 35). All 36 applications match "tool", and
// the results take two pages too.
TEST_F(DataManagerTest, ResultPagesFollowTheCapacityAndWhiteSpaceFindsNothing)
{
    QList<LaunchpadGroupPtr> groups;
    for (int i = 0; i < 36; ++i) {
        groups.append(single(QStringLiteral("G%1").arg(i), i / 35, i % 35,
                             makeApp(QStringLiteral("a%1").arg(i), QStringLiteral("Tool %1").arg(i))));
    }
    loadGroups(groups);

    manager.setCurrentSearchQuery(QStringLiteral("tool"));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(lastUpdate().groups.size(), 36);
    EXPECT_EQ(lastUpdate().totalPages, 2);

    // A search with no matches still reports one page.
    for (const char* query : {"zzz", "   "}) {
        manager.setCurrentSearchQuery(QString::fromLatin1(query));
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        EXPECT_TRUE(lastUpdate().groups.isEmpty()) << query;
        EXPECT_EQ(lastUpdate().totalPages, 1) << query;
    }

    // Clearing the query brings the arrangement back.
    manager.setCurrentSearchQuery(QString());
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    // With the query cleared and the custom order set, the published list holds the arrangement's
    // own group objects again.
    EXPECT_EQ(lastUpdate().groups, manager.allGroups());
    EXPECT_EQ(lastUpdate().totalPages, 2);
}

TEST_F(DataManagerTest, HiddenApplicationsAreFoundOnlyWhenTheSettingSaysSo)
{
    // The stale hidden copy has the same id as the visible application. The expected lists show it
    // only once, and it is the visible object.
    const auto visible = makeApp(QStringLiteral("v"), QStringLiteral("Mail"));
    loadGroups({single(QStringLiteral("V"), 0, 0, visible)});
    // One hidden application, and a stale hidden copy of the visible one.
    store.hidden = {makeApp(QStringLiteral("h"), QStringLiteral("Mailer")), makeApp(QStringLiteral("v"), QStringLiteral("Mail"))};

    manager.setCurrentSearchQuery(QStringLiteral("mail"));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), QStringList{"v"});
    // hiddenAppsReads counts how often the store is asked for hidden applications.
    EXPECT_EQ(store.hiddenAppsReads, 0) << "the store is not asked while the setting is off";

    AppState::shared().setShowHiddenAppsInSearch(true);
    // searchableApps lists the arrangement's applications first, then the hidden ones whose ids
    // are not already listed.
    EXPECT_EQ(appIds(manager.searchableApps()), (QStringList{"v", "h"}));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"v", "h"}));
    EXPECT_EQ(lastUpdate().groups[0]->apps()[0], visible) << "the visible copy is the one listed";

    // Without a query the hidden applications never show.
    manager.setCurrentSearchQuery(QString());
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), QStringList{"V"});
}

TEST_F(DataManagerTest, ANewAliasIsFoundRightAfterItIsSet)
{
    loadGroups({single(QStringLiteral("G"), 0, 0, makeApp(QStringLiteral("t"), QStringLiteral("Terminal")))});
    // No reload follows, so the alias's search keys must exist once setAppAlias returns. "sb" is
    // its initials, which score 2.
    manager.setAppAlias(QStringLiteral("t"), QStringLiteral("Shell Box"));
    manager.setCurrentSearchQuery(QStringLiteral("sb"));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), QStringList{"t"});
}

// --- Sorted views ---------------------------------------------------------------------------

TEST_F(DataManagerTest, CustomOrderShowsTheArrangementItself)
{
    // C on page 1 gives two pages; the custom order publishes the arrangement's own objects.
    loadGroups({single(QStringLiteral("B")), single(QStringLiteral("A"), 0, 1), single(QStringLiteral("C"), 1, 0)});
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(lastUpdate().groups, manager.allGroups());
    EXPECT_EQ(lastUpdate().totalPages, 2);
}

TEST_F(DataManagerTest, NameOrderSortsByShownTitleAndKeepsTiesInArrangementOrder)
{
    const auto alpha = makeApp(QStringLiteral("alpha"), QStringLiteral("Alpha"));
    const auto renamed = makeApp(AppValues{"zulu", "Zulu", "Beta", {}, {}, {}});
    // A single application sorts by its alias over its name, so "Zulu" sorts as "Beta".
    loadGroups({folder(QStringLiteral("Zeta"), QStringLiteral("Zeta"), {makeApp(QStringLiteral("z1"))}, 0, 0),
                single(QStringLiteral("Alpha"), 0, 1, alpha),
                folder(QStringLiteral("Unnamed"), QString(), {makeApp(QStringLiteral("u1"))}, 0, 2),
                single(QStringLiteral("Beta"), 0, 3, renamed), // sorts by its alias
                folder(QStringLiteral("beta-folder"), QStringLiteral("beta"), {makeApp(QStringLiteral("b1"))}, 0, 4)});
    AppState::shared().setSortBy(SortByType::name);

    AppState::shared().setSortOrder(SortOrderType::ascending);
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    // "Beta" and the folder named "beta" stay in arrangement order in both directions. Only
    // unequal titles are reversed by the descending order.
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"Alpha", "Beta", "beta-folder", "Unnamed", "Zeta"}));

    AppState::shared().setSortOrder(SortOrderType::descending);
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"Zeta", "Unnamed", "Beta", "beta-folder", "Alpha"}));
    // Folders stay folders; the page count counts cells.
    EXPECT_TRUE(lastUpdate().groups[0]->isFolder());
    // Five cells fit on one page; a folder counts as a single cell.
    EXPECT_EQ(lastUpdate().totalPages, 1);
    // A copy: the arrangement keeps its order.
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"Zeta", "Alpha", "Unnamed", "Beta", "beta-folder"}));
}

TEST_F(DataManagerTest, DateOrdersOpenFoldersAndPutAbsentDatesInTheDistantPast)
{
    // Each value holds the id, name, alias, file name, added date and opened date; here the names
    // are empty and only the dates matter.
    const auto undated1 = makeApp(AppValues{"undated1", {}, {}, {}, {}, day(9)});
    const auto old = makeApp(AppValues{"old", {}, {}, {}, day(1), day(3)});
    const auto recent = makeApp(AppValues{"recent", {}, {}, {}, day(5), {}});
    const auto undated2 = makeApp(AppValues{"undated2", {}, {}, {}, {}, day(1)});
    const auto sameDay = makeApp(AppValues{"sameDay", {}, {}, {}, day(5), {}});
    loadGroups({single(QStringLiteral("U1"), 0, 0, undated1),
                folder(QStringLiteral("F"), QStringLiteral("Tools"), {recent, old}, 0, 1),
                single(QStringLiteral("U2"), 0, 2, undated2), single(QStringLiteral("S"), 0, 3, sameDay)});

    // One expected id sequence for each pairing of a date sort and a direction.
    struct Case {
        SortByType sort;
        SortOrderType order;
        QStringList expected;
    };
    // Absent dates count as the distant past. For added ascending, undated1 and undated2 come
    // first in arrangement order, then old (day 1); recent and sameDay tie on day 5 and keep
    // arrangement order. For opened ascending, recent and sameDay have no date and lead, then
    // undated2 (day 1), old (day 3), undated1 (day 9). Ties keep the same sequence in both
    // directions.
    const std::vector<Case> cases = {
        {SortByType::added, SortOrderType::ascending, {"undated1", "undated2", "old", "recent", "sameDay"}},
        {SortByType::added, SortOrderType::descending, {"recent", "sameDay", "old", "undated1", "undated2"}},
        {SortByType::opened, SortOrderType::ascending, {"recent", "sameDay", "undated2", "old", "undated1"}},
        {SortByType::opened, SortOrderType::descending, {"undated1", "old", "undated2", "recent", "sameDay"}},
    };
    for (const Case& c : cases) {
        AppState::shared().setSortBy(c.sort);
        AppState::shared().setSortOrder(c.order);
        manager.publishDisplayUpdate(DisplayUpdateMode::structure);
        EXPECT_EQ(ids(lastUpdate().groups), c.expected) << rawValue(c.sort) << rawValue(c.order);
        EXPECT_EQ(lastUpdate().totalPages, 1);
        for (const LaunchpadGroupPtr& cell : lastUpdate().groups) {
            EXPECT_FALSE(cell->isFolder());
        }
    }
    // The folder F with recent and old stays whole in the arrangement: four groups.
    EXPECT_EQ(manager.allGroups().size(), 4) << "the folder is opened up only in the view";
}

TEST_F(DataManagerTest, SortGroupsByTitleKeepsEqualTitlesInSequenceInBothDirections)
{
    QList<LaunchpadGroupPtr> groups = {
        single(QStringLiteral("1"), 0, 0, makeApp(QStringLiteral("x"), QStringLiteral("Same"))),
        single(QStringLiteral("2"), 0, 0, makeApp(QStringLiteral("y"), QStringLiteral("same"))),
        single(QStringLiteral("3"), 0, 0, makeApp(QStringLiteral("z"), QStringLiteral("App 10"))),
        single(QStringLiteral("4"), 0, 0, makeApp(QStringLiteral("w"), QStringLiteral("App 2")))};
    // The sort edits the list in place. "App 2" precedes "App 10" by numeric value, and "Same" and
    // "same" compare equal.
    manager.sortGroupsByTitle(groups, LaunchpadDataManager::ComparisonResult::orderedAscending);
    EXPECT_EQ(ids(groups), (QStringList{"4", "3", "1", "2"}));
    // In descending order the equal titles keep 1 before 2 rather than being reversed.
    manager.sortGroupsByTitle(groups, LaunchpadDataManager::ComparisonResult::orderedDescending);
    EXPECT_EQ(ids(groups), (QStringList{"1", "2", "3", "4"}));
}

// The sorts compare collation keys kept between publishes; they must order exactly as the
// file manager's comparison does, and follow a change of locale.
TEST(LocalizedStandardComparator, SortKeysOrderAsTheComparisonDoes)
{
    // The names mix numbers, letters with umlauts, pairs differing only by case or accent,
    // ideographs, an empty and a blank string, and a Greek letter.
    const QStringList names = {"App 10", "app 2", "App 2", "Äpfel", "apfel", "Zebra", "zebra", "Öl", "Ol",
                               "计算器", "QQ音乐", "", " ", "1Password 7", "Résumé", "resume", "Ω", "App"};
    const LocalizedStandardComparator order;
    // Every ordered pair is checked, including each name against itself. Only the sign is
    // compared, since the two comparisons need not return the same magnitude.
    for (const QString& a : names) {
        for (const QString& b : names) {
            const int byKey = order.sortKey(a).compare(order.sortKey(b));
            const int byText = localizedStandardCompare(a, b);
            EXPECT_EQ(byKey < 0, byText < 0) << a.toStdString() << " / " << b.toStdString();
            EXPECT_EQ(byKey == 0, byText == 0) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

TEST_F(DataManagerTest, ANewLocaleReordersTheNameView)
{
    loadGroups({single(QStringLiteral("O"), 0, 0, makeApp(QStringLiteral("o"), QStringLiteral("Öl"))),
                single(QStringLiteral("Z"), 0, 1, makeApp(QStringLiteral("z"), QStringLiteral("Zebra")))});
    AppState::shared().setSortBy(SortByType::name);
    // The default locale is saved here and restored at the end, since setDefault changes it for
    // the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"O", "Z"}));

    // Swedish puts Ö after Z.
    QLocale::setDefault(QLocale(QStringLiteral("sv_SE")));
    // No reload happens between the two publishes, so the kept collation keys must be remade when
    // the default locale changes.
    manager.publishDisplayUpdate(DisplayUpdateMode::structure);
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"Z", "O"}));
    QLocale::setDefault(before);
}

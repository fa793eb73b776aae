// The edits of the arrangement: what each changes in memory, how it publishes, and which store
// call follows (always after the publish, except for hiding, which publishes after the store).
#include "DataManagerFixture.h"

#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

using Kind = LaunchpadDisplayChangeKind;

// A publish as seen by the grid, with how many store calls had been made by then.
struct Seen {
    // The kind of change the publish reported.
    Kind kind;
    // Size of store.calls when the publish arrived; zero means the publish came before any
    // recorded store call.
    std::size_t storeCallsBefore;
    // Number of whole-arrangement write-backs the store had received when the publish arrived.
    std::size_t writeBacksBefore;
};

// Records every publish together with how far the store had got by then, so each test can check
// both the order of publish and store call and what the grid was told.
class DataManagerEdits : public DataManagerTest {
protected:
    void SetUp() override
    {
        DataManagerTest::SetUp();
        // Replaces the fixture's publish callback. It keeps the full update for lastUpdate() and
        // snapshots both store counters at the very moment of the publish, which is what
        // expectOnePublishBeforeTheStore relies on.
        manager.setDidDataChange([this](const LaunchpadDisplayUpdate& update) {
            updates.push_back(update);
            seen.push_back({update.changeKind, static_cast<std::size_t>(store.calls.size()), store.writeBacks.size()});
        });
    }

    // Loads through the fixture, then drops the publishes the load itself caused, so a test only
    // sees those of its own edits. The full updates list is not cleared.
    void load(QList<LaunchpadGroupPtr> groups)
    {
        loadGroups(std::move(groups));
        seen.clear();
    }

    // One publish of the given kind, made before any store call.
    void expectOnePublishBeforeTheStore(Kind kind)
    {
        // ASSERT rather than EXPECT, so seen[0] is never read when nothing was published.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].kind, kind);
        EXPECT_EQ(seen[0].storeCallsBefore, 0u);
        EXPECT_EQ(seen[0].writeBacksBefore, 0u);
    }

    // An ignored edit must publish nothing and reach none of the three store channels: plain
    // calls, write-backs and hide calls.
    void expectNothingHappened(const QStringList& layoutBefore)
    {
        EXPECT_TRUE(seen.empty());
        EXPECT_TRUE(store.calls.isEmpty());
        EXPECT_TRUE(store.writeBacks.empty());
        EXPECT_TRUE(store.hideCalls.empty());
        EXPECT_EQ(describe(manager.allGroups()), layoutBefore);
    }

    // Returns the first application with this id, searching groups in list order and folders in
    // their own order, or nullptr if no group holds it.
    LaunchpadAppPtr app(const QString& id) const
    {
        for (const LaunchpadGroupPtr& group : manager.allGroups()) {
            for (const LaunchpadAppPtr& candidate : group->apps()) {
                if (candidate->id() == id) {
                    return candidate;
                }
            }
        }
        return nullptr;
    }

    std::vector<Seen> seen;
};

QList<LaunchpadGroupPtr> numbered(int count, int page, const QString& prefix)
{
    QList<LaunchpadGroupPtr> groups;
    for (int i = 0; i < count; ++i) {
        groups.append(single(prefix + QString::number(i), page, i));
    }
    return groups;
}

// Builds applications from Latin-1 ids, for the folder helper.
QList<LaunchpadAppPtr> apps(std::initializer_list<const char*> ids)
{
    QList<LaunchpadAppPtr> result;
    for (const char* id : ids) {
        result.append(makeApp(QString::fromLatin1(id)));
    }
    return result;
}

} // namespace

// --- Re-flowing and re-paging ---------------------------------------------------------------

TEST_F(DataManagerEdits, RelayoutFillsEveryPageButTheLast)
{
    load({single("A", 0, 0), single("B", 0, 1), single("C", 1, 0)});
    // Gaps left by edits that do not page.
    manager.allGroups()[1]->setOrder(2);
    manager.allGroups()[2]->setPage(2);
    setGrid(4, 4);

    // Three groups fit in the 16 cells of a 4 by 4 page, so all of them close up onto page 0 with
    // orders 0, 1 and 2.
    manager.relayoutAllGroups();
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"A@0.0", "B@0.1", "C@0.2"}));
    expectOnePublishBeforeTheStore(Kind::structure);
    // The write-back carries the arrangement exactly as it now is in memory.
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(store.writeBacks[0], describe(manager.allGroups()));
}

TEST_F(DataManagerEdits, RelayoutSortsStablyByPageThenOrder)
{
    // tie1 uses the helper's default place; all four are re-placed below before the relayout.
    load({single("tie1"), single("first", 0, 1), single("tie2", 0, 2), single("late", 0, 3)});
    // Out of sequence in memory after edits that did not page, two of them sharing a place.
    auto place = [this](const char* id, int page, int order) {
        for (const LaunchpadGroupPtr& group : manager.allGroups()) {
            if (group->id() == QLatin1String(id)) {
                group->setPage(page);
                group->setOrder(order);
            }
        }
    };
    place("tie1", 0, 3);
    place("first", 0, 0);
    place("tie2", 0, 3);
    place("late", 1, 0);
    setGrid(4, 4);
    manager.relayoutAllGroups();
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"first@0.0", "tie1@0.1", "tie2@0.2", "late@0.3"}));
}

TEST_F(DataManagerEdits, ShrinkingTheGridPushesOverflowOntoTheFollowingPages)
{
    // a0 to a34 fill page 0 with orders 0 to 34, and b0 to b9 fill page 1 with orders 0 to 9.
    load(numbered(35, 0, QStringLiteral("a")) + numbered(10, 1, QStringLiteral("b")));
    // A 6 by 5 grid holds 30 cells, so a30 to a34 no longer fit on page 0.
    setGrid(6, 5);

    manager.repaginateGroups();
    const QList<LaunchpadGroupPtr>& groups = manager.allGroups();
    ASSERT_EQ(groups.size(), 45);
    // The last cell that still fits: the 30th, with order 29.
    EXPECT_EQ(describe(groups[29]), QStringLiteral("a29@0.29"));
    for (int i = 0; i < 5; ++i) {
        // The five overflowing groups lead page 1 with orders 0 to 4.
        EXPECT_EQ(describe(groups[30 + i]), QStringLiteral("a%1@1.%2").arg(30 + i).arg(i));
    }
    for (int i = 0; i < 10; ++i) {
        // Page 1's own groups move back behind them, to orders 5 to 14, so that page now holds 15.
        EXPECT_EQ(describe(groups[35 + i]), QStringLiteral("b%1@1.%2").arg(i).arg(5 + i));
    }
    expectOnePublishBeforeTheStore(Kind::structure);
    EXPECT_EQ(store.writeBacks.size(), 1u);

    // Growing again does not pull groups back from the following page.
    setGrid(7, 5);
    manager.repaginateGroups();
    EXPECT_EQ(LaunchpadDataManager::countPages(manager.allGroups()), 2);
    EXPECT_EQ(describe(manager.allGroups()[30]), QStringLiteral("a30@1.0"));
}

TEST_F(DataManagerEdits, AMoveOntoAFullPageKeepsPagesWithRoomAndWritesBack)
{
    // Sixteen cells fill page 0 of the 4 by 4 grid, and C is alone on page 1.
    load(numbered(16, 0, QStringLiteral("a")) + QList<LaunchpadGroupPtr>{single("C", 1, 0)});
    setGrid(4, 4);
    // C dragged onto the full page 0, after its first cell: the page's last cell moves on.
    ASSERT_TRUE(manager.moveGroup(QStringLiteral("C"), {QStringLiteral("a0"), false, false}));
    QStringList expected = {QStringLiteral("a0@0.0"), QStringLiteral("C@0.1")};
    // a1 to a14 each shift one order up to make room for C.
    for (int i = 1; i < 15; ++i) {
        expected.append(QStringLiteral("a%1@0.%2").arg(i).arg(i + 1));
    }
    // a15 has no room left on page 0 and leads page 1, which C's move has otherwise emptied.
    expected.append(QStringLiteral("a15@1.0"));
    EXPECT_EQ(describe(manager.allGroups()), expected);
    expectOnePublishBeforeTheStore(Kind::structure);
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(store.writeBacks[0], expected);
    // The layout handed along with the write-back lists all 17 loaded ids, C included.
    EXPECT_EQ(store.writeBackLayouts[0].size(), 17);
    EXPECT_TRUE(store.writeBackLayouts[0].contains(QStringLiteral("C")));
}

// --- Hiding and unhiding --------------------------------------------------------------------

TEST_F(DataManagerEdits, HidingPublishesOnlyOnceTheStoreHasRecordedIt)
{
    // Kept so that a case could refer to the mail application directly; the cases below find it
    // again by its id.
    const auto mail = makeApp(QStringLiteral("mail"));
    load({single("M", 0, 0, mail), single("N", 0, 1), folder("F", "Tools", apps({"t1", "t2", "t3"}), 0, 2),
          folder("L", "Last", apps({"only"}), 1, 0)});

    struct Case {
        const char* appId;
        Kind kind;
        QStringList layoutAfter;
    };
    // The cases run in order on the same manager, so each layoutAfter builds on the hides before
    // it.
    const std::vector<Case> cases = {
        // A single cell goes at once from memory, leaving a gap in its page's orders.
        {"mail", Kind::structure, {"N@0.1", "F@0.2[t1,t2,t3]", "L@1.0[only]"}},
        // One of three in a folder: the folder stays, with two.
        {"t2", Kind::contentOnly, {"N@0.1", "F@0.2[t1,t3]", "L@1.0[only]"}},
        // The last application of a folder takes the folder with it; page 1 is left empty.
        {"only", Kind::structure, {"N@0.1", "F@0.2[t1,t3]"}},
    };
    // A cell that vanishes publishes structure; a folder that only loses a member publishes
    // contentOnly.
    for (const Case& c : cases) {
        seen.clear();
        // Memory changes at once, but the publish waits until the store answers the hide.
        manager.hideApp(app(QString::fromLatin1(c.appId)));
        EXPECT_EQ(describe(manager.allGroups()), c.layoutAfter) << c.appId;
        EXPECT_TRUE(seen.empty()) << c.appId << ": nothing shows before the store has it";
        // Exactly one hide is pending in each round, so answering the hides in the round before
        // has cleared them.
        ASSERT_EQ(store.hideCalls.size(), 1u);
        EXPECT_EQ(store.hideCalls[0].appId, QString::fromLatin1(c.appId));
        EXPECT_TRUE(store.hideCalls[0].hidden);

        // Answering the hide is what brings the publish.
        store.finishHides();
        ASSERT_EQ(seen.size(), 1u) << c.appId;
        EXPECT_EQ(seen[0].kind, c.kind) << c.appId;
    }
    // Once L is gone, only page 0 holds anything, so the count falls from 2 to 1.
    EXPECT_EQ(lastUpdate().totalPages, 1) << "the emptied page drops out of the count";
    // Hiding goes through hide calls only and never writes the whole arrangement back.
    EXPECT_TRUE(store.writeBacks.empty());

    // An application the arrangement does not hold.
    seen.clear();
    // The application is built fresh and belongs to no group, so the hide is dropped before it
    // reaches the store.
    manager.hideApp(makeApp(QStringLiteral("stranger")));
    expectNothingHappened(describe(manager.allGroups()));
}

TEST_F(DataManagerEdits, AHidePublishesWhatTheArrangementIsWhenTheStoreAnswers)
{
    // The single("A") helper gives its cell an application with id app-A.
    load({single("A"), single("B", 0, 1)});
    manager.hideApp(app(QStringLiteral("app-A")));
    // A reload lands while the store is still busy with the hide.
    store.load = {{single("B"), single("C", 0, 1)}, true};
    manager.reloadFromStore();
    drainMainQueue();
    seen.clear();
    // The late answer publishes the arrangement after the reload, not the one left by the hide.
    store.finishHides();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(ids(lastUpdate().groups), (QStringList{"B", "C"}));
}

TEST_F(DataManagerEdits, AHideAnsweredAfterTheManagerIsGoneDoesNothing)
{
    // Built on the heap so that it can be destroyed while its hide is still pending; the store
    // outlives it.
    auto doomed = std::make_unique<LaunchpadDataManager>(store, AppState::shared());
    store.load = {{single("A")}, true};
    doomed->reloadFromStore();
    drainMainQueue();
    // Hides the only application of the single loaded cell.
    doomed->hideApp(doomed->allGroups()[0]->apps()[0]);
    doomed.reset();
    store.finishHides(); // must not touch the destroyed manager
    SUCCEED();
}

// Unhiding is the reverse order of hiding: first the store call, then a full reload, and the
// arrangement in memory is left alone until the reload lands.
TEST_F(DataManagerEdits, UnhidingWritesThenReloadsFromTheStore)
{
    load({single("A")});
    const auto hidden = makeApp(QStringLiteral("h"));
    bool returned = false;
    // The completion runs once the store has answered, and before the reload has published.
    manager.unhideApp(hidden, [&returned] { returned = true; });

    ASSERT_EQ(store.hideCalls.size(), 1u);
    EXPECT_EQ(store.hideCalls[0].appId, QStringLiteral("h"));
    // The flag false marks this as an unhide in the same channel that hiding uses.
    EXPECT_FALSE(store.hideCalls[0].hidden);
    EXPECT_FALSE(returned);
    EXPECT_EQ(ids(manager.allGroups()), QStringList{"A"}) << "memory waits for the reload";

    // What the store will return on the reload that follows the answer.
    store.load = {{single("A"), single("H", 0, 1, hidden)}, true};
    const int loadsBefore = store.loadCount;
    // Answering the unhide runs the completion at once; the reload itself starts in a later turn
    // of the main queue.
    store.finishHides();
    EXPECT_TRUE(returned);
    drainMainQueue();
    // Exactly one more load, and it publishes once, as a structure change.
    EXPECT_EQ(store.loadCount, loadsBefore + 1);
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"A", "H"}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, Kind::structure);
}

// --- Names ----------------------------------------------------------------------------------

TEST_F(DataManagerEdits, RenamingChangesTheFolderInPlaceAndStoresTheNameAsGiven)
{
    load({folder("F", "Work", apps({"a", "b"}))});
    // The filtered view shares the group object, so the rename below shows through it without the
    // view being rebuilt.
    const LaunchpadGroupPtr shown = manager.filteredGroups()[0];

    // The leading and trailing spaces are kept both in memory and in the store call.
    manager.renameGroup(QStringLiteral("F"), QStringLiteral(" Play "));
    EXPECT_EQ(shown->displayTitle(), QStringLiteral(" Play ")) << "not trimmed; seen through the view";
    expectOnePublishBeforeTheStore(Kind::contentOnly);
    EXPECT_EQ(store.calls, QStringList{"rename F= Play "});

    seen.clear();
    store.calls.clear();
    // An empty name is stored as empty; only the displayed title falls back to Untitled.
    manager.renameGroup(QStringLiteral("F"), QString());
    EXPECT_EQ(shown->name(), QString());
    EXPECT_EQ(shown->displayTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(store.calls, QStringList{"rename F="});

    seen.clear();
    store.calls.clear();
    // An id that no group holds: nothing is published and nothing is stored.
    manager.renameGroup(QStringLiteral("nope"), QStringLiteral("x"));
    expectNothingHappened(describe(manager.allGroups()));
}

TEST_F(DataManagerEdits, AnAliasGetsItsKeysAtOnceAndAnEmptyOneClearsThem)
{
    // A single cell G whose application t is named Terminal.
    load({single("G", 0, 0, makeApp(QStringLiteral("t"), QStringLiteral("Terminal")))});
    // The search keys are filled in immediately. Shell Box gives the lowercase run shellbox, with
    // the space dropped, and the initials sb.
    manager.setAppAlias(QStringLiteral("t"), QStringLiteral("Shell Box"));
    const LaunchpadAppPtr terminal = app(QStringLiteral("t"));
    EXPECT_EQ(terminal->alias(), QStringLiteral("Shell Box"));
    EXPECT_EQ(terminal->aliasFull(), QStringLiteral("shellbox"));
    EXPECT_EQ(terminal->aliasAbbr(), QStringLiteral("sb"));
    // A single cell shows its application's alias in place of the application's own name.
    EXPECT_EQ(manager.filteredGroups()[0]->displayTitle(), QStringLiteral("Shell Box"));
    expectOnePublishBeforeTheStore(Kind::contentOnly);
    EXPECT_EQ(store.calls, QStringList{"alias t=Shell Box"});

    store.calls.clear();
    // An empty alias clears both keys and is still sent to the store, as alias t= with nothing
    // after the sign.
    manager.setAppAlias(QStringLiteral("t"), QString());
    EXPECT_TRUE(terminal->aliasFull().isEmpty());
    EXPECT_TRUE(terminal->aliasAbbr().isEmpty());
    EXPECT_EQ(store.calls, QStringList{"alias t="});

    seen.clear();
    store.calls.clear();
    // An application id that no group holds is ignored.
    manager.setAppAlias(QStringLiteral("nope"), QStringLiteral("x"));
    expectNothingHappened(describe(manager.allGroups()));
}

// A tile passes its own group's strings, and the publish configures that tile anew: the edit
// must still hand the store what it was given (under ASan, a kept reference reads freed memory).
TEST_F(DataManagerEdits, AnEditWhoseStringsThePublishFreesStillStoresThem)
{
    struct Case {
        const char* name;
        // Each edit takes an id and a text, and forwards both to the matching method of the
        // manager.
        std::function<void(LaunchpadDataManager&, const QString& id, const QString& text)> edit;
        QString id;
        QString text;
        const char* stored;
    };
    const std::vector<Case> cases = {
        {"rename", [](LaunchpadDataManager& m, const QString& id, const QString& text) { m.renameGroup(id, text); },
         QStringLiteral("F"), QStringLiteral("Play"), "rename F=Play"},
        {"alias", [](LaunchpadDataManager& m, const QString& id, const QString& text) { m.setAppAlias(id, text); },
         QStringLiteral("t"), QStringLiteral("Shell Box"), "alias t=Shell Box"},
        {"move", [](LaunchpadDataManager& m, const QString& id, const QString& text) { m.moveAppToFolder(id, text); },
         QStringLiteral("t"), QStringLiteral("F"), "move t>F"},
    };
    // Owns the two strings handed to the edit; the publish callback below destroys them while the
    // edit is still running.
    std::unique_ptr<std::pair<QString, QString>> held;
    // Replaces the recording callback for this test, so seen is not filled here.
    manager.setDidDataChange([&held](const LaunchpadDisplayUpdate&) { held.reset(); });
    for (const Case& c : cases) {
        // The same layout for every case: folder F holding a and b, and the single cell G holding
        // t.
        load({folder("F", "Work", apps({"a", "b"})), single("G", 0, 1, makeApp(QStringLiteral("t"), QStringLiteral("Terminal")))});
        store.calls.clear();
        // Strings of their own (not shared with any literal), freed by the publish.
        held = std::make_unique<std::pair<QString, QString>>(QString(c.id.constData(), c.id.size()),
                                                                  QString(c.text.constData(), c.text.size()));
        const std::pair<QString, QString>& strings = *held;
        // The edit receives references into held, which the publish then destroys.
        c.edit(manager, strings.first, strings.second);
        // An empty held proves that the publish ran inside the edit.
        EXPECT_FALSE(held) << c.name << ": no publish";
        // The store call still carries the text as it was given, so the edit had copied it before
        // it published.
        EXPECT_EQ(store.calls, QStringList{QString::fromUtf8(c.stored)}) << c.name;
    }
}

// --- Folders --------------------------------------------------------------------------------

TEST_F(DataManagerEdits, UngroupingPutsTheApplicationsWhereTheFolderStood)
{
    // g0 to g33 as single cells on page 0; the folder is placed at list index 2, between g1 and
    // g2.
    QList<LaunchpadGroupPtr> page0 = numbered(34, 0, QStringLiteral("g"));
    page0.insert(2, folder("F", "Tools", apps({"x", "y", "z"})));
    load(page0 + QList<LaunchpadGroupPtr>{single("next", 1, 0)});

    // Page 0 holds 35 entries, so the three applications push the page two past its 35 cells.
    manager.ungroupFolder(manager.allGroups()[2]);
    const QList<LaunchpadGroupPtr>& groups = manager.allGroups();
    // 35 plus 1 minus 1 plus 3 groups.
    ASSERT_EQ(groups.size(), 38);
    QSet<QString> newIds;
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(groups[i]->page(), 0);
        // The new cells take the folder's place, orders 2 to 4, and the groups after them shift up
        // by two.
        EXPECT_EQ(groups[i]->order(), i);
        EXPECT_FALSE(groups[i]->isFolder());
        ASSERT_EQ(groups[i]->apps().size(), 1);
        EXPECT_EQ(groups[i]->name(), groups[i]->apps()[0]->name());
        // Each new cell gets a fresh id that parses as a UUID; the set below checks that the three
        // ids differ.
        EXPECT_FALSE(QUuid::fromString(groups[i]->id()).isNull()) << groups[i]->id().toStdString();
        newIds.insert(groups[i]->id());
    }
    EXPECT_EQ(newIds.size(), 3);
    // The applications keep the order they had inside the folder.
    EXPECT_EQ(appIds({groups[2]->apps()[0], groups[3]->apps()[0], groups[4]->apps()[0]}), (QStringList{"x", "y", "z"}));
    // The page overflows by two: its last two groups lead page 1.
    EXPECT_EQ(describe(groups[34]), QStringLiteral("g31@0.34"));
    EXPECT_EQ(describe(groups[35]), QStringLiteral("g32@1.0"));
    EXPECT_EQ(describe(groups[36]), QStringLiteral("g33@1.1"));
    EXPECT_EQ(describe(groups[37]), QStringLiteral("next@1.2"));
    EXPECT_EQ(ids(groups).count(QStringLiteral("F")), 0);
    expectOnePublishBeforeTheStore(Kind::structure);
    EXPECT_EQ(store.writeBacks.size(), 1u);
    // The folder was in the loaded layout, so its write-back may delete it; the cells made for
    // its applications belong to the layout of the next one.
    EXPECT_TRUE(store.writeBackLayouts[0].contains(QStringLiteral("F")));
    EXPECT_FALSE(store.writeBackLayouts[0].contains(groups[2]->id()));
    // A second write-back is checked against a layout that now includes the cells made for the
    // applications.
    manager.relayoutAllGroups();
    ASSERT_EQ(store.writeBackLayouts.size(), 2u);
    EXPECT_TRUE(store.writeBackLayouts[1].contains(groups[2]->id()));

    // A single cell, or a folder the arrangement does not hold, is left alone.
    seen.clear();
    store.writeBacks.clear();
    // groups[2] is now a single cell, and the ghost folder was never loaded; both calls are
    // ignored.
    manager.ungroupFolder(groups[2]);
    manager.ungroupFolder(folder("ghost", "Ghost", apps({"q"})));
    expectNothingHappened(describe(manager.allGroups()));
}

TEST_F(DataManagerEdits, MergingMakesTheTargetAFolderWithItsOwnApplicationFirst)
{
    load({single("A"), single("B", 0, 1), single("C", 0, 2), folder("W", "Work", apps({"w1"}), 0, 3)});

    // The source's cell vanishes and leaves a gap at 0.0; C becomes a folder holding its own
    // application first and A's after it.
    manager.mergeGroups(QStringLiteral("A"), QStringLiteral("C"));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"B@0.1", "C@0.2[app-C,app-A]", "W@0.3[w1]"}));
    // The new folder is named Untitled.
    EXPECT_EQ(manager.allGroups()[1]->name(), QStringLiteral("Untitled"));
    expectOnePublishBeforeTheStore(Kind::structure);
    EXPECT_EQ(store.calls, QStringList{"merge A>C"});

    // Into a named folder: the name stays and a source folder gives all of its applications.
    store.calls.clear();
    // Every application of the source folder C is appended after w1, in C's order, and the target
    // keeps its name.
    manager.mergeGroups(QStringLiteral("C"), QStringLiteral("W"));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"B@0.1", "W@0.3[w1,app-C,app-A]"}));
    EXPECT_EQ(manager.allGroups()[1]->name(), QStringLiteral("Work"));
    EXPECT_EQ(store.calls, QStringList{"merge C>W"});

    seen.clear();
    store.calls.clear();
    // Merging into itself, into an unknown target, or from an unknown source is ignored.
    manager.mergeGroups(QStringLiteral("B"), QStringLiteral("B"));
    manager.mergeGroups(QStringLiteral("B"), QStringLiteral("nope"));
    manager.mergeGroups(QStringLiteral("nope"), QStringLiteral("W"));
    expectNothingHappened(describe(manager.allGroups()));
}

TEST_F(DataManagerEdits, MovingAnApplicationIntoAFolder)
{
    // Folder F holds p1 and p2, S is a single cell, and folder T holds t1.
    load({folder("F", "Pair", apps({"p1", "p2"})), single("S", 0, 1), folder("T", "Target", apps({"t1"}), 0, 2)});

    // Out of a folder of two: the folder stays, with one.
    manager.moveAppToFolder(QStringLiteral("p2"), QStringLiteral("T"));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"F@0.0[p1]", "S@0.1", "T@0.2[t1,p2]"}));
    expectOnePublishBeforeTheStore(Kind::contentOnly);
    EXPECT_EQ(store.calls, QStringList{"move p2>T"});

    // A single cell disappears.
    seen.clear();
    store.calls.clear();
    // The application of a single cell leaves that cell empty, so the cell goes and the kind is
    // structure.
    manager.moveAppToFolder(QStringLiteral("app-S"), QStringLiteral("T"));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"F@0.0[p1]", "T@0.2[t1,p2,app-S]"}));
    expectOnePublishBeforeTheStore(Kind::structure);

    // The last application of a folder takes the folder with it.
    seen.clear();
    store.calls.clear();
    manager.moveAppToFolder(QStringLiteral("p1"), QStringLiteral("T"));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"T@0.2[t1,p2,app-S,p1]"}));
    expectOnePublishBeforeTheStore(Kind::structure);

    seen.clear();
    store.calls.clear();
    // An application already in the target, an unknown application, and an unknown folder are all
    // ignored without a write-back.
    manager.moveAppToFolder(QStringLiteral("t1"), QStringLiteral("T")); // already there
    manager.moveAppToFolder(QStringLiteral("nope"), QStringLiteral("T"));
    manager.moveAppToFolder(QStringLiteral("t1"), QStringLiteral("nope"));
    expectNothingHappened(describe(manager.allGroups()));
    EXPECT_TRUE(store.writeBacks.empty());
}

// given is the list handed to reorderFolderApps; expected is the folder's resulting order of
// application ids.
struct ReorderCase {
    QStringList given;
    QStringList expected;
};

class DataManagerReorder : public DataManagerEdits, public ::testing::WithParamInterface<ReorderCase> {};

TEST_P(DataManagerReorder, NamedApplicationsLeadTheRestFollowInTheirOrder)
{
    load({folder("F", "Trio", apps({"A", "B", "C"}))});
    // Named ids come first in the given order. Unknown ids and repeated ids are skipped, and any
    // application left unnamed follows in its earlier order.
    manager.reorderFolderApps(QStringLiteral("F"), GetParam().given);
    EXPECT_EQ(appIds(manager.allGroups()[0]->apps()), GetParam().expected);
    expectOnePublishBeforeTheStore(Kind::contentOnly);
    ASSERT_EQ(store.writeBacks.size(), 1u);
    // Although the publish is contentOnly, the whole arrangement is written back with the new
    // order of the folder.
    EXPECT_EQ(store.writeBacks[0], QStringList{QStringLiteral("F@0.0[%1]").arg(GetParam().expected.join(','))});
}

INSTANTIATE_TEST_SUITE_P(Cases, DataManagerReorder,
                         ::testing::Values(ReorderCase{{"C", "A"}, {"C", "A", "B"}},
                                           ReorderCase{{"C", "X", "C"}, {"C", "A", "B"}},
                                           ReorderCase{{}, {"A", "B", "C"}},
                                           ReorderCase{{"B", "C", "A"}, {"B", "C", "A"}}));

TEST_F(DataManagerEdits, ReorderingNeedsAFolder)
{
    load({single("S"), folder("F", "Pair", apps({"a", "b"}), 0, 1)});
    // A single cell is not a folder, even when the list names its own application.
    manager.reorderFolderApps(QStringLiteral("S"), {QStringLiteral("app-S")});
    manager.reorderFolderApps(QStringLiteral("nope"), {QStringLiteral("a")});
    expectNothingHappened(describe(manager.allGroups()));
}

// --- Restoring a backup ---------------------------------------------------------------------

class DataManagerRestore : public DataManagerEdits {
protected:
    void SetUp() override
    {
        DataManagerEdits::SetUp();
        load({single("old1"), single("old2", 0, 1)});
        // A spy on settingChanged shows whether the display model wrote any setting during a
        // restore.
        written = std::make_unique<QSignalSpy>(&AppState::shared(), &AppState::settingChanged);
    }

    std::unique_ptr<QSignalSpy> written;
};

TEST_F(DataManagerRestore, RescansAfterTheDelayAndReloadsBeforeTheCompletion)
{
    std::vector<std::string> events;
    // Logs publishes and the completion into one list, so their order can be checked.
    manager.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        updates.push_back(update);
        events.push_back("publish");
    });
    // Memory is emptied at once and nothing is published until the restored store has been loaded.
    manager.applyRestoredLayout([&] { events.push_back("completion"); });
    EXPECT_TRUE(manager.allGroups().isEmpty()) << "emptied at once";
    EXPECT_TRUE(events.empty()) << "without publishing";

    // The rescan is not yet due at 0.19; it fires once a total of 0.2 has passed.
    advance(0.19);
    EXPECT_TRUE(store.calls.isEmpty());
    advance(0.01);
    EXPECT_EQ(store.calls, QStringList{"scan backup"});
    EXPECT_TRUE(written->isEmpty()) << "the restore wrote the settings; the display model writes none";

    // Restored pages 0 and 1, and an application found on disk parked on page 100.
    store.load = {{single("r1"), single("r2", 1, 0), single("parked", 100, 0)}, true};
    store.finishScans();
    // Finishing the scan only schedules the reload on the main queue.
    EXPECT_TRUE(events.empty()) << "the reload starts in a later turn";
    drainMainQueue();
    // The publish comes before the completion.
    EXPECT_EQ(events, (std::vector<std::string>{"publish", "completion"}));
    EXPECT_EQ(describe(manager.allGroups()), (QStringList{"r1@0.0", "r2@1.0", "parked@2.0"}));
    EXPECT_EQ(lastUpdate().changeKind, Kind::structure);
}

TEST_F(DataManagerRestore, NothingIsWrittenBackOverTheRestoredStoreBeforeItIsLoaded)
{
    // Until the restored store has been loaded, nothing may be written back over it.
    manager.applyRestoredLayout();
    // Edits that write the whole arrangement back, while the restore is pending.
    manager.relayoutAllGroups();
    manager.repaginateGroups();
    // A drag of a cell still on screen finds nothing to move.
    EXPECT_FALSE(manager.moveGroup(QStringLiteral("old2"), {QStringLiteral("old1"), true, false}));
    advance(LaunchpadDataManager::restoreDelay);
    EXPECT_TRUE(store.writeBacks.empty());

    // The reload after the rescan fails: the arrangement of before comes back for display, but
    // is still not written over the restored store.
    seen.clear();
    // A failed load with no groups.
    store.load = {{}, false};
    store.finishScans();
    drainMainQueue();
    // The arrangement from before the restore is put back without a publish.
    EXPECT_TRUE(seen.empty()) << "no empty layout is published";
    EXPECT_EQ(ids(manager.allGroups()), (QStringList{"old1", "old2"}));
    manager.relayoutAllGroups();
    // Edits work on the restored memory again, but the restored store is still protected from
    // write-backs.
    EXPECT_TRUE(manager.moveGroup(QStringLiteral("old2"), {QStringLiteral("old1"), true, false})) << "a drag";
    EXPECT_TRUE(store.writeBacks.empty());

    // Once the restored layout has been loaded, edits write back again.
    store.load = {{single("r1")}, true};
    // A successful reload lifts the block, so the next relayout writes back.
    manager.reloadFromStore();
    drainMainQueue();
    manager.relayoutAllGroups();
    ASSERT_EQ(store.writeBacks.size(), 1u);
    EXPECT_EQ(store.writeBacks[0], QStringList{"r1@0.0"});
}

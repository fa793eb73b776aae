// The app tile's context menu: which items it offers in which state, the order of the folders
// it can move an application into, and what each action does to the display model, the Dock,
// the uninstaller and the launcher.
#include "AppTileMenuFixture.h"

#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadGroupView.h"
#include "cells/UninstallButton.h"
#include "controls/LaunchTextFieldView.h"
#include "platform/workspace/FakeWorkspace.h"
#include "support/ForeignWords.h"

using namespace ambrix;
using namespace ambrix::test;

namespace {

using AppTileMenuTest = AppTileMenuFixture;

// Forwards designated-initializer values to the shared makeApp builder, so each table row spells
// out only the fields it changes and leaves the rest at their defaults.
LaunchpadAppPtr appWith(TileAppValues appValues)
{
    return ambrix::test::makeApp(std::move(appValues));
}

// Builds an application named "Secret" that is already flagged hidden. In that state the menu must
// offer Unhide and disable Move to and Rename. It matches the signature that the Row table's
// std::function expects.
LaunchpadAppPtr hiddenApp()
{
    LaunchpadAppPtr app = appWith({.name = QStringLiteral("Secret")});
    app->setHidden(true);
    return app;
}

} // namespace

// Each row builds a fresh layout and compares the flattened menu with its expected list. In these
// lists "-" is a separator and a parenthesised title is an item that is shown but disabled; for
// example, "(Add App to Dock)" appears once the app is already in the Dock.
TEST_F(AppTileMenuTest, ItemsFollowTheApplicationsState)
{
    // The full item list that an ordinary, visible application gets. Rows in which nothing is
    // disabled or dropped reuse it as is.
    const QStringList all{"Open", "Show in File Manager", "Add App to Dock", "-", "Move to", "Hide",
                          "-",    "Get Info",             "Rename",          "-", "Uninstall"};
    struct Row {
        const char* name;
        // A factory rather than a ready object, so each iteration works with a new application
        // that carries no state from the previous row.
        std::function<LaunchpadAppPtr()> app;
        // Where the application's cell sits: alone, or inside folder "Work"; a folder "Games"
        // exists beside it unless `noOtherFolder`.
        bool inFolder = false;
        // With noOtherFolder, "Chess" sits loose instead of in "Games". If the app is itself in
        // "Work", that folder is its own, so no other folder is left to move into and Move to is
        // dropped.
        bool noOtherFolder = false;
        bool inDock = false;
        QStringList expected;
    } rows[] = {
        {"an ordinary application", [] { return appWith({}); }, false, false, false, all},
        {"kept in the Dock", [] { return appWith({}); }, false, false, true,
         {"Open", "Show in File Manager", "(Add App to Dock)", "-", "Move to", "Hide", "-", "Get Info", "Rename", "-",
          "Uninstall"}},
        {"hidden (found by a search)", hiddenApp, false, false, false,
         {"Open", "Show in File Manager", "Add App to Dock", "-", "(Move to)", "Unhide", "-", "Get Info", "(Rename)", "-",
          "Uninstall"}},
        {"on an unmounted volume", [] { return appWith({.isSourceUnavailable = true}); }, false, false, false,
         {"(Open)", "Show in File Manager", "Add App to Dock", "-", "Move to", "Hide", "-", "Get Info", "Rename", "-",
          "(Uninstall)"}},
        {"a system application", [] { return appWith({.path = QStringLiteral("/System/Applications/Maps.app")}); },
         false, false, false,
         {"Open", "Show in File Manager", "Add App to Dock", "-", "Move to", "Hide", "-", "Get Info", "Rename", "-",
          "(Uninstall)"}},
        {"the launcher itself", [] { return appWith({.bundleId = QStringLiteral("app.veltrano.Ambrix")}); }, false,
         false, false,
         {"Open", "Show in File Manager", "Add App to Dock", "-", "Move to", "Hide", "-", "Get Info", "Rename", "-",
          "(Uninstall)"}},
        {"in the only folder there is", [] { return appWith({}); }, true, true, false,
         {"Open", "Show in File Manager", "Add App to Dock", "-", "Hide", "-", "Get Info", "Rename", "-", "Uninstall"}},
        {"in a folder, another one beside", [] { return appWith({}); }, true, false, false, all},
        {"no folder at all", [] { return appWith({}); }, false, true, false,
         {"Open", "Show in File Manager", "Add App to Dock", "-", "Hide", "-", "Get Info", "Rename", "-", "Uninstall"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LaunchpadAppPtr app = row.app();
        const LaunchpadAppPtr other = appWith({.name = QStringLiteral("Chess")});
        QList<LaunchpadGroupPtr> groups;
        // A hidden application is left off the page, because it only turns up among search
        // results. For the hidden row, only the "Chess" group is loaded.
        if (!app->hidden()) {
            groups.append(row.inFolder ? makeFolder({app}, QStringLiteral("Work"), QStringLiteral("W"))
                                       : makeAppGroup(app, QStringLiteral("A")));
        }
        groups.append(row.noOtherFolder ? makeAppGroup(other, QStringLiteral("O"))
                                        : makeFolder({other}, QStringLiteral("Games"), QStringLiteral("G")));
        loadGroups(groups);
        // Assigned on every row, so the Dock entry from the "kept in the Dock" row cannot leak
        // into later rows.
        dock = row.inDock ? QList<QUrl>{app->url()} : QList<QUrl>{};

        // A tile shows the application wherever it sits: on the page, in an opened folder or
        // among search results.
        const auto tile = makeTile(makeAppGroup(app, QStringLiteral("T")));
        const auto menu = menuOf(*tile);
        EXPECT_EQ(menu->title(), QStringLiteral("AppMenu"));
        EXPECT_EQ(describeMenu(*menu), row.expected);
        // The words of a Linux desktop: its file manager, never another platform's.
        EXPECT_EQ(foreignWordsIn(menuTexts(*menu)), QStringList());
        // The hide item's title and symbol both follow the hidden flag: "Hide" with "eye.slash"
        // for a visible app, "Unhide" with "eye" for a hidden one.
        const QAction* hideItem = item(*menu, app->hidden() ? QStringLiteral("Unhide") : QStringLiteral("Hide"));
        ASSERT_NE(hideItem, nullptr);
        EXPECT_EQ(hideItem->property("symbolName").toString(), app->hidden() ? "eye" : "eye.slash");
        // No menu item carries a keyboard shortcut, in any state.
        for (const QAction* action : menu->actions()) {
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
    }
}

// An empty group (id "E", no apps) still gets a menu, without the Dock item and with Uninstall
// disabled. Triggering every item, plus the first Move to target, must reach none of the fixture's
// recorders and must never dismiss the launcher.
TEST_F(AppTileMenuTest, ATileWithoutApplicationOffersNoDockItemAndOpensNothing)
{
    loadGroups({makeFolder(makeApps(1), QStringLiteral("Games"), QStringLiteral("G"))});
    const auto tile = makeTile(LaunchpadGroup::make({QStringLiteral("E"), QString(), {}, 0, 0, false}));
    const auto menu = menuOf(*tile);
    EXPECT_EQ(describeMenu(*menu), (QStringList{"Open", "Show in File Manager", "-", "Move to", "Hide", "-", "Get Info",
                                                "Rename", "-", "(Uninstall)"}));
    // The launcher is marked visible, so any action that tried to leave it would show up as a
    // dismissal.
    launcher.visible = true;
    for (QAction* action : menu->actions()) {
        action->trigger();
    }
    // Triggering the Move to parent item above does nothing by itself, so the first folder in its
    // submenu is triggered separately to cover the move path.
    item(*menu, QStringLiteral("Move to"))->menu()->actions().first()->trigger();
    drainMainQueue();
    EXPECT_EQ(launcher.dismissals, 0);
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_TRUE(store.hideCalls.empty());
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_TRUE(infoShown.isEmpty());
    EXPECT_TRUE(uninstallerShown.isEmpty());
    EXPECT_EQ(permissionsShown, 0);
}

// The other folders are listed in natural order: "Folder 2" comes before "Folder 10", and
// lowercase "beta" falls between "Alpha" and "Folder 2". The app's own folder "Mine" and the loose
// group "Loose" are left out, and the unnamed folder is titled "Untitled". Each action carries its
// folder id as data.
TEST_F(AppTileMenuTest, MoveToListsTheOtherFoldersInNaturalOrderAndMovesThere)
{
    const LaunchpadAppPtr app = appWith({.name = QStringLiteral("Notes")});
    loadGroups({
        makeFolder(makeApps(1, QStringLiteral("a")), QStringLiteral("Folder 10"), QStringLiteral("F10")),
        makeFolder({app}, QStringLiteral("Mine"), QStringLiteral("M")),
        makeFolder(makeApps(1, QStringLiteral("b")), QStringLiteral("Folder 2"), QStringLiteral("F2")),
        makeFolder(makeApps(1, QStringLiteral("c")), QString(), QStringLiteral("U")),
        makeFolder(makeApps(1, QStringLiteral("d")), QStringLiteral("beta"), QStringLiteral("B")),
        makeAppGroup(appWith({.name = QStringLiteral("Loose")}), QStringLiteral("L")),
        makeFolder(makeApps(1, QStringLiteral("e")), QStringLiteral("Alpha"), QStringLiteral("A")),
    });
    const auto tile = makeTile(makeAppGroup(app, QStringLiteral("T")));
    const auto menu = menuOf(*tile);
    QAction* moveTo = item(*menu, QStringLiteral("Move to"));
    ASSERT_NE(moveTo, nullptr);
    ASSERT_NE(moveTo->menu(), nullptr);
    EXPECT_EQ(moveTo->menu()->title(), QStringLiteral("Move to"));
    QStringList titles;
    QStringList folderIds;
    for (const QAction* action : moveTo->menu()->actions()) {
        titles.append(action->text());
        folderIds.append(action->data().toString());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->icon().isNull());
    }
    EXPECT_EQ(titles, (QStringList{"Alpha", "beta", "Folder 2", "Folder 10", "Untitled"}));
    EXPECT_EQ(folderIds, (QStringList{"A", "B", "F2", "F10", "U"}));

    // Index 2 is "Folder 2" (id "F2"). The store gets one "move <appId>>F2" call, and the data
    // model already holds the app in F2 straight after the trigger, without draining any queue.
    moveTo->menu()->actions()[2]->trigger();
    EXPECT_EQ(store.calls, QStringList{QStringLiteral("move %1>F2").arg(app->id())});
    const auto target = std::find_if(data.allGroups().begin(), data.allGroups().end(),
                                     [](const LaunchpadGroupPtr& group) { return group->id() == QLatin1String("F2"); });
    ASSERT_NE(target, data.allGroups().end());
    EXPECT_TRUE((*target)->apps().contains(app));

    // Only a folder id moves anything.
    QAction notAnId;
    // An integer is not a folder id, so moveToFolder ignores this action and the store still holds
    // one call.
    notAnId.setData(42);
    tile->moveToFolder(&notAnId);
    EXPECT_EQ(store.calls.size(), 1);
}

// Each action runs twice. With the launcher shown, the trigger asks the launcher to go exactly
// once and holds the action back until endHide. With the launcher hidden, the action happens at
// once and no dismissal is requested.
TEST_F(AppTileMenuTest, ActionsThatLeaveTheLauncherWaitUntilItHasGone)
{
    platform::FakeWorkspace workspace;
    platform::ScopedWorkspace workspaceScope(workspace);
    const LaunchpadAppPtr app = appWith({.path = QStringLiteral("/Applications/Notes.app")});
    loadGroups({makeAppGroup(app, QStringLiteral("A"))});
    const auto tile = makeTile(makeAppGroup(app, QStringLiteral("A")));

    struct Row {
        const char* title;
        std::function<bool()> acted;
    } rows[] = {
        {"Open",
         [&] {
             // Opening waits for LaunchpadApp::openDelay, so the clock is moved just past it
             // before checking that the workspace received the app's URL.
             advance(LaunchpadApp::openDelay + 0.01);
             return workspace.openedUrls == QList<QUrl>{app->url()};
         }},
        {"Show in File Manager", [&] { return revealed == QStringList{QStringLiteral("/Applications/Notes.app")}; }},
        {"Get Info", [&] { return infoShown == QStringList{QStringLiteral("/Applications/Notes.app")}; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        for (const bool visible : {true, false}) {
            SCOPED_TRACE(visible ? "launcher shown" : "launcher hidden");
            workspace.openedUrls.clear();
            revealed.clear();
            infoShown.clear();
            launcher.visible = visible;
            launcher.dismissals = 0;
            const auto menu = menuOf(*tile);
            // The menu is rebuilt on every pass, so each trigger starts from the launcher and
            // recorder state that was reset just above.
            item(*menu, QString::fromLatin1(row.title))->trigger();
            if (visible) {
                EXPECT_EQ(launcher.dismissals, 1);
                EXPECT_FALSE(row.acted()) << "nothing happens while the launcher is still on screen";
                launcher.endHide();
            } else {
                EXPECT_EQ(launcher.dismissals, 0);
            }
            EXPECT_TRUE(row.acted());
        }
    }
    // Opening pulses the icon.
    EXPECT_TRUE(tile->iconView()->imageLayer().animationKeys().size() > 0);
}

// A file-manager action that cannot be carried out is not passed over in silence: once the
// launcher has gone, an alert names the action and the application's path; one that works shows
// none.
TEST_F(AppTileMenuTest, FileManagerActionsThatFailShowAnAlertNamingThePath)
{
    // The path holds spaces and double quotes, which checks that it reaches the alert's text
    // intact.
    const QString path = QStringLiteral("/home/me/Applications/The \"Best\" App.app");
    const LaunchpadAppPtr app = appWith({.path = path});
    loadGroups({makeAppGroup(app, QStringLiteral("A"))});
    const auto tile = makeTile(makeAppGroup(app, QStringLiteral("A")));
    const struct {
        const char* item;
        const char* title;
    } rows[] = {{"Show in File Manager", "Could Not Show in File Manager"}, {"Get Info", "Could Not Get Info"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        alerts.clear();
        fileManagerError.clear();
        // First pass: no error is set and the launcher is already gone, so the action succeeds and
        // shows no alert.
        launcher.visible = false;
        item(*menuOf(*tile), QString::fromLatin1(row.item))->trigger();
        EXPECT_TRUE(alerts.isEmpty());

        // The error fed in is what the bus replies when no file manager owns the name. With the
        // launcher still visible, the alert is held until endHide; then exactly one appears,
        // titled after the action, with the path in its text.
        fileManagerError = QStringLiteral("The name org.freedesktop.FileManager1 was not provided");
        launcher.visible = true;
        item(*menuOf(*tile), QString::fromLatin1(row.item))->trigger();
        EXPECT_TRUE(alerts.isEmpty()) << "nothing before the launcher has gone";
        launcher.endHide();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].first, QString::fromLatin1(row.title));
        EXPECT_TRUE(alerts[0].second.contains(path)) << alerts[0].second.toStdString();
    }
}

// When the application's source is unavailable, openApp does not dismiss the launcher, opens no
// URL and starts no pulse on the icon, even a full second later.
TEST_F(AppTileMenuTest, OpeningAnUnavailableApplicationDoesNothing)
{
    platform::FakeWorkspace workspace;
    platform::ScopedWorkspace workspaceScope(workspace);
    const auto tile = makeTile(makeAppGroup(appWith({.isSourceUnavailable = true})));
    // The icon arrives (and starts its fade-in) now rather than at some turn of the clock below.
    icons.settle();
    ASSERT_FALSE(tile->iconView()->currentResolvedImage().isNull());
    launcher.visible = true;
    tile->openApp();
    advance(1);
    EXPECT_EQ(launcher.dismissals, 0);
    EXPECT_TRUE(workspace.openedUrls.isEmpty());
    EXPECT_TRUE(tile->iconView()->imageLayer().animationKeys().isEmpty());
}

// Uses a real group cell on a GridStub so that Rename can reach the cell's title editor. Add to
// Dock, Rename, Hide and Unhide all act in place and never dismiss the launcher.
TEST_F(AppTileMenuTest, DockHideUnhideAndRenameActInPlace)
{
    const LaunchpadAppPtr app = appWith({});
    const LaunchpadAppPtr other = appWith({.name = QStringLiteral("Other")});
    loadGroups({makeAppGroup(app, QStringLiteral("A")), makeAppGroup(other, QStringLiteral("B"))});
    launcher.visible = true;

    auto grid = std::make_unique<GridStub>();
    // The stub grid shares the fixture's services object, so the cell works against the same
    // store, Dock and launcher that the test inspects.
    grid->services = services;
    auto* cell = new LaunchpadGroupView(data.allGroups().first(), grid.get());
    cell->setItemSide(100);
    cell->setGeometry(0, 0, 120, 150);
    cell->layoutIfNeeded();
    LaunchpadAppView* tile = cell->appView();
    ASSERT_NE(tile, nullptr);

    item(*menuOf(*tile), QStringLiteral("Add App to Dock"))->trigger();
    EXPECT_EQ(dock, QList<QUrl>{app->url()});
    // Once the app is in the Dock, a newly built menu shows its third entry disabled.
    EXPECT_EQ(describeMenu(*menuOf(*tile))[2], QStringLiteral("(Add App to Dock)"));

    item(*menuOf(*tile), QStringLiteral("Rename"))->trigger();
    EXPECT_TRUE(cell->titleEditorView()->isEditing());
    cell->titleEditorView()->endEditing(false);

    item(*menuOf(*tile), QStringLiteral("Hide"))->trigger();
    // Hide reaches the store at once with hidden set to true. Group "A" leaves the model only
    // after finishHides, which leaves just "B".
    ASSERT_EQ(store.hideCalls.size(), 1u);
    EXPECT_EQ(store.hideCalls[0].appId, app->id());
    EXPECT_TRUE(store.hideCalls[0].hidden);
    store.finishHides();
    EXPECT_EQ(ids(data.allGroups()), QStringList{QStringLiteral("B")});

    // The application now shows only among search results (as the store reads it back: hidden),
    // where the menu offers to unhide it.
    app->setHidden(true);
    const auto found = makeTile(makeAppGroup(app, QStringLiteral("S")));
    item(*menuOf(*found), QStringLiteral("Unhide"))->trigger();
    // Unhide, unlike Hide, is posted to the next main-queue turn, so the store sees nothing until
    // drainMainQueue runs.
    EXPECT_TRUE(store.hideCalls.empty()) << "the unhide waits for the next main-queue turn";
    drainMainQueue();
    ASSERT_EQ(store.hideCalls.size(), 1u);
    EXPECT_EQ(store.hideCalls[0].appId, app->id());
    EXPECT_FALSE(store.hideCalls[0].hidden);

    EXPECT_EQ(launcher.dismissals, 0) << "none of these leaves the launcher";
}

// Uninstall hands the application and its icon's current image to the uninstaller, and the
// uninstall-mode delete button takes the same path. Without full disk access, the permissions
// prompt appears instead of the uninstaller. An unavailable application gets neither.
TEST_F(AppTileMenuTest, UninstallOpensTheUninstallerOrAsksForAccess)
{
    const LaunchpadAppPtr app = appWith({.path = QStringLiteral("/Applications/Paint.app")});
    // A solid red image is cached first, so the tile has a resolved icon to pass on; the test then
    // checks that it is exactly the image the uninstaller received.
    icons.cache(*app, platform::FakeIconProvider::solidImage(Qt::red));
    loadGroups({makeAppGroup(app, QStringLiteral("A"))});
    const auto tile = makeTile(makeAppGroup(app, QStringLiteral("A")));
    ASSERT_FALSE(tile->iconView()->currentResolvedImage().isNull());
    launcher.visible = true;

    item(*menuOf(*tile), QStringLiteral("Uninstall"))->trigger();
    ASSERT_EQ(uninstallerShown.size(), 1);
    EXPECT_EQ(uninstallerShown[0].first, app);
    EXPECT_EQ(uninstallerShown[0].second, tile->iconView()->currentResolvedImage());

    // The delete button of uninstall mode takes the same road.
    tile->setUninstallMode(true);
    // Runs the clock past the delete button's pop-in before the button is clicked.
    advance(1);
    tile->uninstallButton()->click();
    EXPECT_EQ(uninstallerShown.size(), 2);

    // With access switched off, the click opens the permissions prompt once and does not open the
    // uninstaller.
    fullDiskAccess = false;
    tile->uninstallButton()->click();
    EXPECT_EQ(uninstallerShown.size(), 2);
    EXPECT_EQ(permissionsShown, 1);
    EXPECT_EQ(launcher.dismissals, 0) << "the uninstaller's windows float above the launcher";

    // Access is restored, so the refusal below comes from the unavailable source itself and not
    // from a missing permission.
    fullDiskAccess = true;
    const auto unavailable = makeTile(makeAppGroup(appWith({.isSourceUnavailable = true})));
    unavailable->uninstallApp();
    EXPECT_EQ(uninstallerShown.size(), 2);
    EXPECT_EQ(permissionsShown, 1);
}

// A pressed tile offers no menu. Once it is released, menuForEvent returns a new menu, which is
// wrapped in a unique_ptr so that it gets deleted.
TEST_F(AppTileMenuTest, NoMenuWhilePressed)
{
    const auto tile = makeTile(makeAppGroup(appWith({})));
    tile->setPressed(true);
    EXPECT_EQ(tile->menuForEvent(), nullptr);
    tile->setPressed(false);
    EXPECT_NE(std::unique_ptr<QMenu>(tile->menuForEvent()), nullptr);
}

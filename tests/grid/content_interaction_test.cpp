// What the user does on the grid: paging with springs, drags on empty space and wheels, the
// keyboard (type-to-search, selection across pages, Return, the Escape chain, Alt-held uninstall
// mode) and the background menu with its commands.
#include "ContentViewFixture.h"

#include "app/KeySymbols.h"
#include "app/LaunchpadConfig.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "grid/ApplicationRestart.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "platform/anim/FrameTicker.h"
#include "platform/workspace/FakeWorkspace.h"

#include <QApplication>
#include <QKeyEvent>
#include <QActionGroup>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

using namespace ambrix;
using namespace ambrix::test;

namespace {

class ContentInteractionTest : public ContentViewFixture {
protected:
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, view.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // A press on empty space, moved by `dx`, `dy`, released.
    void drag(double dx, double dy)
    {
        const QPointF start(500, 650);
        mouse(QEvent::MouseButtonPress, start);
        mouse(QEvent::MouseMove, start + QPointF(dx / 2, dy / 2));
        mouse(QEvent::MouseMove, start + QPointF(dx, dy));
        mouse(QEvent::MouseButtonRelease, start + QPointF(dx, dy));
    }

    bool key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        return view.handleKeyDown(&event);
    }

    QString selected() const { return view.activeIconView() ? view.activeIconView()->group()->id() : QString(); }

    // Pages of `count` cells named "p.i".
    void pagesOf(const QList<int>& counts)
    {
        QList<QStringList> pages;
        for (qsizetype p = 0; p < counts.size(); ++p) {
            QStringList page;
            for (int i = 0; i < counts[p]; ++i) {
                page.append(QStringLiteral("%1.%2").arg(p).arg(i));
            }
            pages.append(page);
        }
        load(pages);
    }
};

TEST_F(ContentInteractionTest, APageSpringMovesThePagesAndAStaleCompletionIsVoid)
{
    pagesOf({2, 2, 2});
    // Only the page in view is shown.
    EXPECT_FALSE(view.pageViews()[0]->isHidden());
    EXPECT_TRUE(view.pageViews()[1]->isHidden());
    EXPECT_TRUE(view.pageViews()[2]->isHidden());
    view.scrollToPage(2, true);
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(view.pageIndicator()->currentPage(), 2);
    // The model is at the target at once; what is shown follows the spring.
    EXPECT_EQ(view.pagedLayout().layer().position().x(), -2.0 * width);
    advance(0.05);
    const double midway = view.pagedLayout().presentedX();
    EXPECT_LT(midway, 0);
    EXPECT_GT(midway, -2.0 * width);
    // The pages container is moved from the presented values on each frame.
    EXPECT_LT(view.pagedModeView()->x(), 0);
    EXPECT_GT(view.pagedModeView()->x(), -2 * width);
    // Mid-slide the pages it passes are shown.
    EXPECT_FALSE(view.pageViews()[1]->isHidden());
    // Hit tests read the model: the cell frames of page 2 are already in place.
    EXPECT_EQ(view.cellFrameOnPage(2, 0).x(), view.geometry().contentX);

    // A newer slide makes the first one's completion void: the first spring, replaced, ends
    // at once, and must neither end the newer slide nor start the rescan put off until it ends.
    view.requestApplicationRescan();
    ASSERT_TRUE(view.needsRescan());
    EXPECT_TRUE(store.calls.isEmpty());
    view.scrollToPage(1, true);
    drainMainQueue();
    EXPECT_TRUE(view.pagedLayout().isScrollAnimating());
    EXPECT_TRUE(view.needsRescan());
    EXPECT_TRUE(store.calls.isEmpty()) << "the replaced slide's completion started the rescan";

    // A move without animation voids the slide's completion too, and resumes the rescan itself.
    view.scrollToPage(0, false);
    EXPECT_FALSE(view.pagedLayout().isScrollAnimating());
    EXPECT_EQ(store.calls.size(), 1) << "the immediate move resumed the rescan";
    view.requestApplicationRescan();
    EXPECT_EQ(store.calls.size(), 2);
    advance(5);
    EXPECT_EQ(store.calls.size(), 2) << "no second rescan from the voided completion";
    EXPECT_FALSE(view.pagedLayout().isScrollAnimating());
    EXPECT_EQ(view.pagedModeView()->x(), 0);
    store.finishScans();
    drainMainQueue();
}

TEST_F(ContentInteractionTest, DragsOnEmptySpaceFlipSnapBackOrClick)
{
    pagesOf({2, 2, 2});
    view.scrollToPage(1, false);
    drag(-51, 0);
    EXPECT_EQ(view.currentPage(), 2);
    advance(5);
    drag(50, 0);
    EXPECT_EQ(view.currentPage(), 2) << "50 points snap back";
    drag(51, 5);
    EXPECT_EQ(view.currentPage(), 1);
    advance(5);

    // Mostly vertical: neither a drag nor a click.
    drag(3, 10);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(launcher.dismissals, 0);
    // A click in uninstall mode only leaves it; otherwise the launcher hides.
    view.enterUninstallMode();
    drag(3, 0);
    EXPECT_FALSE(view.isUninstallMode());
    EXPECT_EQ(launcher.dismissals, 0);
    drag(3, 0);
    EXPECT_EQ(launcher.dismissals, 1);
}

TEST_F(ContentInteractionTest, TheSearchBarTakesItsOwnClicksInBothBrowsingStyles)
{
    pagesOf({3, 2});
    LaunchpadSearchView* bar = view.searchView();
    // A click goes to the widget under the pointer: a page lying above the bar would take it as
    // a click on empty space and hide the launcher.
    const auto expectOnTop = [this, bar](QWidget* part) {
        ASSERT_TRUE(part->isVisibleTo(&view)) << part->metaObject()->className();
        QWidget* hit = view.childAt(part->mapTo(&view, part->rect().center()));
        EXPECT_TRUE(hit && (hit == bar || bar->isAncestorOf(hit)))
            << part->metaObject()->className() << " is covered by " << (hit ? hit->metaObject()->className() : "nothing");
    };
    for (BrowsingStyleType style : {BrowsingStyleType::paged, BrowsingStyleType::scroll}) {
        SCOPED_TRACE(style == BrowsingStyleType::paged ? "paged" : "scroll");
        AppState::shared().setBrowsingStyle(style);
        data.publishDisplayUpdate(DisplayUpdateMode::structure);
        view.updateGridLayout();
        expectOnTop(bar->inputField());
        expectOnTop(bar->settingsButton()); // "…"; the clear button takes its place over a search
    }
}

TEST_F(ContentInteractionTest, ADragFollowsSmoothlyWithARubberBandAtTheEnds)
{
    pagesOf({2, 2});
    const QPointF start(500, 650);
    mouse(QEvent::MouseButtonPress, start);
    mouse(QEvent::MouseMove, start + QPointF(300, 0));
    ASSERT_TRUE(view.pagedLayout().isDragging());
    // Page 0 pulled right by 300 on a 1,000-point grid.
    EXPECT_NEAR(view.pagedLayout().dragTargetOffsetX(), 72 + 228.0 * 180 / 408, 1e-9);
    EXPECT_TRUE(view.pagedLayout().isDragFollowing());
    const double interval = platform::FrameTicker::shared({60, 120, 120}).frameInterval();
    advance(interval);
    // One frame covers the smoothing share of the distance.
    const double factor = PagingRules::smoothingFactor(interval);
    EXPECT_NEAR(view.pagedLayout().layer().transform().translation.x(), view.pagedLayout().dragTargetOffsetX() * factor, 1e-6);
    advance(2);
    EXPECT_FALSE(view.pagedLayout().isDragFollowing()) << "the link stops once the offset arrived";
    mouse(QEvent::MouseButtonRelease, start + QPointF(300, 0));
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_TRUE(view.pagedLayout().layer().animation(QStringLiteral("resetPageDrag")));
    advance(5);
    EXPECT_NEAR(view.pagedLayout().presentedX(), 0, 0.5);
}

TEST_F(ContentInteractionTest, WheelsAndTrackpadsTurnPages)
{
    pagesOf({1, 1, 1, 1, 1});
    using Phase = LaunchpadContentView::ScrollInput::Phase;
    const auto wheel = [this](double delta, double at) {
        LaunchpadContentView::ScrollInput input;
        input.deltaY = delta;
        input.timestamp = at;
        view.handleScroll(input);
    };
    wheel(-1, 100.0);
    EXPECT_EQ(view.currentPage(), 1);
    wheel(-1, 100.1);
    EXPECT_EQ(view.currentPage(), 2);
    wheel(1, 100.12);
    EXPECT_EQ(view.currentPage(), 2) << "within 0.05 s";

    const auto swipe = [this](double total, bool horizontal) {
        LaunchpadContentView::ScrollInput input;
        input.hasPreciseDeltas = true;
        input.phase = Phase::began;
        (horizontal ? input.scrollingDeltaX : input.scrollingDeltaY) = total / 2;
        view.handleScroll(input);
        input.phase = Phase::changed;
        view.handleScroll(input);
        input.phase = Phase::ended;
        input.scrollingDeltaX = input.scrollingDeltaY = 0;
        view.handleScroll(input);
    };
    advance(5);
    swipe(-40, true);
    EXPECT_EQ(view.currentPage(), 2) << "a short horizontal swipe snaps back";
    swipe(-12, false);
    EXPECT_EQ(view.currentPage(), 3);
    // Ending a second swipe while the page still moves: its direction alone decides.
    swipe(-2, true);
    EXPECT_EQ(view.currentPage(), 4);
    // A gesture that moved nothing while a page moves stays put.
    view.scrollToPage(2, true);
    swipe(0, true);
    EXPECT_EQ(view.currentPage(), 2);
}

TEST_F(ContentInteractionTest, TheArrowsWalkTheSelectionAcrossPages)
{
    AppState::shared().setColumnsPerPage(7);
    AppState::shared().setRowsPerPage(3);
    view.updateGridLayout();
    pagesOf({21, 17, 2});
    view.scrollToPage(1, false);
    // The first press only selects the first cell, whatever its direction.
    EXPECT_TRUE(key(Qt::Key_Up));
    EXPECT_EQ(selected(), QStringLiteral("1.0"));
    view.selectGroupView(view.pageGroupViews()[1][9], false);
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(selected(), QStringLiteral("1.16"));
    view.selectGroupView(view.pageGroupViews()[1][15], false);
    // At the last row: on to the next page, same column (or its last cell).
    EXPECT_TRUE(key(Qt::Key_Down));
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(selected(), QStringLiteral("2.1"));
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(selected(), QStringLiteral("2.0"));
    EXPECT_TRUE(key(Qt::Key_Left));
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(selected(), QStringLiteral("1.16"));
    advance(5);
    // The last cell of the last page: right is not consumed.
    view.scrollToPage(2, false);
    view.selectGroupView(view.pageGroupViews()[2][1], false);
    EXPECT_FALSE(key(Qt::Key_Right));
    // The first row of page 0: up is not consumed.
    view.scrollToPage(0, false);
    view.selectGroupView(view.pageGroupViews()[0][3], false);
    EXPECT_FALSE(key(Qt::Key_Up));

    // A rebuild that replaces the selected cell keeps the selection by its group.
    load({{"0.0", "0.1", "0.2", "0.3"}});
    EXPECT_EQ(selected(), QStringLiteral("0.3"));
    // Return opens it.
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(launcher.dismissals, 1) << "the launcher hides first";
}

TEST_F(ContentInteractionTest, TheEscapeChainPeelsOffOneLevelAtATime)
{
    pagesOf({3});
    view.enterUninstallMode();
    LaunchpadTextField* field = view.searchView()->inputField();
    field->setStringValue(QStringLiteral("0"));
    field->onTextChanged();
    advance(LaunchpadSearchView::debounceInterval);
    view.enterUninstallMode();
    ASSERT_FALSE(selected().isEmpty()) << "a search selects its best match";

    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(view.isUninstallMode());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(field->text().isEmpty());
    key(Qt::Key_Right);
    ASSERT_FALSE(selected().isEmpty());
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(selected().isEmpty());
    preferencesVisible = true;
    EXPECT_TRUE(key(Qt::Key_Escape, Qt::ControlModifier));
    EXPECT_EQ(commands, QStringList{"close preferences"});
    preferencesVisible = false;
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(launcher.dismissals, 1);
}

TEST_F(ContentInteractionTest, TypingStartsASearchOnlyForPlainCharacters)
{
    pagesOf({3});
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    struct Row {
        int code;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        bool searches;
    };
    const Row rows[] = {
        {Qt::Key_A, Qt::NoModifier, "a", true},
        {Qt::Key_A, Qt::ShiftModifier, "A", true},
        {Qt::Key_Space, Qt::NoModifier, " ", true},
        {Qt::Key_A, Qt::ControlModifier, "\x01", false},
        {Qt::Key_A, Qt::AltModifier, "a", false},
        {Qt::Key_A, Qt::MetaModifier, "a", false},
        {Qt::Key_Tab, Qt::NoModifier, "\t", false},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", false},
        {Qt::Key_Left, Qt::NoModifier, "", false},
    };
    for (const Row& row : rows) {
        view.setFocus();
        view.searchView()->inputField()->setStringValue({});
        key(row.code, row.modifiers, QString::fromLatin1(row.text));
        EXPECT_EQ(view.searchView()->inputField()->text(), row.searches ? QString::fromLatin1(row.text) : QString())
            << row.code;
        EXPECT_EQ(view.searchView()->inputField()->hasFocus(), row.searches) << row.code;
    }
    view.hide();
}

TEST_F(ContentInteractionTest, AltHeldShowsUninstallModeUntilReleased)
{
    pagesOf({3});
    view.keyboard().handleFlagsChanged(true);
    EXPECT_TRUE(view.isUninstallMode());
    EXPECT_TRUE(view.keyboard().isOptionUninstallModeActive());
    view.keyboard().handleFlagsChanged(false);
    EXPECT_FALSE(view.isUninstallMode());

    // Any key ends it, and the key still acts.
    view.keyboard().handleFlagsChanged(true);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_FALSE(view.isUninstallMode());
    EXPECT_EQ(selected(), QStringLiteral("0.0"));

    // Ended another way (Escape), the Alt flag goes too: a later long-press mode survives a release.
    view.keyboard().handleFlagsChanged(true);
    view.setUninstallMode(false);
    EXPECT_FALSE(view.keyboard().isOptionUninstallModeActive());
    view.enterUninstallMode();
    view.keyboard().handleFlagsChanged(false);
    EXPECT_TRUE(view.isUninstallMode());
    // Alt pressed during a long-press mode changes nothing.
    view.keyboard().handleFlagsChanged(true);
    EXPECT_FALSE(view.keyboard().isOptionUninstallModeActive());
}

TEST_F(ContentInteractionTest, CommandKeys)
{
    pagesOf({1, 1});
    EXPECT_TRUE(key(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_TRUE(key(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_TRUE(key(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_W, Qt::ControlModifier));
    EXPECT_EQ(commands, (QStringList{"preferences", "quit"}));
}

// Ctrl+Q and Ctrl+comma are the application's keys while a tile's title is edited too; the edit
// ends first as it does when the editor loses the focus: the typed title is kept and stored.
// Before, the editor took both keys and nothing happened.
// A grid whose tiles make their title edits through its own display model.
class TitleEditKeysTest : public ContentInteractionTest {
protected:
    const AppTileServices& tileServices() const override { return services; }
    AppTileServices services = [this] {
        AppTileServices made;
        made.dataManager = [this]() -> LaunchpadDataManager& { return data; };
        return made;
    }();
};

TEST_F(TitleEditKeysTest, CommandKeysActWhileATitleIsEditedAndKeepTheTitle)
{
    pagesOf({2});
    struct Row {
        int code;
        const char* command;
        const char* cell;
        const char* title;
    };
    const Row rows[] = {{Qt::Key_Q, "quit", "0.0", "abc"}, {Qt::Key_Comma, "preferences", "0.1", "def"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        commands.clear();
        store.calls.clear();
        LaunchpadGroupView* tile = view.mountedGroupViews().value(QString::fromLatin1(row.cell));
        ASSERT_NE(tile, nullptr);
        tile->beginRename();
        ASSERT_TRUE(LaunchTextFieldView::isAnyEditing());
        tile->titleEditorView()->titleField()->setText(QString::fromLatin1(row.title));
        EXPECT_TRUE(key(row.code, Qt::ControlModifier));
        EXPECT_EQ(commands, QStringList{QString::fromLatin1(row.command)});
        EXPECT_FALSE(LaunchTextFieldView::isAnyEditing());
        EXPECT_EQ(store.calls, QStringList{QStringLiteral("alias app-%1=%2").arg(QString::fromLatin1(row.cell),
                                                                                 QString::fromLatin1(row.title))});
        drainMainQueue();
        EXPECT_EQ(view.mountedGroupViews().value(QString::fromLatin1(row.cell))->titleText(), QString::fromLatin1(row.title));
    }
    // The editor's own keys stay the editor's: Ctrl+← moves in its text and turns no page.
    pagesOf({1, 1});
    LaunchpadGroupView* tile = view.mountedGroupViews().value(QStringLiteral("0.0"));
    tile->beginRename();
    EXPECT_FALSE(key(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_TRUE(LaunchTextFieldView::isAnyEditing());
    tile->titleEditorView()->endEditing(false);
}

// Without a window manager Qt can lose track of the focus: the launcher is shown and the X server
// hands it every key while Qt names no active window (the focus came back to the launcher without
// the focus-in Qt waits for). The keys are the launcher's all the same; a key another window of
// the program receives is still not.
TEST_F(ContentInteractionTest, KeysReachTheShownLauncherWhenQtNamesNoActiveWindow)
{
    pagesOf({3});
    view.show();
    QWidget other;
    other.show();
    auto press = [](QWidget* target, int code) {
        QKeyEvent event(QEvent::KeyPress, code, Qt::ControlModifier);
        QApplication::sendEvent(target, &event);
    };
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    press(&view, Qt::Key_Comma);
    press(&view, Qt::Key_Q);
    EXPECT_EQ(commands, (QStringList{"preferences", "quit"}));

    commands.clear();
    QApplication::setActiveWindow(&other);
    press(&other, Qt::Key_Q);
    press(&view, Qt::Key_Q);
    EXPECT_TRUE(commands.isEmpty());
    other.hide();
    view.hide();
}

// The menu's items by title, submenus flattened as "Parent/Item".
QMap<QString, QAction*> menuItems(QMenu* menu)
{
    QMap<QString, QAction*> items;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        items.insert(action->text(), action);
        if (action->menu()) {
            for (QAction* sub : action->menu()->actions()) {
                items.insert(action->text() + u'/' + sub->text(), sub);
            }
        }
    }
    return items;
}

TEST_F(ContentInteractionTest, TheBackgroundMenuShowsAndChangesTheSettings)
{
    pagesOf({3});
    AppState& state = AppState::shared();
    state.setSortOrder(SortOrderType::ascending);
    std::unique_ptr<QMenu> menu(view.backgroundMenu().make());
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(titles, (QStringList{"Settings", "-", "Sort By", "Custom", "Name", "Date Added", "Date Last Opened", "-",
                                   "Browsing Style", "Paged", "Scroll", "-", "Check for Update", "-", "Restart", "Quit"}));
    QMap<QString, QAction*> items = menuItems(menu.get());
    EXPECT_TRUE(items["Custom"]->isChecked());
    for (const char* order : {"Name/A → Z", "Name/Z → A", "Date Added/Newest First", "Date Last Opened/Least Recent"}) {
        ASSERT_TRUE(items.contains(QString::fromUtf8(order))) << order;
        EXPECT_FALSE(items[QString::fromUtf8(order)]->isChecked()) << order;
    }
    EXPECT_TRUE(items["Paged"]->isChecked());
    EXPECT_FALSE(items["Scroll"]->isChecked());
    // The sort keys, the orders of one key and the browsing styles are each one exclusive choice,
    // shown with radio marks.
    const std::pair<const char*, const char*> together[] = {
        {"Custom", "Date Last Opened"}, {"Name/A → Z", "Name/Z → A"}, {"Paged", "Scroll"}};
    for (const auto& [first, second] : together) {
        QActionGroup* group = items[QString::fromUtf8(first)]->actionGroup();
        ASSERT_NE(group, nullptr) << first;
        EXPECT_TRUE(group->isExclusive()) << first;
        EXPECT_EQ(items[QString::fromUtf8(second)]->actionGroup(), group) << second;
    }
    EXPECT_NE(items["Custom"]->actionGroup(), items["Paged"]->actionGroup());
    // The keys the menu shows are named as everywhere else in the launcher.
    EXPECT_EQ(items["Settings"]->shortcut().toString(QKeySequence::NativeText),
              shortcutText(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(items["Quit"]->shortcut().toString(QKeySequence::NativeText), shortcutText(Qt::Key_Q, Qt::ControlModifier));

    int publishes = 0;
    data.setDidDataChange([&](const LaunchpadDisplayUpdate& update) {
        ++publishes;
        view.applyDisplayUpdate(update);
    });
    items["Name/Z → A"]->trigger();
    EXPECT_EQ(state.sortBy(), SortByType::name);
    EXPECT_EQ(state.sortOrder(), SortOrderType::descending);
    EXPECT_EQ(publishes, 1);
    menu.reset(view.backgroundMenu().make());
    items = menuItems(menu.get());
    EXPECT_TRUE(items["Name"]->isChecked());
    EXPECT_TRUE(items["Name/Z → A"]->isChecked());
    EXPECT_FALSE(items["Name/A → Z"]->isChecked());

    // A key picked by itself takes its first order, whatever the order was.
    state.setSortOrder(SortOrderType::ascending);
    view.backgroundMenu().handleSortByMenuItem(SortByType::added);
    EXPECT_EQ(state.sortOrder(), SortOrderType::descending);
    view.backgroundMenu().handleSortByMenuItem(SortByType::custom);
    EXPECT_EQ(state.sortBy(), SortByType::custom);
    EXPECT_EQ(publishes, 3);

    items["Scroll"]->trigger();
    EXPECT_EQ(state.browsingStyle(), BrowsingStyleType::scroll);
    view.backgroundMenu().handleBrowsingStyleMenuItem(7);
    EXPECT_EQ(state.browsingStyle(), BrowsingStyleType::scroll);

    items["Restart"]->trigger();
    items["Quit"]->trigger();
    items["Settings"]->trigger();
    items["Check for Update"]->trigger();
    EXPECT_EQ(commands, (QStringList{"restart", "quit", "preferences", "update"}));

    newVersion = {true, QStringLiteral("2.4")};
    menu.reset(view.backgroundMenu().make());
    EXPECT_TRUE(menuItems(menu.get()).contains(QStringLiteral("Version 2.4 Available")));
}

TEST(ApplicationRestartTest, ReleasesTheNameStartsItselfAndQuitsOrKeepsRunning)
{
    QStringList calls;
    bool startSucceeds = true;
    ApplicationRestart restart;
    restart.executablePath = [] { return QStringLiteral("/opt/ambrix/bin/Ambrix"); };
    restart.releaseInstanceName = [&] { calls.append(QStringLiteral("release")); };
    restart.reclaimInstanceName = [&] { calls.append(QStringLiteral("reclaim")); };
    restart.startDetached = [&](const QString& program, QString* error) {
        calls.append(QStringLiteral("start ") + program);
        if (!startSucceeds) {
            *error = QStringLiteral("No such file");
        }
        return startSucceeds;
    };
    restart.terminate = [&] { calls.append(QStringLiteral("terminate")); };
    EXPECT_TRUE(restart.run());
    EXPECT_EQ(calls, (QStringList{"release", "start /opt/ambrix/bin/Ambrix", "terminate"}));

    calls.clear();
    startSucceeds = false;
    EXPECT_FALSE(restart.run());
    EXPECT_EQ(calls, (QStringList{"release", "start /opt/ambrix/bin/Ambrix", "reclaim"}));

    // A relative path is never started.
    calls.clear();
    restart.executablePath = [] { return QStringLiteral("Ambrix"); };
    EXPECT_FALSE(restart.run());
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace

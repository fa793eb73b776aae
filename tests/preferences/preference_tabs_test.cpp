/*
 * Tests the General, Interface and About preference tabs and the shared settings row widgets
 * against PreferencesFakes. Each control either writes to AppState or the defaults fake. Service
 * calls land in fakes.log and posted notification codes in fakes.posted, and the tests compare
 * both after each action. Timed behaviour is driven on the manual clock with test::advance, with
 * queued work run by test::drainMainQueue: fades, the dock check loop, the delayed sort post and
 * the hide-dock-row delay. The last test opens the preferences window and saves a grab of each of
 * the five tabs.
 */
#include "PreferencesFakes.h"

#include "app/UpdateManager.h"

#include "app/Bundle.h"
#include "app/ShortcutRecorder.h"
#include "preferences/AboutTabView.h"
#include "preferences/GeneralTabView.h"
#include "preferences/InterfaceTabView.h"
#include "preferences/SettingsRows.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace ambrix;
using Log = std::vector<std::string>;

namespace {

struct GeneralTabTest : ::testing::Test {
    // Opens the General tab over the fakes and clears the log, so the expected logs only hold
    // calls made by the test's own steps.
    void open()
    {
        view = std::make_unique<GeneralTabView>(fakes.services);
        view->resize(400, 540);
        view->show();
        fakes.log.clear();
    }
    test::PreferencesFakes fakes;
    std::unique_ptr<GeneralTabView> view;
};

} // namespace

// With trust granted, a refresh reads trust once and starts input monitoring. The cases then run
// in order on one view and share its state. "menu bar on" clicks the same switch again after "menu
// bar off". "same icon again" shows that picking the current icon still sends appIconChanged. The
// login item case expects no service call at all.
TEST_F(GeneralTabTest, ControlsWriteTheirSettingThenCallTheirServiceAndPostNothing)
{
    fakes.trusted = true;
    open();
    view->refreshPreferencesData();
    ASSERT_TRUE(view->accessibilityGranted());
    EXPECT_EQ(fakes.log, (Log{"trust.read", "input.start"}));

    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> stored;
        Log calls;
    };
    const Case cases[] = {
        {"login item", [&] { view->findChild<QAbstractButton*>(QStringLiteral("StartAtLogin"))->click(); },
         [&] { return fakes.loginItem.status() == platform::LoginItemStatus::enabled; }, {}},
        {"F4", [&] { view->f4Switch()->click(); }, [&] { return fakes.state->enableF4Shortcut(); }, {"input.start"}},
        {"trackpad", [&] { emit view->trackpadPicker()->pickedByUser(rawValue(TrackpadType::five)); },
         [&] { return fakes.state->trackpadGesture() == TrackpadType::five; }, {"input.start"}},
        {"menu bar off", [&] { view->menuBarSwitch()->click(); }, [&] { return !fakes.state->showMenubarIcon(); },
         {"menubar.hide"}},
        {"menu bar on", [&] { view->menuBarSwitch()->click(); }, [&] { return fakes.state->showMenubarIcon(); },
         {"menubar.show"}},
        {"icon", [&] { view->selectAppIcon(AppIconType::rocket); },
         [&] { return fakes.defaults->object(QStringLiteral("AppIcon")) == QVariant(qint64(4)); }, {"appIconChanged"}},
        {"same icon again", [&] { view->selectAppIcon(AppIconType::rocket); },
         [&] { return fakes.state->appIcon() == AppIconType::rocket; }, {"appIconChanged"}},
    };
    // The log is cleared per case, so each case is judged only on the calls it caused.
    for (const Case& c : cases) {
        fakes.log.clear();
        c.act();
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(fakes.log, c.calls) << c.name;
    }
    // None of these controls posts a notification.
    EXPECT_TRUE(fakes.posted.empty());
    EXPECT_TRUE(view->iconPreview(AppIconType::rocket)->property("selectedIcon").toBool());
}

// Settings changed in code must move the controls without the controls echoing anything back into
// the services or notifications. The controls are read only after the queue is drained.
TEST_F(GeneralTabTest, ControlsFilledFromCodeSendNothing)
{
    fakes.trusted = true;
    open();
    view->refreshPreferencesData();
    fakes.log.clear();
    fakes.state->setEnableF4Shortcut(true);
    fakes.state->setTrackpadGesture(TrackpadType::three);
    fakes.state->setHotCorner(HotCorner::bottomLeft);
    fakes.state->setShowMenubarIcon(false);
    test::drainMainQueue();
    EXPECT_TRUE(view->f4Switch()->isOn());
    EXPECT_EQ(view->trackpadPicker()->currentValue(), rawValue(TrackpadType::three));
    EXPECT_EQ(view->hotCornerPicker()->currentValue(), rawValue(HotCorner::bottomLeft));
    EXPECT_FALSE(view->menuBarSwitch()->isOn());
    EXPECT_TRUE(fakes.log.empty());
    EXPECT_TRUE(fakes.posted.empty());
}

// Rows that need accessibility are absent at first. Flipping trust and draining the queue does not
// build them. Only the refreshPreferencesData notification does. The trackpad picker lists its
// values as off, four, three, five.
TEST_F(GeneralTabTest, AccessRowsSwitchOnlyOnRefresh)
{
    open();
    EXPECT_EQ(view->f4Switch(), nullptr);
    fakes.trusted = true;
    test::drainMainQueue();
    EXPECT_EQ(view->f4Switch(), nullptr);
    NotificationChannel::center().post(NotificationChannel::refreshPreferencesData);
    EXPECT_NE(view->f4Switch(), nullptr);
    EXPECT_NE(view->trackpadPicker(), nullptr);
    EXPECT_EQ(view->trackpadPicker()->values(),
              (QList<int>{rawValue(TrackpadType::off), rawValue(TrackpadType::four), rawValue(TrackpadType::three),
                          rawValue(TrackpadType::five)}));
}

// Untrusted with a visible launcher, asking for access dismisses the launcher. Once trusted, the
// same call only logs trust.prompt and leaves the launcher alone.
TEST_F(GeneralTabTest, GrantAccessHidesAVisibleLauncherOnlyWhenRefused)
{
    open();
    fakes.launcher.visible = true;
    view->grantAccessibility();
    EXPECT_EQ(fakes.launcher.calls, std::vector<std::string>{"dismiss"});
    fakes.launcher.calls.clear();
    fakes.trusted = true;
    fakes.log.clear();
    view->grantAccessibility();
    EXPECT_EQ(fakes.log, Log{"trust.prompt"});
    EXPECT_TRUE(fakes.launcher.calls.empty());
}

// After one second the default icon's dot is fully shown. 0.1 s into a new selection both dots are
// part-way. By 0.25 s the new dot is at 1 and the old one at 0.
TEST_F(GeneralTabTest, TheSelectionDotFadesOverAFifthOfASecond)
{
    open();
    test::advance(1);
    ASSERT_EQ(view->selectionDotOpacity(AppIconType::ambrix), 1.0);
    view->selectAppIcon(AppIconType::brand);
    test::advance(0.1);
    EXPECT_GT(view->selectionDotOpacity(AppIconType::brand), 0.0);
    EXPECT_LT(view->selectionDotOpacity(AppIconType::brand), 1.0);
    EXPECT_LT(view->selectionDotOpacity(AppIconType::ambrix), 1.0);
    test::advance(0.15);
    EXPECT_EQ(view->selectionDotOpacity(AppIconType::brand), 1.0);
    EXPECT_EQ(view->selectionDotOpacity(AppIconType::ambrix), 0.0);
}

// A stored classicDark icon is rewritten to classic when the page opens, including the AppIcon
// default. No settingChanged signal fires and no service is called.
TEST_F(GeneralTabTest, AStoredDarkClassicIconBecomesClassicOnAppearWithoutASignal)
{
    fakes.state->setAppIcon(AppIconType::classicDark);
    int changes = 0;
    QObject::connect(fakes.state.get(), &AppState::settingChanged, [&changes] { ++changes; });
    open();
    EXPECT_EQ(fakes.state->appIcon(), AppIconType::classic);
    EXPECT_EQ(fakes.defaults->object(QStringLiteral("AppIcon")), QVariant(qint64(2)));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(fakes.log.empty());
    EXPECT_TRUE(view->iconPreview(AppIconType::classic)->property("selectedIcon").toBool());
}

// Picking a corner logs stop, the corner, reload and start in that order. Picking off logs only
// stop.
TEST_F(GeneralTabTest, HotCornerStopsThenStartsTheMonitorOnTheNewCorner)
{
    open();
    emit view->hotCornerPicker()->pickedByUser(rawValue(HotCorner::topLeft));
    EXPECT_EQ(fakes.state->hotCorner(), HotCorner::topLeft);
    EXPECT_EQ(fakes.log, (Log{"corner.stop", "corner.0", "corner.reload", "corner.start"}));
    fakes.log.clear();
    emit view->hotCornerPicker()->pickedByUser(rawValue(HotCorner::off));
    EXPECT_EQ(fakes.log, Log{"corner.stop"});
}

// The note shows only when the chosen corner is topLeft, the dock's wvous-tl-corner action is 2,
// and wvous-tl-modifier is 0. A modifier of 1, an action of 1, a missing action key, or another
// corner all hide it.
TEST_F(GeneralTabTest, TheConflictNoteFollowsTheDocksOwnCorner)
{
    struct Case {
        const char* name;
        HotCorner corner;
        std::optional<qint64> action;
        qint64 modifier;
        bool note;
    };
    const Case cases[] = {
        {"off", HotCorner::off, 2, 0, false},
        {"dock uses it", HotCorner::topLeft, 2, 0, true},
        {"dock needs a modifier", HotCorner::topLeft, 2, 1, false},
        {"dock action none", HotCorner::topLeft, 1, 0, false},
        {"dock has nothing", HotCorner::topLeft, std::nullopt, 0, false},
        {"another corner", HotCorner::bottomRight, 2, 0, false},
    };
    open();
    for (const Case& c : cases) {
        // The key is removed first, so the case with no action does not inherit the previous
        // case's value.
        fakes.dock->remove(QStringLiteral("wvous-tl-corner"));
        if (c.action) {
            fakes.dock->setInteger(QStringLiteral("wvous-tl-corner"), *c.action);
        }
        fakes.dock->setInteger(QStringLiteral("wvous-tl-modifier"), c.modifier);
        // A different corner is set first, so that setting c.corner is always a change. For "off"
        // the corner goes to topRight, then off; for the others it goes to off, then the case's
        // corner.
        fakes.state->setHotCorner(c.corner == HotCorner::off ? HotCorner::topRight : HotCorner::off);
        fakes.state->setHotCorner(c.corner);
        EXPECT_EQ(view->cornerConflictLabel()->isVisibleTo(view.get()), c.note) << c.name;
    }
    EXPECT_EQ(view->cornerConflictLabel()->text(), QStringLiteral("Conflicts with system Hot Corner"));
}

// One click logs dock.add, shows loading and disables the button. Over ten seconds exactly five
// checks follow, then loading ends and the button comes back. The dock icon is still absent
// because fakes.inDock stays false.
TEST_F(GeneralTabTest, AddToDockChecksOnceASecondFiveTimes)
{
    open();
    ASSERT_TRUE(view->dockRow()->isVisibleTo(view.get()));
    fakes.dockChecks.clear();
    const double start = test::manualClock().mediaTime();
    view->addToDockButton()->click();
    EXPECT_TRUE(view->addDockLoading());
    EXPECT_FALSE(view->addToDockButton()->isEnabled());
    EXPECT_EQ(fakes.log, Log{"dock.add"});
    test::advance(10);
    ASSERT_EQ(fakes.dockChecks.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // Check i runs i + 1 seconds after the click: the first at 1 s, the fifth at 5 s.
        EXPECT_NEAR(fakes.dockChecks[i] - start, double(i + 1), 1e-6);
    }
    EXPECT_FALSE(view->addDockLoading());
    EXPECT_TRUE(view->addToDockButton()->isEnabled());
    EXPECT_FALSE(view->hasDockIcon());
}

// inDock turns true at 2 s, and the 3 s check sees it and stops loading. hasDockIcon is still
// false at 3.49 s and true at 3.5 s. The row then stays visible while sliding and has left the
// form 1 s later.
TEST_F(GeneralTabTest, AddToDockSucceedingHidesTheRowHalfASecondLater)
{
    open();
    view->addToDock();
    test::advance(2);
    fakes.inDock = true;
    test::advance(1);
    EXPECT_FALSE(view->addDockLoading());
    EXPECT_FALSE(view->hasDockIcon());
    test::advance(0.49);
    EXPECT_FALSE(view->hasDockIcon());
    test::advance(0.01);
    EXPECT_TRUE(view->hasDockIcon());
    // The row slides away, then leaves the form.
    EXPECT_TRUE(view->dockRow()->isVisibleTo(view.get()));
    test::advance(1);
    EXPECT_FALSE(view->dockRow()->isVisibleTo(view.get()));
}

// The page is destroyed at 1.5 s, between checks, and the loop keeps running on the clock
// afterwards.
TEST_F(GeneralTabTest, AClosedPageIsNotTouchedByTheDockLoop)
{
    open();
    view->addToDock();
    test::advance(1.5);
    view.reset();
    fakes.inDock = true;
    test::advance(10); // would crash under the sanitizers if the loop reached the page
}

// The default keys held by another program before the page opens: the Hotkey row says so as soon
// as it shows, and no longer once a later opening finds them free.
TEST_F(GeneralTabTest, TheHotkeyRowSaysTheDefaultKeysAreTakenAndAgainWhenTheyAreFree)
{
    // Alt+Space is marked taken before the pause and resume, so the grab on resume fails.
    const platform::KeyChord altSpace{Qt::Key_Space, Qt::AltModifier};
    fakes.hotKeyBackend->setTakenByOtherProgram(altSpace, true);
    fakes.shortcuts->setPaused(true);
    fakes.shortcuts->setPaused(false); // the grab at start, refused
    open();
    EXPECT_EQ(view->shortcutRecorder()->text(), QStringLiteral("Alt+Space"));
    EXPECT_TRUE(view->shortcutFailureLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->shortcutFailureLabel()->text(), QStringLiteral("Taken by another program"));

    // Freeing the keys and reopening the page must grab them and hide the failure label.
    fakes.hotKeyBackend->setTakenByOtherProgram(altSpace, false);
    view->hide();
    view->show();
    EXPECT_TRUE(fakes.hotKeyBackend->isGrabbed(altSpace));
    EXPECT_FALSE(view->shortcutFailureLabel()->isVisibleTo(view.get()));
}

// A recorded chord that cannot be grabbed is still stored as the launch shortcut. The failure
// label and the recorder's refusal note both say it is taken, and focus leaves the recorder. A
// free chord recorded next hides the label.
TEST_F(GeneralTabTest, AShortcutThatCannotBeGrabbedIsShownAsFailed)
{
    open();
    const platform::KeyChord taken{Qt::Key_K, Qt::AltModifier};
    fakes.hotKeyBackend->setTakenByOtherProgram(taken, true);
    ShortcutRecorder* recorder = view->shortcutRecorder();

    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_K, Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(fakes.shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_K, Qt::AltModifier));
    EXPECT_TRUE(view->shortcutFailureLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->shortcutFailureLabel()->text(), QStringLiteral("Taken by another program"));
    EXPECT_EQ(recorder->refusalNote(), QStringLiteral("Taken by another program"));
    EXPECT_NE(view->focusWidget(), recorder);

    QTest::mouseClick(recorder, Qt::LeftButton);
    QTest::keyClick(recorder, Qt::Key_J, Qt::AltModifier);
    EXPECT_FALSE(view->shortcutFailureLabel()->isVisibleTo(view.get()));

    // Escape ends a recording without a change and leaves no focus behind.
    QTest::mouseClick(recorder, Qt::LeftButton, {}, QPoint(12, recorder->height() / 2));
    ASSERT_TRUE(recorder->isRecording());
    QTest::keyClick(recorder, Qt::Key_Escape);
    test::drainMainQueue();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_NE(view->focusWidget(), recorder);
    // Activating the window again starts no recording.
    view->activateWindow();
    test::drainMainQueue();
    EXPECT_FALSE(recorder->isRecording());
}

namespace {

// Builds and shows the Interface tab in the constructor. The log is not cleared, so this fixture's
// tests check only fakes.posted and launcher calls.
struct InterfaceTabTest : ::testing::Test {
    InterfaceTabTest() : view(fakes.services) { view.resize(400, 540); view.show(); }
    test::PreferencesFakes fakes;
    InterfaceTabView view;
};

} // namespace

// The cases run in order on one view. The second rows step-down finds rows already at 4, stores
// nothing new and posts nothing. The blur case expects the switch to turn blur off. Across all
// cases the launcher gets exactly one updateWindowLevel call.
TEST_F(InterfaceTabTest, EachControlWritesItsKeyAndPostsItsCode)
{
    AppState& s = *fakes.state;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> stored;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"browsing style", [&] { view.browsingStylePicker()->click(rawValue(BrowsingStyleType::scroll)); },
         [&] { return s.browsingStyle() == BrowsingStyleType::scroll; }, {4}},
        {"columns", [&] { view.columnsStepper()->stepUp(); }, [&] { return s.columnsPerPage() == 8; }, {2}},
        {"rows", [&] { view.rowsStepper()->stepDown(); }, [&] { return s.rowsPerPage() == 4; }, {2}},
        {"rows at the bottom", [&] { view.rowsStepper()->stepDown(); }, [&] { return s.rowsPerPage() == 4; }, {}},
        {"reorganize", [&] { view.reorganizeButton()->click(); }, [] { return true; }, {3}},
        {"hide dock", [&] { view.hideDockSwitch()->click(); }, [&] { return s.isHideDock(); }, {6}},
        {"blur", [&] { view.blurSwitch()->click(); }, [&] { return !s.isBlurWallpaper(); }, {5}},
        {"type", [&] { view.backgroundTypePicker()->click(rawValue(BackgroundType::glassEffect)); },
         [&] { return s.backgroundType() == BackgroundType::glassEffect; }, {5}},
        {"glass", [&] { view.glassSlider()->setValue(4); },
         [&] { return s.glassMaterial() == GlassMaterial::ultraThick; }, {5}},
    };
    // fakes.posted is cleared per case, so each case's codes are its own.
    for (const Case& c : cases) {
        fakes.posted.clear();
        c.act();
        EXPECT_TRUE(c.stored()) << c.name;
        EXPECT_EQ(fakes.posted, c.codes) << c.name;
    }
    EXPECT_EQ(fakes.launcher.calls, std::vector<std::string>{"updateWindowLevel"});
}

// Typed values are clamped on commit. 99 columns becomes 15, 2 rows becomes 4, and 0 columns
// becomes 4. The stepper, the stored setting and the field text all show the clamped number.
TEST_F(InterfaceTabTest, ANumberTypedIntoAStepperIsAppliedWithinItsRange)
{
    AppState& s = *fakes.state;
    struct Case {
        const char* name;
        Stepper* stepper;
        const char* typed;
        bool leaveField; // else Return
        int expected;
        std::function<int()> stored;
    };
    const auto columns = [&] { return s.columnsPerPage(); };
    const auto rows = [&] { return s.rowsPerPage(); };
    const Case cases[] = {
        {"columns by Return", view.columnsStepper(), "11", false, 11, columns},
        {"rows by leaving the field", view.rowsStepper(), "9", true, 9, rows},
        {"too many columns", view.columnsStepper(), "99", false, 15, columns},
        {"too few rows", view.rowsStepper(), "2", false, 4, rows},
        {"zero columns", view.columnsStepper(), "0", true, 4, columns},
    };
    // This second field gives focus somewhere to go for the cases that commit by leaving the
    // stepper's field.
    QLineEdit other(&view);
    other.show();
    view.activateWindow();
    // The window must be active, or Qt delivers no focus-in or focus-out events and leaving the
    // field would commit nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (const Case& c : cases) {
        QLineEdit* field = c.stepper->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        if (c.leaveField) {
            other.setFocus();
        } else {
            QTest::keyClick(field, Qt::Key_Return);
        }
        EXPECT_EQ(c.stepper->value(), c.expected) << c.name;
        EXPECT_EQ(c.stored(), c.expected) << c.name;
        EXPECT_EQ(field->text(), QString::number(c.expected)) << c.name;
    }
    // Nothing typed puts the value back and changes nothing.
    fakes.posted.clear();
    // An empty field committed with Return shows the last rows value, 4, again and posts nothing.
    view.rowsStepper()->field()->clear();
    QTest::keyClick(view.rowsStepper()->field(), Qt::Key_Return);
    EXPECT_EQ(view.rowsStepper()->field()->text(), QStringLiteral("4"));
    EXPECT_TRUE(fakes.posted.empty());
}

// Picking a sort key posts nothing at once and posts code 0 after 0.1 s. Switching to added resets
// the order to descending. isChangeOrder turns true at 0.05 s, and code 0 follows at 0.1 s.
// Picking an order posts code 1 immediately. Switching to custom keeps the order, hides the order
// row, and again posts 0 later.
TEST_F(InterfaceTabTest, ChangingTheSortKeyResetsTheOrderAndPostsOnceLater)
{
    emit view.sortByPicker()->pickedByUser(rawValue(SortByType::name));
    EXPECT_TRUE(fakes.posted.empty());
    test::advance(0.1);
    EXPECT_EQ(fakes.posted, std::vector<int>{0});
    EXPECT_TRUE(view.orderRow()->isVisibleTo(&view));
    EXPECT_EQ(view.orderPicker()->titles(), (QList<QString>{QStringLiteral("A → Z"), QStringLiteral("Z → A")}));

    fakes.posted.clear();
    emit view.sortByPicker()->pickedByUser(rawValue(SortByType::added));
    EXPECT_EQ(fakes.state->sortOrder(), SortOrderType::descending);
    EXPECT_FALSE(view.isChangeOrder());
    test::advance(0.05);
    EXPECT_TRUE(view.isChangeOrder());
    test::advance(0.05);
    EXPECT_EQ(fakes.posted, std::vector<int>{0});

    fakes.posted.clear();
    view.orderPicker()->click(rawValue(SortOrderType::ascending));
    EXPECT_EQ(fakes.state->sortOrder(), SortOrderType::ascending);
    EXPECT_EQ(fakes.posted, std::vector<int>{1});

    // To custom: the order is kept and the row goes.
    fakes.posted.clear();
    emit view.sortByPicker()->pickedByUser(rawValue(SortByType::custom));
    EXPECT_EQ(fakes.state->sortOrder(), SortOrderType::ascending);
    EXPECT_FALSE(view.orderRow()->isVisibleTo(&view));
    test::advance(0.1);
    EXPECT_EQ(fakes.posted, std::vector<int>{0});
}

// Settings made in code post nothing, even after a second of animation. The scroll style hides the
// fill row. The glass effect shows the glass row and hides the blur row. Sorting by opened lists
// descending before ascending.
TEST_F(InterfaceTabTest, ControlsFilledFromCodeSendNothingAndFollowTheSettings)
{
    AppState& s = *fakes.state;
    s.setBrowsingStyle(BrowsingStyleType::scroll);
    s.setColumnsPerPage(12);
    s.setGlassMaterial(GlassMaterial::thick);
    s.setBackgroundType(BackgroundType::glassEffect);
    s.setSortBy(SortByType::opened);
    test::advance(1);
    EXPECT_TRUE(fakes.posted.empty());
    EXPECT_FALSE(view.fillRow()->isVisibleTo(&view));
    EXPECT_EQ(view.columnsStepper()->value(), 12);
    EXPECT_TRUE(view.glassRow()->isVisibleTo(&view));
    EXPECT_FALSE(view.blurRow()->isVisibleTo(&view));
    EXPECT_EQ(view.glassSlider()->value(), rawValue(GlassMaterial::thick));
    EXPECT_EQ(view.orderPicker()->values(),
              (QList<int>{rawValue(SortOrderType::descending), rawValue(SortOrderType::ascending)}));
}

// The first preferred language decides when the list is not empty. zh-Hant-TW first gives true; en
// first gives false even with a zh_CN locale. An empty list falls back to the locale. Chinese gets
// four contact links and the others get three.
TEST(AboutTab, ChineseIsTheFirstPreferredLanguageOrTheLocale)
{
    const std::tuple<QStringList, QString, bool> cases[] = {
        {{QStringLiteral("zh-Hant-TW"), QStringLiteral("en")}, QStringLiteral("en_US"), true},
        {{QStringLiteral("zh-Hans")}, QStringLiteral("en_US"), true},
        {{QStringLiteral("en"), QStringLiteral("zh-Hans")}, QStringLiteral("zh_CN"), false},
        {{}, QStringLiteral("zh_CN"), true},
        {{}, QStringLiteral("de_DE"), false},
    };
    for (const auto& [languages, locale, chinese] : cases) {
        EXPECT_EQ(AboutTabView::prefersChinese(languages, locale), chinese) << languages.join(u',').toStdString();
    }
    EXPECT_EQ(AboutTabView::contactLinks(true).size(), 4);
    EXPECT_EQ(AboutTabView::contactLinks(false).size(), 3);
}

// Missing bundle keys read N/A. The version joins the short version and the build as
// "short(build)", so "2.1" and "57" give "2.1(57)". The name label is plain text, so markup in the
// name shows literally.
TEST(AboutTab, MissingInformationReadsNAAndNamesArePlainText)
{
    test::PreferencesFakes fakes;
    AboutTabView bare(Bundle(QVariantMap{}), {QStringLiteral("en")});
    EXPECT_EQ(bare.nameText(), QStringLiteral("N/A"));
    EXPECT_EQ(bare.versionText(), QStringLiteral("N/A(N/A)"));
    EXPECT_EQ(bare.rightsText(), QStringLiteral("N/A"));
    EXPECT_EQ(bare.contactLabels().size(), 3);

    AboutTabView named(Bundle(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("<b>Ambrix</b>")},
                                          {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
                                          {QStringLiteral("CFBundleVersion"), QStringLiteral("57")}}),
                       {QStringLiteral("zh-Hans")});
    EXPECT_EQ(named.nameText(), QStringLiteral("<b>Ambrix</b>"));
    EXPECT_EQ(named.findChild<QLabel*>(QStringLiteral("AboutName"))->textFormat(), Qt::PlainText);
    EXPECT_EQ(named.versionText(), QStringLiteral("2.1(57)"));
    EXPECT_EQ(named.contactLabels().size(), 4);
}

// A cell shows a subtitle only when one is given, and shows both texts exactly as passed.
TEST(SettingsRows, CellsShowTheirTextsVerbatimAndOnlyANonEmptySubtitle)
{
    SettingsCell titleOnly(QStringLiteral("Start at Login"), QString(), QStringLiteral("Login"));
    EXPECT_FALSE(titleOnly.showsSubtitle());
    SettingsCell both(QStringLiteral("<i>x</i>"), QStringLiteral("General"), QStringLiteral("Login"));
    EXPECT_EQ(both.title(), QStringLiteral("<i>x</i>"));
    EXPECT_EQ(both.subtitle(), QStringLiteral("General"));

    PlacardToggle toggle(QStringLiteral("Login"), QStringLiteral("Label"), true);
    int changes = 0;
    QObject::connect(&toggle, &PlacardToggle::toggledByUser, [&changes] { ++changes; });
    // While the switch is disabled, a click emits nothing and the icon stays enabled.
    toggle.switchControl()->click();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(toggle.icon()->isEnabled());
    toggle.setSwitchDisabled(false);
    // setOn from code emits nothing. Only the click after enabling counts, and it turns the toggle
    // off.
    toggle.setOn(true);
    EXPECT_EQ(changes, 0);
    toggle.switchControl()->click();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(toggle.isOn());

    // The form keeps both scroll bars off.
    CustomForm form;
    EXPECT_EQ(form.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(form.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

#include "preferences/PreferencesViewController.h"
#include "preferences/PreferencesWindowController.h"
#include "support/ViewGrab.h"

// Trust is granted and the topLeft corner collides with the dock's own corner, so the General
// picture includes the access rows and the conflict note. A new version is set for the update
// line.
TEST(PreferencesPictures, EveryTab)
{
    test::PreferencesFakes fakes;
    fakes.trusted = true;
    fakes.state->setHotCorner(HotCorner::topLeft);
    fakes.dock->setInteger(QStringLiteral("wvous-tl-corner"), 2);
    fakes.dock->setInteger(QStringLiteral("wvous-tl-modifier"), 0);
    PreferencesWindowController controller;
    controller.show();
    controller.windowDidBecomeKey();
    test::drainMainQueue();
    auto* general = qobject_cast<GeneralTabView*>(controller.viewController()->page(0));
    ASSERT_NE(general, nullptr);
    general->setNewVersion(NewVersion{true, QStringLiteral("2.2")});
    const char* names[] = {"prefs-general", "prefs-interface", "prefs-apps", "prefs-advanced", "prefs-about"};
    // Each tab is selected and given half a second to settle before its grab is saved under the
    // matching name.
    for (int i = 0; i < 5; ++i) {
        controller.viewController()->selectTab(i);
        test::advance(0.5);
        test::drainMainQueue();
        test::saveGrab(*controller.window(), QString::fromLatin1(names[i]));
    }
    controller.close();
    // Objects scheduled with deleteLater when the window closed are destroyed here, while the
    // fakes still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

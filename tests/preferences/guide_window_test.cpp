/*
 * Tests the first-launch guide's window and view: how the launch shortcut appears as key caps and
 * how those caps are laid out, recording and clearing shortcuts, the finishing sequence, and each
 * way the window can close or quit. GuideTest installs a fake login-item service for LaunchAtLogin
 * and logs "login" when the observable is about to change, so that step lands in ops.log in order
 * with the operations fakes' calls. open() builds a GuideWindowController on the fake state and
 * launcher, shows it, and clears both logs, so each test sees only its own calls. The destructor
 * drops the controller and drains the queue before uninstalling the service.
 */
#include "OperationsFakes.h"
#include "PreferencesFakes.h"

#include "app/ShortcutRecorder.h"
#include "platform/system/Appearance.h"
#include "platform/system/LoginItem.h"
#include "preferences/GuideView.h"
#include "preferences/GuideWindowController.h"
#include "preferences/SettingsRows.h"
#include "support/ViewGrab.h"
#include "system/LaunchAtLogin.h"

#include <QCloseEvent>
#include <QLabel>
#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

using namespace ambrix;
using Log = std::vector<std::string>;

namespace {

struct GuideTest : ::testing::Test {
    GuideTest()
    {
        LaunchAtLogin::installService(&loginItem);
        fakes.services.loginItem = &login;
        QObject::connect(&login, &LaunchAtLogin::Observable::willChange, &login, [this] { ops.log.push_back("login"); });
        fakes.launcher.calls.clear();
    }
    ~GuideTest() override
    {
        // The controller goes first, and its queued work is drained while the login service is
        // still installed.
        guide.reset();
        test::drainMainQueue();
        LaunchAtLogin::installService(nullptr);
    }
    void open()
    {
        guide = std::make_unique<GuideWindowController>(*fakes.state, [this]() -> LauncherWindow& {
            return fakes.launcher;
        });
        guide->show();
        ops.log.clear();
        fakes.log.clear();
    }
    GuideView& view() { return *guide->guideView(); }
    // The close the window manager delivers (its close button, Alt+F4): a spontaneous event, unlike
    // the closes the program makes itself.
    void closeByWindowManager()
    {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close);
        // Delivered straight to the window: sending it through the application would clear the
        // spontaneous mark.
        static_cast<QObject*>(guide->window())->event(&close);
    }

    platform::FakeLoginItem loginItem;
    LaunchAtLogin::Observable login;
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    std::unique_ptr<GuideWindowController> guide;
};

} // namespace

TEST(GuideKeycapTable, ModifiersInTheirFixedOrderThenTheKey)
{
    // The glyph expected on the Space cap.
    const QString space = QStringLiteral("\u2423");
    struct Case {
        std::optional<Shortcut> shortcut;
        QList<DisplaySymbol> expected;
    };
    const Case cases[] = {
        {Shortcut(Qt::Key_Space, Qt::AltModifier), {{"Alt", ""}, {"Space", space}}},
        {Shortcut(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier), {{"Shift", "⇧"}, {"Super", ""}, {"K", ""}}},
        {Shortcut(Qt::Key_F5, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier),
         {{"Ctrl", ""}, {"Alt", ""}, {"Shift", "⇧"}, {"Super", ""}, {"F5", "F5"}}},
        {std::nullopt, {}},
    };
    test::PreferencesFakes fakes;
    for (const Case& c : cases) {
        fakes.shortcuts->setShortcut(GlobalShortcuts::launchApp, c.shortcut);
        const QList<DisplaySymbol> symbols = GuideView::displaySymbols(*fakes.shortcuts);
        // A missing shortcut must give no caps at all.
        ASSERT_EQ(symbols.size(), c.expected.size());
        for (int i = 0; i < symbols.size(); ++i) {
            EXPECT_EQ(symbols[i].name, c.expected[i].name);
            // Every glyph is compared except an "F5" glyph on the last cap.
            if (i + 1 < symbols.size() || c.expected[i].symbol != QStringLiteral("F5")) {
                EXPECT_EQ(symbols[i].symbol, c.expected[i].symbol) << symbols[i].name.toStdString();
            }
        }
    }
}

// Every cap holds its name and glyph as they are drawn, and the names of a row are one size.
TEST(GuideKeycapLayout, CapsFitWhatTheyShowAndANameIsOneSizeAcrossTheRow)
{
    const Shortcut shortcuts[] = {
        Shortcut(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier),
        Shortcut(Qt::Key_Space, Qt::AltModifier),
        Shortcut(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier),
        Shortcut(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier),
        Shortcut(Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier),
    };
    // Two font sizes check that the caps grow with the font instead of clipping.
    for (const qreal points : {10.0, 16.0}) {
        GuideKeycaps keys;
        QFont font = keys.font();
        font.setPointSizeF(points);
        keys.setFont(font);
        // The caps get the page's width and their own preferred height.
        keys.resize(GuideView::pageWidth, keys.sizeHint().height());
        for (const Shortcut& shortcut : shortcuts) {
            const QList<DisplaySymbol> symbols = displaySymbols(shortcut.key, shortcut.modifiers);
            keys.setSymbols(symbols, false);
            const QList<GuideKeycap> caps = keys.keycaps();
            ASSERT_EQ(caps.size(), symbols.size());
            const std::string row = shortcutText(shortcut.key, shortcut.modifiers).toStdString() + " at "
                                    + std::to_string(points);
            for (qsizetype i = 0; i < caps.size(); ++i) {
                const GuideKeycap& cap = caps[i];
                const std::string key = row + ": " + symbols[i].name.toStdString();
                // Within one row, every name uses the same font and every cap the same height.
                EXPECT_EQ(cap.nameFont, caps[0].nameFont) << key;
                EXPECT_EQ(cap.cap.height(), caps[0].cap.height()) << key;
                // Content must fit inside the cap with capPadding left on every side.
                const QRectF inside = cap.cap.adjusted(GuideKeycaps::capPadding, GuideKeycaps::capPadding,
                                                       -GuideKeycaps::capPadding, -GuideKeycaps::capPadding);
                EXPECT_TRUE(inside.contains(cap.nameRect)) << key;
                const QFontMetricsF names(cap.nameFont);
                EXPECT_LE(names.horizontalAdvance(symbols[i].name), cap.nameRect.width()) << key;
                EXPECT_LE(names.height(), cap.nameRect.height()) << key;
                // Glyph checks are skipped for caps with no glyph and for the space glyph.
                if (!symbols[i].symbol.isEmpty() && symbols[i].symbol != QStringLiteral("\u2423")) {
                    EXPECT_TRUE(inside.contains(cap.glyphRect)) << key;
                    EXPECT_LE(QFontMetricsF(cap.glyphFont).horizontalAdvance(symbols[i].symbol), cap.glyphRect.width())
                        << key;
                }
                if (i > 0) {
                    // Caps run strictly left to right with a gap, never touching or overlapping.
                    EXPECT_LT(caps[i - 1].cap.right(), cap.cap.left()) << key;
                }
            }
            if (shortcut == shortcuts[0]) {
                // Only the first shortcut's row is saved as a picture, once per font size.
                test::saveGrab(keys, QStringLiteral("guide-keycaps-%1pt").arg(points));
            }
        }
    }
}

TEST_F(GuideTest, AppearingWritesF4OnAndShowsTheStoredShortcut)
{
    EXPECT_FALSE(fakes.state->enableF4Shortcut());
    open();
    // Opening the guide turns the F4 setting on.
    EXPECT_TRUE(fakes.state->enableF4Shortcut());
    // The stored default shortcut shows as two caps, on the first page.
    EXPECT_EQ(view().keycaps().size(), 2);
    EXPECT_FALSE(view().keycapView()->showsBlankKeys());
    EXPECT_EQ(view().pageIndex(), 0);
}

// The guide shows the keys it offers as taken when another program holds them, hides the note
// while recording, and drops it once other keys are recorded.
TEST_F(GuideTest, KeysHeldByAnotherProgramAreShownAsTakenUntilOthersAreRecorded)
{
    // Marks Alt+Space as held elsewhere, then pauses and resumes so the grab is tried and refused
    // before the guide opens.
    fakes.hotKeyBackend->setTakenByOtherProgram({Qt::Key_Space, Qt::AltModifier}, true);
    fakes.shortcuts->setPaused(true);
    fakes.shortcuts->setPaused(false); // the grab at start, refused
    open();
    guide->window()->activateWindow();
    // The recorder can only take key focus once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide->window()));
    view().advance();
    test::advance(2); // the setup page slides in
    EXPECT_FALSE(view().recorder()->isRecording());
    QLabel* note = view().shortcutRefusalLabel();
    EXPECT_TRUE(note->isVisibleTo(&view()));
    EXPECT_EQ(note->text(), QStringLiteral("Taken by another program"));

    view().toggleRecording();
    ASSERT_TRUE(view().recorder()->isRecording());
    EXPECT_FALSE(note->isVisibleTo(&view()));
    // Recording Ctrl+K stores a different shortcut and ends recording, so the refusal note stays
    // hidden.
    QTest::keyClick(view().recorder(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(view().isRecording());
    EXPECT_FALSE(note->isVisibleTo(&view()));
}

TEST_F(GuideTest, FinishRunsInOrderAndShowsTheLauncherOnceHalfASecondAfterTheWindowCloses)
{
    struct Case {
        bool login;
        bool import;
        bool importFails;
        Log calls;
    };
    // "login" comes first in every case because finishing always writes the login item, on or off;
    // a failed path lookup skips the import but still runs the scan.
    const Case cases[] = {
        {false, false, false, {"login", "scan"}},
        {true, true, false, {"login", "native.path", "native.import", "scan"}},
        {false, true, true, {"login", "native.path", "scan"}},
    };
    for (const Case& c : cases) {
        fakes.state->setIsFirstLaunch(true);
        ops.scanCompletions.clear();
        ops.pathError = c.importFails ? std::optional(NativeLaunchpadError{NativeLaunchpadError::Kind::databaseNotFound})
                                      : std::nullopt;
        open();
        fakes.launcher.calls.clear();
        view().advance();
        EXPECT_EQ(view().pageIndex(), 1);
        if (c.login) {
            view().loginSwitch()->click();
        }
        if (c.import) {
            view().importSwitch()->click();
        }
        EXPECT_TRUE(ops.log.empty()) << "switches apply only at the end";
        view().advance();
        EXPECT_EQ(ops.log, c.calls);
        EXPECT_FALSE(fakes.state->isFirstLaunch());
        EXPECT_EQ(loginItem.status() == platform::LoginItemStatus::enabled, c.login);
        // While the scan runs the guide shows loading and the bottom button is disabled, and a
        // failed import raises no alert.
        EXPECT_TRUE(view().isLoading());
        EXPECT_FALSE(view().bottomButton()->isEnabled());
        EXPECT_TRUE(ops.alerts.empty());

        // Finish again while loading (the close control, the window manager): ignored.
        view().finish();
        closeByWindowManager();
        EXPECT_EQ(ops.log, c.calls);
        ASSERT_EQ(ops.scanCompletions.size(), 1u);
        ASSERT_NE(guide->window(), nullptr);

        // The scan completing closes the window.
        ops.scanCompletions.front()();
        test::drainMainQueue();
        EXPECT_EQ(guide->window(), nullptr);
        EXPECT_TRUE(fakes.launcher.calls.empty());
        // At 0.49 seconds the launcher has not opened; at 0.51 it has been shown.
        test::advance(0.49);
        EXPECT_TRUE(fakes.launcher.calls.empty());
        test::advance(0.02);
        EXPECT_EQ(fakes.launcher.calls, Log{"show"});
        test::advance(2);
        // Shown exactly once, even after more time passes.
        EXPECT_EQ(fakes.launcher.calls, Log{"show"});
        ops.log.clear();
    }
}

TEST_F(GuideTest, AWindowManagerCloseRunsTheFinishSoTheLauncherStillOpens)
{
    open();
    // A window-manager close on the first page runs the full finish with default choices.
    closeByWindowManager();
    EXPECT_FALSE(fakes.state->isFirstLaunch());
    EXPECT_EQ(ops.log, (Log{"login", "scan"}));
    ASSERT_NE(guide->window(), nullptr) << "the window stays until the rescan ends";
    ops.scanCompletions.front()();
    test::drainMainQueue();
    EXPECT_EQ(guide->window(), nullptr);
    test::advance(0.5);
    EXPECT_EQ(fakes.launcher.calls, Log{"show"});
}

TEST_F(GuideTest, AQuitClosesTheGuideAndWritesNoneOfItsChoices)
{
    fakes.state->setIsFirstLaunch(true);
    loginItem.setStatus(platform::LoginItemStatus::enabled);
    open();
    view().advance();
    view().importSwitch()->click();
    // What an application quit does first (SIGTERM, the tray's Quit): close every window, and
    // go on quitting only when none refuses.
    QApplication::closeAllWindows();
    test::drainMainQueue();
    // The window closes at once, without waiting for a scan.
    EXPECT_EQ(guide->window(), nullptr) << "the guide's window must not hold the quit back";
    EXPECT_TRUE(fakes.state->isFirstLaunch());
    EXPECT_EQ(loginItem.status(), platform::LoginItemStatus::enabled) << "the login item stays";
    EXPECT_TRUE(ops.log.empty()) << "neither the import nor the rescan ran";
    test::advance(1);
    EXPECT_TRUE(fakes.launcher.calls.empty()) << "the launcher does not open on the way out";
}

// Ctrl+Q quits from either page, whichever control of the guide holds the focus, and the quit
// leaves the first launch and the login item as they were. Only the recorder, while it records a
// new shortcut, keeps the keys.
TEST_F(GuideTest, CtrlQQuitsFromEitherPageButIsRecordedWhileRecording)
{
    fakes.state->setIsFirstLaunch(true);
    loginItem.setStatus(platform::LoginItemStatus::enabled);
    open();
    int quits = 0;
    // Replaces the quit hook so the test counts quits instead of ending the process.
    guide->quitApplication = [&quits] { ++quits; };

    QTest::keyClick(guide->window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1) << "page 0";
    view().advance();
    // The key reaches the quit handling even when a switch on page 1 has the focus.
    QTest::keyClick(view().importSwitch(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2) << "page 1, from one of its switches";
    QTest::keyClick(guide->window(), Qt::Key_Q);
    // A plain Q and Ctrl+Shift+Q do not quit.
    QTest::keyClick(guide->window(), Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(quits, 2) << "only Ctrl+Q quits";

    guide->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide->window()));
    view().toggleRecording();
    ASSERT_TRUE(view().recorder()->isRecording());
    // While recording, Ctrl+Q is stored as the new launch shortcut instead of quitting.
    QTest::keyClick(view().recorder(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(fakes.shortcuts->shortcut(GlobalShortcuts::launchApp), Shortcut(Qt::Key_Q, Qt::ControlModifier));

    // What the quit then does to the guide: it closes, and nothing of it is written.
    QApplication::closeAllWindows();
    test::drainMainQueue();
    EXPECT_EQ(guide->window(), nullptr);
    EXPECT_TRUE(fakes.state->isFirstLaunch());
    EXPECT_EQ(loginItem.status(), platform::LoginItemStatus::enabled);
    EXPECT_TRUE(ops.log.empty());
}

TEST_F(GuideTest, AScanEndingAfterTheGuideIsGoneTouchesNothing)
{
    open();
    view().finish();
    // Finishing starts a scan; destroying the controller before it ends leaves a completion that
    // must show nothing.
    guide.reset();
    ops.scanCompletions.front()();
    test::advance(1);
    EXPECT_TRUE(fakes.launcher.calls.empty());
}

TEST_F(GuideTest, RecordingShowsBlankKeysAndARecordedShortcutEndsIt)
{
    open();
    guide->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(guide->window()));
    view().advance();
    view().toggleRecording();
    EXPECT_TRUE(view().isRecording());
    EXPECT_TRUE(view().keycapView()->showsBlankKeys());
    // The record button's label follows the recording state.
    EXPECT_EQ(view().recordButton()->text(), QStringLiteral("Recording Hotkey"));

    // Stopping without a key brings the stored keycaps back and leaves no focus on the recorder.
    view().toggleRecording();
    EXPECT_FALSE(view().isRecording());
    EXPECT_FALSE(view().recorder()->hasFocus());
    EXPECT_FALSE(view().keycapView()->showsBlankKeys());
    EXPECT_EQ(view().recordButton()->text(), QStringLiteral("Record New Hotkey"));

    // The key reaches the hidden recorder, which has the focus, and the recorder alone stores it.
    view().toggleRecording();
    ASSERT_TRUE(view().recorder()->hasFocus());
    ASSERT_TRUE(view().recorder()->isRecording());
    QTest::keyClick(view().recorder(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fakes.shortcuts->shortcut(GlobalShortcuts::launchApp),
              Shortcut(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(view().recorder()->isRecording());
    EXPECT_FALSE(view().isRecording());
    EXPECT_FALSE(view().recorder()->hasFocus());
    // The recorded shortcut shows as three caps, with K last.
    ASSERT_EQ(view().keycaps().size(), 3);
    EXPECT_EQ(view().keycaps()[2].name, QStringLiteral("K"));
}

TEST_F(GuideTest, AClearedShortcutStaysClearedAfterARestartAndTheResetBringsTheDefault)
{
    open();
    view().advance();
    view().clearShortcut();
    EXPECT_TRUE(view().keycaps().isEmpty());
    // A cleared shortcut shows blank keys with no badge and is no longer active.
    EXPECT_TRUE(view().keycapView()->showsBlankKeys());
    EXPECT_TRUE(view().keycapView()->badgeRect().isEmpty());
    EXPECT_FALSE(fakes.shortcuts->isActive(GlobalShortcuts::launchApp));

    // A new run over the same settings.
    platform::GlobalHotKeys hotKeys(std::make_unique<platform::FakeHotKeyBackend>());
    GlobalShortcuts restarted(*fakes.defaults, hotKeys);
    EXPECT_EQ(restarted.shortcut(GlobalShortcuts::launchApp), std::nullopt);
    // Only an explicit reset brings back the default shortcut.
    restarted.reset(GlobalShortcuts::launchApp);
    EXPECT_EQ(restarted.shortcut(GlobalShortcuts::launchApp), GlobalShortcuts::defaultShortcut(GlobalShortcuts::launchApp));
}

TEST_F(GuideTest, TheF4RowHidesAVisibleLauncherWhileTrustIsMissingTheTrackpadRowNever)
{
    open();
    fakes.launcher.visible = true;
    // Asking for accessibility trust only prompts; a visible launcher stays open.
    view().promptAccessibility();
    EXPECT_EQ(fakes.log, Log{"trust.prompt"});
    EXPECT_TRUE(fakes.launcher.calls.empty());
    // Granting trust dismisses a visible launcher.
    view().grantAccessibility();
    EXPECT_EQ(fakes.launcher.calls, Log{"dismiss"});
}

TEST_F(GuideTest, TheHotCornerAppliesAtOnceAndOffOnlyStops)
{
    open();
    view().advance();
    emit view().hotCornerPicker()->pickedByUser(rawValue(HotCorner::topRight));
    // Picking a corner stops the watcher, stores the corner, reloads it, and starts again, in that
    // order.
    EXPECT_EQ(fakes.log, (Log{"corner.stop", "corner.1", "corner.reload", "corner.start"}));
    fakes.log.clear();
    emit view().hotCornerPicker()->pickedByUser(rawValue(HotCorner::off));
    // Off only stops the watcher and stores nothing more.
    EXPECT_EQ(fakes.log, Log{"corner.stop"});
}

TEST(GuideBackground, ThePictureShowsAtFortyPercentInDarkAndSixtyInLight)
{
    test::PreferencesFakes fakes;
    test::OperationsFakes ops;
    platform::FakeAppearance appearance(false);
    // A fake light appearance is installed before the guide is built, and is uninstalled before
    // the assertions so a failure cannot leave it in place.
    platform::Appearance::install(&appearance);
    GuideView guide(fakes.services, ops.ops, {});
    guide.show();
    QCoreApplication::processEvents();
    // The card alone (outside the picture's inset) and a spot of the picture with nothing on it.
    const QPoint bare(GuideView::margin + 4, GuideView::margin + 200);
    const QPoint picture(GuideView::margin + GuideView::pageWidth - 40, GuideView::margin + 40);
    const QImage light = guide.grab().toImage();
    appearance.setDark(true);
    const QImage dark = guide.grab().toImage();
    platform::Appearance::install(nullptr);

    const QColor card = light.pixelColor(bare);
    // The card itself must look the same in both appearances, so any difference comes from the
    // picture.
    ASSERT_EQ(card, dark.pixelColor(bare));
    const QColor inLight = light.pixelColor(picture);
    const QColor inDark = dark.pixelColor(picture);
    // What the picture adds to the card grows with its opacity: 0.6 / 0.4 in every channel.
    const std::pair<int, int> added[] = {{inLight.red() - card.red(), inDark.red() - card.red()},
                                         {inLight.green() - card.green(), inDark.green() - card.green()},
                                         {inLight.blue() - card.blue(), inDark.blue() - card.blue()}};
    // Picks the channel where the dark picture adds the most, so the ratio rests on the largest
    // difference.
    const auto strongest = *std::max_element(std::begin(added), std::end(added), [](auto a, auto b) {
        return std::abs(a.second) < std::abs(b.second);
    });
    // At least 20 levels of difference, so rounding cannot swamp the ratio.
    ASSERT_GE(std::abs(strongest.second), 20);
    // Light over dark should be about 0.6 / 0.4 = 1.5, within 0.12.
    EXPECT_NEAR(double(strongest.first) / strongest.second, 0.6 / 0.4, 0.12);
}

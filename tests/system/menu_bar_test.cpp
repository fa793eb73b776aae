/*
 * Checks MenuBarManager's tray menu, quit alert, restart and tray item without real side effects.
 * The fixture replaces its alert runner, program launcher, terminate, instance-name, log and
 * action hooks with lambdas that append to `calls` or `alerts`. Tests build a QMenu with
 * buildMenu() and trigger its actions, or call the manager directly, then compare the recorded
 * sequence. showStatusItem() and hideStatusItem() are checked for how many tray items they make
 * and when, with the main queue drained to run deferred work.
 */
#include "app/Bundle.h"
#include "support/ForeignWords.h"
#include "support/TestSupport.h"
#include "system/MenuBarManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

class MenuBarTest : public ::testing::Test {
protected:
    MenuBarTest()
    {
        // Each alert shown is recorded by its text and answered from the front of `answers`. With
        // none queued, it answers false, as a cancel would.
        manager.runAlert = [this](QMessageBox& alert) {
            alerts.append(alert.text());
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        // Fails when `startError` is set, writing it through the error out-parameter; otherwise it
        // reports success.
        manager.startProgram = [this](const QString& program, QString* error) {
            calls.append(QStringLiteral("start:") + program);
            if (!startError.isEmpty()) {
                *error = startError;
                return false;
            }
            return true;
        };
        manager.terminate = [this] { calls.append(QStringLiteral("terminate")); };
        // The flag picks the direction: true records a release of the instance name, false a
        // reclaim.
        manager.instanceName = [this](bool release) { calls.append(release ? QStringLiteral("release") : QStringLiteral("reclaim")); };
        manager.log = [this](const QString& message, LogLevel level) { calls.append(logLevelTag(level) + message); };
        manager.openSettings = [this] { calls.append(QStringLiteral("settings")); };
        manager.checkForUpdates = [this] { calls.append(QStringLiteral("update")); };
        manager.sendFeedback = [this] { calls.append(QStringLiteral("feedback")); };
        manager.toggleLauncher = [this] { calls.append(QStringLiteral("toggle")); };
    }

    MenuBarManager manager;
    QStringList calls;
    QStringList alerts;
    QList<bool> answers;
    QString startError;
};

// The entries' icons come from the desktop's icon theme, looked up when first drawn: one the
// theme has is drawn with its name, one it lacks stays empty.
TEST_F(MenuBarTest, EntriesCarryTheThemeIconsOfTheirSymbols)
{
    // Builds a throwaway icon theme holding one 16×16 red icon named preferences-system, so an
    // icon drawn from that theme can be recognised by its centre pixel's colour.
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    const QString theme = themes.filePath(QStringLiteral("menu-test"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/16x16/apps")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=menu-test\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
    index.close();
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(theme + QStringLiteral("/16x16/apps/preferences-system.png")));
    // The theme search paths and theme name are process-wide, so the old values are kept here and
    // restored at the end.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeName = QIcon::themeName();
    QIcon::setThemeSearchPaths({themes.path()});
    QIcon::setThemeName(QStringLiteral("menu-test"));

    QMenu menu;
    manager.buildMenu(menu);
    const QList<QAction*> actions = menu.actions();
    ASSERT_FALSE(actions.isEmpty());
    const QIcon settings = actions.first()->icon();
    EXPECT_FALSE(settings.isNull());
    // The Settings entry, whose symbol is "gear", is looked up in the theme as preferences-system.
    EXPECT_EQ(settings.name(), QStringLiteral("preferences-system"));
    EXPECT_EQ(settings.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    EXPECT_TRUE(actions.last()->icon().isNull()); // "power": the theme has no application-exit

    QIcon::setThemeName(themeName);
    QIcon::setThemeSearchPaths(searchPaths);
}

TEST_F(MenuBarTest, TheMenuHoldsItsEntriesInOrderAndIsBuiltAfresh)
{
    QMenu menu;
    manager.buildMenu(menu);
    // The menu is built twice on purpose. The eight-entry count checked below shows that the
    // second build replaces the entries instead of adding to them.
    manager.buildMenu(menu);
    struct Entry {
        QString title;
        QString symbol;
        QKeySequence key;
        bool enabled;
    };
    // A row with an empty title stands for a separator. The version line is shown but disabled.
    const QList<Entry> expected{
        {"Settings", "gear", QKeySequence(Qt::CTRL | Qt::Key_Comma), true},
        {"", "", {}, true},
        {MenuBarManager::versionLine(), "info.circle", {}, false},
        {"Check for Update", "arrow.trianglehead.2.clockwise.rotate.90", {}, true},
        {"Send Feedback", "ellipsis.message", {}, true},
        {"", "", {}, true},
        {"Restart", "arrow.clockwise", {}, true},
        {"Quit", "power", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
    };
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), expected.size());
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actions[i]->isSeparator(), expected[i].title.isEmpty());
        EXPECT_EQ(actions[i]->text(), expected[i].title);
        EXPECT_EQ(actions[i]->property("symbolName").toString(), expected[i].symbol);
        EXPECT_EQ(actions[i]->shortcut(), expected[i].key);
        EXPECT_EQ(actions[i]->isEnabled(), expected[i].enabled);
    }
    // The version line is the application name, a space, then the short version followed by the
    // build version in parentheses.
    EXPECT_EQ(MenuBarManager::versionLine(),
              MenuBarManager::applicationName() + QStringLiteral(" %1(%2)").arg(Bundle::main().shortVersion(), Bundle::main().buildVersion()));

    // Indices 0, 3 and 4 are Settings, Check for Update and Send Feedback. Triggering them calls
    // their hooks in that order.
    for (const int i : {0, 3, 4}) {
        actions[i]->trigger();
    }
    EXPECT_EQ(calls, QStringList({"settings", "update", "feedback"}));
}

// The tray item's menu and the quit confirmation speak of the tray icon, never of a menu bar or
// another platform's names.
TEST_F(MenuBarTest, TheMenuAndTheQuitAlertUseTheWordsOfALinuxDesktop)
{
    QMenu menu;
    manager.buildMenu(menu);
    const auto alert = manager.makeQuitAlert();
    const struct {
        const char* surface;
        QStringList texts;
    } surfaces[] = {
        {"the tray menu", test::menuTexts(menu)},
        {"the quit alert", test::visibleTexts(*alert)},
    };
    // Each surface must show some text, and test::foreignWordsIn must report none of it.
    for (const auto& surface : surfaces) {
        EXPECT_FALSE(surface.texts.isEmpty()) << surface.surface;
        EXPECT_EQ(test::foreignWordsIn(surface.texts), QStringList()) << surface.surface;
    }
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("tray icon")));
}

// The alert is a warning with two buttons. Quit is the default, and the second button, Cancel, is
// the one Escape presses.
TEST_F(MenuBarTest, QuitAsksFirstAndCancelKeepsTheApplication)
{
    const auto alert = manager.makeQuitAlert();
    EXPECT_EQ(alert->text(), QStringLiteral("Are you sure you want to quit %1?").arg(MenuBarManager::applicationName()));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Once quit, Ambrix won’t open from shortcuts or the tray icon. "));
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    ASSERT_EQ(alert->buttons().size(), 2);
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Quit"));
    EXPECT_EQ(alert->escapeButton(), alert->buttons().at(1));
    EXPECT_EQ(static_cast<QPushButton*>(alert->escapeButton())->text(), QStringLiteral("Cancel"));

    QMenu menu;
    manager.buildMenu(menu);
    QAction* quit = menu.actions().last();
    // A declined alert calls nothing, while an accepted one terminates. The alert is shown both
    // times before anything happens.
    answers = {false};
    quit->trigger();
    EXPECT_TRUE(calls.isEmpty());
    answers = {true};
    quit->trigger();
    EXPECT_EQ(calls, QStringList({"terminate"}));
    EXPECT_EQ(alerts.size(), 2);
}

// Restart releases the instance name, starts this program by its absolute path, then terminates.
// When the start fails, it reclaims the name, logs the error and does not terminate.
TEST_F(MenuBarTest, RestartReleasesTheNameStartsThisProgramAndEnds)
{
    manager.restartApp();
    EXPECT_EQ(calls, QStringList({"release", "start:" + QCoreApplication::applicationFilePath(), "terminate"}));
    EXPECT_TRUE(QCoreApplication::applicationFilePath().startsWith(QLatin1Char('/')));

    calls.clear();
    startError = QStringLiteral("No such file or directory");
    manager.restartApp();
    EXPECT_EQ(calls, QStringList({"release", "start:" + QCoreApplication::applicationFilePath(), "reclaim",
                                  "[ERROR]Failed to restart app: No such file or directory"}));
}

TEST_F(MenuBarTest, ALeftClickTogglesAndTheItemIsMadeOnce)
{
    // Only Trigger, a left click, toggles the launcher; Context and DoubleClick record nothing.
    manager.handleActivation(QSystemTrayIcon::Trigger);
    manager.handleActivation(QSystemTrayIcon::Context);
    manager.handleActivation(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(calls, QStringList({"toggle"}));

    // Made even though no tray runs here: a tray that starts later shows it.
    manager.showStatusItem();
    QSystemTrayIcon* item = manager.statusItem();
    ASSERT_NE(item, nullptr);
    // Showing again keeps the same item. Hiding twice leaves no item at all.
    manager.showStatusItem();
    EXPECT_EQ(manager.statusItem(), item);
    EXPECT_TRUE(manager.isStatusItemShown());
    manager.hideStatusItem();
    manager.hideStatusItem();
    EXPECT_FALSE(manager.isStatusItemShown());
    EXPECT_EQ(manager.statusItem(), nullptr);
}

// Shows and hides made within one turn of the main queue are settled when the queue drains, and
// only the last call counts.
TEST_F(MenuBarTest, TheItemDueInTheNextTurnFollowsTheLastShowOrHide)
{
    // Hidden again before its turn: no item is made.
    manager.showStatusItem();
    manager.hideStatusItem();
    test::drainMainQueue();
    EXPECT_EQ(manager.statusItem(), nullptr);

    // Shown, hidden and shown within one turn: one item, shown.
    manager.showStatusItem();
    manager.hideStatusItem();
    manager.showStatusItem();
    test::drainMainQueue();
    QSystemTrayIcon* item = manager.statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->toolTip(), QStringLiteral("Ambrix"));
    // A further drain keeps the same item rather than making another.
    test::drainMainQueue();
    EXPECT_EQ(manager.statusItem(), item);
}

} // namespace
} // namespace ambrix

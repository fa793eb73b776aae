/*
 * Tests SettingsAlert against a UserDefaults whose preferences folder path is taken by a regular
 * file, so every attempt to save fails. SetUp builds a defaults store under a new name for each
 * test, an AppState over it, and a log handler that collects error-level lines. TearDown removes
 * the handler and deletes any message boxes that are left. One test passes a callback to capture
 * alerts; the other uses the default, which shows a QMessageBox.
 */
#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/PlatformLog.h"
#include "platform/ui/WindowLevel.h"
#include "shell/SettingsAlert.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

using namespace ambrix;
using platform::PlatformLogLevel;
using platform::UserDefaults;

namespace {

// Settings over a preferences folder that is a file: no write can reach the disk.
class SettingsAlertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is shared across the tests in this process, giving names such as
        // test.settings-alert.1 and .2, so no two tests build defaults under the same name.
        static int counter = 0;
        folder = test::makeTempDir(QStringLiteral("settings-alert")) + QStringLiteral("/Ambrix/Preferences");
        // Putting a file where the folder should be makes every later write under that path fail.
        ASSERT_TRUE(test::writeFile(folder, "a file where the folder should be"));
        defaults = std::make_unique<UserDefaults>(QStringLiteral("test.settings-alert.%1").arg(++counter), folder);
        state = std::make_unique<AppState>(*defaults);
        // The handler captures this, which is why TearDown clears it before the fixture goes away.
        platform::setPlatformLogHandler([this](PlatformLogLevel level, const QString& message) {
            if (level == PlatformLogLevel::error) {
                errors.append(message);
            }
        });
    }

    void TearDown() override
    {
        platform::setPlatformLogHandler({});
        // Deleting leftover boxes keeps the next test's count of visible message boxes to its own.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(window)) {
                delete window;
            }
        }
    }

    // What a session does with its settings: the guide's end, the grid and sort, a hide, and a
    // writer that goes to the defaults directly (the launcher's shortcut keys).
    void writeSomeSettings()
    {
        state->setIsFirstLaunch(false);
        state->setColumnsPerPage(6);
        state->setSortBy(SortByType::name);
        state->setLastHiddenTime(1'800'000'000);
        // This write goes straight to the defaults and skips AppState, so it covers the second
        // kind of writer.
        defaults->setString(QStringLiteral("GlobalShortcut.launchApp"), QStringLiteral("Meta+Space"));
        // Writing the hidden time twice lets the test check that the later value, 1'800'000'100,
        // is the one kept.
        state->setLastHiddenTime(1'800'000'100);
    }

    QString folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppState> state;
    QStringList errors;
};

} // namespace

TEST_F(SettingsAlertTest, SettingsThatCannotBeSavedAreToldOnceAndKeptForTheRun)
{
    QList<SettingsAlert::Alert> shown;
    SettingsAlert::install(*state, [&](const SettingsAlert::Alert& alert) { shown.append(alert); });
    writeSomeSettings();
    // The alert is delivered on a later main-queue turn, not inside the failing setter.
    EXPECT_TRUE(shown.isEmpty()) << "never inside the write that failed";
    test::drainMainQueue();
    // A second round of failing writes after the first alert must not bring a second one.
    writeSomeSettings();
    test::drainMainQueue();

    ASSERT_EQ(shown.size(), 1) << "one alert in a run, not one per write";
    EXPECT_EQ(shown[0].title, QStringLiteral("Settings Could Not Be Saved"));
    EXPECT_TRUE(shown[0].informativeText.contains(defaults->filePath())) << shown[0].informativeText.toStdString();
    EXPECT_TRUE(shown[0].informativeText.contains(folder + QStringLiteral(" is a file")))
        << shown[0].informativeText.toStdString();
    ASSERT_EQ(errors.size(), 1) << "one error line";
    EXPECT_TRUE(errors[0].contains(defaults->filePath())) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(folder + QStringLiteral(" is a file"))) << errors[0].toStdString();

    // The program goes on with what it holds: the guide is finished for this run.
    EXPECT_FALSE(state->isFirstLaunch());
    EXPECT_EQ(state->columnsPerPage(), 6);
    EXPECT_EQ(state->sortBy(), SortByType::name);
    // Every value reads back as set, so AppState keeps its in-memory values for the run even
    // though the disk write failed.
    EXPECT_EQ(state->lastHiddenTime(), 1'800'000'100.0);
}

TEST_F(SettingsAlertTest, TheSystemAlertShowsAboveTheLauncherWithoutBlocking)
{
    SettingsAlert::install(*state);
    writeSomeSettings();
    test::drainMainQueue();
    QList<QMessageBox*> boxes;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
            boxes.append(box);
        }
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Settings Could Not Be Saved"));
    EXPECT_TRUE(boxes[0]->informativeText().contains(defaults->filePath()));
    EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
    // A non-modal box lets drainMainQueue return instead of entering a nested event loop.
    EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
    // The alert must rise above the launcher's level, or the launcher would hide it.
    EXPECT_EQ(platform::windowLevel(boxes[0]), platform::WindowLevel::aboveLauncher);
}

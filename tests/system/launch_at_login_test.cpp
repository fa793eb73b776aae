/*
 * Checks the launch-at-login switch with a fake login item installed as its service. The fake
 * records the register and unregister calls it receives and the status it then reports. An
 * Observable logs into `lines` and announces each change through willChange, which the fixture
 * records. One test removes the fake and checks the autostart desktop entry that is actually
 * written. A separate test checks which folders PrivacyHelper counts as listable.
 */
#include "platform/system/LoginItem.h"
#include "support/TestSupport.h"
#include "system/LaunchAtLogin.h"
#include "system/PrivacyHelper.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

using platform::FakeLoginItem;
using platform::LoginItemStatus;

class LaunchAtLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LaunchAtLogin::installService(&item);
        observable.log = [this](const QString& message, LogLevel level) { lines.append(logLevelTag(level) + message); };
        QObject::connect(&observable, &LaunchAtLogin::Observable::willChange, [this] {
            // Records how many calls the fake had received when the change was announced. A value
            // of 0 shows the announcement came before any write.
            announcements.append(item.calls.size());
        });
    }
    // Uninstalling the service keeps this fixture's fake, which is destroyed with the fixture,
    // from being reached by later tests.
    void TearDown() override { LaunchAtLogin::installService(nullptr); }

    FakeLoginItem item;
    LaunchAtLogin::Observable observable;
    QStringList lines;
    QList<qsizetype> announcements;
};

struct ToggleCase {
    LoginItemStatus before;
    bool write;
    // An absent error means that call on the fake succeeds.
    std::optional<const char*> registerError;
    std::optional<const char*> unregisterError;
    const char* calls;
    bool after;
    const char* logLine; // empty: none
};

class LaunchAtLoginToggleTest : public LaunchAtLoginTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(LaunchAtLoginToggleTest, WritesTheRegistrationAndLogsFailures)
{
    const ToggleCase& c = GetParam();
    item.setStatus(c.before);
    if (c.registerError) {
        item.failRegister(QString::fromUtf8(*c.registerError));
    }
    if (c.unregisterError) {
        item.failUnregister(QString::fromUtf8(*c.unregisterError));
    }
    observable.setEnabled(c.write);
    EXPECT_EQ(item.calls.join(QLatin1Char(',')), QString::fromUtf8(c.calls));
    EXPECT_EQ(observable.isEnabled(), c.after);
    EXPECT_EQ(LaunchAtLogin::isEnabled(), c.after);
    // The change is announced once, before anything is written.
    EXPECT_EQ(announcements, QList<qsizetype>({0}));
    // A non-empty logLine, detected by its first character, must be the only line logged;
    // otherwise nothing may be logged.
    EXPECT_EQ(lines, *c.logLine ? QStringList({QString::fromUtf8(c.logLine)}) : QStringList());
}

// An error on the registration itself leaves the switch off and is logged. An error while
// disabling leaves it on and is logged too.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchAtLoginToggleTest,
    ::testing::Values(
        ToggleCase{LoginItemStatus::notRegistered, true, {}, {}, "register", true, ""},
        // Enabled already: unregistered and registered again, and stays on.
        ToggleCase{LoginItemStatus::enabled, true, {}, {}, "unregister,register", true, ""},
        // The unregistering step before a registration ignores its error.
        ToggleCase{LoginItemStatus::enabled, true, {}, "busy", "unregister,register", true, ""},
        ToggleCase{LoginItemStatus::notRegistered, true, "No permission", {}, "register", false,
                   "[ERROR]Failed to enable launch at login: No permission"},
        ToggleCase{LoginItemStatus::enabled, false, {}, {}, "unregister", false, ""},
        ToggleCase{LoginItemStatus::enabled, false, {}, "Read-only file system", "unregister", true,
                   "[ERROR]Failed to disable launch at login: Read-only file system"},
        ToggleCase{LoginItemStatus::requiresApproval, false, {}, {}, "unregister", false, ""}));

// A registration that succeeds but leaves the item needing approval reads as off. Since no call
// failed, nothing is logged.
TEST_F(LaunchAtLoginTest, ARegistrationThatLeavesAnotherStatusReadsOffWithoutALogLine)
{
    item.setStatusAfterRegister(LoginItemStatus::requiresApproval);
    observable.setEnabled(true);
    EXPECT_FALSE(observable.isEnabled());
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(LaunchAtLoginTest, TheToggleShowsAndWritesTheRegistration)
{
    item.setStatus(LoginItemStatus::enabled);
    // The toggle takes its checked state and its label from the status and text it is given at
    // construction.
    LaunchAtLogin::Toggle toggle(QStringLiteral("Start at Login"), observable);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.text(), QStringLiteral("Start at Login"));

    toggle.click();
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(toggle.isChecked());

    // A registration that fails puts the switch back to what the system says.
    item.failRegister(QStringLiteral("denied"));
    toggle.click();
    EXPECT_FALSE(toggle.isChecked());
    // The one line is the failed registration's error; the earlier successful unregistering logged
    // nothing.
    EXPECT_EQ(lines.size(), 1);
}

// With no service installed, the system item is used. Enabling writes a desktop entry under
// XDG_CONFIG_HOME/autostart whose command ends with the --launched-at-login argument, and
// disabling deletes that file without logging.
TEST_F(LaunchAtLoginTest, TheSystemItemIsAnAutostartEntryStartingThisProgramAtLogin)
{
    LaunchAtLogin::installService(nullptr);
    observable.setEnabled(true);
    const QString entry = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/app.veltrano.Ambrix.desktop");
    const QString text = QString::fromUtf8(test::readFile(entry));
    EXPECT_TRUE(text.contains(QStringLiteral(" --launched-at-login\n"))) << text.toStdString();
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    observable.setEnabled(false);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_TRUE(lines.isEmpty());
}

// A folder that does not exist counts as listable, and so does an empty list. An existing path
// that is a file rather than a folder makes the whole check fail.
TEST(PrivacyHelperTest, AccessIsDeniedOnlyWhenAnExistingFolderCannotBeListed)
{
    const QString root = test::makeTempDir(QStringLiteral("privacy"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/readable")));
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/not-a-folder"), "x"));
    EXPECT_TRUE(PrivacyHelper::canListAll({root + QStringLiteral("/readable"), root + QStringLiteral("/missing")}));
    EXPECT_TRUE(PrivacyHelper::canListAll({}));
    EXPECT_FALSE(PrivacyHelper::canListAll({root + QStringLiteral("/readable"), root + QStringLiteral("/not-a-folder")}));

    // The user's own folders are listable here.
    EXPECT_TRUE(PrivacyHelper::hasFullDiskAccess());
    EXPECT_TRUE(PrivacyHelper::probedFolders().contains(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

} // namespace
} // namespace ambrix

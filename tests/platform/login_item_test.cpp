/*
 * Checks the autostart login item: how execValue quotes a program path for a desktop entry's Exec
 * line, the exact file registerItem writes, and how status reads entries. registerItem and
 * unregisterItem return std::nullopt on success and a value on failure.
 */
#include "platform/system/LoginItem.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ambrix::platform {
namespace {

struct QuotingCase {
    const char* argument;
    const char* written; // as it stands after "Exec=" in the file
};

// Runs the one test below once for each QuotingCase in the instantiation.
class ExecQuotingTest : public ::testing::TestWithParam<QuotingCase> {};

TEST_P(ExecQuotingTest, ArgumentIsQuotedAsTheDesktopEntryRulesAsk)
{
    // With no extra arguments, execValue returns the quoted program alone.
    EXPECT_EQ(AutostartLoginItem::execValue(QString::fromUtf8(GetParam().argument), {}), QString::fromUtf8(GetParam().written));
}

// Traced: /opt/a"b is quoted, the " gets a backslash (\"), and the file's escape doubles that
// backslash, giving \\" in the file. A plain path stays unquoted, a space, quote or $ forces
// quotes, "%" is only doubled, and non-ASCII letters pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ExecQuotingTest,
    ::testing::Values(QuotingCase{"/usr/bin/ambrix", "/usr/bin/ambrix"},
                      QuotingCase{"/opt/My Apps/Ambrix", "\"/opt/My Apps/Ambrix\""},
                      // Inside quotes a backslash precedes " ` $ \, and the file's own escape
                      // then doubles every backslash.
                      QuotingCase{"/opt/a\"b/Ambrix", "\"/opt/a\\\\\"b/Ambrix\""},
                      QuotingCase{"/opt/$HOME/Ambrix", "\"/opt/\\\\$HOME/Ambrix\""},
                      QuotingCase{"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
                      QuotingCase{"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
                      QuotingCase{"/opt/it's", "\"/opt/it's\""},
                      // "%" is no reserved character but would start a field code.
                      QuotingCase{"/opt/100%/Ambrix", "/opt/100%%/Ambrix"},
                      QuotingCase{"/opt/100% sure", "\"/opt/100%% sure\""},
                      QuotingCase{"/opt/Über/Ambrix", "/opt/Über/Ambrix"}));

TEST(AutostartLoginItemTest, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    const QString folder = test::makeTempDir(QStringLiteral("autostart"));
    // The "deeper" folder does not exist yet, so registering must create it.
    const QString path = folder + QStringLiteral("/deeper/app.desktop");
    AutostartLoginItem item(path, QStringLiteral("Ambrix"), QStringLiteral("/opt/My Apps/Ambrix"),
                            {QStringLiteral("--launched-at-login")});
    // Before registering, the path holds no file.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Removing what is not there is no failure.
    EXPECT_EQ(item.unregisterItem(), std::nullopt);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // The program path is quoted because of its space, and each extra argument follows it on the
    // same Exec line.
    EXPECT_EQ(test::readFile(path), QByteArray("[Desktop Entry]\n"
                                               "Type=Application\n"
                                               "Name=Ambrix\n"
                                               "Exec=\"/opt/My Apps/Ambrix\" --launched-at-login\n"
                                               "Terminal=false\n"
                                               "X-GNOME-Autostart-enabled=true\n"));

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    // Unregistering deletes the file itself, not just a switch inside it.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

// A Hidden=true entry, an entry switched off by its autostart key, and one without a [Desktop
// Entry] group must all read as something other than enabled.
TEST(AutostartLoginItemTest, AnEntryTheDesktopSwitchedOffOrWithoutAProgramIsNotEnabled)
{
    const QString path = test::makeTempDir(QStringLiteral("autostart")) + QStringLiteral("/app.desktop");
    AutostartLoginItem item(path, QStringLiteral("Ambrix"), QStringLiteral("/usr/bin/ambrix"), {});
    ASSERT_TRUE(test::writeFile(path, "[Desktop Entry]\nExec=/usr/bin/ambrix\nHidden=true\n"));
    EXPECT_NE(item.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(test::writeFile(path, "[Desktop Entry]\nExec=/usr/bin/ambrix\nX-GNOME-Autostart-enabled=false\n"));
    EXPECT_NE(item.status(), LoginItemStatus::enabled);
    ASSERT_TRUE(test::writeFile(path, "[Other]\nExec=/usr/bin/ambrix\n"));
    EXPECT_NE(item.status(), LoginItemStatus::enabled);
    // Registering again replaces such an entry with a working one.
    EXPECT_EQ(item.registerItem(), std::nullopt);
    // The replaced entry must read as enabled again after registering over it.
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

TEST(AutostartLoginItemTest, AFolderThatCannotBeMadeIsReported)
{
    // A regular file sits where the entry's folder should be, so the folder cannot be made.
    const QString blocker = test::makeTempDir(QStringLiteral("autostart")) + QStringLiteral("/file");
    ASSERT_TRUE(test::writeFile(blocker, "x"));
    AutostartLoginItem item(blocker + QStringLiteral("/app.desktop"), QStringLiteral("Ambrix"), QStringLiteral("/a"), {});
    // The failure comes back as a non-empty result, and no entry is left behind.
    EXPECT_NE(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

} // namespace
} // namespace ambrix::platform

// The download folder is the one the desktop names in user-dirs.dirs, as xdg-user-dir reads it:
// a translated or moved folder is where the user looks for downloads, not ~/Downloads.
#include "platform/files/StandardPaths.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ambrix::test {
namespace {

namespace StandardPaths = platform::StandardPaths;

TEST(DownloadFolder, TheUserDirsFileNamesItRelativeToHomeOrAbsolutely)
{
    // A fixed home keeps these cases independent of the real environment.
    const QString home = QStringLiteral("/home/al");
    // Each case holds a name, the file's text and the expected folder; an empty expected value
    // means the file gives no download folder.
    const struct {
        const char* name;
        const char* file;
        const char* expected;
    } cases[] = {
        {"the default", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/al/Downloads"},
        {"translated", "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
         "/home/al/Téléchargements"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"/data/al/incoming/\"", "/data/al/incoming"},
        {"with spaces and an escaped quote", "XDG_DOWNLOAD_DIR=\"$HOME/My \\\"Files\\\"\"", "/home/al/My \"Files\""},
        {"indented, the last line wins", "XDG_DOWNLOAD_DIR=\"$HOME/old\"\n  XDG_DOWNLOAD_DIR=\"$HOME/new\"  \n",
         "/home/al/new"},
        {"turned off: home itself", "XDG_DOWNLOAD_DIR=\"$HOME/\"", "/home/al"},
        {"no such line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"commented out", "#XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", ""},
        {"relative, which the format does not allow", "XDG_DOWNLOAD_DIR=\"Downloads\"", ""},
        {"unquoted", "XDG_DOWNLOAD_DIR=$HOME/Downloads", ""},
        {"unterminated", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads", ""},
        {"another variable that starts alike", "XDG_DOWNLOAD_DIRS=\"/x\"\nXDG_DOWNLOAD=\"/y\"", ""},
        {"$HOME as a prefix of a longer word", "XDG_DOWNLOAD_DIR=\"$HOMEPAGE/x\"", ""},
    };
    for (const auto& c : cases) {
        // The case name goes into the failure message so a failing row can be told apart.
        EXPECT_EQ(StandardPaths::downloadsFromUserDirs(QByteArray(c.file), home), QString::fromUtf8(c.expected))
            << c.name;
    }
    // Without a home, even a valid "$HOME/..." line resolves to nothing.
    EXPECT_EQ(StandardPaths::downloadsFromUserDirs("XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", QString()), QString())
        << "no home to resolve $HOME against";
}

// The file of the configuration folder comes first, then the environment, then ~/Downloads.
TEST(DownloadFolder, TheConfigurationFileComesBeforeTheEnvironmentAndTheDefault)
{
    const QString root = makeTempDir(QStringLiteral("downloads"));
    // The test changes process-wide variables, so their old values are saved here and put back at
    // the end.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedDownloads = qgetenv("XDG_DOWNLOAD_DIR");
    qputenv("HOME", (root + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit());
    // Only the configuration folder is made; the default folder under home need not exist for its
    // path to be returned.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/config")));

    qunsetenv("XDG_DOWNLOAD_DIR");
    // With no user-dirs.dirs file and no variable set, the result falls back to $HOME/Downloads.
    EXPECT_EQ(StandardPaths::downloads(), root + QStringLiteral("/home/Downloads"));
    qputenv("XDG_DOWNLOAD_DIR", (root + QStringLiteral("/from-environment")).toLocal8Bit());
    EXPECT_EQ(StandardPaths::downloads(), root + QStringLiteral("/from-environment"));
    // Once the configuration file names a folder, it wins over the variable set just before, and
    // its $HOME resolves against the HOME changed above.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n"));
    EXPECT_EQ(StandardPaths::downloads(), root + QStringLiteral("/home/Incoming"));

    qputenv("HOME", savedHome);
    qputenv("XDG_CONFIG_HOME", savedConfig);
    qputenv("XDG_DOWNLOAD_DIR", savedDownloads);
}

} // namespace
} // namespace ambrix::test

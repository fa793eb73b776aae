// Journeys through the real program that start from a store it cannot open (see JourneyFixture.h
// for how the program is started, driven and read back).
#include "journeys/JourneyFixture.h"

using namespace ambrix::test::journeys;

namespace {

// A store written by a newer version of the program, in the write-ahead mode every version keeps
// its store in: a database this version must not touch.
bool writeNewerStore(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray file = path.toLocal8Bit();
    bool ok = sqlite3_open(file.constData(), &db) == SQLITE_OK
              && sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE Future (pk INTEGER PRIMARY KEY); PRAGMA user_version = 99;", nullptr,
                              nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// The alert about a store that cannot be opened shows above the launcher, whose first show comes
// a moment after it, and its Quit button takes the click and ends the program. The alert once
// opened beneath the full-screen launcher, which showed "Initializing" with no way out.
TEST_F(Journey, AStoreOfANewerVersionShowsTheAlertAboveTheLauncherAndItsQuitEndsTheProgram)
{
    const QString store = home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite");
    ASSERT_TRUE(writeNewerStore(store));
    const QByteArray before = readFile(store);

    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitFor([this] { return launcherShown() && otherWindow().has_value(); }, 15000))
        << "the launcher and the alert did not both show:\n" << log().toStdString();
    // Past the launcher's fade-in, so that nothing the show does comes after this point.
    pause(1200);
    const std::optional<ShownWindow> alert = otherWindow();
    ASSERT_TRUE(alert) << "the alert went away";
    keep(screen(), QStringLiteral("journey-store-alert"));

    // The only button sits at the alert's lower right. The click reaches it only when the alert
    // is the top window there; on the launcher it does nothing.
    click(alert->frame.bottomRight() - QPoint(48, 26));
    EXPECT_TRUE(app_.waitForFinished(10000)) << "the click did not reach the alert's Quit button:\n"
                                             << log().toStdString();
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app_.exitCode(), 1);
    // The newer store is left as it was.
    EXPECT_EQ(readFile(store), before);
}

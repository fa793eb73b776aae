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

namespace {

// A small tmpfs over a folder, in a mount namespace of its own that a sleeping holder process
// keeps, so that the program's data folder can be filled to the last byte while it runs and
// kept between its starts. Mounted as root when the test may mount (CI's machine or container),
// else inside a user namespace of the test's own; the program is started inside with nsenter,
// and the test reaches the folder through /proc/<holder>/root.
class SmallDisk {
public:
    ~SmallDisk()
    {
        if (holder_.state() != QProcess::NotRunning) {
            holder_.kill();
            holder_.waitForFinished(3000);
        }
    }

    // Mounts; false with the reasons when no way worked.
    bool mount(const QString& folder, const QString& size, QString* why)
    {
        const QList<QStringList> ways = {{QStringLiteral("--mount")},
                                         {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                          QStringLiteral("--mount")}};
        for (const QStringList& way : ways) {
            holder_.setProcessChannelMode(QProcess::SeparateChannels);
            holder_.start(QStringLiteral("unshare"),
                          way + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                            QStringLiteral("mount -t tmpfs -o size=\"$2\" tmpfs \"$1\" && echo ready "
                                                           "&& exec sleep 100000"),
                                            QStringLiteral("sh"), folder, size});
            holder_.waitForStarted(5000);
            holder_.waitForReadyRead(5000);
            if (holder_.readAll().startsWith("ready")) {
                userNamespace_ = way.contains(QStringLiteral("--user"));
                return true;
            }
            holder_.waitForFinished(3000);
            QString said = QString::fromLocal8Bit(holder_.readAllStandardError()).trimmed();
            if (said.isEmpty()) {
                said = holder_.errorString();
            }
            *why += QStringLiteral("unshare %1: %2; ").arg(way.join(u' '), said);
            holder_.kill();
            holder_.waitForFinished(3000);
        }
        return false;
    }

    // Where the namespace's files are seen from outside it.
    QString root() const { return QStringLiteral("/proc/%1/root").arg(holder_.processId()); }
    // Starts a program inside the namespace.
    QStringList wrapper() const
    {
        QStringList arguments{QStringLiteral("nsenter"), QStringLiteral("--target"),
                              QString::number(holder_.processId()), QStringLiteral("--mount")};
        if (userNamespace_) {
            arguments += {QStringLiteral("--user"), QStringLiteral("--preserve-credentials")};
        }
        return arguments;
    }

private:
    QProcess holder_;
    bool userNamespace_ = false;
};

// The lines of the program's file logs.
QString fileLogs(const QString& home)
{
    QString text;
    const QDir logs(home + QStringLiteral("/.local/share/app.veltrano.Ambrix/Logs"));
    for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
        text += QString::fromUtf8(readFile(logs.filePath(name)));
    }
    return text;
}

// The share of the pixels in `region` that differ between two pictures.
double changedShare(const QImage& before, const QImage& after, const QRect& region)
{
    qint64 changed = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            changed += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    return double(changed) / double(region.width() * region.height());
}

} // namespace

// The data folder on a small disk that fills up while the program runs: a tile dropped on another
// shows a folder that the store cannot take; the program logs the failure and says so in the
// launcher, and once the space is back, Ctrl+Q writes the folder, which is there after a restart.
// Before, the drop was lost without a word.
// The data folder on a 16 MB disk of its own (a tmpfs in a mount namespace that the program is
// started into).
class FullDiskJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        data_ = home_ + QStringLiteral("/.local/share/Ambrix");
        ASSERT_TRUE(QDir().mkpath(data_));
        QString why;
        if (!disk_.mount(data_, QStringLiteral("16m"), &why)) {
            GTEST_SKIP() << "No way to mount a small tmpfs here (as root with the right to mount, or in a user "
                            "namespace): "
                         << why.toStdString();
        }
        launchWrapper_ = disk_.wrapper();
        dataRoot_ = disk_.root();
    }

    // Starts the program, lets the disk fill up and drops the first tile onto the second: a folder
    // on screen, which the store cannot take and the log tells. Returns the screen before the drop.
    QImage dropOnTheFullDisk()
    {
        const QStringList names = appNames();
        EXPECT_TRUE(start()) << log().toStdString();
        EXPECT_TRUE(waitForGrid()) << log().toStdString();
        EXPECT_TRUE(waitFor([&] { return namesOf(storedApps()) == names; }, 15000)) << "the first scan was not stored";
        // The start's own writes (icons, the first-screen icon file) are done.
        pause(3000);
        const QImage before = screen();

        runAndRead(QStringLiteral("dd"), {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + filler(),
                                           QStringLiteral("bs=64k")});
        EXPECT_GT(QFileInfo(filler()).size(), 0);

        drag(cellCentre(0), cellCentre(1), 1200);
        EXPECT_TRUE(waitFor([this] { return fileLogs(home_).contains(QStringLiteral("could not be saved")); }, 15000))
            << "no log line:\n" << fileLogs(home_).toStdString();
        return before;
    }

    // What fills the disk, as the test process reaches it.
    QString filler() const { return dataRoot_ + data_ + QStringLiteral("/filler"); }

    QString data_;
    SmallDisk disk_;
};

TEST_F(FullDiskJourney, ADropOnAFullDiskIsToldAndWrittenOnceTheSpaceIsBack)
{
    const QStringList names = appNames();
    const QImage before = dropOnTheFullDisk();
    ASSERT_FALSE(HasFailure());
    const QString logged = fileLogs(home_);
    EXPECT_TRUE(logged.contains(QStringLiteral("[ERROR]"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("database or disk is full"))) << logged.toStdString();
    // The toast at the bottom-left corner, over the grid.
    pause(1000);
    const QImage told = screen();
    keep(told, QStringLiteral("journey-full-disk-toast"));
    EXPECT_GT(changedShare(before, told, QRect(0, 1080 - 160, 360, 140)), 0.2) << "no message at the bottom left";
    EXPECT_TRUE(namesOf(storedApps(), [](const StoredApp& app) { return app.inFolder; }).isEmpty())
        << "the full disk took the folder after all";

    // Space again, then Ctrl+Q: the folder shown is written on the way out.
    ASSERT_TRUE(QFile::remove(filler()));
    key(QStringLiteral("ctrl+q"));
    ASSERT_TRUE(app_.waitForFinished(10000)) << "Ctrl+Q did not quit:\n" << log().toStdString();
    EXPECT_EQ(app_.exitCode(), 0);
    const QStringList folder{names[1], names[0]};
    EXPECT_EQ(namesOf(storedApps(), [](const StoredApp& app) { return app.inFolder; }), folder);

    // The next start shows it.
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    pause(1500);
    keep(screen(), QStringLiteral("journey-full-disk-after-restart"));
    EXPECT_EQ(namesOf(storedApps(), [](const StoredApp& app) { return app.inFolder; }), folder);
}

// The same full disk, but the person does nothing more once the space is back: the program
// writes the drop on its own a few seconds later, so that a crash, a power cut or a session that
// ends hard (SIGKILL here) keeps it. Before, what was unsaved waited for the next action and was
// lost with the kill.
TEST_F(FullDiskJourney, ADropOnAFullDiskIsWrittenOnItsOwnOnceTheSpaceIsBack)
{
    const QStringList names = appNames();
    const QImage before = dropOnTheFullDisk();
    ASSERT_FALSE(HasFailure());
    pause(500);
    EXPECT_GT(changedShare(before, screen(), QRect(0, 1080 - 160, 360, 140)), 0.2) << "no message at the bottom left";
    const auto inFolder = [](const StoredApp& app) { return app.inFolder; };
    EXPECT_TRUE(namesOf(storedApps(), inFolder).isEmpty()) << "the full disk took the folder after all";

    // Space again, and no input at all: the write comes by itself within the first waits of its
    // back-off (2, 4, 8 s after failures).
    ASSERT_TRUE(QFile::remove(filler()));
    const QStringList folder{names[1], names[0]};
    EXPECT_TRUE(waitFor([&] { return namesOf(storedApps(), inFolder) == folder; }, 20000))
        << "not written on its own:\n" << fileLogs(home_).toStdString();
    EXPECT_TRUE(fileLogs(home_).contains(QStringLiteral("[INFO] The arrangement is saved again")))
        << fileLogs(home_).toStdString();

    // A hard end: nothing runs on the way out.
    ::kill(static_cast<pid_t>(app_.processId()), SIGKILL);
    ASSERT_TRUE(app_.waitForFinished(5000));

    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    EXPECT_EQ(namesOf(storedApps(), inFolder), folder);
    pause(1000);
    keep(screen(), QStringLiteral("journey-full-disk-retried-after-kill"));
}

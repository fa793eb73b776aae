// Journeys through the ends and the starts of the real program: a quit that comes while a drop
// still settles, Ctrl+Q in the first-run guide, a second start after a start at login, and a
// start without any display (see JourneyFixture.h for how the program is started and driven).
#include "journeys/JourneyFixture.h"

#include <QFileInfo>
#include <QThread>

using namespace ambrix::test::journeys;

namespace {

class QuitJourney : public Journey {
protected:
    // Starts a session bus of the test's own, which the program's starts share.
    bool startPrivateBus()
    {
        bus_.setProcessChannelMode(QProcess::SeparateChannels);
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!bus_.waitForStarted(5000)) {
            return false;
        }
        waitFor([this] { return bus_.canReadLine() || bus_.state() != QProcess::Running; }, 5000);
        busAddress_ = QString::fromUtf8(bus_.readLine()).trimmed();
        return !busAddress_.isEmpty();
    }

    void TearDown() override
    {
        Journey::TearDown();
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(3000);
        }
    }

    QProcess bus_;

    // Starts the program at login: it shows nothing, so this waits until its first scan is stored.
    bool startAtLogin()
    {
        app_.setProcessEnvironment(programEnvironment());
        app_.setWorkingDirectory(root_.path());
        app_.setProcessChannelMode(QProcess::MergedChannels);
        app_.setStandardOutputFile(root_.path() + QStringLiteral("/ambrix.log"));
        app_.start(executable(), {QStringLiteral("--launched-at-login")});
        return app_.waitForStarted(10000)
               && waitFor([this] { return !isRunning() || storedApps().size() == appNames().size(); }, 30000)
               && isRunning();
    }

    // Starts the program a second time, as a person does from the application menu; its exit
    // status, or none when it did not end.
    std::optional<int> startAgain()
    {
        QProcess second;
        second.setProcessEnvironment(programEnvironment());
        second.setWorkingDirectory(root_.path());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(executable(), {});
        if (!second.waitForFinished(15000)) {
            second.kill();
            second.waitForFinished(5000);
            return std::nullopt;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // Waits for the program to end by itself; its exit status, or none when it still runs.
    std::optional<int> waitForExit(int timeoutMs = 8000)
    {
        if (!waitFor([this] { return !isRunning(); }, timeoutMs)) {
            return std::nullopt;
        }
        return app_.exitStatus() == QProcess::NormalExit ? app_.exitCode() : -1;
    }

    // The button comes up and the keys follow at once, in one go of xdotool: well inside the
    // drop's settle of 0.36 s.
    static void releaseThenKey(const QString& keys)
    {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("key"), keys});
    }

    // The stored alias of the application named `name`; none when the store cannot be read.
    std::optional<QString> storedAlias(const QString& name) const
    {
        const QByteArray path = (home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite")).toLocal8Bit();
        sqlite3* db = nullptr;
        std::optional<QString> alias;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 2000);
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COALESCE(alias, '') FROM AppEntity WHERE bundleName = ?", -1,
                                   &statement, nullptr)
                == SQLITE_OK) {
                const QByteArray bytes = name.toUtf8();
                sqlite3_bind_text(statement, 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW) {
                    alias = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
                }
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return alias;
    }

    // The title under the icon of the cell at `index` of the first page.
    static QPoint titleOf(int index) { return cellCentre(index) + QPoint(0, 76); }

    // The guide's bottom button ("Continue" on its first page), from the guide window's frame:
    // the card lies 50 in, the button 24 inside the card's bottom-right corner.
    static QPoint guideButton(const QRect& guide)
    {
        return guide.topLeft() + QPoint(guide.width() - 50 - 24 - 55, guide.height() - 50 - 24 - 20);
    }
};

} // namespace

// A drop or a merge and a quit within its settle: the store keeps the drop. Before, only a hide
// wrote a settling drop, and after a restart the arrangement was the old one. Ctrl+Q and a
// logout's SIGTERM end the program through the same termination.
TEST_F(QuitJourney, ADropOrAMergeQuitWithinItsSettleIsStored)
{
    const QStringList names = appNames();
    struct Case {
        const char* what;
        QPoint to;
        bool ctrlQ;
        std::function<void(const QList<StoredApp>&)> expectStored;
    };
    const auto loose = [](const StoredApp& app) { return !app.inFolder; };
    const auto folder = [](const StoredApp& app) { return app.inFolder; };
    const QStringList moved = QStringList{names[1], names[2], names[0]} + names.mid(3);
    const Case cases[] = {
        // Beside the third icon, in its cell's right margin: the first tile goes after it.
        {"a move, then Ctrl+Q", cellCentre(2) + QPoint(95, 0), true,
         [&](const QList<StoredApp>& stored) { EXPECT_EQ(namesOf(stored, loose), moved); }},
        {"a merge, then Ctrl+Q", cellCentre(1), true,
         [&](const QList<StoredApp>& stored) { EXPECT_EQ(namesOf(stored, folder), (QStringList{names[1], names[0]})); }},
        {"a move, then SIGTERM", cellCentre(2) + QPoint(95, 0), false,
         [&](const QList<StoredApp>& stored) { EXPECT_EQ(namesOf(stored, loose), moved); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the scan's arrangement.
        QDir(home_ + QStringLiteral("/.local/share/Ambrix")).removeRecursively();
        ASSERT_TRUE(start()) << log().toStdString();
        ASSERT_TRUE(waitForGrid()) << log().toStdString();
        ASSERT_EQ(namesOf(storedApps()), names);

        press(cellCentre(0));
        carry(cellCentre(0), c.to, 1200);
        if (c.ctrlQ) {
            releaseThenKey(QStringLiteral("ctrl+q"));
            EXPECT_EQ(waitForExit(), 0) << "Ctrl+Q did not quit:\n" << log().toStdString();
        } else {
            xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
            // The signal travels apart from the display's events: sent at once after the release,
            // it can reach a busy program first, which then quits with the tile still held. A
            // logout comes long after the button is let go; a moment, well inside the settle,
            // lets the release arrive first.
            QThread::msleep(100);
            EXPECT_EQ(terminate(), 0) << log().toStdString();
        }
        ASSERT_FALSE(isRunning());
        // The log is folded into the file and removed at the quit: what is read here is the file
        // alone, as whoever copies it reads it. Before, the file kept its first pages and
        // everything lived in the log that the quit left behind.
        const QString store = home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite");
        EXPECT_FALSE(QFile::exists(store + QStringLiteral("-wal"))) << "the quit left the store's log";
        EXPECT_FALSE(QFile::exists(store + QStringLiteral("-shm")));
        c.expectStored(storedApps());
    }
}

// Ctrl+comma and Ctrl+Q act while a tile's title is being edited, as in every other state, and
// the edit ends as a loss of focus ends it: the typed title is kept. Before, the editor took both
// keys: no preferences, and the program stayed.
TEST_F(QuitJourney, CtrlCommaAndCtrlQActWhileATitleIsEdited)
{
    const QStringList names = appNames();
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();

    click(titleOf(1));
    pause(400);
    type(QStringLiteral("def"));
    key(QStringLiteral("ctrl+comma"));
    EXPECT_TRUE(waitFor([this] { return otherWindow(400).has_value(); }, 4000))
        << "Ctrl+comma opened no preferences:\n" << log().toStdString();
    EXPECT_TRUE(waitFor([&] { return storedAlias(names[1]) == QStringLiteral("def"); }))
        << "stored alias: " << storedAlias(names[1]).value_or(QStringLiteral("(none)")).toStdString();
    keep(screen(), QStringLiteral("journey-title-edit-ctrl-comma"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([this] { return !otherWindow(400).has_value(); }, 4000)) << "the preferences stayed";
    pause(500);

    click(titleOf(0));
    pause(400);
    type(QStringLiteral("abc"));
    keep(screen(), QStringLiteral("journey-title-edit-before-ctrl-q"));
    key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(waitForExit(), 0) << "Ctrl+Q left the program running:\n" << log().toStdString();
    ASSERT_FALSE(isRunning());
    EXPECT_EQ(storedAlias(names[0]), QStringLiteral("abc"));
}

// Ctrl+Q in the first-run guide quits, on either of its pages, as it does in the launcher; the
// first launch stays to come and the login entry stays as it was, as after a SIGTERM. Before,
// Ctrl+Q did nothing there.
TEST_F(QuitJourney, CtrlQInTheGuideQuitsAndWritesNothing)
{
    const QString loginItem = configHome_ + QStringLiteral("/autostart/app.veltrano.Ambrix.desktop");
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Ambrix\nExec=/opt/ambrix/Ambrix\n";
    for (const int page : {0, 1}) {
        SCOPED_TRACE(page);
        writeSettings(true);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(loginItem).absolutePath()));
        ASSERT_TRUE(writeFile(loginItem, entry));

        ASSERT_TRUE(start()) << log().toStdString();
        ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); })) << "no guide";
        pause(800);
        if (page == 1) {
            const QRect guide = otherWindow()->frame;
            const QImage before = screen().copy(guide);
            click(guideButton(guide));
            pause(1500);
            ASSERT_NE(screen().copy(guide), before) << "the guide did not turn to its second page";
            keep(screen(), QStringLiteral("journey-guide-page-1"));
        }
        key(QStringLiteral("ctrl+q"));
        EXPECT_EQ(waitForExit(), 0) << "Ctrl+Q left the program running:\n" << log().toStdString();
        EXPECT_TRUE(settings().value(QStringLiteral("IsFirstLaunch")).toBool());
        EXPECT_EQ(readFile(loginItem), entry);
    }
}

// A start at login with no settings yet shows nothing; a second start of the program then shows
// the first-run guide (the first launch is still to come), not nothing. Before, the running
// program ignored every second start until the guide had been finished, which it never showed.
TEST_F(QuitJourney, ASecondStartAfterALoginStartShowsTheGuide)
{
    QFile::remove(settingsPath_);
    ASSERT_TRUE(startPrivateBus()) << "no dbus-daemon";
    ASSERT_TRUE(startAtLogin()) << log().toStdString();
    pause(500);
    ASSERT_TRUE(shownWindows().isEmpty()) << "a start at login shows nothing";

    EXPECT_EQ(startAgain(), 0);
    EXPECT_TRUE(waitFor([this] { return otherWindow(540).has_value(); })) << "the second start showed nothing";
    keep(screen(), QStringLiteral("journey-second-start-guide"));
    EXPECT_FALSE(launcherShown());
    // A third start brings the same guide to the front, not a second one.
    EXPECT_EQ(startAgain(), 0);
    pause(500);
    EXPECT_EQ(shownWindows().size(), 1);
}

// Without any display the program says in one line that it needs a graphical session and ends
// with status 1; before, Qt's platform plug-in aborted it (status 134 and a core file).
TEST_F(QuitJourney, WithoutADisplayTheProgramSaysItNeedsAGraphicalSessionAndEndsWithOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(home.path());
    program.start(executable(), {});
    ASSERT_TRUE(program.waitForFinished(15000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed";
    EXPECT_EQ(program.exitCode(), 1);
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("graphical session")) && said.contains(QStringLiteral("DISPLAY")))
        << said.toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    // Nothing was made in the home folder.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Journeys through the ends and the starts of the real program: a quit or the display's end that
// comes while a drop still settles, the display's end while icons load, Ctrl+Q in the first-run
// guide, a second start after a start at login, a restart from the "…" menu, and a start without
// any display (see JourneyFixture.h for how the program is started and driven).
#include "journeys/JourneyFixture.h"

#include "grid/ApplicationRestart.h"
#include "shell/AmbrixApplication.h"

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
        // The instance that a restart started is no child of the test's: it is ended by its id.
        if (restarted_ > 0 && !AmbrixApplication::waitForProcessEnd(restarted_, 0)) {
            ::kill(static_cast<pid_t>(restarted_), SIGTERM);
            if (!AmbrixApplication::waitForProcessEnd(restarted_, 8000)) {
                ADD_FAILURE() << "the restarted instance did not quit";
                ::kill(static_cast<pid_t>(restarted_), SIGKILL);
            }
        }
        if (bus_.state() != QProcess::NotRunning) {
            bus_.terminate();
            bus_.waitForFinished(3000);
        }
        if (display_.state() != QProcess::NotRunning) {
            display_.terminate();
            display_.waitForFinished(3000);
        }
        if (!testDisplay_.isNull()) {
            qputenv("DISPLAY", testDisplay_);
        }
    }

    QProcess bus_;

    // Starts an X server of the test's own (1920 × 1080, as the test's) and makes it the display
    // of the program and of xdotool, so that the test can end it; false when none started.
    bool startPrivateDisplay()
    {
        display_.setProcessChannelMode(QProcess::SeparateChannels);
        display_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!display_.waitForStarted(5000)) {
            return false;
        }
        waitFor([this] { return display_.canReadLine() || display_.state() != QProcess::Running; }, 10000);
        const QByteArray number = display_.readLine().trimmed();
        if (number.isEmpty()) {
            return false;
        }
        testDisplay_ = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":" + number);
        return true;
    }

    QProcess display_;
    // The test's own display while the program runs on the private one.
    QByteArray testDisplay_;
    // The process that a restart started, once found.
    qint64 restarted_ = 0;

    // The process whose arguments include `argument`; 0 when there is none.
    static qint64 processWithArgument(const QString& argument)
    {
        const QByteArray wanted = argument.toLocal8Bit();
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (number && readFile(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0').contains(wanted)) {
                return pid;
            }
        }
        return 0;
    }

    static bool launcherShownBy(qint64 pid)
    {
        for (const ShownWindow& window : shownWindowsOf(pid)) {
            if (window.frame.width() >= 1920 && window.frame.height() >= 1000) {
                return true;
            }
        }
        return false;
    }

    // The lines of the program's file logs, of every instance.
    QString fileLogs() const
    {
        QString text;
        const QDir logs(home_ + QStringLiteral("/.local/share/app.veltrano.Ambrix/Logs"));
        for (const QString& name : logs.entryList({QStringLiteral("*.log")}, QDir::Files)) {
            text += QString::fromUtf8(readFile(logs.filePath(name)));
        }
        return text;
    }

    void writeSettingsWith(const QVariantMap& values)
    {
        QFile file(settingsPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::PropertyList::toXml(values));
    }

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

// A merge, then the display ends within the drop's settle (the X server ending, as at a session's
// end without a signal; Qt then ends the program with exit()): the store keeps the folder, as
// after a quit. Before, the close at exit closed the store without writing the settling drop.
TEST_F(QuitJourney, AMergeWhoseDisplayEndsWithinItsSettleIsStored)
{
    const QStringList names = appNames();
    ASSERT_TRUE(startPrivateDisplay()) << "no Xvfb";
    ASSERT_TRUE(start()) << log().toStdString();
    // The test's own screen is not the program's: the grid is taken as ready once the launcher
    // shows and the scan is stored, and a moment later.
    ASSERT_TRUE(waitFor([&] { return launcherShown() && namesOf(storedApps()) == names; }, 30000)) << log().toStdString();
    pause(1500);

    press(cellCentre(0));
    carry(cellCentre(0), cellCentre(1), 1200);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    // The release reaches the program before the server goes, as the display's events come in
    // order; the drop then settles for 0.36 s.
    QThread::msleep(100);
    ::kill(static_cast<pid_t>(display_.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([this] { return !isRunning(); }, 15000)) << "the program outlived its display";
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit) << log().toStdString();
    EXPECT_EQ(namesOf(storedApps(), [](const StoredApp& app) { return app.inFolder; }), (QStringList{names[1], names[0]}))
        << log().toStdString();
}

// The display ends while icons load: many applications with large icons, pages turned, and the X
// server ended a moment later. The program ends as the display's end ends it (status 1), without a
// sanitizer's report and without hanging. Before, Qt's exit() destroyed the statics that the icon
// loads read (the .icns reader's table of entry types) while helper threads still decoded: "heap-
// use-after-free" in the .icns reader, now and then a hang at the end.
TEST_F(QuitJourney, TheDisplayEndingWhileIconsLoadEndsTheProgramCleanly)
{
    SampleAppOptions options;
    options.count = 500;
    options.seed = 7;
    options.iconSizes = {1024};
    const SampleAppSet more = makeSampleApps(home_ + QStringLiteral("/Applications"), options);
    ASSERT_TRUE(more.ok()) << more.error.toStdString();
    const qsizetype applications = QDir(home_ + QStringLiteral("/Applications")).entryList({QStringLiteral("*.app")}).size();
    ASSERT_TRUE(startPrivateDisplay()) << "no Xvfb";
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitFor([&] { return launcherShown() && storedApps().size() == applications; }, 60000))
        << log().toStdString();

    // Each page the wheel turns asks for the icons of its page and of its neighbours; the display
    // ends while they are decoded.
    pause(1500);
    moveTo(QPoint(960, 540));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("5")});
    QThread::msleep(50);
    ::kill(static_cast<pid_t>(display_.processId()), SIGTERM);
    const bool ended = waitFor([this] { return !isRunning(); }, 20000);
    const QString said = QString::fromUtf8(readFile(root_.path() + QStringLiteral("/ambrix.log")));
    const qsizetype report = std::max(said.indexOf(QLatin1String("AddressSanitizer")),
                                      said.indexOf(QLatin1String("runtime error")));
    EXPECT_LT(report, 0) << said.mid(std::max<qsizetype>(0, report - 200), 8000).toStdString();
    ASSERT_TRUE(ended) << "the program outlived its display:\n" << said.right(4000).toStdString();
    EXPECT_EQ(app_.exitStatus(), QProcess::NormalExit) << said.right(4000).toStdString();
    EXPECT_EQ(app_.exitCode(), 1) << said.right(4000).toStdString();
}

// Restart from the "…" menu: the new instance takes the launcher's shortcut, F4 and the pinch as
// a start does, and serves the single-instance name. Before, it started while the instance before
// still held them: "could not be registered; another program may hold it" (and the taps
// failed), and the keys stayed dead.
TEST_F(QuitJourney, AfterARestartTheShortcutAndF4ToggleTheNewInstance)
{
    ASSERT_TRUE(startPrivateBus()) << "no dbus-daemon";
    writeSettingsWith({{QStringLiteral("IsFirstLaunch"), false}, {QStringLiteral("EnableF4Shortcut"), true}});
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    const qint64 before = app_.processId();

    click(barButtonCentre);
    ASSERT_TRUE(waitFor([this] { return otherWindow().has_value(); }, 3000)) << "the \"…\" menu did not open";
    // The menu's last two items are "Restart" and "Quit": Up from none chosen picks the last.
    key(QStringLiteral("Up"));
    key(QStringLiteral("Up"));
    key(QStringLiteral("Return"));
    // A busy machine: the instance before is held in its quit for a while, here stopped as soon
    // as the new one runs, while the new one starts.
    QElapsedTimer found;
    found.start();
    while ((restarted_ = processWithArgument(ApplicationRestart::replacingArgument(before))) == 0
           && !found.hasExpired(10000)) {
        QThread::msleep(2);
    }
    ASSERT_GT(restarted_, 0) << "no new instance:\n" << log().toStdString();
    ::kill(static_cast<pid_t>(before), SIGSTOP);
    QThread::msleep(4000);
    ::kill(static_cast<pid_t>(before), SIGCONT);
    EXPECT_EQ(waitForExit(15000), 0) << log().toStdString();
    // The instance before shows its launcher until it has ended.
    QElapsedTimer offScreen;
    offScreen.start();
    ASSERT_TRUE(waitFor([this] { return launcherShownBy(restarted_); }, 30000)) << "the new instance showed nothing";
    std::printf("The launcher was off screen for %lld ms\n", static_cast<long long>(offScreen.elapsed()));
    pause(1000);

    key(QStringLiteral("alt+space"));
    EXPECT_TRUE(waitFor([this] { return !launcherShownBy(restarted_); }, 4000)) << "Alt+Space did not hide the launcher";
    pause(800);
    key(QStringLiteral("F4"));
    EXPECT_TRUE(waitFor([this] { return launcherShownBy(restarted_); }, 4000)) << "F4 did not show the launcher";
    pause(800);
    // A further start hands its reopen to the new instance, which hides its launcher.
    EXPECT_EQ(startAgain(), 0);
    EXPECT_TRUE(waitFor([this] { return !launcherShownBy(restarted_); }, 4000)) << "the reopen did not reach it";

    const QString logged = fileLogs();
    for (const char* refused : {"could not be registered", "Gesture tap create failed", "Key tap not created",
                                "Key tap create failed", "still runs after"}) {
        EXPECT_FALSE(logged.contains(QLatin1String(refused))) << logged.toStdString();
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

// The journeys' fixture: the Ambrix executable of this build, started on a home folder of its own
// that holds made-up applications, shown on the test's X server (Xvfb, 1920 × 1080), driven with
// real X input through xdotool as a person would, and read back from the screen, from its store
// (opened read-only) and from its settings file.
#pragma once

#include "platform/defaults/PropertyList.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"
#include "support/ViewGrab.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace ambrix::test::journeys {

using namespace ambrix;
using namespace ambrix::test;

// One application as the store holds it.
struct StoredApp {
    QString name;    // the bundle's name
    QString groupId; // the cell of the grid it belongs to
    bool inFolder = false;
    int page = 0;
    int order = 0;      // the cell's place on its page
    int groupIndex = 0; // the place inside a folder
    bool hidden = false;
};

struct ShownWindow {
    QString id;
    QRect frame;
};

// The names of the stored applications that `keep` accepts, in the store's order.
inline QStringList namesOf(const QList<StoredApp>& apps, const std::function<bool(const StoredApp&)>& keep = {})
{
    QStringList names;
    for (const StoredApp& app : apps) {
        if (!keep || keep(app)) {
            names.append(app.name);
        }
    }
    return names;
}

inline QString runAndRead(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

class Journey : public ::testing::Test {
protected:
    // The made-up applications; the grid first shows them in this (alphabetical) order.
    static QStringList appNames()
    {
        return {QStringLiteral("Amber Notes"), QStringLiteral("Birch Mail"),   QStringLiteral("Cedar Maps"),
                QStringLiteral("Dune Paint"),  QStringLiteral("Ember Clock"),  QStringLiteral("Fjord Music"),
                QStringLiteral("Glade Photos"), QStringLiteral("Harbor Chat"), QStringLiteral("Iris Reader")};
    }

    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        home_ = root_.path() + QStringLiteral("/home");
        configHome_ = home_ + QStringLiteral("/.config");
        for (const QString& folder : {home_, configHome_, home_ + QStringLiteral("/.local/share"),
                                      home_ + QStringLiteral("/.cache"), home_ + QStringLiteral("/Downloads"),
                                      root_.path() + QStringLiteral("/runtime")}) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        QFile::setPermissions(root_.path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        SampleAppOptions options;
        options.names = appNames();
        options.count = static_cast<int>(options.names.size());
        options.iconSizes = {128};
        const SampleAppSet set = makeSampleApps(home_ + QStringLiteral("/Applications"), options);
        ASSERT_TRUE(set.ok()) << set.error.toStdString();
        settingsPath_ = configHome_ + QStringLiteral("/Ambrix/Preferences/app.veltrano.Ambrix.plist");
        writeSettings(false);
    }

    void TearDown() override
    {
        if (app_.state() != QProcess::NotRunning) {
            const std::optional<int> status = terminate();
            EXPECT_EQ(status, 0) << "the program ended badly:\n" << log().toStdString();
        }
    }

    void writeSettings(bool firstLaunch)
    {
        QVariantMap values;
        values.insert(QStringLiteral("IsFirstLaunch"), firstLaunch);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsPath_).absolutePath()));
        QFile file(settingsPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::PropertyList::toXml(values));
    }

    static QString executable()
    {
        QString path = qEnvironmentVariable("AMBRIX_EXECUTABLE");
        if (path.isEmpty()) {
            // The build puts the program one folder above the test executables.
            path = QCoreApplication::applicationDirPath() + QStringLiteral("/../Ambrix");
        }
        return QDir::cleanPath(path);
    }

    // The environment the program starts in: its own home, runtime folder and X display, and the
    // test's own session bus when one runs (busAddress_), else a bus of nobody's, so that the
    // program runs as the only instance and touches no session's services (nor starts a bus).
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home_);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_ + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_ + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_DOWNLOAD_DIR"), home_ + QStringLiteral("/Downloads"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_.path() + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("TMPDIR"), root_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           busAddress_.isEmpty() ? QStringLiteral("unix:path=") + root_.path() + QStringLiteral("/no-bus")
                                                 : busAddress_);
        return environment;
    }

    // Starts the program and waits until one of its windows shows.
    bool start()
    {
        const QProcessEnvironment environment = programEnvironment();
        app_.setProcessEnvironment(environment);
        app_.setWorkingDirectory(root_.path());
        app_.setProcessChannelMode(QProcess::MergedChannels);
        app_.setStandardOutputFile(root_.path() + QStringLiteral("/ambrix.log"));
        if (launchWrapper_.isEmpty()) {
            app_.start(executable(), {});
        } else {
            app_.start(launchWrapper_.first(), launchWrapper_.mid(1) + QStringList{executable()});
        }
        if (!app_.waitForStarted(10000)) {
            return false;
        }
        return waitFor([this] { return !isRunning() || !shownWindows().isEmpty(); }, 30000) && isRunning();
    }

    bool isRunning() const { return app_.state() == QProcess::Running; }

    // Asks the program to quit as a logout does (SIGTERM) and waits for it to end; its exit
    // status, or none when it had to be killed.
    std::optional<int> terminate(int timeoutMs = 5000)
    {
        ::kill(static_cast<pid_t>(app_.processId()), SIGTERM);
        if (!app_.waitForFinished(timeoutMs)) {
            app_.kill();
            app_.waitForFinished(5000);
            return std::nullopt;
        }
        if (app_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return app_.exitCode();
    }

    QString log() const
    {
        QFile file(root_.path() + QStringLiteral("/ambrix.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(6000)) : QString();
    }

    QList<ShownWindow> shownWindows() const
    {
        return isRunning() ? shownWindowsOf(app_.processId()) : QList<ShownWindow>();
    }

    // The shown windows of the process `pid` (another instance than the one the test started).
    static QList<ShownWindow> shownWindowsOf(qint64 pid)
    {
        QList<ShownWindow> windows;
        const QString ids = runAndRead(QStringLiteral("xdotool"),
                                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(pid)});
        static const QRegularExpression shell(QStringLiteral("^(X|Y|WIDTH|HEIGHT)=(-?\\d+)$"),
                                              QRegularExpression::MultilineOption);
        for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
            const QString geometry = runAndRead(QStringLiteral("xdotool"),
                                                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            QHash<QString, int> values;
            for (auto match = shell.globalMatch(geometry); match.hasNext();) {
                const auto m = match.next();
                values.insert(m.captured(1), m.captured(2).toInt());
            }
            if (values.size() == 4) {
                windows.append({id, QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"])});
            }
        }
        return windows;
    }

    // Waits until the launcher shows the grid (its first cell's icon).
    bool waitForGrid()
    {
        return waitFor([this] { return launcherShown() && shareUnlikeBackground(screen(), cellRect(0)) > 0.2; }, 30000)
               && (pause(500), true);
    }

    // Whether the launcher (the full-screen window) is on screen.
    bool launcherShown() const
    {
        for (const ShownWindow& window : shownWindows()) {
            if (window.frame.width() >= 1920 && window.frame.height() >= 1000) {
                return true;
            }
        }
        return false;
    }

    // A shown window of the program other than the launcher whose width is `width` (any when 0).
    std::optional<ShownWindow> otherWindow(int width = 0) const
    {
        for (const ShownWindow& window : shownWindows()) {
            if (window.frame.width() < 1920 && (width == 0 || window.frame.width() == width)) {
                return window;
            }
        }
        return std::nullopt;
    }

    static bool waitFor(const std::function<bool()>& done, int timeoutMs = 8000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs) {
                return false;
            }
            pause(50);
        }
        return true;
    }

    // Lets the program's animations run.
    static void pause(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    static void xdotool(const QStringList& arguments) { runAndRead(QStringLiteral("xdotool"), arguments); }
    static void moveTo(QPoint at)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    }
    static void click(QPoint at, int button = 1)
    {
        moveTo(at);
        pause(80);
        xdotool({QStringLiteral("click"), QString::number(button)});
    }
    // Presses at `from`, carries the pointer to `to` in steps, rests there `restMs` and releases.
    static void drag(QPoint from, QPoint to, int restMs = 900)
    {
        press(from);
        carry(from, to, restMs);
        release();
    }
    static void press(QPoint at)
    {
        moveTo(at);
        pause(100);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        pause(250);
    }
    static void carry(QPoint from, QPoint to, int restMs)
    {
        constexpr int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + (to - from) * i / steps);
            pause(40);
        }
        pause(restMs);
    }
    static void release()
    {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        pause(200);
    }
    static void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
    static void type(const QString& text)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
    }

    static QImage screen()
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The centre of the icon of the cell at `index` of the first page: 7 columns 240 wide from
    // 120 in, 5 rows 187.2 high from 88 down, icons of 128 near the top of their cells.
    static QPoint cellCentre(int index)
    {
        return {240 + 240 * (index % 7), 169 + qRound(187.2 * (index / 7))};
    }
    // Around that cell's icon, with a margin of background.
    static QRect cellRect(int index) { return QRect(cellCentre(index) - QPoint(76, 76), QSize(152, 152)); }
    // The centre of the icon of the tile at `index` in the opened folder's panel.
    static QPoint folderCellCentre(int index) { return {240 + 240 * index, 549}; }
    // The search bar above the grid.
    static constexpr QPoint searchFieldCentre{961, 32};
    // The clear button, or the "…" button while the field is empty, at its right end.
    static constexpr QPoint barButtonCentre{1058, 36};
    // In the preferences window: the Interface tab, and the up arrow of the columns.
    static constexpr QPoint interfaceTab{56 + 72, 26};
    static constexpr QPoint columnsUp{277, 202};

    static void keep(const QImage& image, const QString& name) { saveGrab(image, name); }

    // What the store holds, in the grid's order; empty when it cannot be read.
    QList<StoredApp> storedApps() const
    {
        QList<StoredApp> apps;
        QString file = dataRoot_ + home_ + QStringLiteral("/.local/share/Ambrix/Ambrix.sqlite");
        if (!dataRoot_.isEmpty()) {
            // SQLite resolves the links of a path, and /proc/<pid>/root would lead it back to this
            // namespace's folder: a copy of the store and its log is read instead.
            const QString copy = root_.path() + QStringLiteral("/store-copy.sqlite");
            for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
                QFile::remove(copy + suffix);
                QFile::copy(file + suffix, copy + suffix);
            }
            QFile::remove(copy + QStringLiteral("-shm"));
            file = copy;
        }
        const QByteArray path = file.toLocal8Bit();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return apps;
        }
        sqlite3_busy_timeout(db, 2000);
        const char* query = "SELECT a.bundleName, g.id, g.isFolder, g.page, g.\"order\", a.group_index, "
                            "COALESCE(a.hidden, 0) FROM AppEntity a LEFT JOIN GroupEntity g ON a.group_rowid = g.pk "
                            "ORDER BY g.page, g.\"order\", a.group_index";
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                auto text = [statement](int column) {
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
                };
                apps.append({text(0), text(1), sqlite3_column_int(statement, 2) != 0, sqlite3_column_int(statement, 3),
                             sqlite3_column_int(statement, 4), sqlite3_column_int(statement, 5),
                             sqlite3_column_int(statement, 6) != 0});
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return apps;
    }

    QVariantMap settings() const
    {
        return platform::PropertyList::readFile(settingsPath_).value_or(QVariant()).toMap();
    }

    QTemporaryDir root_;
    QString home_;
    QString configHome_;
    QString settingsPath_;
    QProcess app_;
    QString busAddress_;
    // A program and its arguments that start the executable (given last) in their stead, such as
    // nsenter into a mount namespace of the test's; empty: the executable is started directly.
    QStringList launchWrapper_;
    // Put before the store's path when it is read: the root of that namespace, as
    // "/proc/<pid>/root"; empty for the test's own.
    QString dataRoot_;
};

} // namespace ambrix::test::journeys

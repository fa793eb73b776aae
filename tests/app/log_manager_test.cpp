/*
 * Checks that LogManager writes stamped lines into one file per local day, removes old log files
 * from its folder, and exports every log file as a zip into the download folder. The fixture
 * builds a temporary tree and an Environment whose callbacks record revealed paths and printed
 * messages, and a manual clock decides every time and date. Lines are written on a serial write
 * queue, so each test calls waitUntilIdle or destroys the manager before reading files; QueueHold
 * blocks that queue so lines pile up. Exports run in the background and answer on the main queue,
 * which exportAndWait waits for.
 */
#include "app/LogManager.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/FileDates.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

using namespace ambrix;
using test::manualClock;
using test::readFile;
using test::writeFile;

namespace {

// Seconds since 1970 of a local wall-clock time.
double localAt(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    // QDateTime built from a date and a time uses local time, so the result depends on the
    // machine's time zone in the same way the day file names do. The division keeps milliseconds
    // as a fraction: 42 ms becomes .042 of a second, which shows up as "17:05:09.042" in a line.
    const QDateTime time(QDate(year, month, day), QTime(hour, minute, second, millisecond));
    return static_cast<double>(time.toMSecsSinceEpoch()) / 1000.0;
}

double createdAt(const QString& path)
{
    // noFollow reads the dates of a link itself rather than of its target, so links get their own
    // creation dates.
    const auto dates = platform::FileDates::read(path, platform::LinkHandling::noFollow);
    EXPECT_TRUE(dates.has_value()) << path.toStdString();
    // On failure a non-fatal expectation is recorded and 0 is returned, so the calling test can go
    // on.
    return dates ? dates->creation : 0;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden and system entries are listed too, so even a leftover dotfile makes a folder count as
    // not empty. Sorting by name makes the list comparable with a fixed expected list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

class LogManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::makeTempDir(QStringLiteral("log"));
        logs = root + QStringLiteral("/Support/app.veltrano.Ambrix/Logs");
        downloads = root + QStringLiteral("/Downloads");
        staging = root + QStringLiteral("/tmp");
        QDir().mkpath(downloads);
        QDir().mkpath(staging);
        // Files made by a test are born "now": start the manual clock at the real time so that
        // their ages are what the test moves the clock to.
        manualClock().setNow(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    }

    LogManager::Environment environment()
    {
        LogManager::Environment env;
        env.logDirectory = logs;
        env.downloadsDirectory = downloads;
        env.temporaryDirectory = staging;
        env.zipExecutable = QStringLiteral("/usr/bin/zip");
        // Every reveal request is recorded and answered at once with fileManagerAnswers. A test
        // sets that to false to act as if no file manager showed the archive.
        env.reveal = [this](const QString& path, std::function<void(bool)> answered) {
            revealed << path;
            answered(fileManagerAnswers);
        };
        // Printing may happen on the write queue's thread while the test reads, so both this
        // callback and printedLines take printedMutex.
        env.print = [this](const QString& text) {
            std::lock_guard lock(printedMutex);
            printed << text;
        };
        return env;
    }

    // The environment is built afresh from the current members on each call. After a test changes
    // downloads, a new manager therefore uses the new folder.
    std::unique_ptr<LogManager> makeManager() { return std::make_unique<LogManager>(environment()); }

    QStringList printedLines()
    {
        std::lock_guard lock(printedMutex);
        return printed;
    }

    // The day is given in the file name's form, e.g. "2026-12-11" maps to logs +
    // "/app-2026-12-11.log".
    QString dayFile(const QString& day) const { return logs + QStringLiteral("/app-") + day + QStringLiteral(".log"); }

    LogExportResult exportAndWait(LogManager& manager)
    {
        std::optional<LogExportResult> outcome;
        // The callback must arrive on the main dispatch queue. waitUntil gives it a bounded time
        // to do so.
        manager.exportLogsInBackground([&](const LogExportResult& result) {
            EXPECT_TRUE(platform::DispatchQueue::main().isCurrent());
            outcome = result;
        });
        EXPECT_TRUE(test::waitUntil([&] { return outcome.has_value(); }));
        // If no result arrived, a default result is returned after the failed expectation, so the
        // caller's own assertions still run.
        return outcome.value_or(LogExportResult{});
    }

    QString root;
    QString logs;
    QString downloads;
    QString staging;
    QStringList revealed;
    bool fileManagerAnswers = true;
    std::mutex printedMutex;
    QStringList printed;
};

// Holds a serial queue until released, to let lines pile up behind it.
class QueueHold {
public:
    explicit QueueHold(platform::DispatchQueue& queue)
    {
        // The promise stays in this object, so the queued task gets a shared future copied into
        // it. The task blocks the serial queue until release() sets the value, and every later
        // task waits behind it.
        auto released = release_.get_future().share();
        queue.async([released] { released.wait(); });
    }
    // Leaving scope always unblocks the queue. The done_ flag keeps set_value from being called a
    // second time, which std::promise does not allow.
    ~QueueHold() { release(); }
    void release()
    {
        if (!done_) {
            done_ = true;
            release_.set_value();
        }
    }

private:
    std::promise<void> release_;
    bool done_ = false;
};

QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout of -1 waits as long as the tool runs. Only standard output is returned.
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST_F(LogManagerTest, EachLineIsStampTagAndTheMessageUnchangedWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, so it can be restored
    // afterwards.
    const QLocale previous;
    // An Arabic default locale would change how numbers are formatted through the locale. The
    // ASCII digits expected below show that stamps do not use locale formatting.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::SaudiArabia));
    // All four lines are logged without moving the clock, so each is stamped 17:05:09.042.
    manualClock().setNow(localAt(2026, 12, 11, 17, 5, 9, 42));

    auto manager = makeManager();
    EXPECT_TRUE(QFileInfo(logs).isDir());
    manager->log(QStringLiteral("Application Launch 1.0.0(1)"));
    manager->log(QStringLiteral("two\nlines"), LogLevel::warning);
    // The expected file has no line for this message with a lone high surrogate, while the lines
    // around it are kept.
    manager->log(QString(QChar(0xD800)) + QStringLiteral("unpaired"), LogLevel::error); // not valid UTF-16
    manager->log(QStringLiteral("Grüße ✓ \"quoted\""), LogLevel::error);
    manager->waitUntilIdle();
    QLocale::setDefault(previous);

    // The two-line message is written as it is, with its inner newline, after a single stamp and
    // tag.
    EXPECT_EQ(QString::fromUtf8(readFile(dayFile(QStringLiteral("2026-12-11")))),
              QStringLiteral("17:05:09.042 [INFO] Application Launch 1.0.0(1)\n"
                             "17:05:09.042 [WARNING] two\nlines\n"
                             "17:05:09.042 [ERROR] Grüße ✓ \"quoted\"\n"));
    EXPECT_TRUE(printedLines().isEmpty());
}

TEST_F(LogManagerTest, TheFirstLineCreatesTheDaysFileAndALaterRunAppendsToIt)
{
    manualClock().setNow(localAt(2026, 12, 11, 8, 0, 0));
    const QString file = dayFile(QStringLiteral("2026-12-11"));
    {
        auto manager = makeManager();
        // A manager that has started but logged nothing has made the folder, but not yet the day
        // file.
        manager->waitUntilIdle();
        EXPECT_FALSE(QFileInfo::exists(file)) << "no file before the first line";
        // The manager is destroyed at the end of this block, and its line must be on disk right
        // after without a waitUntilIdle call.
        manager->log(QStringLiteral("one"));
    }
    EXPECT_EQ(readFile(file), QByteArray("08:00:00.000 [INFO] one\n"));

    manualClock().setNow(localAt(2026, 12, 11, 9, 30, 0, 5));
    {
        auto manager = makeManager();
        manager->log(QStringLiteral("two"));
    }
    // A second manager on the same day appends to the existing file instead of replacing it.
    EXPECT_EQ(readFile(file), QByteArray("08:00:00.000 [INFO] one\n09:30:00.005 [INFO] two\n"));
}

TEST_F(LogManagerTest, ALineLoggedBeforeMidnightButWrittenAfterItGoesToTheNewDaysFile)
{
    auto manager = makeManager();
    manualClock().setNow(localAt(2026, 12, 11, 12, 0, 0));
    manager->log(QStringLiteral("noon"));
    manager->waitUntilIdle();

    {
        // While the queue is held, both lines wait unwritten. Each keeps its logging time as its
        // stamp, but the file is chosen when the line is written. By then the clock reads
        // 00:00:00.250 on the 12th, so "late" with stamp 23:59:59.999 lands in the 12th's file.
        QueueHold hold(manager->writeQueue());
        manualClock().setNow(localAt(2026, 12, 11, 23, 59, 59, 999));
        manager->log(QStringLiteral("late"));
        manualClock().setNow(localAt(2026, 12, 12, 0, 0, 0, 250));
        manager->log(QStringLiteral("early"), LogLevel::warning);
    }
    manager->waitUntilIdle();

    EXPECT_EQ(readFile(dayFile(QStringLiteral("2026-12-11"))), QByteArray("12:00:00.000 [INFO] noon\n"));
    EXPECT_EQ(readFile(dayFile(QStringLiteral("2026-12-12"))),
              QByteArray("23:59:59.999 [INFO] late\n00:00:00.250 [WARNING] early\n"));
}

TEST_F(LogManagerTest, OpeningANewDaysFileRunsACleanup)
{
    const QString old = logs + QStringLiteral("/app-old.log");
    ASSERT_TRUE(writeFile(old, "old\n"));
    const double bornAt = createdAt(old);
    auto manager = makeManager();

    // The first line of the run opens a file and cleans up while the old file is still young.
    const double firstLine = bornAt + LogManager::retentionSeconds - 1;
    manualClock().setNow(firstLine);
    manager->log(QStringLiteral("first"));
    manager->waitUntilIdle();
    EXPECT_TRUE(QFileInfo::exists(old));

    // The first line of the next day opens that day's file, and its cleanup finds the file old.
    const QDate nextDay = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(firstLine * 1000)).date().addDays(1);
    manualClock().setNow(localAt(nextDay.year(), nextDay.month(), nextDay.day(), 0, 0, 1));
    manager->log(QStringLiteral("next day"));
    manager->waitUntilIdle();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(printedLines().contains(QStringLiteral("LogManager: Removed old log file: app-old.log")));
}

TEST_F(LogManagerTest, CleanupRemovesOnlyOldLogFilesByCreationDateAndNeverFollowsLinks)
{
    const QString outside = root + QStringLiteral("/outside");
    struct Case {
        QString path; // relative to the log folder
        bool removed;
    };
    // The cases cover the rules: only names ending in lower-case ".log" count, subfolders are
    // searched unless hidden, hidden files are kept, a folder named like a log stays, and links to
    // files are removed as links. A link to a folder is neither removed nor entered.
    const std::vector<Case> cases = {
        {QStringLiteral("app-2026-01-01.log"), true},
        {QStringLiteral("notes.txt"), false},
        {QStringLiteral("CAPS.LOG"), false},
        {QStringLiteral("archive.log.gz"), false},
        {QStringLiteral("sub/deeper/nested.log"), true},
        {QStringLiteral(".hidden.log"), false},
        {QStringLiteral(".hidden-folder/inner.log"), false},
        {QStringLiteral("folder.log/"), false},
        {QStringLiteral("pointer.log"), true},  // a link to outside/target.log
        {QStringLiteral("dangling.log"), true}, // a link to nothing
        {QStringLiteral("linked"), false},      // a link to the outside folder
    };
    // Names ending in '/' become folders, and the three link names are made separately below.
    // Every other name becomes a small file.
    for (const Case& c : cases) {
        if (c.path.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(logs + QLatin1Char('/') + c.path));
        } else if (!c.path.contains(QStringLiteral("pointer")) && !c.path.contains(QStringLiteral("dangling"))
                   && c.path != QStringLiteral("linked")) {
            ASSERT_TRUE(writeFile(logs + QLatin1Char('/') + c.path, "x"));
        }
    }
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/target.log"), "target"));
    ASSERT_TRUE(writeFile(outside + QStringLiteral("/far/away.log"), "away"));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/target.log"), logs + QStringLiteral("/pointer.log")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/missing"), logs + QStringLiteral("/dangling.log")));
    ASSERT_TRUE(QFile::link(outside, logs + QStringLiteral("/linked")));
    // An ancient modification date must not count: age is the creation date.
    QFile modifiedLongAgo(logs + QStringLiteral("/app-2026-01-01.log"));
    ASSERT_TRUE(modifiedLongAgo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(modifiedLongAgo.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    modifiedLongAgo.close();

    // Clock times below are offsets from the newest creation date among all made entries. Every
    // entry is then at least that old, so all are on the same side of the limit.
    double newest = 0;
    for (const QString& path : {logs, outside}) {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            newest = std::max(newest, createdAt(it.next()));
        }
    }
    auto manager = makeManager();

    // Six days and 23 hours is below the limit, which the messages below take as seven days, so
    // nothing may be removed yet.
    manualClock().setNow(newest + 6 * 86400 + 23 * 3600);
    manager->scheduleCleanup();
    manager->waitUntilIdle();
    for (const Case& c : cases) {
        // QFileInfo::exists follows links and is false for the dangling one, so a remaining link
        // counts as present through isSymLink.
        EXPECT_TRUE(QFileInfo(logs + QLatin1Char('/') + c.path).isSymLink()
                    || QFileInfo::exists(logs + QLatin1Char('/') + c.path))
            << "6 d 23 h old: " << c.path.toStdString();
    }
    EXPECT_TRUE(printedLines().isEmpty());

    manualClock().setNow(newest + LogManager::retentionSeconds + 1);
    manager->scheduleCleanup();
    manager->waitUntilIdle();
    for (const Case& c : cases) {
        const QFileInfo info(logs + QLatin1Char('/') + c.path);
        // An entry counts as removed only when neither a file nor a link is left at its path.
        EXPECT_EQ(!(info.exists() || info.isSymLink()), c.removed) << "7 d 1 s old: " << c.path.toStdString();
    }
    // The targets of the removed links are still there with their content, so removing a link does
    // not touch what it points to.
    EXPECT_EQ(readFile(outside + QStringLiteral("/target.log")), QByteArray("target"));
    EXPECT_EQ(readFile(outside + QStringLiteral("/far/away.log")), QByteArray("away"));
    EXPECT_TRUE(QFileInfo::exists(logs + QStringLiteral("/sub/deeper"))) << "folders stay";
    const QStringList lines = printedLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("LogManager: Removed old log file: app-2026-01-01.log")));
    EXPECT_TRUE(lines.contains(QStringLiteral("LogManager: Removed old log file: nested.log")));
    // Four messages: one each for app-2026-01-01.log, nested.log, pointer.log and dangling.log.
    // Messages name only the file, not its subfolder path.
    EXPECT_EQ(lines.size(), 4);
}

TEST_F(LogManagerTest, AFailedOpenIsReportedOnceAndRetriedOnTheNextDay)
{
    // The log folder cannot exist: its parent is a file.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Support/app.veltrano.Ambrix"), "not a folder"));
    manualClock().setNow(localAt(2026, 12, 11, 10, 0, 0));
    auto manager = makeManager();
    manager->log(QStringLiteral("a"));
    manager->log(QStringLiteral("b"));
    manager->waitUntilIdle();
    // Two lines hit the same failed open, but only one message is printed, carrying the system's
    // error text.
    EXPECT_EQ(printedLines(), QStringList{QStringLiteral("LogManager Error: Failed to open file handle: Not a directory")});

    manualClock().setNow(localAt(2026, 12, 12, 10, 0, 0));
    manager->log(QStringLiteral("c"));
    manager->waitUntilIdle();
    // On a new day opening is tried again and fails again, which adds exactly one more message.
    EXPECT_EQ(printedLines().size(), 2);
}

TEST_F(LogManagerTest, WithoutASupportFolderNothingIsWrittenOrPrinted)
{
    LogManager::Environment env = environment();
    // An empty log directory turns logging off: no folder is made and nothing is printed.
    env.logDirectory.clear();
    LogManager manager(env);
    manager.log(QStringLiteral("nowhere"));
    manager.waitUntilIdle();
    EXPECT_TRUE(printedLines().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/Support")));

    const LogExportResult result = exportAndWait(manager);
    ASSERT_TRUE(result.error);
    // Export checks the log folder first and fails with noLogFolder when there is none.
    EXPECT_EQ(result.error->code, LogManager::noLogFolder);
    EXPECT_EQ(result.error->localizedDescription, QStringLiteral("No log folder"));
}

TEST(LogManagerOutput, OwnFailuresArePrintedQuotedAndEscaped)
{
    // A plain message is only wrapped in double quotes.
    EXPECT_EQ(LogManager::quotedForOutput(QStringLiteral("LogManager: Removed old log file: a.log")),
              QStringLiteral("\"LogManager: Removed old log file: a.log\""));
    EXPECT_EQ(LogManager::quotedForOutput(QStringLiteral("say \"hi\"\\ now\n\tend\r") + QChar(0x1b)),
              QStringLiteral("\"say \\\"hi\\\"\\\\ now\\n\\tend\\r\\u{1b}\""));
}

TEST_F(LogManagerTest, ExportPacksEveryLogFileIntoOneFolderIncludingTheLineJustLogged)
{
    ASSERT_TRUE(writeFile(dayFile(QStringLiteral("2026-12-10")), "yesterday\n"));
    // notes.txt is not a log file and must not appear in the archive.
    ASSERT_TRUE(writeFile(logs + QStringLiteral("/notes.txt"), "not a log"));
    manualClock().setNow(localAt(2026, 12, 11, 17, 5, 30));
    auto manager = makeManager();
    // This line is logged without waiting, yet it appears in the archive, so the export runs only
    // after writes queued before it.
    manager->log(QStringLiteral("just before the export"));

    const LogExportResult result = exportAndWait(*manager);
    ASSERT_TRUE(result.succeeded()) << result.error->localizedDescription.toStdString();
    // The name comes from the clock's local time to the minute: 2026-12-11 17:05 gives
    // Ambrix_Logs_20261211_1705.
    const QString archive = downloads + QStringLiteral("/Ambrix_Logs_20261211_1705.zip");
    EXPECT_EQ(result.archivePath, archive);
    EXPECT_EQ(revealed, QStringList{archive});
    EXPECT_TRUE(result.revealed);

    // -Z1 lists only the entry names. The archive holds one folder entry and the two .log files
    // inside it.
    QStringList names = runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}).split('\n', Qt::SkipEmptyParts);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ambrix_Logs_20261211_1705/"),
                                  QStringLiteral("Ambrix_Logs_20261211_1705/app-2026-12-10.log"),
                                  QStringLiteral("Ambrix_Logs_20261211_1705/app-2026-12-11.log")}));
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), archive, QStringLiteral("Ambrix_Logs_20261211_1705/app-2026-12-11.log")}),
              QStringLiteral("17:05:30.000 [INFO] just before the export\n"));
    // The staging copy is gone once the archive is made.
    EXPECT_TRUE(entriesOf(staging).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dayFile(QStringLiteral("2026-12-10")))) << "the log files stay";

    // A second export in the same minute replaces the archive.
    QFile::remove(archive);
    // At 17:05:59 the second export gets the same name as the first. It replaces this stale file
    // instead of choosing another name, as the downloads listing at the end shows.
    ASSERT_TRUE(writeFile(archive, "stale"));
    manualClock().setNow(localAt(2026, 12, 11, 17, 5, 59));
    manager->log(QStringLiteral("second"));
    const LogExportResult again = exportAndWait(*manager);
    ASSERT_TRUE(again.succeeded());
    EXPECT_EQ(again.archivePath, archive);
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), archive, QStringLiteral("Ambrix_Logs_20261211_1705/app-2026-12-11.log")}),
              QStringLiteral("17:05:30.000 [INFO] just before the export\n17:05:59.000 [INFO] second\n"));
    EXPECT_EQ(entriesOf(downloads), QStringList{QStringLiteral("Ambrix_Logs_20261211_1705.zip")});
}

TEST_F(LogManagerTest, ExportWithoutLogFilesFailsWithNoLogFile)
{
    auto manager = makeManager();
    // First with an empty log folder, then with files whose names are not lower-case ".log". Both
    // passes fail the same way and leave nothing behind.
    for (const bool withOtherFile : {false, true}) {
        if (withOtherFile) {
            ASSERT_TRUE(writeFile(logs + QStringLiteral("/notes.txt"), "x"));
            ASSERT_TRUE(writeFile(logs + QStringLiteral("/CAPS.LOG"), "x"));
        }
        const LogExportResult result = exportAndWait(*manager);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, QStringLiteral("LogManager"));
        EXPECT_EQ(result.error->code, -1);
        EXPECT_EQ(result.error->localizedDescription, QStringLiteral("No log file"));
        EXPECT_TRUE(entriesOf(staging).isEmpty());
        EXPECT_TRUE(entriesOf(downloads).isEmpty());
    }
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(LogManagerTest, AFailingZipToolGivesItsExitStatusAndLeavesNoStaging)
{
    const QString record = root + QStringLiteral("/zip-arguments");
    const QString fakeZip = root + QStringLiteral("/fake zip");
    // The script writes its working directory and then each argument on its own line to the record
    // file, and exits with status 12. The space in its path shows the program path is passed as a
    // single path.
    ASSERT_TRUE(writeFile(fakeZip, QStringLiteral("#!/bin/sh\npwd > '%1'\nprintf '%s\\n' \"$@\" >> '%1'\nexit 12\n")
                                       .arg(record)
                                       .toUtf8()));
    QFile::setPermissions(fakeZip, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    manualClock().setNow(localAt(2026, 12, 11, 17, 5, 0));
    LogManager::Environment env = environment();
    env.zipExecutable = fakeZip;
    LogManager manager(env);
    manager.log(QStringLiteral("line"));

    const LogExportResult result = exportAndWait(manager);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, QStringLiteral("LogManager"));
    // The tool's exit status becomes the error code.
    EXPECT_EQ(result.error->code, 12);
    EXPECT_EQ(result.error->localizedDescription, QStringLiteral("Failed to package log file"));
    EXPECT_TRUE(entriesOf(staging).isEmpty());
    EXPECT_TRUE(revealed.isEmpty());

    const QStringList lines = QString::fromUtf8(readFile(record)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    // The first recorded line is the working directory. Its parent is staging, so the tool runs in
    // a folder made directly inside staging.
    EXPECT_EQ(QFileInfo(lines[0]).absolutePath(), staging) << "runs in the staging root";
    // The archive path is absolute, while the folder to pack is given relative to the working
    // directory. As a result, every entry in the zip starts with the folder's name.
    EXPECT_EQ(lines.mid(1), (QStringList{QStringLiteral("-r"), QStringLiteral("-q"),
                                         downloads + QStringLiteral("/Ambrix_Logs_20261211_1705.zip"),
                                         QStringLiteral("Ambrix_Logs_20261211_1705")}));
}

// The desktop names a download folder that nothing has made yet (a new account, a folder
// removed by hand): the export makes it, and says whether a file manager showed the archive.
TEST_F(LogManagerTest, ExportMakesAMissingDownloadFolderAndTellsWhetherAFileManagerShowedIt)
{
    manualClock().setNow(localAt(2026, 12, 11, 17, 5, 30));
    auto manager = makeManager();
    manager->log(QStringLiteral("line"));
    // The old download folder is removed and a new manager points at a two-level folder that does
    // not exist yet. The export has to make both levels.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    downloads = root + QStringLiteral("/Neue Dateien/Heruntergeladen");
    manager = makeManager();
    fileManagerAnswers = false;

    const LogExportResult result = exportAndWait(*manager);
    ASSERT_TRUE(result.succeeded()) << result.error->localizedDescription.toStdString();
    EXPECT_EQ(result.archivePath, downloads + QStringLiteral("/Ambrix_Logs_20261211_1705.zip"));
    EXPECT_TRUE(QFileInfo(result.archivePath).isFile());
    EXPECT_EQ(revealed, QStringList{result.archivePath});
    // result.revealed carries the reveal callback's answer, here false, while the path was still
    // passed to reveal.
    EXPECT_FALSE(result.revealed);
}

TEST_F(LogManagerTest, ExportFailuresOfFoldersAndToolReachTheCallerAndLeaveNoStaging)
{
    auto manager = makeManager();
    manager->log(QStringLiteral("line"));
    manager->waitUntilIdle();

    // A file stands where the download folder should be, so none can be made.
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    // A plain file at the download path makes folder creation fail with noDownloadsFolder.
    ASSERT_TRUE(writeFile(downloads, "not a folder"));
    LogExportResult result = exportAndWait(*manager);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, QStringLiteral("LogManager"));
    EXPECT_EQ(result.error->code, LogManager::noDownloadsFolder);
    EXPECT_EQ(result.error->localizedDescription, QStringLiteral("No Downloads folder"));
    EXPECT_TRUE(entriesOf(staging).isEmpty());
    ASSERT_TRUE(QFile::remove(downloads));
    // The download folder is restored so the next case fails only because of the zip tool.
    ASSERT_TRUE(QDir().mkpath(downloads));

    // The zip tool cannot be started.
    LogManager::Environment env = environment();
    env.zipExecutable = root + QStringLiteral("/no-such-zip");
    LogManager withoutZip(env);
    result = exportAndWait(withoutZip);
    ASSERT_TRUE(result.error);
    // When the tool cannot be started, the error comes from the process layer under the "Process"
    // domain rather than from an exit status.
    EXPECT_EQ(result.error->domain, QStringLiteral("Process"));
    EXPECT_FALSE(result.error->localizedDescription.isEmpty());
    EXPECT_TRUE(entriesOf(staging).isEmpty());

    // The log folder itself is gone.
    ASSERT_TRUE(QDir(logs).removeRecursively());
    // With the log folder gone, export fails with noLogFolder and leaves downloads empty.
    result = exportAndWait(*manager);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, LogManager::noLogFolder);
    EXPECT_TRUE(entriesOf(staging).isEmpty());
    EXPECT_TRUE(entriesOf(downloads).isEmpty());
    EXPECT_TRUE(revealed.isEmpty());
}

TEST_F(LogManagerTest, LinesFromManyThreadsAreAllWrittenWhole)
{
    manualClock().setNow(localAt(2026, 12, 11, 6, 0, 0));
    auto manager = makeManager();
    // Four threads log 200 lines each, 800 in all, at the same time.
    constexpr int threads = 4;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                manager->log(QStringLiteral("thread %1 line %2").arg(t).arg(i));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    manager->waitUntilIdle();
    const QList<QByteArray> lines = readFile(dayFile(QStringLiteral("2026-12-11"))).split('\n');
    // Splitting on '\n' leaves an empty piece after the final newline, hence one more than the
    // number of lines.
    ASSERT_EQ(lines.size(), threads * perThread + 1);
    for (int i = 0; i < threads * perThread; ++i) {
        // Each line starts with a full stamp, tag and prefix, so no two lines were mixed within
        // one line.
        EXPECT_TRUE(lines[i].startsWith("06:00:00.000 [INFO] thread ")) << lines[i].toStdString();
    }
}

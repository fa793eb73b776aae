#include "app/CrashReporter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using namespace ambrix;

TEST(CrashReportName, IsTheLocalDateAndTimeOfTheCrash)
{
    struct Case {
        std::time_t time;
        long offset;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "crash-1970-01-01-000000.txt"},
        {1700000000, 3600, "crash-2023-11-14-231320.txt"},
        {1709208000, 0, "crash-2024-02-29-120000.txt"},
        {1704067200, -3600, "crash-2023-12-31-230000.txt"},
        {4102444799, 0, "crash-2099-12-31-235959.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CrashReporter::reportFileName(c.time, c.offset), c.name) << c.time;
    }
}

namespace {

// Runs `crash` in a child process while the reporter writes into `folder`; returns the child's
// wait status.
int crashInChild(const QString& folder, int signal, const std::function<void()>& crash)
{
    // Whatever handled the signal before (the sanitizer, in this build) stays out of the child's
    // way, and is back in place afterwards.
    struct sigaction saved{};
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    ::sigaction(signal, &plain, &saved);
    CrashReporter& reporter = CrashReporter::shared();
    EXPECT_TRUE(reporter.configure(folder, QStringLiteral("2.3 (145)")));
    reporter.startUsageCollection();
    const pid_t child = ::fork();
    if (child == 0) {
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    reporter.uninstall();
    ::sigaction(signal, &saved, nullptr);
    return status;
}

QStringList reports(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
}

} // namespace

TEST(CrashReporter, AFatalSignalLeavesAReportAndStillEndsTheProcess)
{
    struct Case {
        int signal;
        const char* line;
    };
    for (const Case& c : {Case{SIGABRT, "Signal: 6 (SIGABRT)"}, Case{SIGSEGV, "Signal: 11 (SIGSEGV)"},
                          Case{SIGFPE, "Signal: 8 (SIGFPE)"}}) {
        const QString folder = test::makeTempDir(QStringLiteral("crash"));
        const int status = crashInChild(folder, c.signal, [signal = c.signal] { ::raise(signal); });
        // The signal still ends the process once the report is written.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.line;

        const QStringList found = reports(folder);
        ASSERT_EQ(found.size(), 1) << c.line;
        const QString report = QString::fromUtf8(test::readFile(folder + QLatin1Char('/') + found.front()));
        EXPECT_TRUE(report.startsWith(QStringLiteral("Ambrix crash report\n"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromLatin1(c.line))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Version: 2.3 (145)\n")));
        EXPECT_TRUE(report.contains(QStringLiteral("Session length: ")));
        const qsizetype backtrace = report.indexOf(QStringLiteral("Backtrace:\n"));
        ASSERT_GE(backtrace, 0);
        EXPECT_GT(report.size(), backtrace + 12) << "the backtrace has frames";
        // The pending file became the report.
        EXPECT_TRUE(QDir(folder).entryList({QStringLiteral(".crash-pending-*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST(CrashReporter, NoCrashLeavesNoReportAndUninstallRemovesThePendingFile)
{
    const QString folder = test::makeTempDir(QStringLiteral("crash"));
    CrashReporter& reporter = CrashReporter::shared();
    ASSERT_TRUE(reporter.configure(folder));
    EXPECT_TRUE(reporter.isConfigured());
    reporter.uninstall();
    EXPECT_FALSE(reporter.isConfigured());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CrashReporter, PendingFilesOfEndedRunsAreRemovedButNotThoseOfRunningOnes)
{
    const QString folder = test::makeTempDir(QStringLiteral("crash"));
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const QString stale = folder + QStringLiteral("/.crash-pending-%1.txt").arg(ended);
    const QString alive = folder + QStringLiteral("/.crash-pending-%1.txt").arg(::getppid());
    ASSERT_TRUE(test::writeFile(stale, {}));
    ASSERT_TRUE(test::writeFile(alive, {}));

    ASSERT_TRUE(CrashReporter::shared().configure(folder));
    CrashReporter::shared().uninstall();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(alive));
}

TEST(CrashReporter, AFolderThatCannotBeMadeInstallsNothing)
{
    const QString blocker = test::makeTempDir(QStringLiteral("crash")) + QStringLiteral("/file");
    ASSERT_TRUE(test::writeFile(blocker, "x"));
    EXPECT_FALSE(CrashReporter::shared().configure(blocker + QStringLiteral("/Logs")));
    EXPECT_FALSE(CrashReporter::shared().isConfigured());
}

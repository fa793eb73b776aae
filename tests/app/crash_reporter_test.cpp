#include "app/CrashReporter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/mman.h>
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

namespace {

// Deliberate faults, each in a function of its own that the report must name. They are kept out
// of line, and reach the fault through volatile accesses or assembly so that neither the
// compiler nor this build's sanitizers step in before the processor does. Where a processor
// does not fault that way, the signal is raised from the same function.

__attribute__((noinline)) void storeToAnUnmappedPage()
{
    *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
}

__attribute__((noinline)) void readPastTheEndOfAMappedFile(const volatile char* beyondTheEnd)
{
    const char value = *beyondTheEnd;
    (void)value;
    ::raise(SIGBUS);
}

__attribute__((noinline)) void runAnUndefinedInstruction()
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("ud2");
#elif defined(__aarch64__)
    asm volatile(".inst 0x00000000");
#endif
    ::raise(SIGILL);
}

__attribute__((noinline)) void divideAnIntegerByZero()
{
#if defined(__x86_64__)
    int quotient = 1;
    const int zero = 0;
    asm volatile("cltd\n\tidivl %1" : "+a"(quotient) : "r"(zero) : "edx");
#endif
    ::raise(SIGFPE);
}

__attribute__((noinline)) void abortOnABrokenPromise()
{
    std::abort();
}

// Left out of the address sanitizer: with its fake stacks, the overflow could land in the
// sanitizer's own frame-allocating call at the top of this function rather than in it.
__attribute__((noinline, no_sanitize_address)) void recurseWithoutEnd(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (frame[0] != 1 || depth >= 0) {
        recurseWithoutEnd(depth + 1);
    }
    frame[1] = 0;
}

#if defined(__x86_64__)
// Wrecks the stack and frame pointers before faulting, so that walking the stack faults too.
__attribute__((noinline)) void faultOnAWreckedStack()
{
    asm volatile("movq $8, %%rbp\n\tmovq $16, %%rsp\n\tmovl $1, (%%rsp)" ::: "memory");
}
#endif

// A page mapped past the end of an (empty) file: reading it is a bus error.
const volatile char* pageBeyondTheEndOfAFile()
{
    const int fd = ::memfd_create("crash-test", 0);
    void* page = fd >= 0 ? ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    return page == MAP_FAILED ? nullptr : static_cast<const volatile char*>(page);
}

// Runs `crash` in a child process that first configures the reporter on `folder` itself, as the
// program does, with the default action (not this build's sanitizer) behind the reporter.
int configureAndCrashInChild(const QString& folder, const std::function<void()>& crash,
                             const std::function<void()>& beforeCrash = {})
{
    const pid_t child = ::fork();
    if (child == 0) {
        struct sigaction plain{};
        plain.sa_handler = SIG_DFL;
        for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
            ::sigaction(signal, &plain, nullptr);
        }
        if (!CrashReporter::shared().configure(folder, QStringLiteral("2.3 (145)"))) {
            ::_exit(100);
        }
        if (beforeCrash) {
            beforeCrash();
        }
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

QString onlyReport(const QString& folder)
{
    const QStringList found = reports(folder);
    return found.size() == 1 ? QString::fromUtf8(test::readFile(folder + QLatin1Char('/') + found.front())) : QString();
}

QStringList pendingFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".crash-pending-*")}, QDir::Files | QDir::Hidden);
}

// The lines of the backtrace, "#0 ..." first.
QStringList frameLines(const QString& report)
{
    QStringList frames;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#'))) {
            frames.append(line);
        }
    }
    return frames;
}

} // namespace

TEST(CrashReporter, TheBacktraceStartsAtTheCrashedFunctionForEveryFatalSignal)
{
    struct Case {
        const char* what;
        int signal;
        std::function<void()> crash;
        const char* function;
        // Whether the crashed instruction is in `function` itself (not in a library it called).
        bool faultsInFunction;
    };
    const Case cases[] = {
        {"store to an unmapped page", SIGSEGV, storeToAnUnmappedPage, "storeToAnUnmappedPage", true},
        {"read past the end of a mapped file", SIGBUS,
         [] { readPastTheEndOfAMappedFile(pageBeyondTheEndOfAFile()); }, "readPastTheEndOfAMappedFile", true},
        {"undefined instruction", SIGILL, runAnUndefinedInstruction, "runAnUndefinedInstruction", true},
        {"integer division by zero", SIGFPE, divideAnIntegerByZero, "divideAnIntegerByZero", true},
        {"abort", SIGABRT, abortOnABrokenPromise, "abortOnABrokenPromise", false},
        {"stack overflow", SIGSEGV, [] { recurseWithoutEnd(0); }, "recurseWithoutEnd", true},
#if defined(__x86_64__)
        {"fault on a wrecked stack", SIGSEGV, faultOnAWreckedStack, "faultOnAWreckedStack", true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = test::makeTempDir(QStringLiteral("crash"));
        const int status = configureAndCrashInChild(folder, c.crash);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;

        EXPECT_TRUE(pendingFiles(folder).isEmpty()) << pendingFiles(folder).join(QLatin1Char(' ')).toStdString();
        const QString report = onlyReport(folder);
        EXPECT_TRUE(report.contains(QStringLiteral("Signal: %1 (").arg(c.signal))) << report.toStdString();
        const QStringList frames = frameLines(report);
        if (frames.isEmpty()) {
            ADD_FAILURE() << "no frames in:\n" << report.toStdString();
            continue;
        }
        if (c.faultsInFunction) {
            EXPECT_TRUE(frames.front().contains(QLatin1String(c.function))) << report.toStdString();
        } else {
            EXPECT_TRUE(report.contains(QLatin1String(c.function))) << report.toStdString();
        }
        // None of the reporter's own frames: the walk starts below the signal.
        EXPECT_FALSE(report.contains(QStringLiteral("handleFatalSignal"))) << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("writeReport"))) << report.toStdString();
    }
}

namespace {

__attribute__((noinline)) void passTheFaultOn()
{
    storeToAnUnmappedPage();
    ::_exit(1); // keeps the call from being a tail call
}

__attribute__((noinline)) void startTheChainOfCalls()
{
    passTheFaultOn();
    ::_exit(1);
}

} // namespace

TEST(CrashReporter, TheCallersOfTheCrashedFunctionFollowItInOrder)
{
    const QString folder = test::makeTempDir(QStringLiteral("crash"));
    configureAndCrashInChild(folder, startTheChainOfCalls);
    const QString report = onlyReport(folder);
    const QStringList frames = frameLines(report);
    ASSERT_GE(frames.size(), 3) << report.toStdString();
    EXPECT_TRUE(frames[0].startsWith(QStringLiteral("#0 "))) << report.toStdString();
    EXPECT_TRUE(frames[0].contains(QStringLiteral("storeToAnUnmappedPage"))) << report.toStdString();
    EXPECT_TRUE(frames[1].contains(QStringLiteral("passTheFaultOn"))) << report.toStdString();
    EXPECT_TRUE(frames[2].contains(QStringLiteral("startTheChainOfCalls"))) << report.toStdString();
    // Each frame gives its file and the address in it, for addr2line.
    EXPECT_TRUE(frames[0].contains(QStringLiteral("/test_app+0x"))) << report.toStdString();
}

TEST(CrashReporter, AReportIsFinishedWhenItsPendingFileIsGoneOrItsNameIsTaken)
{
    // The exit hook removes the pending file, and static destructors that run after it can
    // still crash.
    const QString folder = test::makeTempDir(QStringLiteral("crash"));
    const int status = configureAndCrashInChild(folder, storeToAnUnmappedPage, [&folder] {
        for (const QString& name : pendingFiles(folder)) {
            QFile::remove(folder + QLatin1Char('/') + name);
        }
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;
    EXPECT_TRUE(frameLines(onlyReport(folder)).value(0).contains(QStringLiteral("storeToAnUnmappedPage")))
        << reports(folder).join(QLatin1Char(' ')).toStdString();

    // A crash in the same second as an earlier one (whose report holds the plain name) keeps
    // that report and writes its own beside it.
    const QString again = test::makeTempDir(QStringLiteral("crash"));
    const auto takeTheNamesOfTheNextSeconds = [&again] {
        const std::time_t now = std::time(nullptr);
        tm local{};
        ::localtime_r(&now, &local);
        for (int second = 0; second < 5; ++second) {
            const std::string name = CrashReporter::reportFileName(now + second, local.tm_gmtoff);
            test::writeFile(again + QLatin1Char('/') + QString::fromStdString(name), "earlier report");
        }
    };
    configureAndCrashInChild(again, storeToAnUnmappedPage, takeTheNamesOfTheNextSeconds);
    int earlier = 0;
    int latest = 0;
    for (const QString& name : reports(again)) {
        const QByteArray text = test::readFile(again + QLatin1Char('/') + name);
        earlier += text == "earlier report" ? 1 : 0;
        latest += text.contains("storeToAnUnmappedPage") ? 1 : 0;
    }
    EXPECT_EQ(earlier, 5);
    EXPECT_EQ(latest, 1);
    EXPECT_TRUE(pendingFiles(again).isEmpty());
}

TEST(CrashReporter, AnUnfinishedReportOfAnEndedRunIsKeptAsAReport)
{
    // A process killed while writing its report leaves the text under the pending name.
    const QString folder = test::makeTempDir(QStringLiteral("crash"));
    const pid_t ended = ::fork();
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    const QByteArray unfinished = "Ambrix crash report\nSignal: 11 (SIGSEGV)\n";
    ASSERT_TRUE(test::writeFile(folder + QStringLiteral("/.crash-pending-%1.txt").arg(ended), unfinished));

    ASSERT_TRUE(CrashReporter::shared().configure(folder));
    CrashReporter::shared().uninstall();
    EXPECT_TRUE(pendingFiles(folder).isEmpty());
    const QStringList found = reports(folder);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(test::readFile(folder + QLatin1Char('/') + found.front()), unfinished);
}

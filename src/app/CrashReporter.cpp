#include "app/CrashReporter.h"

#include "platform/files/StandardPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix {

namespace {

constexpr std::array<int, 6> fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t pathCapacity = 4096;
constexpr int maxFrames = 128;
constexpr const char* pendingPrefix = ".crash-pending-";

// Everything the handler reads, prepared before any signal can arrive.
struct HandlerState {
    std::atomic<bool> installed{false};
    std::atomic<bool> reporting{false};
    int fd = -1;
    char pendingPath[pathCapacity] = {};
    char folder[pathCapacity] = {};
    char versionLine[512] = {};
    long utcOffset = 0;
    std::atomic<bool> usageCollection{false};
    timespec sessionStart = {};
    struct sigaction previous[fatalSignals.size()] = {};
    stack_t alternateStack = {};
    void* alternateStackMemory = nullptr;
};

HandlerState state;

// Appends texts and numbers to a fixed buffer without allocating.
class Line {
public:
    void text(const char* s)
    {
        while (*s && length_ < sizeof(buffer_)) {
            buffer_[length_++] = *s++;
        }
    }
    void number(long long value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < 24);
        while (count < minDigits && count < 24) {
            digits[count++] = '0';
        }
        if (negative && length_ < sizeof(buffer_)) {
            buffer_[length_++] = '-';
        }
        while (count > 0 && length_ < sizeof(buffer_)) {
            buffer_[length_++] = digits[--count];
        }
    }
    void writeTo(int fd) const
    {
        std::size_t written = 0;
        while (written < length_) {
            const ssize_t n = ::write(fd, buffer_ + written, length_ - written);
            if (n <= 0) {
                return;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    const char* data() const { return buffer_; }
    std::size_t size() const { return length_; }

private:
    char buffer_[1024] = {};
    std::size_t length_ = 0;
};

struct CivilTime {
    long long year;
    int month, day, hour, minute, second;
};

// Calendar fields of a count of seconds since 1970, by arithmetic alone.
CivilTime civilTime(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
            static_cast<int>(rest % 60)};
}

// "YYYY-MM-DD<between>HH<separator>MM<separator>SS", written without allocating.
void appendCivilTime(Line& line, const CivilTime& t, const char* between, const char* separator)
{
    line.number(t.year, 4);
    line.text("-");
    line.number(t.month, 2);
    line.text("-");
    line.number(t.day, 2);
    line.text(between);
    line.number(t.hour, 2);
    line.text(separator);
    line.number(t.minute, 2);
    line.text(separator);
    line.number(t.second, 2);
}

void appendFileName(Line& line, std::time_t time, long utcOffset)
{
    line.text("crash-");
    appendCivilTime(line, civilTime(static_cast<long long>(time) + utcOffset), "-", "");
    line.text(".txt");
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

void restorePrevious(int signal)
{
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] == signal) {
            ::sigaction(signal, &state.previous[i], nullptr);
        }
    }
}

void writeReport(int signal)
{
    const int fd = state.fd;
    // The wall time of the crash: the application's Clock cannot be reached from a handler.
    const std::time_t now = ::time(nullptr);
    const CivilTime t = civilTime(static_cast<long long>(now) + state.utcOffset);

    Line header;
    header.text("Ambrix crash report\nSignal: ");
    header.number(signal);
    header.text(" (");
    header.text(signalName(signal));
    header.text(")\nTime: ");
    appendCivilTime(header, t, " ", ":");
    header.text(" (");
    header.number(static_cast<long long>(now));
    header.text(" seconds since 1970)\n");
    header.text(state.versionLine);
    header.text("Process: ");
    header.number(::getpid());
    header.text("\n");
    if (state.usageCollection.load()) {
        timespec current{};
        ::clock_gettime(CLOCK_MONOTONIC, &current);
        header.text("Session length: ");
        header.number(static_cast<long long>(current.tv_sec - state.sessionStart.tv_sec));
        header.text(" s\n");
    }
    header.text("Backtrace:\n");
    header.writeTo(fd);

    void* frames[maxFrames];
    const int count = ::backtrace(frames, maxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);

    Line finalPath;
    finalPath.text(state.folder);
    finalPath.text("/");
    appendFileName(finalPath, now, state.utcOffset);
    char path[pathCapacity + 64] = {};
    std::memcpy(path, finalPath.data(), finalPath.size() < sizeof(path) - 1 ? finalPath.size() : sizeof(path) - 1);
    ::rename(state.pendingPath, path);
}

void handleFatalSignal(int signal, siginfo_t*, void*)
{
    // One report per process; a second crashing thread goes straight to the previous action.
    if (!state.reporting.exchange(true)) {
        writeReport(signal);
    }
    restorePrevious(signal);
    // Blocked until this handler returns, then delivered to the previous action (by default:
    // end the process). A fault re-executes the instruction and lands there too.
    ::raise(signal);
}

bool copyInto(char* target, std::size_t capacity, const QByteArray& value)
{
    if (static_cast<std::size_t>(value.size()) + 1 > capacity) {
        return false;
    }
    std::memcpy(target, value.constData(), static_cast<std::size_t>(value.size()));
    target[value.size()] = '\0';
    return true;
}

bool processIsAlive(long pid)
{
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Pending files of earlier runs that ended without a crash.
void removeStalePendingFiles(const QString& folder)
{
    const QString prefix = QString::fromLatin1(pendingPrefix);
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        bool ok = false;
        const long pid = name.mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLong(&ok);
        if (ok && pid != ::getpid() && !processIsAlive(pid)) {
            QFile::remove(folder + QLatin1Char('/') + name);
        }
    }
}

void removePendingFileAtExit()
{
    if (state.installed.load() && !state.reporting.load()) {
        ::unlink(state.pendingPath);
    }
}

} // namespace

CrashReporter& CrashReporter::shared()
{
    static auto* reporter = new CrashReporter;
    return *reporter;
}

QString CrashReporter::defaultFolder()
{
    return platform::StandardPaths::applicationSupport() + QStringLiteral("/app.veltrano.Ambrix/Logs");
}

QString CrashReporter::defaultVersionText()
{
    return QStringLiteral(AMBRIX_VERSION " (" AMBRIX_BUILD ")");
}

std::string CrashReporter::reportFileName(std::time_t time, long utcOffsetSeconds)
{
    Line line;
    appendFileName(line, time, utcOffsetSeconds);
    return std::string(line.data(), line.size());
}

bool CrashReporter::isConfigured() const
{
    return state.installed.load();
}

bool CrashReporter::configure(const QString& folder, const QString& version)
{
    if (state.installed.load()) {
        return true;
    }
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        return false;
    }
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    removeStalePendingFiles(absolute);

    const QString pending = absolute + QLatin1Char('/') + QString::fromLatin1(pendingPrefix)
        + QString::number(::getpid()) + QStringLiteral(".txt");
    if (!copyInto(state.folder, sizeof(state.folder), QFile::encodeName(absolute))
        || !copyInto(state.pendingPath, sizeof(state.pendingPath), QFile::encodeName(pending))
        || !copyInto(state.versionLine, sizeof(state.versionLine),
                     QStringLiteral("Version: %1\n").arg(version).toUtf8())) {
        return false;
    }
    const int fd = ::open(state.pendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    state.fd = fd;
    state.reporting.store(false);

    // The zone in effect now names the file; a report also carries the UTC seconds.
    const std::time_t now = ::time(nullptr);
    tm local{};
    ::localtime_r(&now, &local);
    state.utcOffset = local.tm_gmtoff;

    // The first backtrace() loads its unwinder; do that here, not inside a handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    // A stack overflow leaves no stack for the handler: give it one of its own.
    if (!state.alternateStackMemory) {
        const std::size_t size = 64 * 1024;
        state.alternateStackMemory = std::malloc(size);
        if (state.alternateStackMemory) {
            state.alternateStack.ss_sp = state.alternateStackMemory;
            state.alternateStack.ss_size = size;
            state.alternateStack.ss_flags = 0;
            ::sigaltstack(&state.alternateStack, nullptr);
        }
    }

    struct sigaction action{};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        ::sigaction(fatalSignals[i], &action, &state.previous[i]);
    }
    state.installed.store(true);

    static const bool exitHookInstalled = [] {
        std::atexit(removePendingFileAtExit);
        return true;
    }();
    Q_UNUSED(exitHookInstalled);
    return true;
}

void CrashReporter::startUsageCollection()
{
    ::clock_gettime(CLOCK_MONOTONIC, &state.sessionStart);
    state.usageCollection.store(true);
}

void CrashReporter::uninstall()
{
    if (!state.installed.exchange(false)) {
        return;
    }
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        ::sigaction(fatalSignals[i], &state.previous[i], nullptr);
    }
    if (state.fd >= 0) {
        ::close(state.fd);
        state.fd = -1;
    }
    ::unlink(state.pendingPath);
    state.usageCollection.store(false);
}

} // namespace ambrix

#include "app/CrashReporter.h"

#include "platform/files/StandardPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

namespace ambrix {

namespace {

constexpr std::array<int, 6> fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t pathCapacity = 4096;
constexpr int maxFrames = 128;
constexpr std::size_t maxModules = 32;
constexpr std::size_t nameCapacity = 512;
constexpr const char* pendingPrefix = ".crash-pending-";

// One frame of the backtrace as the report shows it: the address, the file it lies in with the
// address in that file's own numbering (what addr2line takes), and the function's linked name
// when the file's symbol table has it.
struct Frame {
    std::uintptr_t address = 0;
    // A caller's frame holds a return address, which may already lie past the end of the
    // calling function: its name is looked up one byte earlier.
    bool returnAddress = false;
    int module = -1;
    std::uintptr_t fileOffset = 0;
    std::uintptr_t moduleAddress = 0;
    bool located = false;
    bool symbolFound = false;
    std::uintptr_t symbolStart = 0;
    ElfW(Word) nameOffset = 0;
    char name[nameCapacity] = {};
};

struct Module {
    char path[pathCapacity] = {};
};

// Everything the handler reads, prepared before any signal can arrive. The handler keeps its
// large buffers here rather than on the (small, alternate) signal stack.
struct HandlerState {
    std::atomic<bool> installed{false};
    // The thread writing the report (0: none yet); a second fault in that thread is a fault in
    // the reporter itself, one in another thread waits for the report to be finished.
    std::atomic<long> reporterThread{0};
    std::atomic<bool> finished{false};
    bool finishing = false;
    int fd = -1;
    pid_t ownerPid = 0;
    dev_t pendingDevice = 0;
    ino_t pendingInode = 0;
    char pendingPath[pathCapacity] = {};
    char folder[pathCapacity] = {};
    char versionLine[512] = {};
    long utcOffset = 0;
    std::atomic<bool> usageCollection{false};
    timespec sessionStart = {};
    struct sigaction previous[fatalSignals.size()] = {};
    stack_t alternateStack = {};
    void* alternateStackMemory = nullptr;

    // The report being written.
    int reportFd = -1;
    bool reportIsPending = false;
    std::time_t crashTime = 0;
    void* rawFrames[maxFrames] = {};
    Frame frames[maxFrames + 1];
    Module modules[maxModules];
    std::size_t moduleCount = 0;
    char io[64 * 1024] = {};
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
    void hex(std::uintptr_t value)
    {
        char digits[2 * sizeof(value)];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        } while (value != 0 && count < static_cast<int>(sizeof(digits)));
        text("0x");
        while (count > 0 && length_ < sizeof(buffer_)) {
            buffer_[length_++] = digits[--count];
        }
    }
    void writeTo(int fd) const
    {
        if (fd < 0) {
            return;
        }
        std::size_t written = 0;
        while (written < length_) {
            const ssize_t n = ::write(fd, buffer_ + written, length_ - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            written += static_cast<std::size_t>(n);
        }
    }
    // The text so far as a C string (cut to fit).
    const char* terminated()
    {
        buffer_[length_ < sizeof(buffer_) ? length_ : sizeof(buffer_) - 1] = '\0';
        return buffer_;
    }
    const char* data() const { return buffer_; }
    std::size_t size() const { return length_; }

private:
    char buffer_[2048] = {};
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

// "crash-<date>.txt", or "crash-<date>-<pid>.txt" (`pid` above 0) when another crash of the
// same second already has the plain name.
void appendFileName(Line& line, std::time_t time, long utcOffset, long pid = 0)
{
    line.text("crash-");
    appendCivilTime(line, civilTime(static_cast<long long>(time) + utcOffset), "-", "");
    if (pid > 0) {
        line.text("-");
        line.number(pid);
    }
    line.text(".txt");
}

void appendReportPath(Line& line, const char* folder, std::time_t time, long utcOffset, long pid)
{
    line.text(folder);
    line.text("/");
    appendFileName(line, time, utcOffset, pid);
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

// --- Naming the frames, with open, read, pread and close alone ---------------------------------
//
// The program is linked without exporting its symbols, so dladdr() cannot name its functions
// (nor any file-local function, exported or not). Each frame is placed instead in the file
// mapped at its address (from /proc/self/maps), and named from that file's own symbol table
// (.symtab, or .dynsym where the file was stripped). Names stay as linked: demangling allocates.

bool readAt(int fd, void* buffer, std::size_t size, off_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

bool parseHex(const char*& p, const char* end, std::uintptr_t& value)
{
    const char* start = p;
    value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<std::uintptr_t>(digit);
        ++p;
    }
    return p != start;
}

void skipField(const char*& p, const char* end)
{
    while (p < end && *p != ' ') {
        ++p;
    }
    while (p < end && *p == ' ') {
        ++p;
    }
}

int moduleIndex(const char* path, std::size_t length)
{
    for (std::size_t i = 0; i < state.moduleCount; ++i) {
        if (std::strlen(state.modules[i].path) == length && std::memcmp(state.modules[i].path, path, length) == 0) {
            return static_cast<int>(i);
        }
    }
    if (state.moduleCount == maxModules || length + 1 > pathCapacity) {
        return -1;
    }
    Module& module = state.modules[state.moduleCount];
    std::memcpy(module.path, path, length);
    module.path[length] = '\0';
    return static_cast<int>(state.moduleCount++);
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
void placeFrames(const char* line, const char* end, Frame* frames, int count)
{
    const char* p = line;
    std::uintptr_t start = 0, stop = 0, offset = 0;
    if (!parseHex(p, end, start) || p == end || *p++ != '-' || !parseHex(p, end, stop)) {
        return;
    }
    skipField(p, end); // to the permissions
    skipField(p, end); // to the offset
    if (!parseHex(p, end, offset)) {
        return;
    }
    skipField(p, end); // to the device
    skipField(p, end); // to the inode
    skipField(p, end); // to the path (empty for anonymous memory)
    for (int i = 0; i < count; ++i) {
        Frame& frame = frames[i];
        if (frame.module < 0 && frame.address >= start && frame.address < stop && p < end) {
            frame.module = moduleIndex(p, static_cast<std::size_t>(end - p));
            frame.fileOffset = frame.address - start + offset;
        }
    }
}

void placeFramesInModules(Frame* frames, int count)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char* buffer = state.io;
    const std::size_t capacity = sizeof(state.io);
    std::size_t filled = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer + filled, capacity - filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(n);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < filled; ++i) {
            if (buffer[i] == '\n') {
                placeFrames(buffer + lineStart, buffer + i, frames, count);
                lineStart = i + 1;
            }
        }
        if (lineStart == 0 && filled == capacity) {
            filled = 0; // a line longer than the buffer: skipped
        } else {
            std::memmove(buffer, buffer + lineStart, filled - lineStart);
            filled -= lineStart;
        }
    }
    ::close(fd);
}

// The frames of one mapped file: their addresses in the file's own numbering, and their names.
void nameFramesOf(int module, Frame* frames, int count)
{
    const char* path = state.modules[module].path;
    if (path[0] != '/') {
        return; // [vdso], [stack], anonymous memory: no file to read
    }
    // A program replaced on disk while it ran (an update) shows as "<path> (deleted)"; its own
    // file is still reachable through /proc/self/exe.
    char program[pathCapacity];
    const ssize_t programLength = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
    const bool isProgram = programLength > 0 && std::strlen(path) == static_cast<std::size_t>(programLength)
        && std::memcmp(path, program, static_cast<std::size_t>(programLength)) == 0;
    const int fd = ::open(isProgram ? "/proc/self/exe" : path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    ElfW(Ehdr) header;
    if (!readAt(fd, &header, sizeof(header), 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)
        || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_shentsize != sizeof(ElfW(Shdr))) {
        ::close(fd);
        return;
    }
    for (int p = 0; p < header.e_phnum; ++p) {
        ElfW(Phdr) segment;
        if (!readAt(fd, &segment, sizeof(segment), static_cast<off_t>(header.e_phoff + p * sizeof(segment)))) {
            break;
        }
        if (segment.p_type != PT_LOAD) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            Frame& frame = frames[i];
            if (frame.module == module && !frame.located && frame.fileOffset >= segment.p_offset
                && frame.fileOffset < segment.p_offset + segment.p_filesz) {
                frame.moduleAddress = frame.fileOffset - segment.p_offset + segment.p_vaddr;
                frame.located = true;
            }
        }
    }

    // The full symbol table where the file keeps one, else the dynamic one.
    ElfW(Shdr) symbols{};
    ElfW(Shdr) names{};
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        const ElfW(Word) wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
        for (int s = 0; s < header.e_shnum; ++s) {
            ElfW(Shdr) section;
            if (!readAt(fd, &section, sizeof(section), static_cast<off_t>(header.e_shoff + s * sizeof(section)))) {
                break;
            }
            if (section.sh_type == wanted && section.sh_entsize == sizeof(ElfW(Sym)) && section.sh_link < header.e_shnum
                && readAt(fd, &names, sizeof(names),
                          static_cast<off_t>(header.e_shoff + section.sh_link * sizeof(section)))) {
                symbols = section;
                found = true;
                break;
            }
        }
    }
    if (found) {
        const std::size_t perChunk = sizeof(state.io) / sizeof(ElfW(Sym));
        const std::size_t total = symbols.sh_size / sizeof(ElfW(Sym));
        for (std::size_t first = 0; first < total; first += perChunk) {
            const std::size_t chunk = total - first < perChunk ? total - first : perChunk;
            if (!readAt(fd, state.io, chunk * sizeof(ElfW(Sym)),
                        static_cast<off_t>(symbols.sh_offset + first * sizeof(ElfW(Sym))))) {
                break;
            }
            const auto* table = reinterpret_cast<const ElfW(Sym)*>(state.io);
            for (std::size_t k = 0; k < chunk; ++k) {
                const ElfW(Sym)& symbol = table[k];
                const int type = ELF64_ST_TYPE(symbol.st_info);
                if ((type != STT_FUNC && type != STT_GNU_IFUNC) || symbol.st_shndx == SHN_UNDEF || symbol.st_size == 0) {
                    continue;
                }
                for (int i = 0; i < count; ++i) {
                    Frame& frame = frames[i];
                    if (frame.module != module || !frame.located) {
                        continue;
                    }
                    const std::uintptr_t at = frame.moduleAddress - (frame.returnAddress ? 1 : 0);
                    if (at >= symbol.st_value && at < symbol.st_value + symbol.st_size) {
                        frame.symbolStart = symbol.st_value;
                        frame.nameOffset = symbol.st_name;
                        frame.symbolFound = true;
                    }
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            Frame& frame = frames[i];
            if (frame.module != module || !frame.symbolFound) {
                continue;
            }
            // Names end with a zero byte in the string table; a longer one is cut.
            const ssize_t n = ::pread(fd, frame.name, nameCapacity - 1,
                                      static_cast<off_t>(names.sh_offset + frame.nameOffset));
            frame.name[n > 0 ? n : 0] = '\0';
        }
    }
    ::close(fd);
}

void describeFrames(Frame* frames, int count)
{
    placeFramesInModules(frames, count);
    for (std::size_t m = 0; m < state.moduleCount; ++m) {
        bool used = false;
        for (int i = 0; i < count && !used; ++i) {
            used = frames[i].module == static_cast<int>(m);
        }
        if (used) {
            nameFramesOf(static_cast<int>(m), frames, count);
        }
    }
}

// "#3 0x55d0c1a2b3c4 in _ZN6ambrix4Grid6layoutEv+0x1f (/usr/bin/Ambrix+0x2b3c4)".
void writeFrame(int fd, int index, const Frame& frame)
{
    Line line;
    line.text("#");
    line.number(index);
    line.text(" ");
    line.hex(frame.address);
    if (frame.name[0] != '\0') {
        line.text(" in ");
        line.text(frame.name);
        line.text("+");
        line.hex(frame.moduleAddress - frame.symbolStart);
    }
    if (frame.module >= 0) {
        line.text(" (");
        line.text(state.modules[frame.module].path);
        if (frame.located) {
            line.text("+");
            line.hex(frame.moduleAddress);
        }
        line.text(")");
    }
    line.text("\n");
    line.writeTo(fd);
}

void resetFrame(Frame& frame, std::uintptr_t address, bool returnAddress)
{
    frame.address = address;
    frame.returnAddress = returnAddress;
    frame.module = -1;
    frame.fileOffset = 0;
    frame.moduleAddress = 0;
    frame.located = false;
    frame.symbolFound = false;
    frame.symbolStart = 0;
    frame.nameOffset = 0;
    frame.name[0] = '\0';
}

// --- Writing and finishing the report -----------------------------------------------------------

// The instruction the signal interrupted: the faulting one for a fault.
std::uintptr_t interruptedInstruction(void* context)
{
    if (!context) {
        return 0;
    }
    const auto* machine = &static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(machine->gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(machine->gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(machine->pc);
#else
    (void)machine;
    return 0;
#endif
}

// Whether the pending file is still this process's own, under its name: not when the process
// is a fork of the one that made it, nor once it was removed (the exit hook runs before later
// static destructors, which can still crash) or renamed.
bool pendingFileIsUsable()
{
    if (state.fd < 0 || ::getpid() != state.ownerPid) {
        return false;
    }
    struct stat opened{};
    struct stat named{};
    return ::fstat(state.fd, &opened) == 0 && ::stat(state.pendingPath, &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && opened.st_dev == state.pendingDevice
        && opened.st_ino == state.pendingInode;
}

// A report file made at the time of the crash, under the final name straight away.
int openFinalFile()
{
    for (const long pid : {0L, static_cast<long>(::getpid())}) {
        Line path;
        appendReportPath(path, state.folder, state.crashTime, state.utcOffset, pid);
        const int fd = ::open(path.terminated(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the pending file its final name, never replacing the report of another crash of the
// same second.
void publishPendingFile()
{
    for (const long pid : {0L, static_cast<long>(::getpid())}) {
        Line path;
        appendReportPath(path, state.folder, state.crashTime, state.utcOffset, pid);
        const char* target = path.terminated();
        if (::link(state.pendingPath, target) == 0) {
            ::unlink(state.pendingPath);
            return;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links.
        if (::access(target, F_OK) != 0 && ::rename(state.pendingPath, target) == 0) {
            return;
        }
    }
}

void finishReport()
{
    state.finishing = true;
    if (state.reportFd >= 0) {
        ::fsync(state.reportFd);
        ::close(state.reportFd);
    }
    if (state.reportIsPending) {
        publishPendingFile();
    }
    state.finished.store(true);
}

void writeReport(int signal, void* context)
{
    // The wall time of the crash: the application's Clock cannot be reached from a handler.
    state.crashTime = ::time(nullptr);
    state.reportIsPending = pendingFileIsUsable();
    state.reportFd = state.reportIsPending ? state.fd : openFinalFile();
    const int fd = state.reportFd;
    const CivilTime t = civilTime(static_cast<long long>(state.crashTime) + state.utcOffset);

    Line header;
    header.text("Ambrix crash report\nSignal: ");
    header.number(signal);
    header.text(" (");
    header.text(signalName(signal));
    header.text(")\nTime: ");
    appendCivilTime(header, t, " ", ":");
    header.text(" (");
    header.number(static_cast<long long>(state.crashTime));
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
    // How to read the frames, for whoever gets the report.
    header.text("Frames: the crashed one first, then its callers; names as linked (c++filt reads them); "
                "addr2line -f -i -e <file> <offset> gives the source line\nBacktrace:\n");
    header.writeTo(fd);

    // The crashed frame goes out before the stack is walked: walking a broken stack can fault.
    const std::uintptr_t crashed = interruptedInstruction(context);
    if (crashed != 0) {
        resetFrame(state.frames[0], crashed, false);
        describeFrames(state.frames, 1);
        writeFrame(fd, 0, state.frames[0]);
    }

    // The walk starts in this handler and passes the kernel's signal frame: what lies below the
    // crashed instruction are its callers.
    const int count = ::backtrace(state.rawFrames, maxFrames);
    int first = -1;
    for (int i = 0; i < count && crashed != 0; ++i) {
        if (reinterpret_cast<std::uintptr_t>(state.rawFrames[i]) == crashed) {
            first = i + 1;
            break;
        }
    }
    if (crashed == 0) {
        first = 0; // no machine context: the whole walk, this handler included
    }
    if (first < 0) {
        Line note;
        note.text("(the callers could not be unwound past the signal)\n");
        note.writeTo(fd);
    } else {
        int frames = 0;
        for (int i = first; i < count; ++i) {
            resetFrame(state.frames[frames++], reinterpret_cast<std::uintptr_t>(state.rawFrames[i]), true);
        }
        describeFrames(state.frames, frames);
        const int shift = crashed != 0 ? 1 : 0;
        for (int i = 0; i < frames; ++i) {
            writeFrame(fd, i + shift, state.frames[i]);
        }
    }
    finishReport();
}

// Waits (a bounded time) for the report that another thread is writing.
void waitForReport()
{
    for (int i = 0; i < 100 && !state.finished.load(); ++i) {
        const timespec pause{0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

// Hands the signal to the handler that was installed before this one, if any (a sanitizer, a
// debugging tool), with the crash's own context; then ends the process with the signal's
// default action, whatever that handler did.
[[noreturn]] void endProcess(int signal, siginfo_t* info, void* context)
{
    for (std::size_t i = 0; i < fatalSignals.size(); ++i) {
        if (fatalSignals[i] != signal) {
            continue;
        }
        const struct sigaction previous = state.previous[i];
        struct sigaction plain{};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        ::sigaction(signal, &plain, nullptr);
        if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction) {
            previous.sa_sigaction(signal, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler) {
            previous.sa_handler(signal);
        }
    }
    struct sigaction plain{};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void handleFatalSignal(int signal, siginfo_t* info, void* context)
{
    const long self = ::gettid();
    long reporter = 0;
    if (state.reporterThread.compare_exchange_strong(reporter, self)) {
        // One report per process.
        writeReport(signal, context);
    } else if (reporter == self) {
        // A fault inside the reporter (the stack walk on a broken stack): the handler runs
        // without deferring its own signal, so it gets here and finishes the report with what
        // it holds, instead of the process dying with the report unfinished.
        if (!state.finishing) {
            Line note;
            note.text("(the walk of the stack stopped here: it faulted)\n");
            note.writeTo(state.reportFd);
            finishReport();
        }
    } else {
        // Another thread is writing the report: ending the process now would cut it short.
        waitForReport();
    }
    endProcess(signal, info, context);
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

// Pending files of earlier runs. An empty one belonged to a run that ended without a crash and
// goes; one with text holds a report that its crash could not finish (the process was killed
// while writing it): it becomes a report, named after the time it was last written.
void removeStalePendingFiles(const QString& folder)
{
    const QString prefix = QString::fromLatin1(pendingPrefix);
    const QStringList names = QDir(folder).entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        bool ok = false;
        const long pid = name.mid(prefix.size()).section(QLatin1Char('.'), 0, 0).toLong(&ok);
        if (!ok || pid == ::getpid() || processIsAlive(pid)) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (info.size() > 0) {
            const std::time_t written = info.lastModified().toSecsSinceEpoch();
            const long offset = info.lastModified().offsetFromUtc();
            for (const long suffix : {0L, pid}) {
                Line target;
                appendFileName(target, written, offset, suffix);
                const QString renamed = folder + QLatin1Char('/') + QString::fromLatin1(target.terminated());
                if (!QFile::exists(renamed) && QFile::rename(path, renamed)) {
                    break;
                }
            }
        }
        QFile::remove(path);
    }
}

void removePendingFileAtExit()
{
    if (!state.installed.load()) {
        return;
    }
    if (state.reporterThread.load() != 0) {
        // Another thread crashed and is writing its report: let it finish before the process goes.
        waitForReport();
        return;
    }
    ::unlink(state.pendingPath);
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
    struct stat opened{};
    ::fstat(fd, &opened);
    state.fd = fd;
    state.ownerPid = ::getpid();
    state.pendingDevice = opened.st_dev;
    state.pendingInode = opened.st_ino;
    state.reporterThread.store(0);
    state.finished.store(false);
    state.finishing = false;
    state.reportFd = -1;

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
    // SA_NODEFER: a fault inside the handler itself comes back to it (see handleFatalSignal)
    // rather than ending the process with the report unfinished.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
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

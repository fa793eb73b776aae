/*
 * Writes the application's daily log files and exports them as a zip archive. Each LogManager owns
 * a shared Core that holds the environment, a serial queue and the open file descriptor. log()
 * stamps and encodes the line on the caller's thread and queues a write; the write opens a new
 * file whenever the day changes, and every successful open queues a cleanup of old log files.
 * Queued work holds the Core weakly, and the destructor drains the queue before the Core is
 * released. An export runs on a global queue: it flushes, copies the logs into a staging folder,
 * zips that folder into Downloads, then reveals the archive and completes on the main queue.
 */
#include "app/LogManager.h"

#include "app/Localized.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/files/FileDates.h"
#include "platform/files/StandardPaths.h"
#include "platform/system/ZipTool.h"
#include "platform/workspace/FileManagerReveal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace ambrix {

namespace fs = std::filesystem;

namespace {

// Local wall-clock fields of an instant, Gregorian, whatever the user's locale or calendar.
// localtime_r is safe from any thread, so the line stamp needs no shared formatter object.
struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalTime localTime(double secondsSince1970)
{
    // The instant is rounded to whole milliseconds before it is split. Integer division truncates
    // toward zero, so a negative remainder borrows a second. For example, -1.25 s becomes -1250
    // ms, which splits into -1 and -250, then into -2 s and 750 ms.
    const long long totalMs = std::llround(secondsSince1970 * 1000.0);
    long long wholeSeconds = totalMs / 1000;
    long long ms = totalMs % 1000;
    if (ms < 0) {
        ms += 1000;
        wholeSeconds -= 1;
    }
    const std::time_t t = static_cast<std::time_t>(wholeSeconds);
    std::tm fields{};
    // tm_year counts from 1900 and tm_mon counts from 0, hence the +1900 and +1 in the return.
    localtime_r(&t, &fields);
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
            fields.tm_min,         fields.tm_sec,     static_cast<int>(ms)};
}

// "HH:mm:ss.SSS"
QString timestampString(double now)
{
    const LocalTime t = localTime(now);
    char buffer[32];
    // For example, 9:05:03 and 7 ms prints as "09:05:03.007".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
    return QString::fromLatin1(buffer);
}

// "yyyy-MM-dd"
QString dayString(double now)
{
    const LocalTime t = localTime(now);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
    return QString::fromLatin1(buffer);
}

// "yyyyMMdd_HHmm"
QString exportStamp(double now)
{
    const LocalTime t = localTime(now);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d_%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
    return QString::fromLatin1(buffer);
}

fs::path nativePath(const QString& path)
{
    // Goes through Qt's file-name encoding in both directions, so a path converted here and back
    // with fromNative keeps its characters.
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString describe(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

QString describeErrno(int code)
{
    return describe(std::error_code(code, std::generic_category()));
}

LogError fileError(const std::error_code& error)
{
    // Filesystem errors are reported under the "POSIX" domain, with the error_code's numeric value
    // as the code.
    return {QStringLiteral("POSIX"), error.value(), describe(error)};
}

LogError logManagerError(int code, const QString& description)
{
    return {QString::fromLatin1(LogManager::errorDomain), code, description};
}

void printToStandardOutput(const QString& text)
{
    // Each failure text is quoted, written as one UTF-8 line and flushed at once.
    const QByteArray line = LogManager::quotedForOutput(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

bool isDirectory(const QString& path)
{
    // An empty path counts as no folder without asking the file system.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString logLevelTag(LogLevel level)
{
    switch (level) {
    case LogLevel::info: return QStringLiteral("[INFO]");
    case LogLevel::warning: return QStringLiteral("[WARNING]");
    case LogLevel::error: return QStringLiteral("[ERROR]");
    }
    // Reached only when `level` holds a value outside the three enumerators.
    return QStringLiteral("[INFO]");
}

struct LogManager::Core : std::enable_shared_from_this<LogManager::Core> {
    Environment environment;
    std::unique_ptr<platform::DispatchQueue> queue;
    // Work queued by the manager and not yet finished (see waitUntilIdle).
    std::atomic<int> pendingTasks{0};

    // Touched on `queue` only.
    int fileDescriptor = -1;
    // The date of the last open attempt, whether or not it succeeded. It is empty until the first
    // write.
    std::optional<QString> currentLogDateString;

    explicit Core(Environment env) : environment(std::move(env))
    {
        queue = std::make_unique<platform::DispatchQueue>(QString::fromLatin1(writeQueueLabel),
                                                          platform::QualityOfService::utility);
    }

    ~Core()
    {
        if (queue && queue->isCurrent()) {
            // The last owner was work on the queue itself: a queue cannot wait for its own
            // thread, so another thread finishes it.
            auto* orphan = queue.release();
            std::thread([orphan] { delete orphan; }).detach();
        }
        // On the orphan path this reset does nothing. Otherwise it destroys the queue before the
        // descriptor below is closed.
        queue.reset();
        if (fileDescriptor >= 0) {
            ::close(fileDescriptor);
        }
    }

    void print(const QString& text) const
    {
        // Tests can install their own sink; without one, the text goes to standard output.
        if (environment.print) {
            environment.print(text);
        } else {
            printToStandardOutput(text);
        }
    }

    // Queues work that holds the manager weakly and does nothing once it is gone.
    void enqueue(std::function<void(Core&)> work)
    {
        // weak_from_this works because the Core is always owned by the shared_ptr that the
        // LogManager constructor makes. Once the last owner is gone, queued work finds nothing to
        // lock and is skipped.
        std::weak_ptr<Core> weak = weak_from_this();
        // The count is raised before the task is queued, so waitUntilIdle sees it even before the
        // task starts.
        pendingTasks.fetch_add(1);
        queue->async([weak, work = std::move(work)] {
            if (auto core = weak.lock()) {
                work(*core);
                core->pendingTasks.fetch_sub(1);
            }
        });
    }

    void scheduleCleanup()
    {
        enqueue([](Core& core) { core.cleanupOldLogs(); });
    }

    void write(const QByteArray& data)
    {
        // The date is checked on every write. A line written at 23:59:59.999 and the next at
        // 00:00:00.001 therefore land in two different files.
        const QString today = dayString(platform::Clock::current().now());
        if (!currentLogDateString || *currentLogDateString != today) {
            openLogFile(today);
        }
        // After a failed open, lines are dropped until the date changes.
        if (fileDescriptor < 0) {
            return;
        }
        const char* bytes = data.constData();
        qsizetype remaining = data.size();
        // Repeats until every byte is written, because write may accept only part of the buffer.
        // An EINTR retries the call; any other error abandons the rest of this line.
        while (remaining > 0) {
            const ssize_t written = ::write(fileDescriptor, bytes, static_cast<size_t>(remaining));
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                print(QStringLiteral("LogManager Error: Failed to write data: ") + describeErrno(errno));
                return;
            }
            bytes += written;
            remaining -= written;
        }
    }

    void openLogFile(const QString& date)
    {
        if (fileDescriptor >= 0) {
            ::close(fileDescriptor);
            fileDescriptor = -1;
        }
        // Stored first, so a failed open is not retried until the date changes.
        currentLogDateString = date;
        if (environment.logDirectory.isEmpty()) {
            return;
        }
        // The file is named app-<date>.log in the log folder.
        const QString path = environment.logDirectory + QStringLiteral("/app-") + date + QLatin1Char('.')
            + QString::fromLatin1(fileExtension);
        const int descriptor
            = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (descriptor < 0) {
            print(QStringLiteral("LogManager Error: Failed to open file handle: ") + describeErrno(errno));
            return;
        }
        fileDescriptor = descriptor;
        // A cleanup follows every opened file. Together with the one queued by the constructor, it
        // runs at start and at each day change.
        scheduleCleanup();
    }

    void cleanupOldLogs()
    {
        if (environment.logDirectory.isEmpty()) {
            return;
        }
        // A file created eight days ago falls before the cutoff (now minus 604800 s) and is
        // removed; one created six days ago is kept.
        const double cutoff = platform::Clock::current().now() - retentionSeconds;
        std::error_code error;
        // Symbolic links to folders are never entered: a link that leads out of the log folder
        // must not make the cleanup delete anything out there.
        fs::recursive_directory_iterator entries(nativePath(environment.logDirectory),
                                                 fs::directory_options::skip_permission_denied, error);
        if (error) {
            return;
        }
        const fs::recursive_directory_iterator end;
        for (; entries != end; entries.increment(error)) {
            if (error) {
                return;
            }
            const fs::path path = entries->path();
            const std::string name = path.filename().native();
            // A dot-named entry is skipped, and a dot-named folder is not descended into.
            if (!name.empty() && name.front() == '.') {
                entries.disable_recursion_pending();
                continue;
            }
            int readError = 0;
            // noFollow reads the dates of a link itself, not those of its target.
            const auto dates = platform::FileDates::read(fromNative(path), platform::LinkHandling::noFollow, &readError);
            if (!dates) {
                print(QStringLiteral("LogManager Error: Cleanup failed: ") + describeErrno(readError));
                // An entry whose dates cannot be read ends the whole cleanup, not just that entry.
                return;
            }
            // Folders are walked into but never removed.
            if (dates->kind == platform::FileKind::directory) {
                continue;
            }
            // The extension must match ".log" exactly, including case.
            if (path.extension().native() != std::string(".") + fileExtension) {
                continue;
            }
            // Age is judged by creation date, not modification date. A file that has been appended
            // to since its creation is still removed.
            if (dates->creation < cutoff) {
                // Removes the entry itself; a link is removed, never its target.
                std::error_code removeError;
                fs::remove(path, removeError);
                if (removeError) {
                    print(QStringLiteral("LogManager Error: Cleanup failed: ") + describe(removeError));
                    return;
                }
                print(QStringLiteral("LogManager: Removed old log file: ") + QFile::decodeName(name.c_str()));
            }
        }
    }

    void flush()
    {
        // sync blocks the caller until every write queued before it has run. fsync then pushes the
        // file's data to disk, so the export copies complete files. It must not be called from the
        // write queue itself.
        queue->sync([this] {
            if (fileDescriptor >= 0) {
                ::fsync(fileDescriptor);
            }
        });
    }

    // Runs on a global queue with the manager held for the export's length.
    void exportLogs(const ExportCompletion& completion)
    {
        // The main-queue task holds its own copy of `completion` and the error, so it does not
        // depend on this frame.
        auto fail = [&completion](const LogError& error) {
            platform::DispatchQueue::main().async([completion, error] {
                if (completion) {
                    completion(LogExportResult{QString(), error});
                }
            });
        };

        if (!isDirectory(environment.logDirectory)) {
            fail(logManagerError(noLogFolder, localized("No log folder", "Error description when the log folder is missing")));
            return;
        }

        flush();

        const QString baseName = QStringLiteral("Ambrix_Logs_") + exportStamp(platform::Clock::current().now());
        // A fresh UUID folder keeps two exports' staging apart. Because zip runs inside this root,
        // every archive entry starts with the baseName folder.
        const fs::path stagingRoot = nativePath(environment.temporaryDirectory)
            / QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        const fs::path stagingFolder = stagingRoot / QFile::encodeName(baseName).toStdString();
        // Every ending that delivers a result leaves no staging folder behind.
        auto removeStaging = [&stagingRoot] {
            std::error_code ignored;
            fs::remove_all(stagingRoot, ignored);
        };
        auto failAndClean = [&](const LogError& error) {
            removeStaging();
            fail(error);
        };

        std::error_code error;
        fs::create_directories(stagingFolder, error);
        if (error) {
            failAndClean(fileError(error));
            return;
        }

        // Only the top level of the log folder is listed. Files inside subfolders are not
        // exported.
        fs::directory_iterator items(nativePath(environment.logDirectory), error);
        if (error) {
            failAndClean(fileError(error));
            return;
        }
        int copied = 0;
        for (const fs::directory_iterator end; items != end; items.increment(error)) {
            if (error) {
                // A listing error ends the loop, and the check after the loop reports it.
                break;
            }
            const fs::path source = items->path();
            if (source.extension().native() != std::string(".") + fileExtension) {
                continue;
            }
            fs::copy(source, stagingFolder / source.filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
            if (error) {
                failAndClean(fileError(error));
                return;
            }
            ++copied;
        }
        if (error) {
            failAndClean(fileError(error));
            return;
        }
        if (copied == 0) {
            failAndClean(logManagerError(noLogFile, localized("No log file", "Error description when no log file is found")));
            return;
        }

        // A download folder the desktop names but nothing has made yet is made here, as the
        // desktop's own tools would.
        if (!environment.downloadsDirectory.isEmpty() && !isDirectory(environment.downloadsDirectory)) {
            std::error_code ignored;
            fs::create_directories(nativePath(environment.downloadsDirectory), ignored);
        }
        // This also catches an empty downloadsDirectory and a folder that could not be made.
        if (!isDirectory(environment.downloadsDirectory)) {
            failAndClean(logManagerError(
                noDownloadsFolder, localized("No Downloads folder", "Error description when the Downloads folder is missing")));
            return;
        }
        const QString destination = environment.downloadsDirectory + QLatin1Char('/') + baseName + QStringLiteral(".zip");
        {
            std::error_code ignored;
            // Removes any archive of the same name, for example from an earlier export in the same
            // minute, so that zip does not add to the old one.
            fs::remove_all(nativePath(destination), ignored);
        }

        const platform::ZipTool zip(environment.zipExecutable);
        const platform::ProcessResult result
            = zip.run({QStringLiteral("-r"), QStringLiteral("-q"), destination, baseName}, fromNative(stagingRoot));
        if (!result.started) {
            // A zip that could not start is reported under the "Process" domain with code 1.
            failAndClean(LogError{QStringLiteral("Process"), 1, result.errorDescription});
            return;
        }
        // The staging folder is removed before the exit status is checked, so the failure below
        // leaves no staging folder either.
        removeStaging();
        if (result.exitStatus != 0) {
            // The zip exit status becomes the error code.
            fail(logManagerError(result.exitStatus,
                                 localized("Failed to package log file", "Error description when zip operation fails")));
            return;
        }
        auto reveal = environment.reveal;
        // The reveal call and the completion both run on the main queue.
        platform::DispatchQueue::main().async([reveal, completion, destination] {
            // The completion waits for the file manager's answer, so that it can say where the
            // archive went when none shows it.
            const auto finish = [completion, destination](bool shown) {
                if (completion) {
                    completion(LogExportResult{destination, std::nullopt, shown});
                }
            };
            if (reveal) {
                reveal(destination, finish);
            } else {
                finish(false);
            }
        });
    }
};

LogManager::Environment LogManager::systemEnvironment()
{
    Environment environment;
    const QString support = platform::StandardPaths::applicationSupport();
    if (!support.isEmpty()) {
        // When the system gives no support folder, logDirectory stays empty and nothing is ever
        // written.
        environment.logDirectory
            = support + QLatin1Char('/') + QString::fromLatin1(bundleIdentifier) + QStringLiteral("/Logs");
    }
    environment.downloadsDirectory = platform::StandardPaths::downloads();
    environment.temporaryDirectory = platform::StandardPaths::temporary();
    environment.zipExecutable = QString::fromLatin1(platform::ZipTool::defaultExecutable);
    environment.reveal = [](const QString& path, std::function<void(bool shown)> answered) {
        platform::revealInFileManager(path, std::move(answered));
    };
    return environment;
}

LogManager& LogManager::shared()
{
    // The manager is never deleted, so its destructor never runs at program exit. The
    // function-local static makes the first construction thread-safe.
    static auto* manager = new LogManager(systemEnvironment());
    return *manager;
}

LogManager::LogManager(Environment environment) : d_(std::make_shared<Core>(std::move(environment)))
{
    const QString& folder = d_->environment.logDirectory;
    // The result of mkpath is not checked. If the folder cannot be made, the later open fails and
    // prints its error.
    if (!folder.isEmpty() && !QFileInfo::exists(folder)) {
        QDir().mkpath(folder);
    }
    d_->scheduleCleanup();
}

LogManager::~LogManager()
{
    // Drains the queue while d_ still owns the Core, so the lines already logged reach the file
    // before the Core is released.
    waitUntilIdle();
}

QString LogManager::logDirectory() const
{
    return d_->environment.logDirectory;
}

void LogManager::log(const QString& message, LogLevel level)
{
    const QString line = timestampString(platform::Clock::current().now()) + QLatin1Char(' ') + logLevelTag(level)
        + QLatin1Char(' ') + message + QLatin1Char('\n');
    // An encoding error, such as an unpaired surrogate in the message, is reported by hasError.
    QStringEncoder encoder(QStringEncoder::Utf8);
    QByteArray data = encoder.encode(line);
    if (encoder.hasError()) {
        // A line that UTF-8 cannot carry unchanged is dropped.
        return;
    }
    d_->enqueue([data = std::move(data)](Core& core) { core.write(data); });
}

void LogManager::scheduleCleanup()
{
    d_->scheduleCleanup();
}

void LogManager::exportLogsInBackground(ExportCompletion completion)
{
    std::weak_ptr<Core> weak = d_;
    // The task holds the manager weakly. If the manager is destroyed before the task starts,
    // nothing is exported and `completion` is never called.
    platform::DispatchQueue::global(platform::QualityOfService::userInitiated).async([weak, completion] {
        if (auto core = weak.lock()) {
            core->exportLogs(completion);
        }
    });
}

platform::DispatchQueue& LogManager::writeQueue()
{
    return *d_->queue;
}

void LogManager::waitUntilIdle()
{
    // One sync only drains what is queued at that moment. Work queued during the drain, such as
    // the cleanup after a file open, keeps pendingTasks above zero and forces another pass.
    do {
        d_->queue->sync([] {});
    } while (d_->pendingTasks.load() > 0);
}

QString LogManager::quotedForOutput(const QString& text)
{
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': quoted += QStringLiteral("\\\""); break;
        case u'\\': quoted += QStringLiteral("\\\\"); break;
        case u'\n': quoted += QStringLiteral("\\n"); break;
        case u'\r': quoted += QStringLiteral("\\r"); break;
        case u'\t': quoted += QStringLiteral("\\t"); break;
        case u'\0': quoted += QStringLiteral("\\0"); break;
        default:
            if (u < 0x20 || u == 0x7f) {
                quoted += QStringLiteral("\\u{%1}").arg(static_cast<int>(u), 0, 16);
            } else {
                quoted += c;
            }
        }
    }
    quoted += QLatin1Char('"');
    return quoted;
}

} // namespace ambrix

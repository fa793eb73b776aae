#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ambrix {

namespace platform {
class DispatchQueue;
}

enum class LogLevel { info, warning, error };

// The tag written into a line: "[INFO]", "[WARNING]" or "[ERROR]".
QString logLevelTag(LogLevel level);

// An export failure as the caller shows it.
struct LogError {
    QString domain;
    int code = 0;
    QString localizedDescription;
};

// What an export delivers: the archive's path, or the error that ended it.
struct LogExportResult {
    QString archivePath;
    std::optional<LogError> error;
    // A file manager answered that it shows the archive; without one the user must be told
    // where it went.
    bool revealed = false;

    bool succeeded() const { return !error.has_value(); }
};

// The application's file log: one file per day ("app-yyyy-MM-dd.log") in the "Logs" folder of the
// application's support folder, files older than seven days removed, and an export of every log
// file as one zip archive into Downloads.
//
// Any thread may log; the caller only formats its line and never waits on disk. Every file
// operation runs on one serial utility queue. The log's own failures go to standard output and
// never reach the caller.
class LogManager {
public:
    static constexpr int maxRetentionDays = 7;
    // The cleanup cutoff: 7 × 86400 seconds.
    static constexpr double retentionSeconds = 604800.0;
    static constexpr const char* fileExtension = "log";
    static constexpr const char* dateFormat = "yyyy-MM-dd";
    static constexpr const char* writeQueueLabel = "com.ambrixapp.logger";
    static constexpr const char* bundleIdentifier = "app.veltrano.Ambrix";
    static constexpr const char* errorDomain = "LogManager";

    enum ErrorCode : int {
        noLogFile = -1,
        noDownloadsFolder = -2,
        noLogFolder = -3,
    };

    // Where the log lives and what it uses. shared() takes systemEnvironment(); tests pass
    // folders, a zip program and sinks of their own.
    struct Environment {
        // Empty when the system gives no Application Support folder: nothing is ever written.
        QString logDirectory;
        // The user's download folder, made when it is missing; empty when there is none.
        QString downloadsDirectory;
        // Where export staging folders are made.
        QString temporaryDirectory;
        QString zipExecutable;
        // Shows the finished archive to the user (main thread), then calls `answered` once
        // (main thread) with whether a file manager took it. May be empty.
        std::function<void(const QString& archivePath, std::function<void(bool shown)> answered)> reveal;
        // Receives each of the log's own failure texts (write queue). Empty: standard output.
        std::function<void(const QString& text)> print;
    };

    using ExportCompletion = std::function<void(const LogExportResult& result)>;

    static Environment systemEnvironment();
    static LogManager& shared();

    explicit LogManager(Environment environment);
    // Waits for the lines already logged, then lets queued work find the manager gone.
    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    QString logDirectory() const;

    // Stamps the line now and appends it to the day's file without waiting for it.
    void log(const QString& message, LogLevel level = LogLevel::info);

    // Queues a removal of the ".log" files created more than seven days ago.
    void scheduleCleanup();

    // Packs every ".log" file into Downloads/Ambrix_Logs_yyyyMMdd_HHmm.zip on a background
    // queue, reveals the archive and calls `completion` on the main queue; on failure calls it
    // with the error. Call on the main thread.
    void exportLogsInBackground(ExportCompletion completion);

    // The serial queue every write, day change and cleanup runs on.
    platform::DispatchQueue& writeQueue();
    // Blocks until the write queue has finished everything queued so far, including the work
    // that this work queued in turn (a cleanup after a file was opened).
    void waitUntilIdle();

    // The form in which the log's own failures are printed: the text in double quotes, with
    // quotes, backslashes and control characters escaped.
    static QString quotedForOutput(const QString& text);

    struct Core;

private:
    std::shared_ptr<Core> d_;
};

} // namespace ambrix

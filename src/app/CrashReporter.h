#pragma once

#include <QString>

#include <ctime>
#include <string>

namespace ambrix {

// Local crash reports. Once configured, a fatal signal (segmentation fault, bus error, illegal
// instruction, floating-point error, abort, trap) writes a plain-text report — the signal, the
// time, the version, how long the session ran and a backtrace — to "crash-<date>.txt" in the log
// folder (or "crash-<date>-<pid>.txt" when that name is taken), then ends the process with the
// signal's default action. Nothing ever leaves the machine.
//
// The backtrace starts at the crashed instruction and goes down its callers; each frame names
// its function as linked, read from the symbol table of the file it lies in, and gives the file
// and the address in that file, for addr2line when the installed file has no symbols.
//
// The handler may only use async-signal-safe calls: the report file is opened in advance (under
// a hidden pending name that the handler renames), every text is formatted by hand, and files
// are read with open, read and pread.
class CrashReporter {
public:
    static CrashReporter& shared();
    // <Application Support>/app.veltrano.Ambrix/Logs, beside the daily log files.
    static QString defaultFolder();

    CrashReporter() = default;
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Installs the handlers, writing into `folder` (created when missing). Returns false and
    // installs nothing when the folder or the report file cannot be made. A second call while
    // configured does nothing and returns true.
    bool configure(const QString& folder, const QString& version = defaultVersionText());
    bool isConfigured() const;
    // Usage collection, local only: from now on a report also tells how long the session ran.
    void startUsageCollection();
    // Puts the previous handlers back and removes the unused report file.
    void uninstall();

    // "1.0.0 (1)".
    static QString defaultVersionText();
    // The report's file name for a crash at `time` (seconds since 1970) in a zone
    // `utcOffsetSeconds` east of UTC: "crash-yyyy-MM-dd-HHmmss.txt".
    static std::string reportFileName(std::time_t time, long utcOffsetSeconds);
};

} // namespace ambrix

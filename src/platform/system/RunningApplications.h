#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

namespace ambrix::platform {

// One running application as the workspace reports it.
struct RunningApplication {
    pid_t processIdentifier = 0;
    // Empty when the application is no bundle or its Info.plist names no identifier.
    QString bundleIdentifier;
    // The bundle folder the executable was started from; empty for other programs.
    QString bundlePath;
};

// The workspace's running applications, with forced termination. The shared instance is the
// system one unless a test installed another. Main thread only.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // Every running application of the current user except this process itself: the launcher
    // never offers to force-quit itself, nor another user's programs.
    virtual QList<RunningApplication> runningApplications() const = 0;
    // Sends a forced termination (SIGKILL on Linux). Returns whether the request was delivered.
    virtual bool forceTerminate(pid_t processIdentifier) = 0;
    // Whether the process has ended (a process that only waits to be reaped counts as ended).
    virtual bool isTerminated(pid_t processIdentifier) const = 0;

    static RunningApplications& shared();
    // Installs an instance (not owned); nullptr restores the system one.
    static void install(RunningApplications* applications);
};

// Linux: the current user's processes of /proc (real user id) whose executable lies in
// "<bundle>.app/Contents/MacOS/"; the identifier comes from that bundle's Info.plist.
class SystemRunningApplications final : public RunningApplications {
public:
    // `procRoot` is where the process table is read ("/proc"; tests may point elsewhere).
    explicit SystemRunningApplications(QString procRoot = QStringLiteral("/proc"));

    QList<RunningApplication> runningApplications() const override;
    bool forceTerminate(pid_t processIdentifier) override;
    bool isTerminated(pid_t processIdentifier) const override;

    // The bundle an executable path lies in: the folder ending in ".app" that holds
    // "Contents/MacOS/<file>" directly. Empty for any other path.
    static QString bundlePathForExecutable(const QString& executablePath);

private:
    QString procRoot_;
};

} // namespace ambrix::platform

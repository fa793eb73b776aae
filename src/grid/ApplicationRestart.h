#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace ambrix {

// Starts a new instance of the application and ends this one. The new instance would find the
// single-instance name taken and hand itself over to this one, so the name is released first and
// taken back if the start fails. The program is this process's own executable by its absolute
// path, started with an argument list (no shell) that names this process (replacingArgument):
// the new instance waits for it to end before it takes the keys, the taps and the store, which
// this one holds until its quit is over.
struct ApplicationRestart {
    std::function<QString()> executablePath;
    std::function<void()> releaseInstanceName;
    std::function<void()> reclaimInstanceName;
    // Starts the program detached; false with the reason when it could not be started.
    std::function<bool(const QString& program, QString* error)> startDetached;
    std::function<void()> terminate;
    // Where the failure goes; empty: the log.
    std::function<void(const QString& message)> logFailure;

    static ApplicationRestart standard();

    // "--replacing=<pid>": the argument that marks the start of a restart, naming the process
    // that it replaces.
    static QString replacingArgument(qint64 pid);
    // The process that the arguments (the program first) name as replaced; none without that
    // argument or with an unreadable process id.
    static std::optional<qint64> replacedProcess(const QStringList& arguments);

    // True when the new instance started (this one then terminates). On failure the reason is
    // logged as "Failed to restart app: …" and this instance keeps running.
    bool run() const;
};

} // namespace ambrix

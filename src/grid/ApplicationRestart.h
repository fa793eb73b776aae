#pragma once

#include <QString>

#include <functional>

namespace ambrix {

// Starts a new instance of the application and ends this one. The new instance would find the
// single-instance name taken and hand itself over to this one, so the name is released first and
// taken back if the start fails. The program is this process's own executable by its absolute
// path, started with an argument list (no shell).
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

    // True when the new instance started (this one then terminates). On failure the reason is
    // logged as "Failed to restart app: …" and this instance keeps running.
    bool run() const;
};

} // namespace ambrix

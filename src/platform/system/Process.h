#pragma once

#include <QString>
#include <QStringList>

namespace ambrix::platform {

// The outcome of running a program to its end.
struct ProcessResult {
    // False when the program could not be started; `errorDescription` then says why.
    bool started = false;
    // The exit status; for a program killed by a signal, the signal's number.
    int exitStatus = 0;
    bool crashed = false;
    QString errorDescription;
};

// Runs programs with an argument list, never through a shell.
namespace Process {

// Starts `program` with `arguments` in `workingFolder` (empty: the current folder) and waits for
// it to end. Standard input is empty, standard output is discarded and standard error is passed
// through. Blocks the calling thread: call it from background work only.
ProcessResult run(const QString& program, const QStringList& arguments, const QString& workingFolder);

} // namespace Process

} // namespace ambrix::platform

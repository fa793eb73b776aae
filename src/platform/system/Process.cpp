/*
 * Runs one program to its end through QProcess, with no shell, reading from the null device,
 * discarding standard output and forwarding standard error, and sums the outcome up as a
 * ProcessResult.
 */
#include "platform/system/Process.h"

#include <QProcess>

namespace ambrix::platform::Process {

ProcessResult run(const QString& program, const QStringList& arguments, const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    ProcessResult result;
    process.start();
    // -1 waits without a time limit. A program that fails to start returns with `started` false
    // and Qt's error text.
    if (!process.waitForStarted(-1)) {
        result.errorDescription = process.errorString();
        return result;
    }
    result.started = true;
    process.waitForFinished(-1);
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = process.exitCode();
    // A crash with exit code 0 gives -1, so callers checking for 0 never take a crash as success.
    if (result.crashed && result.exitStatus == 0) {
        // Never let a program that died report success.
        result.exitStatus = -1;
    }
    return result;
}

} // namespace ambrix::platform::Process

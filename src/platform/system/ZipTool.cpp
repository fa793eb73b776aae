/*
 * Runs the configured zip executable with an argument list in a working folder through
 * Process::run.
 */
#include "platform/system/ZipTool.h"

namespace ambrix::platform {

ZipTool::ZipTool(QString executable) : executable_(std::move(executable)) {}

ProcessResult ZipTool::run(const QStringList& arguments, const QString& workingFolder) const
{
    return Process::run(executable_, arguments, workingFolder);
}

} // namespace ambrix::platform

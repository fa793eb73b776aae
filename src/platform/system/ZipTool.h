#pragma once

#include "platform/system/Process.h"

#include <QString>
#include <QStringList>

namespace ambrix::platform {

// The system's zip program. Tests substitute a program of their own by path.
class ZipTool {
public:
    static constexpr const char* defaultExecutable = "/usr/bin/zip";

    explicit ZipTool(QString executable = QString::fromLatin1(defaultExecutable));

    QString executable() const { return executable_; }

    // Runs the tool with `arguments` (a list, never a shell string) in `workingFolder`.
    ProcessResult run(const QStringList& arguments, const QString& workingFolder) const;

private:
    QString executable_;
};

} // namespace ambrix::platform

#pragma once

#include "app/LogManager.h"
#include "platform/system/Process.h"
#include "uninstall/UninstallPaths.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ambrix {



// Moves an application bundle that the user may not move into the user's Trash with
// administrator rights, through pkexec (polkit asks for the password). Only a bundle directly
// or deeper inside the Applications folder qualifies, and the privileged program is given an
// argument list: no shell ever sees a path.
class AdministratorTrash {
public:
    struct Environment {
        UninstallPaths paths;
        // Where pkexec is; empty when the system has none (the fallback then cannot run).
        QString pkexec;
        // Runs a program to its end with an argument list.
        std::function<platform::ProcessResult(const QString& program, const QStringList& arguments)> run;
        std::function<void(const QString& message, LogLevel level)> log;
    };

    // What would be run for one bundle.
    struct Command {
        QString program;
        QStringList arguments;
        QString destination;
    };

    explicit AdministratorTrash(Environment environment);

    static Environment systemEnvironment(const UninstallPaths& paths,
                                         std::function<void(const QString&, LogLevel)> log);

    // Whether `path` may be moved with administrator rights: it lies below the Applications
    // folder (not the folder itself), ends in ".app", is outside "/System/", holds no control
    // character, and its parent folder, with every link resolved, still lies inside the
    // (resolved) Applications folder, so a link cannot redirect the privileged move.
    bool canUse(const QString& path) const;

    // The privileged move of `source` to `destination`: pkexec running mv, which never replaces
    // an existing destination and never moves into a folder of that name.
    Command command(const QString& source, const QString& destination) const;

    // The whole fallback: true when the item is now in the Trash (or was already gone).
    bool moveToTrash(const QString& path) const;

private:
    Environment environment_;
};

} // namespace ambrix

/*
 * Restarts the application by starting its own executable as a detached process and then quitting
 * this one. standard() fills the struct's function members with the real steps: find the absolute
 * executable path, release and reclaim the session-bus service named by the application domain,
 * start detached with replacingArgument of this process's id as the only argument, and quit. run()
 * calls them in that order and reclaims the name when the start fails; replacedProcess reads the
 * argument back in the new instance.
 */
#include "grid/ApplicationRestart.h"

#include "app/LogManager.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QProcess>

namespace ambrix {

ApplicationRestart ApplicationRestart::standard()
{
    ApplicationRestart restart;
    restart.executablePath = [] { return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath(); };
    restart.releaseInstanceName = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Without a connected session bus there is no name to release, and nothing is done.
        if (bus.isConnected()) {
            bus.unregisterService(platform::UserDefaults::applicationDomain());
        }
    };
    restart.reclaimInstanceName = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()) {
            bus.registerService(platform::UserDefaults::applicationDomain());
        }
    };
    restart.startDetached = [](const QString& program, QString* error) {
        QProcess process;
        process.setProgram(program);
        // The new process gets only the marker naming this process's id, e.g. "--replacing=4321";
        // no other argument of this instance is passed on.
        process.setArguments({replacingArgument(QCoreApplication::applicationPid())});
        if (process.startDetached()) {
            return true;
        }
        if (error) {
            *error = process.errorString();
        }
        return false;
    };
    restart.terminate = [] { QCoreApplication::quit(); };
    return restart;
}

namespace {

const QString replacingPrefix = QStringLiteral("--replacing=");

} // namespace

QString ApplicationRestart::replacingArgument(qint64 pid)
{
    return replacingPrefix + QString::number(pid);
}

std::optional<qint64> ApplicationRestart::replacedProcess(const QStringList& arguments)
{
    // Skips the first entry, the program. The first marker with a positive number wins:
    // "--replacing=abc" and "--replacing=0" are passed over.
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(replacingPrefix)) {
            bool ok = false;
            const qint64 pid = argument.mid(replacingPrefix.size()).toLongLong(&ok);
            if (ok && pid > 0) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

bool ApplicationRestart::run() const
{
    const QString program = executablePath ? executablePath() : QString();
    QString error;
    bool started = false;
    bool released = false;
    // An empty or relative path is refused before anything is released, so the name stays held.
    if (program.isEmpty() || !QFileInfo(program).isAbsolute()) {
        error = QStringLiteral("the application's executable could not be found");
    } else {
        if (releaseInstanceName) {
            releaseInstanceName();
            released = true;
        }
        started = startDetached && startDetached(program, &error);
    }
    if (!started) {
        // The name is taken back only when this call gave it up.
        if (released && reclaimInstanceName) {
            reclaimInstanceName();
        }
        const QString message = QStringLiteral("Failed to restart app: ") + error;
        if (logFailure) {
            logFailure(message);
        } else {
            LogManager::shared().log(message, LogLevel::error);
        }
        return false;
    }
    if (terminate) {
        terminate();
    }
    return true;
}

} // namespace ambrix

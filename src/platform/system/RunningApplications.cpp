#include "platform/system/RunningApplications.h"

#include "platform/bundle/BundleReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <optional>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace ambrix::platform {

namespace {

std::atomic<RunningApplications*> installed{nullptr};

// The state letter of /proc/<pid>/stat: the field after the parenthesised command name, which
// may itself hold spaces and parentheses.
char processState(const QString& procRoot, pid_t pid)
{
    QFile file(procRoot + u'/' + QString::number(pid) + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray stat = file.read(4096);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size()) {
        return 0;
    }
    return stat.at(close + 2);
}

// The real user of a process: the first number of the "Uid:" line of /proc/<pid>/status.
// None when it cannot be read (the process is gone, or the table hides it).
std::optional<uid_t> processOwner(const QString& procRoot, pid_t pid)
{
    QFile file(procRoot + u'/' + QString::number(pid) + QStringLiteral("/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.read(16384).split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("Uid:")) {
            const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
            bool ok = false;
            const qulonglong uid = fields.isEmpty() ? 0 : fields.first().toULongLong(&ok);
            return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

RunningApplications& RunningApplications::shared()
{
    if (RunningApplications* applications = installed.load()) {
        return *applications;
    }
    static SystemRunningApplications system;
    return system;
}

void RunningApplications::install(RunningApplications* applications)
{
    installed.store(applications);
}

SystemRunningApplications::SystemRunningApplications(QString procRoot)
    : procRoot_(std::move(procRoot))
{
}

QString SystemRunningApplications::bundlePathForExecutable(const QString& executablePath)
{
    const QString path = QDir::cleanPath(executablePath);
    const QString macos = QFileInfo(path).absolutePath();
    const QString contents = QFileInfo(macos).absolutePath();
    const QString bundle = QFileInfo(contents).absolutePath();
    if (QFileInfo(macos).fileName() != QStringLiteral("MacOS") || QFileInfo(contents).fileName() != QStringLiteral("Contents")
        || !BundleReader::hasApplicationExtension(bundle)) {
        return {};
    }
    return bundle;
}

QList<RunningApplication> SystemRunningApplications::runningApplications() const
{
    QList<RunningApplication> result;
    const pid_t self = ::getpid();
    const uid_t selfUser = ::getuid();
    const QStringList entries = QDir(procRoot_).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (!numeric || pid < 1 || pid == self) {
            continue;
        }
        const char state = processState(procRoot_, pid);
        if (state == 'Z' || state == 'X' || state == 0) {
            continue;
        }
        // Another user's instance of the same bundle is not this user's to quit (and could not
        // be force-quit anyway).
        if (processOwner(procRoot_, pid) != std::optional<uid_t>(selfUser)) {
            continue;
        }
        // The link reads " (deleted)" after the file was replaced; such a process still runs
        // from where the bundle was.
        QString executable = QFile::symLinkTarget(procRoot_ + u'/' + entry + QStringLiteral("/exe"));
        if (executable.endsWith(QStringLiteral(" (deleted)"))) {
            executable.chop(10);
        }
        const QString bundle = bundlePathForExecutable(executable);
        if (bundle.isEmpty()) {
            continue;
        }
        RunningApplication application;
        application.processIdentifier = pid;
        application.bundlePath = bundle;
        if (const auto info = BundleReader::read(bundle)) {
            application.bundleIdentifier = info->bundleIdentifier();
        }
        result.append(application);
    }
    return result;
}

bool SystemRunningApplications::forceTerminate(pid_t processIdentifier)
{
    if (processIdentifier < 1 || processIdentifier == ::getpid()) {
        return false;
    }
    return ::kill(processIdentifier, SIGKILL) == 0;
}

bool SystemRunningApplications::isTerminated(pid_t processIdentifier) const
{
    if (processIdentifier < 1) {
        return true;
    }
    const char state = processState(procRoot_, processIdentifier);
    return state == 0 || state == 'Z' || state == 'X';
}

} // namespace ambrix::platform

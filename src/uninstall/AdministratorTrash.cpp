/*
 * Moves an application bundle into the user's freedesktop-style Trash with administrator rights.
 * canUse vets the path. moveToTrash then picks a free name in Trash/files, writes the .trashinfo
 * record as the user, runs mv under pkexec and checks the file system afterwards. The injected
 * Environment carries the paths, the pkexec location, the process runner and the log, so tests can
 * replace each one. A step that fails removes the info file it wrote, unless the bundle did reach
 * the Trash.
 */
#include "uninstall/AdministratorTrash.h"

#include "platform/files/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace ambrix {

namespace {

// Uses lstat rather than stat, so a link is judged by itself and a dangling link still counts as
// present.
bool lexists(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Control characters include newlines and tabs, and any path holding one is refused for the
// privileged command.
bool hasControlCharacter(const QString& text)
{
    for (const QChar character : text) {
        if (character.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// The appended slash keeps a sibling such as "/opt/Apps2" from matching "/opt/Apps". The folder
// itself counts as inside.
bool isInside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

} // namespace

AdministratorTrash::AdministratorTrash(Environment environment)
    : environment_(std::move(environment))
{
}

AdministratorTrash::Environment AdministratorTrash::systemEnvironment(
    const UninstallPaths& paths, std::function<void(const QString&, LogLevel)> log)
{
    Environment environment;
    environment.paths = paths;
    environment.pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    environment.run = [](const QString& program, const QStringList& arguments) {
        return platform::Process::run(program, arguments, QString());
    };
    environment.log = std::move(log);
    return environment;
}

bool AdministratorTrash::canUse(const QString& path) const
{
    // Both paths are cleaned first, so "..", repeated slashes or a trailing slash cannot slip past
    // the textual prefix test.
    const QString applications = QDir::cleanPath(environment_.paths.applicationsFolder);
    const QString source = QDir::cleanPath(path);
    if (applications.isEmpty() || !source.startsWith(applications + u'/') || source == applications
        || !source.endsWith(QStringLiteral(".app")) || source.startsWith(QStringLiteral("/System/"))
        || hasControlCharacter(source)) {
        return false;
    }
    // canonicalFilePath is empty for a path that does not exist, so an Applications folder or
    // parent that cannot be resolved refuses the move.
    const QString realApplications = QFileInfo(applications).canonicalFilePath();
    const QString realParent = QFileInfo(QFileInfo(source).absolutePath()).canonicalFilePath();
    return !realApplications.isEmpty() && !realParent.isEmpty() && isInside(realParent, realApplications);
}

AdministratorTrash::Command AdministratorTrash::command(const QString& source, const QString& destination) const
{
    // The "--" ends mv's options, so a source that starts with "-" is still read as a path. The
    // destination is returned too, so the caller can check it afterwards.
    return {environment_.pkexec,
            {QStringLiteral("/bin/mv"), QStringLiteral("--no-clobber"), QStringLiteral("--no-target-directory"),
             QStringLiteral("--"), source, destination},
            destination};
}

bool AdministratorTrash::moveToTrash(const QString& path) const
{
    // The path is made absolute before the check, so a relative path is judged against the current
    // working directory.
    const QString source = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!canUse(source)) {
        return false;
    }
    // A bundle that is already gone counts as trashed, and nothing is written for it.
    if (!lexists(source)) {
        return true;
    }
    const QString trash = environment_.paths.trash();
    const QString files = trash + QStringLiteral("/files");
    const QString infoFolder = trash + QStringLiteral("/info");
    QDir().mkpath(files);
    QDir().mkpath(infoFolder);
    // A name counts as taken when either the files folder or the info folder already holds it.
    const QString name = platform::Trash::firstFreeName(QFileInfo(source).fileName(), [&](const QString& candidate) {
        return lexists(files + u'/' + candidate) || lexists(infoFolder + u'/' + candidate + QStringLiteral(".trashinfo"));
    });
    const QString destination = files + u'/' + name;
    // This check comes before the info file is written, so a system without pkexec leaves no
    // orphan record behind.
    if (environment_.pkexec.isEmpty()) {
        environment_.log(QStringLiteral("Uninstall admin trash fallback failed to create script for path=") + source,
                         LogLevel::error);
        return false;
    }
    // The info file is the user's own and written first, so the Trash can restore the bundle.
    const QString infoPath = infoFolder + u'/' + name + QStringLiteral(".trashinfo");
    QFile info(infoPath);
    // NewOnly fails when an info file appeared after the name was chosen, instead of overwriting
    // another item's record. A failed write removes the file.
    if (!info.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || info.write(platform::Trash::makeTrashInfo(source, QDateTime::currentDateTime())) < 0) {
        environment_.log(QStringLiteral("Uninstall admin trash fallback failed to create script for path=") + source,
                         LogLevel::error);
        info.remove();
        return false;
    }
    info.close();

    const Command move = command(source, destination);
    const platform::ProcessResult result = environment_.run(move.program, move.arguments);
    // When the process never started, its error text is logged; otherwise the exit status and
    // crash flag are logged. The info file is then removed, so the Trash lists no item that is
    // absent.
    if (!result.started || result.crashed || result.exitStatus != 0) {
        const QString error = !result.started ? result.errorDescription
                                              : QStringLiteral("{exitStatus = %1; crashed = %2}")
                                                    .arg(result.exitStatus)
                                                    .arg(result.crashed ? QStringLiteral("true") : QStringLiteral("false"));
        environment_.log(QStringLiteral("Uninstall admin trash fallback failed for path=") + source
                             + QStringLiteral(", error=") + error,
                         LogLevel::error);
        QFile::remove(infoPath);
        return false;
    }
    // The exit status alone is not trusted: success also needs the source gone and the destination
    // present.
    if (!lexists(source) && lexists(destination)) {
        return true;
    }
    environment_.log(QStringLiteral("Uninstall admin trash fallback completed without expected move, source=") + source
                         + QStringLiteral(", destination=") + destination,
                     LogLevel::error);
    // The info file stays when the destination exists, because it then describes an item that
    // really is in the Trash.
    if (!lexists(destination)) {
        QFile::remove(infoPath);
    }
    return false;
}

} // namespace ambrix

#include "platform/workspace/Workspace.h"

#include "platform/bundle/BundleReader.h"

#include <QFileInfo>
#include <QProcess>

#include <atomic>

namespace ambrix::platform {

namespace {
std::atomic<Workspace*> installedWorkspace{nullptr};
}

Workspace& Workspace::shared()
{
    if (Workspace* installed = installedWorkspace.load()) {
        return *installed;
    }
    static SystemWorkspace* system = new SystemWorkspace;
    return *system;
}

void Workspace::install(Workspace* workspace)
{
    installedWorkspace.store(workspace);
}

bool SystemWorkspace::openApplication(const QUrl& url)
{
    if (!url.isLocalFile()) {
        return false;
    }
    const LinkResolution bundle = BundleReader::resolveLinks(url.toLocalFile());
    if (!bundle.isResolved()) {
        return false;
    }
    const std::optional<BundleInfo> info = BundleReader::read(bundle.path);
    if (!info) {
        return false;
    }
    const QString executable = info->executablePath();
    const QFileInfo file(executable);
    if (executable.isEmpty() || !file.isFile() || !file.isExecutable()) {
        return false;
    }
    // Started as its own process, outliving the launcher, from the root folder as a desktop
    // launch would; the argument list is empty and no shell is involved.
    return QProcess::startDetached(executable, QStringList(), QStringLiteral("/"));
}

ApplicationDates SystemWorkspace::applicationDates(const QUrl& url) const
{
    if (!url.isLocalFile()) {
        return {};
    }
    return WorkspaceDates::read(url.toLocalFile());
}

} // namespace ambrix::platform

#include "catalog/CatalogEnvironment.h"

#include "platform/bundle/BundlePaths.h"
#include "platform/files/StandardPaths.h"

#include <QFileInfo>

#include <mutex>

namespace ambrix {

namespace {

using platform::BundlePaths::isSameOrInside;
using platform::BundlePaths::standardized;

std::mutex& environmentMutex()
{
    static std::mutex mutex;
    return mutex;
}

CatalogEnvironment& installedEnvironment()
{
    static CatalogEnvironment environment;
    return environment;
}

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

} // namespace

CatalogEnvironment CatalogEnvironment::current()
{
    std::lock_guard lock(environmentMutex());
    return installedEnvironment();
}

void CatalogEnvironment::setCurrent(const CatalogEnvironment& environment)
{
    std::lock_guard lock(environmentMutex());
    installedEnvironment() = environment;
}

QString CatalogEnvironment::homePath() const
{
    return home.isEmpty() ? platform::StandardPaths::home() : home;
}

QString CatalogEnvironment::systemPath(const QString& path) const
{
    if (rootPrefix.isEmpty()) {
        return path;
    }
    QString prefix = rootPrefix;
    while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/'))) {
        prefix.chop(1);
    }
    return path.startsWith(QLatin1Char('/')) ? prefix + path : prefix + QLatin1Char('/') + path;
}

QString CatalogEnvironment::logicalPath(const QString& path) const
{
    if (rootPrefix.isEmpty()) {
        return path;
    }
    const QString prefix = standardized(rootPrefix);
    const QString real = standardized(path);
    if (real == prefix) {
        return QStringLiteral("/");
    }
    if (!isSameOrInside(real, prefix)) {
        return {};
    }
    return prefix == QLatin1String("/") ? real : real.mid(prefix.size());
}

QString CatalogEnvironment::scanPath(const AppDirectoryPath& folder, bool isDefault) const
{
    switch (folder.kind()) {
    case AppDirectoryPath::Kind::userHome: return homePath() + folder.payload();
    case AppDirectoryPath::Kind::system: return isDefault ? systemPath(folder.payload()) : folder.payload();
    case AppDirectoryPath::Kind::external: return folder.payload();
    }
    return folder.payload();
}

bool CatalogEnvironment::isInSystemAppDirectory(const QUrl& url) const
{
    if (rootPrefix.isEmpty()) {
        return ambrix::isInSystemAppDirectory(url);
    }
    const QString logical = logicalPath(localPath(url));
    return !logical.isEmpty() && ambrix::isInSystemAppDirectory(QUrl::fromLocalFile(logical));
}

bool CatalogEnvironment::isBelowSystemFolder(const QUrl& url, const QString& folder) const
{
    const QString logical = logicalPath(localPath(url));
    return !logical.isEmpty() && logical.startsWith(folder + QLatin1Char('/'));
}

QStringList CatalogEnvironment::volumeRoots() const
{
    return {systemPath(QStringLiteral("/Volumes")), systemPath(QStringLiteral("/media")),
            systemPath(QStringLiteral("/run/media")), systemPath(QStringLiteral("/mnt"))};
}

platform::MountTable CatalogEnvironment::mounts() const
{
    return mountTable ? mountTable() : platform::MountTable::current();
}

bool CatalogEnvironment::isExternalFolderAvailable(const QString& path) const
{
    return isExternalFolderAvailable(path, mounts());
}

bool CatalogEnvironment::isExternalFolderAvailable(const QString& path, const platform::MountTable& table) const
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return false;
    }
    const QString folder = standardized(path);
    const QStringList roots = volumeRoots();
    for (const QString& root : roots) {
        const QString volumeRoot = standardized(root);
        if (isSameOrInside(folder, volumeRoot)) {
            // The volume root itself ("/media") is never a removable volume.
            return platform::Mounts::isOnVolumeMountedBelow(folder, volumeRoot, table);
        }
    }
    return true;
}

ScopedCatalogEnvironment::ScopedCatalogEnvironment(const CatalogEnvironment& environment)
    : previous_(CatalogEnvironment::current())
{
    CatalogEnvironment::setCurrent(environment);
}

ScopedCatalogEnvironment::~ScopedCatalogEnvironment()
{
    CatalogEnvironment::setCurrent(previous_);
}

} // namespace ambrix

/*
 * Finds an application bundle's Info.plist, reads it, and derives paths from it. read() tries the
 * paths from infoPlistCandidates() in order and keeps the first one that readInfoDictionary()
 * parses as a dictionary. BundleInfo then places the executable and the icon relative to the
 * folder holding that plist, adding MacOS/ or Resources/ only when that folder is named
 * "Contents". Names taken from the plist must pass isPlainFileName() before they are joined.
 * resolveLinks() stands apart from the rest: it walks a chain of symbolic links with lstat and
 * readlink.
 */
#include "platform/bundle/BundleReader.h"

#include "platform/defaults/PropertyList.h"
#include "platform/files/BundlePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace ambrix::platform {

namespace {

// A name that stays inside the folder it is joined to.
bool isPlainFileName(const QString& name)
{
    // Refusing '/', "." and ".." means joined() can only add one component below the folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString joined(const QString& folder, const QString& name)
{
    // Avoids a doubled slash: "/Apps/" and "X" give "/Apps/X", as do "/Apps" and "X".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

QString BundleInfo::string(const char* key) const
{
    const QVariant value = infoDictionary.value(QString::fromLatin1(key));
    // A number or any other non-string value under the key gives an empty string, not its text
    // form.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString BundleInfo::infoFolder() const
{
    return QFileInfo(infoPlistPath).path();
}

QString BundleInfo::executablePath() const
{
    const QString folder = infoFolder();
    // Not ordinary means a wrapped bundle, where the executable and icon sit beside the plist
    // itself.
    const bool ordinary = BundlePaths::lastComponent(folder) == QLatin1String("Contents");
    QString name = string(InfoKeys::executable);
    // This tests whether the key is present, not whether its value is empty. A present key with a
    // non-string value gives an empty name, which is rejected below instead of falling back.
    if (!infoDictionary.contains(QString::fromLatin1(InfoKeys::executable))) {
        // Without the key the executable carries the bundle's own name.
        const QString bundleFolder = ordinary ? QFileInfo(folder).path() : folder;
        // For example, folder "/Apps/Foo.app/Contents" gives bundleFolder "/Apps/Foo.app" and the
        // name "Foo".
        name = BundlePaths::deletingApplicationExtension(BundlePaths::lastComponent(bundleFolder)).toString();
    }
    if (!isPlainFileName(name)) {
        return {};
    }
    return ordinary ? joined(folder, QStringLiteral("MacOS/") + name) : joined(folder, name);
}

QString BundleInfo::iconFilePath() const
{
    QString name = string(InfoKeys::iconFile);
    if (!isPlainFileName(name)) {
        return {};
    }
    // "Icon" becomes "Icon.icns"; "Icon.png" is kept as it is.
    if (BundlePaths::pathExtension(name).isEmpty()) {
        name += QStringLiteral(".icns");
    }
    const QString folder = infoFolder();
    const bool ordinary = BundlePaths::lastComponent(folder) == QLatin1String("Contents");
    const QString path = ordinary ? joined(folder, QStringLiteral("Resources/") + name) : joined(folder, name);
    // Unlike executablePath(), this returns a path only when the file exists.
    return QFileInfo(path).isFile() ? path : QString();
}

namespace BundleReader {

bool hasApplicationExtension(const QString& path)
{
    const QString name = BundlePaths::lastComponent(path);
    // The name gets shorter only when a ".app" extension was removed.
    return BundlePaths::deletingApplicationExtension(name).size() < name.size();
}

bool isBundle(const QString& path)
{
    // QFileInfo::isDir follows links, so a link to a bundle folder counts as a bundle.
    if (!hasApplicationExtension(path) || !QFileInfo(path).isDir()) {
        return false;
    }
    const QStringList candidates = infoPlistCandidates(path);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            return true;
        }
    }
    return false;
}

LinkResolution resolveLinks(const QString& path, int maxHops)
{
    LinkResolution result;
    result.path = path;
    if (path.isEmpty()) {
        return result;
    }
    QSet<QString> seen;
    QString current = BundlePaths::standardized(path);
    for (;;) {
        struct stat info {};
        // lstat examines the link itself rather than its target, so each hop can be seen.
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
            // ELOOP: a folder on the way is itself part of a link cycle.
            result.status = errno == ELOOP ? LinkResolution::Status::loop : LinkResolution::Status::broken;
            result.path = current;
            return result;
        }
        if (!S_ISLNK(info.st_mode)) {
            result.status = LinkResolution::Status::resolved;
            result.path = current;
            return result;
        }
        // A repeated path is reported as a loop before the hop limit is checked, so a short cycle
        // never reports tooManyHops.
        if (seen.contains(current)) {
            result.status = LinkResolution::Status::loop;
            result.path = current;
            return result;
        }
        if (result.hops >= maxHops) {
            result.status = LinkResolution::Status::tooManyHops;
            result.path = current;
            return result;
        }
        seen.insert(current);

        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), buffer, sizeof buffer);
        // A result that fills the whole buffer may have been cut short, so it is treated as
        // broken.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
            result.status = LinkResolution::Status::broken;
            result.path = current;
            return result;
        }
        const QString target = QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(length)));
        // A relative target is taken from the link's own folder: link "/a/b/l" pointing to "../c"
        // becomes "/a/c" after standardizing.
        current = BundlePaths::standardized(QDir::isAbsolutePath(target)
                                                ? target
                                                : joined(QFileInfo(current).path(), target));
        ++result.hops;
    }
}

std::optional<QVariantMap> readInfoDictionary(const QString& plistPath)
{
    // Only a regular file is opened: a pipe or a device named Info.plist would block or
    // never end.
    const QFileInfo info(plistPath);
    // The size check here avoids opening oversized files; readFile enforces the same bound again
    // while reading.
    if (!info.isFile() || info.size() > maxInfoPlistBytes) {
        return std::nullopt;
    }
    const std::optional<QVariant> value = PropertyList::readFile(plistPath, maxInfoPlistBytes);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value->toMap();
}

QStringList infoPlistCandidates(const QString& bundlePath)
{
    QStringList candidates = {joined(bundlePath, QStringLiteral("Contents/Info.plist")),
                              joined(bundlePath, QStringLiteral("WrappedBundle/Info.plist"))};
    const QDir wrapper(joined(bundlePath, QStringLiteral("Wrapper")));
    const QStringList entries =
        wrapper.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (BundlePaths::pathExtension(entry) == QLatin1String("app")) {
            candidates.append(joined(wrapper.path(), entry + QStringLiteral("/Info.plist")));
        }
    }
    return candidates;
}

std::optional<BundleInfo> read(const QString& bundlePath)
{
    if (bundlePath.isEmpty() || !QFileInfo(bundlePath).isDir()) {
        return std::nullopt;
    }
    const QStringList candidates = infoPlistCandidates(bundlePath);
    for (const QString& candidate : candidates) {
        // A candidate that is missing or malformed is skipped, and the next one is tried.
        if (std::optional<QVariantMap> dictionary = readInfoDictionary(candidate)) {
            BundleInfo info;
            info.bundlePath = bundlePath;
            info.infoPlistPath = candidate;
            info.infoDictionary = std::move(*dictionary);
            return info;
        }
    }
    return std::nullopt;
}

} // namespace BundleReader

} // namespace ambrix::platform

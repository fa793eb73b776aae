#include "catalog/ApplicationScanner.h"

#include "app/Bundle.h"
#include "catalog/AppEntity.h"
#include "catalog/BundleMetadataCache.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/LocalizedCompare.h"
#include "catalog/ScannedItems.h"
#include "platform/bundle/BundleReader.h"
#include "platform/files/BundlePaths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringBuilder>
#include <QUuid>

#include <algorithm>
#include <sys/stat.h>

namespace ambrix {

namespace {

namespace BundleReader = platform::BundleReader;
namespace BundlePaths = platform::BundlePaths;
using platform::BundleInfo;

// Items deeper than this below a scanned folder are not looked at (1: the folder's children).
constexpr int kMaxScanLevel = 3;

const QChar kKeySeparator(0x1F);

// Folder types whose contents a scan never enters: their insides belong to the item.
bool isPackageName(const QString& name)
{
    static const QStringList extensions = {QStringLiteral("app"), QStringLiteral("bundle"),
                                           QStringLiteral("framework"), QStringLiteral("plugin")};
    const QString extension = BundlePaths::pathExtension(name);
    if (extension.isEmpty()) {
        return false;
    }
    for (const QString& known : extensions) {
        if (extension.compare(known, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString stringValue(const QVariantMap& dictionary, const char* key)
{
    const QVariant value = dictionary.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

ApplicationScanner::ApplicationBundleMetadata metadataFrom(const QVariantMap& dictionary)
{
    namespace Keys = platform::InfoKeys;
    return {stringValue(dictionary, Keys::bundleIdentifier), stringValue(dictionary, Keys::bundleName),
            stringValue(dictionary, Keys::shortVersion), stringValue(dictionary, Keys::bundleVersion),
            stringValue(dictionary, Keys::categoryType)};
}

BundleMetadataCache::Info infoFrom(const QVariantMap& dictionary)
{
    namespace Keys = platform::InfoKeys;
    return {stringValue(dictionary, Keys::bundleIdentifier), stringValue(dictionary, Keys::bundleName),
            stringValue(dictionary, Keys::bundleDisplayName), stringValue(dictionary, Keys::shortVersion),
            stringValue(dictionary, Keys::bundleVersion), stringValue(dictionary, Keys::categoryType)};
}

// Whether the Info.plist at `plist` is a file of a size the reader takes that still cannot be
// read to its end (an I/O error, a network mount gone offline): what it says is unknown, which
// is not the same as a bundle that says nothing. Only asked once the reader has failed.
bool isUnreadableFile(const QString& plist, const BundleMetadataCache::Stamp& stamp)
{
    if (stamp.size > BundleReader::maxInfoPlistBytes) {
        return false;
    }
    QFile file(plist);
    if (!file.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray bytes = file.readAll();
    return file.error() != QFileDevice::NoError || bytes.size() != stamp.size;
}

// What the bundle at `target` says about itself.
struct BundleLookup {
    enum class Status {
        read,       // `info` holds what it says
        unreadable, // its Info.plist is there but could not be read: unknown
    };
    Status status = Status::read;
    BundleMetadataCache::Info info;
};

// Its Contents/Info.plist, unread when the cache holds it unchanged, else the other places the
// bundle reader looks. A bundle folder whose Info.plist is missing, unparsable, not a dictionary
// or over the reader's size cap is still an application: it says nothing about itself (empty
// bundle values; the name comes from its file name). None for a target that is no folder.
std::optional<BundleLookup> bundleInfoAt(const QString& target)
{
    BundleMetadataCache& cache = BundleMetadataCache::shared();
    const QString plist = joined(target, QStringLiteral("Contents/Info.plist"));
    const std::optional<BundleMetadataCache::Stamp> stamp = BundleMetadataCache::stampOf(plist);
    if (stamp) {
        if (std::optional<BundleMetadataCache::Info> cached = cache.lookup(plist, *stamp)) {
            return BundleLookup{BundleLookup::Status::read, std::move(*cached)};
        }
        if (const std::optional<QVariantMap> dictionary = BundleReader::readInfoDictionary(plist)) {
            const BundleMetadataCache::Info info = infoFrom(*dictionary);
            cache.insert(plist, *stamp, info);
            return BundleLookup{BundleLookup::Status::read, info};
        }
    }
    if (const std::optional<BundleInfo> bundle = BundleReader::read(target)) {
        return BundleLookup{BundleLookup::Status::read, infoFrom(bundle->infoDictionary)};
    }
    if (!QFileInfo(target).isDir()) {
        return std::nullopt;
    }
    if (stamp && isUnreadableFile(plist, *stamp)) {
        return BundleLookup{BundleLookup::Status::unreadable, {}};
    }
    return BundleLookup{BundleLookup::Status::read, {}};
}

// The name the file manager shows for an item: its file name, with the extension of an
// application bundle hidden. That is the one extension taken off: any other dot belongs to the
// name ("Tool 2.5").
QString shownFileName(const QString& path)
{
    return BundlePaths::deletingApplicationExtension(BundlePaths::lastComponent(path)).toString();
}

// The display-name rule for an item on which a bundle could be opened.
QString displayNameWithBundle(const QString& path, const BundleMetadataCache::Info& bundle)
{
    const QString candidates[] = {shownFileName(path), bundle.displayName, bundle.bundleName};
    for (const QString& candidate : candidates) {
        if (!candidate.isEmpty()) {
            return candidate;
        }
    }
    return shownFileName(path);
}

// Strings compared as text, except that runs of digits compare by their value ("10.2" after
// "9.1"); no locale is involved.
int compareNumerically(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a.at(i);
        const QChar cb = b.at(j);
        if (ca.isDigit() && cb.isDigit() && ca.unicode() < 128 && cb.unicode() < 128) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a.at(endA).unicode() < 128 && a.at(endA).isDigit()) {
                ++endA;
            }
            while (endB < b.size() && b.at(endB).unicode() < 128 && b.at(endB).isDigit()) {
                ++endB;
            }
            // Leading zeros carry no value.
            qsizetype startA = i;
            qsizetype startB = j;
            while (startA + 1 < endA && a.at(startA) == QLatin1Char('0')) {
                ++startA;
            }
            while (startB + 1 < endB && b.at(startB) == QLatin1Char('0')) {
                ++startB;
            }
            const qsizetype lengthA = endA - startA;
            const qsizetype lengthB = endB - startB;
            if (lengthA != lengthB) {
                return lengthA < lengthB ? -1 : 1;
            }
            const int digits = QStringView(a).mid(startA, lengthA).compare(QStringView(b).mid(startB, lengthB));
            if (digits != 0) {
                return digits < 0 ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (ca != cb) {
            return ca.unicode() < cb.unicode() ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size()) {
        return 1;
    }
    if (j < b.size()) {
        return -1;
    }
    return 0;
}

// The visible entries of a folder, sorted by name so that every scan meets them in the same
// order.
FolderListing listFolder(const CatalogEnvironment& environment, const QString& folder)
{
    FolderListing listing = environment.listFolder(folder);
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return listing;
}

// The three resource values a candidate is judged by. Linux has no alias files: a symbolic
// link is what leads from a folder to a bundle elsewhere.
struct ItemKind {
    bool readable = false;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    // A folder of the application-bundle type.
    bool isApplication = false;
};

ItemKind kindOf(const QString& path, FolderEntry::Type listedType)
{
    ItemKind kind;
    FolderEntry::Type type = listedType;
    if (type == FolderEntry::Type::unknown) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            return kind;
        }
        type = S_ISLNK(info.st_mode) ? FolderEntry::Type::symbolicLink
                                     : (S_ISDIR(info.st_mode) ? FolderEntry::Type::directory : FolderEntry::Type::other);
    }
    kind.readable = true;
    kind.isDirectory = type == FolderEntry::Type::directory;
    kind.isSymbolicLink = type == FolderEntry::Type::symbolicLink;
    kind.isApplication = kind.isDirectory
        && BundlePaths::pathExtension(path).compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
    return kind;
}

// An item that leads to an application, as paths: the item and the bundle it leads to.
struct PathCandidate {
    QString found;
    bool foundIsDirectory = false;
    QString target;
};

std::optional<PathCandidate> candidateFor(const QString& itemPath, const ItemKind& kind)
{
    QString target = itemPath;
    bool targetIsDirectory = kind.isDirectory;
    if (kind.isSymbolicLink) {
        const platform::LinkResolution resolution = BundleReader::resolveLinks(itemPath);
        if (resolution.isResolved()) {
            target = resolution.path;
            targetIsDirectory = QFileInfo(target).isDir();
        }
    }
    // The extension test is case-sensitive; the package test is the bundle folder itself.
    if (BundlePaths::pathExtension(target) != QLatin1String("app") || !targetIsDirectory) {
        return std::nullopt;
    }
    return PathCandidate{itemPath, kind.isDirectory, target};
}

// Two or more path components end in ".app".
bool isNestedPath(const QString& path)
{
    const QLatin1String extension(".app");
    int bundles = 0;
    qsizetype end = path.size();
    while (end > 0) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
        const QStringView component = QStringView(path).mid(slash + 1, end - slash - 1);
        if (component.endsWith(extension)) {
            ++bundles;
        }
        if (slash < 0) {
            break;
        }
        end = slash;
    }
    return bundles >= 2;
}

LaunchpadAppPtr makeAppFromBundle(const BundleMetadataCache::Info& bundle, const QUrl& foundUrl)
{
    if (bundle.bundleId == QLatin1String(Bundle::mainBundleIdentifier)) {
        return nullptr; // the launcher never lists itself
    }
    LaunchpadApp::Fields fields;
    // The standard upper-case form; the text is ASCII, so the byte form is upper-cased cheaply.
    fields.id = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::WithoutBraces).toUpper());
    // Taken as the rule gives it: the file name has lost its ".app" already, and a second cut
    // would take a version ("Reader 2.5") for an extension.
    fields.name = displayNameWithBundle(localPath(foundUrl), bundle);
    fields.url = foundUrl;
    fields.bundleId = bundle.bundleId;
    fields.bundleName = bundle.bundleName;
    fields.version = bundle.version;
    fields.build = bundle.build;
    fields.categoryType = bundle.categoryType;
    return LaunchpadApp::makeScanned(std::move(fields));
}

// Collects the applications of the scanned folders by the standardized path of their bundle.
class ScanCollector {
public:
    void add(const QString& targetKey, const QString& foundPath, LaunchpadAppPtr app)
    {
        const auto found = index_.constFind(targetKey);
        if (found == index_.constEnd()) {
            index_.insert(targetKey, found_.size());
            found_.append(foundPath);
            apps_.append(std::move(app));
            return;
        }
        // A find at the bundle's own place wins over a link to it; otherwise the first stays.
        if (foundPath == targetKey && found_[*found] != targetKey) {
            found_[*found] = foundPath;
            apps_[*found] = std::move(app);
        }
    }

    // An item that leads to an application, whether or not its application is kept.
    void addListed(const QString& foundPath) { listed_.insert(foundPath); }
    // A folder whose listing failed: the applications below it are unknown.
    void addUnreadable(const QString& folder) { unreadable_.append(folder); }

    QList<LaunchpadAppPtr> take() { return std::move(apps_); }
    QStringList takeUnreadable() { return std::move(unreadable_); }
    QSet<QString> takeListed() { return std::move(listed_); }

private:
    QSet<QString> listed_;
    QStringList unreadable_;
    QHash<QString, qsizetype> index_;
    QStringList found_;
    QList<LaunchpadAppPtr> apps_;
};

void scanFolder(const CatalogEnvironment& environment, const QString& root, ScanCollector& collector)
{
    struct Pending {
        QString path;
        int level; // level of the folder's children
    };
    std::vector<Pending> stack{{BundlePaths::standardized(root), 1}};
    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const FolderListing listing = listFolder(environment, folder.path);
        if (listing.status == FolderListing::Status::unreadable) {
            collector.addUnreadable(folder.path);
            continue;
        }
        // Folders are entered in listing order: push them in reverse.
        std::vector<Pending> subfolders;
        for (const FolderEntry& item : listing.entries) {
            const QString path = joined(folder.path, item.name);
            const ItemKind kind = kindOf(path, item.type);
            if (!kind.readable) {
                continue;
            }
            if (kind.isSymbolicLink || kind.isApplication) {
                if (const std::optional<PathCandidate> candidate = candidateFor(path, kind)) {
                    // Paths below the standardized root, and resolved links, are standardized.
                    const QString& target = candidate->target;
                    collector.addListed(candidate->foundIsDirectory ? candidate->found + QLatin1Char('/') : candidate->found);
                    if (!isNestedPath(target)) {
                        if (const std::optional<BundleLookup> bundle = bundleInfoAt(target)) {
                            if (bundle->status == BundleLookup::Status::unreadable) {
                                // Its stored row stays as it is, as under an unreadable folder.
                                collector.addUnreadable(candidate->found);
                            } else {
                                const QUrl foundUrl = BundlePaths::fileUrl(candidate->found, candidate->foundIsDirectory);
                                if (LaunchpadAppPtr app = makeAppFromBundle(bundle->info, foundUrl)) {
                                    collector.add(target, candidate->found, std::move(app));
                                }
                            }
                        }
                    }
                }
            }
            if (kind.isDirectory && !isPackageName(item.name) && folder.level < kMaxScanLevel) {
                subfolders.push_back({path, folder.level + 1});
            }
        }
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            stack.push_back(std::move(*it));
        }
    }
}

} // namespace

ApplicationScanner::ScanResult ApplicationScanner::scan(const QStringList& folderPaths)
{
    const CatalogEnvironment environment = CatalogEnvironment::current();
    ScanCollector collector;
    for (const QString& folder : folderPaths) {
        scanFolder(environment, folder, collector);
    }
    ScannedItems::shared().replace(collector.takeListed());
    ScanResult result;
    result.unreadableFolders = collector.takeUnreadable();
    result.apps = dedupeScannedApps(collector.take());
    return result;
}

std::optional<ApplicationScanner::AppCandidate> ApplicationScanner::resolveAppCandidate(const QUrl& item)
{
    const QString path = localPath(item);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const ItemKind kind = kindOf(path, FolderEntry::Type::unknown);
    if (!kind.readable || !(kind.isSymbolicLink || kind.isApplication)) {
        return std::nullopt;
    }
    const std::optional<PathCandidate> candidate = candidateFor(path, kind);
    if (!candidate) {
        return std::nullopt;
    }
    return AppCandidate{BundlePaths::fileUrl(candidate->found, candidate->foundIsDirectory),
                        BundlePaths::fileUrl(candidate->target, true)};
}

bool ApplicationScanner::isNestedApp(const QUrl& url)
{
    return isNestedPath(localPath(url));
}

LaunchpadAppPtr ApplicationScanner::makeApp(const QUrl& targetUrl, const QUrl& foundUrl)
{
    const std::optional<BundleLookup> bundle = bundleInfoAt(BundlePaths::standardized(targetUrl));
    if (!bundle || bundle->status != BundleLookup::Status::read) {
        return nullptr;
    }
    return makeAppFromBundle(bundle->info, foundUrl);
}

std::optional<ApplicationScanner::ApplicationBundleMetadata> ApplicationScanner::findBundleMetadata(const QUrl& appUrl)
{
    const QString path = localPath(appUrl);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const QStringList candidates = BundleReader::infoPlistCandidates(path);
    for (const QString& candidate : candidates) {
        if (std::optional<ApplicationBundleMetadata> metadata = readBundleMetadata(QUrl::fromLocalFile(candidate))) {
            return metadata;
        }
    }
    return std::nullopt;
}

std::optional<ApplicationScanner::ApplicationBundleMetadata> ApplicationScanner::readBundleMetadata(const QUrl& infoPlistUrl)
{
    const std::optional<QVariantMap> dictionary = BundleReader::readInfoDictionary(localPath(infoPlistUrl));
    if (!dictionary) {
        return std::nullopt;
    }
    return metadataFrom(*dictionary);
}

QString ApplicationScanner::appDisplayName(const QUrl& url)
{
    const QString path = localPath(url);
    const std::optional<BundleInfo> bundle = BundleReader::read(path);
    if (!bundle) {
        return BundlePaths::lastComponent(path);
    }
    return displayNameWithBundle(path, infoFrom(bundle->infoDictionary));
}

QList<LaunchpadAppPtr> ApplicationScanner::dedupeScannedApps(const QList<LaunchpadAppPtr>& apps)
{
    // Of copies with one identity key the first in this order stays: newest version, then
    // newest build, then the path first in the file manager's order, then the first found.
    struct Entry {
        LaunchpadAppPtr app;
        QString key;
        // Read only for ties, which are rare.
        QString path() const { return app->url().isLocalFile() ? app->url().toLocalFile() : app->url().path(); }
    };
    auto newerOrFirst = [](const Entry& a, const Entry& b) {
        if (const int version = compareNumerically(a.app->version(), b.app->version())) {
            return version > 0;
        }
        if (const int build = compareNumerically(a.app->build(), b.app->build())) {
            return build > 0;
        }
        return localizedStandardCompare(a.path(), b.path()) < 0;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(apps.size()));
    QHash<QString, size_t> chosen;
    chosen.reserve(apps.size());
    for (const LaunchpadAppPtr& app : apps) {
        Entry entry{app, identityKey(*app)};
        const auto found = chosen.find(entry.key);
        if (found == chosen.end()) {
            chosen.insert(entry.key, entries.size());
        } else if (newerOrFirst(entry, entries[*found])) {
            *found = entries.size();
        }
        entries.push_back(std::move(entry));
    }
    std::vector<const Entry*> kept;
    kept.reserve(static_cast<size_t>(chosen.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        if (chosen.value(entries[i].key) == i) {
            kept.push_back(&entries[i]);
        }
    }
    // By name; equal names keep the order above. The same as sorting everything in that order
    // first and then by name, without comparing paths of differently named applications.
    auto byName = [&newerOrFirst](const Entry* a, const Entry* b) {
        if (const int name = localizedCaseInsensitiveCompare(a->app->name(), b->app->name())) {
            return name < 0;
        }
        return newerOrFirst(*a, *b);
    };
    // The sync passes the scan's result through here once more: it is already in order.
    if (!std::is_sorted(kept.begin(), kept.end(), byName)) {
        std::stable_sort(kept.begin(), kept.end(), byName);
    }
    QList<LaunchpadAppPtr> result;
    result.reserve(static_cast<qsizetype>(kept.size()));
    for (const Entry* entry : kept) {
        result.append(entry->app);
    }
    return result;
}

QString ApplicationScanner::identityKey(const LaunchpadApp& app)
{
    const QString first = app.bundleId().isEmpty() ? app.url().toString(QUrl::FullyEncoded) : app.bundleId();
    return first % kKeySeparator % app.bundleName() % kKeySeparator % app.version() % kKeySeparator % app.build();
}

QString ApplicationScanner::identityKey(const AppEntity& entity)
{
    const QString first = entity.bundleId.isEmpty() ? entity.url.toString(QUrl::FullyEncoded) : entity.bundleId;
    return first % kKeySeparator % entity.bundleName % kKeySeparator % entity.version % kKeySeparator % entity.build;
}

QString ApplicationScanner::partialIdentityKey(const QString& bundleIdOrUrl, const QString& bundleName)
{
    return bundleIdOrUrl % kKeySeparator % bundleName;
}

std::optional<qsizetype> ApplicationScanner::findScannedMatch(const AppEntity& entity,
                                                             const QList<LaunchpadAppPtr>& scanned,
                                                             const QSet<qsizetype>& matched)
{
    const QString entityPath = BundlePaths::standardized(entity.url);
    std::optional<qsizetype> exact;
    int exactCount = 0;
    for (qsizetype i = 0; i < scanned.size() && exactCount < 2; ++i) {
        if (matched.contains(i)) {
            continue;
        }
        const LaunchpadApp& app = *scanned[i];
        if (BundlePaths::standardized(app.url()) == entityPath && app.bundleId() == entity.bundleId) {
            exact = i;
            ++exactCount;
        }
    }
    if (exactCount == 1) {
        return exact;
    }

    const QString partial = partialIdentityKey(
        entity.bundleId.isEmpty() ? entity.url.toString(QUrl::FullyEncoded) : entity.bundleId, entity.bundleName);
    std::optional<qsizetype> loose;
    int looseCount = 0;
    for (qsizetype i = 0; i < scanned.size() && looseCount < 2; ++i) {
        if (matched.contains(i)) {
            continue;
        }
        const LaunchpadApp& app = *scanned[i];
        const QString key = partialIdentityKey(
            app.bundleId().isEmpty() ? app.url().toString(QUrl::FullyEncoded) : app.bundleId(), app.bundleName());
        if (key == partial) {
            loose = i;
            ++looseCount;
        }
    }
    if (looseCount == 1) {
        return loose;
    }
    return std::nullopt;
}

} // namespace ambrix

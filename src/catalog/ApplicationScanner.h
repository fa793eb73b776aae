#pragma once

#include "catalog/LaunchpadApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ambrix {

struct AppEntity;

// The scan: the walk through application folders, what one bundle says about itself, the
// identity of an application and the removal of exact duplicates. It keeps no state of its own
// (only the shared Info.plist cache and the list of the last scan's items, both thread-safe), so
// every function is safe on any thread. Which folders to scan is the application sources' job.
class ApplicationScanner {
public:
    ApplicationScanner() = delete;

    // What one Info.plist says about an application; a missing or non-string key gives "".
    struct ApplicationBundleMetadata {
        QString bundleId;     // CFBundleIdentifier
        QString bundleName;   // CFBundleName
        QString version;      // CFBundleShortVersionString
        QString build;        // CFBundleVersion
        QString categoryType; // LSApplicationCategoryType
    };
    // An enumerated item that leads to an application: the item itself (a bundle or a symbolic
    // link) and the bundle it leads to (the same URL when it is not a link).
    struct AppCandidate {
        QUrl foundUrl;
        QUrl targetUrl;
    };
    // What one scan found: the applications, deduplicated and sorted by name, and the folders
    // whose listing failed. What lies below an unreadable folder is unknown, so the sync leaves
    // the stored applications there as they are, as it does for an unmounted volume.
    struct ScanResult {
        QList<LaunchpadAppPtr> apps;
        QStringList unreadableFolders;
        // False when the folders the user added could not be fetched from the store: the scan
        // then missed them, and nothing may be removed on its word.
        bool complete = true;
    };

    // The applications of the given folders, in order, up to three levels deep; a folder that
    // is not there adds nothing. Records what it listed in ScannedItems.
    static ScanResult scan(const QStringList& folderPaths);

    // The candidate of one enumerated item; none when it is no application (not a bundle
    // named "*.app", case-sensitively, nor a symbolic link that leads to one).
    static std::optional<AppCandidate> resolveAppCandidate(const QUrl& item);
    // Two or more path components end in ".app": a bundle inside a bundle.
    static bool isNestedApp(const QUrl& url);
    // The scanned application of a bundle and the URL it was found at; none when the target is
    // no folder, its Info.plist is there but cannot be read, or it is the launcher itself. A
    // bundle without a usable Info.plist (missing, unparsable, over the size cap) has empty
    // bundle values and its file name as its name.
    static LaunchpadAppPtr makeApp(const QUrl& targetUrl, const QUrl& foundUrl);
    // Contents/Info.plist, WrappedBundle/Info.plist, then the Info.plist of each "*.app" in
    // Wrapper; the first that reads as a dictionary.
    static std::optional<ApplicationBundleMetadata> findBundleMetadata(const QUrl& appUrl);
    static std::optional<ApplicationBundleMetadata> readBundleMetadata(const QUrl& infoPlistUrl);
    // The name the file manager shows (an application's ".app" hidden), else the bundle's
    // display name or name; the last path component when no bundle opens at the URL.
    static QString appDisplayName(const QUrl& url);
    // Without copies of equal identity key (the one at the smallest path stays, newest version
    // first), sorted by name.
    static QList<LaunchpadAppPtr> dedupeScannedApps(const QList<LaunchpadAppPtr>& apps);
    // Bundle identifier (the URL's encoded string when empty), bundle name, version and build,
    // joined by U+001F.
    static QString identityKey(const AppEntity& entity);
    static QString identityKey(const LaunchpadApp& app);
    static QString partialIdentityKey(const QString& bundleIdOrUrl, const QString& bundleName);
    // The one unmatched scanned index whose URL and bundle identifier equal the row's, else the
    // one whose partial key does; none when there is none or more than one.
    static std::optional<qsizetype> findScannedMatch(const AppEntity& entity, const QList<LaunchpadAppPtr>& scanned,
                                                     const QSet<qsizetype>& matched);
};

} // namespace ambrix

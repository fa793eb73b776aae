#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace ambrix::platform {

// Where a chain of symbolic links ends. `path` is the final target when resolved, otherwise
// the last path reached before the chain failed.
struct LinkResolution {
    enum class Status {
        resolved,    // `path` exists and is not a symbolic link
        broken,      // a link points at nothing, or the start does not exist
        loop,        // the chain comes back to a link it has already passed
        tooManyHops, // more links than the hop limit, without repeating
    };

    Status status = Status::broken;
    QString path;
    int hops = 0;

    bool isResolved() const { return status == Status::resolved; }
};

// The Info.plist keys the launcher reads.
namespace InfoKeys {
inline constexpr char bundleIdentifier[] = "CFBundleIdentifier";
inline constexpr char bundleName[] = "CFBundleName";
inline constexpr char bundleDisplayName[] = "CFBundleDisplayName";
inline constexpr char shortVersion[] = "CFBundleShortVersionString";
inline constexpr char bundleVersion[] = "CFBundleVersion";
inline constexpr char executable[] = "CFBundleExecutable";
inline constexpr char iconFile[] = "CFBundleIconFile";
inline constexpr char categoryType[] = "LSApplicationCategoryType";
} // namespace InfoKeys

// What one application bundle says about itself.
struct BundleInfo {
    // The bundle folder, as it was given to the reader.
    QString bundlePath;
    // The Info.plist that was read: Contents/Info.plist for an ordinary bundle.
    QString infoPlistPath;
    QVariantMap infoDictionary;

    // The string value of a key; empty when the key is missing or its value is not a string.
    QString string(const char* key) const;

    QString bundleIdentifier() const { return string(InfoKeys::bundleIdentifier); }
    QString bundleName() const { return string(InfoKeys::bundleName); }
    QString displayName() const { return string(InfoKeys::bundleDisplayName); }
    QString shortVersion() const { return string(InfoKeys::shortVersion); }
    QString version() const { return string(InfoKeys::bundleVersion); }
    QString categoryType() const { return string(InfoKeys::categoryType); }

    // The main executable: Contents/MacOS/<CFBundleExecutable> (the bundle's own name without
    // ".app" when the key is missing). Empty when the name is not a plain file name, so that
    // the path cannot leave the bundle. Existence is not checked.
    QString executablePath() const;
    // The icon file: CFBundleIconFile in Contents/Resources, with ".icns" added when the name
    // has no extension. Empty when the key is missing, the name is not a plain file name, or no
    // such file exists.
    QString iconFilePath() const;

private:
    // Where Info.plist lies: Contents for an ordinary bundle, the wrapped bundle's root else.
    QString infoFolder() const;
};

// Reads application bundles from disk. Every function is safe on any thread and never fails
// loudly: anything unreadable, oversized or malformed gives none (or false) and is passed over.
namespace BundleReader {

// Info.plist files larger than this are not read.
inline constexpr qint64 maxInfoPlistBytes = 1024 * 1024;
// Symbolic links followed at most in one chain.
inline constexpr int maxLinkHops = 16;

// The last component ends in ".app" (case-sensitive, as the extension test of the scan).
bool hasApplicationExtension(const QString& path);

// A folder (links followed) named "*.app" with an Info.plist file at one of the places that
// `read` looks. The Info.plist is not parsed here.
bool isBundle(const QString& path);

// Follows `path` while it is a symbolic link, one hop at a time (relative targets from the
// link's own folder, folded lexically), at most `maxHops` hops.
LinkResolution resolveLinks(const QString& path, int maxHops = maxLinkHops);

// An Info.plist file (XML or binary) as a dictionary. None when it is not a regular file, is
// larger than `maxInfoPlistBytes`, cannot be parsed, or is not a dictionary.
std::optional<QVariantMap> readInfoDictionary(const QString& plistPath);

// The Info.plist paths tried for a bundle, in order: Contents/Info.plist, WrappedBundle/
// Info.plist, then Info.plist of each visible "*.app" entry of the folder Wrapper (by name).
QStringList infoPlistCandidates(const QString& bundlePath);

// The bundle's information from the first candidate that reads as a dictionary. None when the
// path is not a bundle folder or no candidate reads, so a broken bundle is passed over.
std::optional<BundleInfo> read(const QString& bundlePath);

} // namespace BundleReader

} // namespace ambrix::platform

#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace ambrix {

// The version strings and other values of a bundle's information dictionary (its Info.plist).
class Bundle {
public:
    // A bundle with the given information dictionary (none when it could not be read).
    explicit Bundle(std::optional<QVariantMap> infoDictionary = std::nullopt, QString bundlePath = {});

    // The application itself. Its values come from the build: identifier "app.veltrano.Ambrix",
    // the project version as short version and the build number as build version.
    static const Bundle& main();
    // A bundle folder ("X.app"): reads X.app/Contents/Info.plist. A missing or broken file gives a
    // bundle without information dictionary.
    static Bundle atPath(const QString& bundlePath);
    // An information dictionary read from a property-list file.
    static Bundle fromInfoPlist(const QString& infoPlistPath);

    static constexpr const char* mainBundleIdentifier = "app.veltrano.Ambrix";

    const std::optional<QVariantMap>& infoDictionary() const { return info_; }
    QString bundlePath() const { return path_; }
    // "CFBundleIdentifier" when it is a string.
    std::optional<QString> bundleIdentifier() const;

    // "CFBundleShortVersionString"; "N/A" when the dictionary, the key or a string value is missing.
    QString shortVersion() const;
    // "CFBundleVersion", with the same "N/A" rule.
    QString buildVersion() const;
    // The string value of a key; none when it is missing or not a string.
    std::optional<QString> infoString(const QString& key) const;

private:
    std::optional<QVariantMap> info_;
    QString path_;
};

} // namespace ambrix

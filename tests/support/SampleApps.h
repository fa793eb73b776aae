#pragma once

#include "support/SampleAppIcon.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ambrix::test {

// One application bundle of a sample set. A plan holds paths relative to the set's folder;
// writing fills `path`.
struct SampleApp {
    enum class Kind {
        regular,          // a complete bundle
        missingInfoPlist, // Contents/MacOS and the icon, but no Contents/Info.plist
        nested,           // a complete helper bundle inside another bundle (`container`)
        symlink,          // a symbolic link "<name>.app" to a regular bundle (`linkTarget`)
        duplicate,        // a copy of a regular bundle (same identifier and name) in an older version
    };

    Kind kind = Kind::regular;
    QString name;         // file-system name without ".app"; also CFBundleName
    QString identifier;   // CFBundleIdentifier; left out when empty
    QString shortVersion; // CFBundleShortVersionString; left out when empty
    QString buildVersion; // CFBundleVersion; left out when empty
    QString executable;   // CFBundleExecutable and the script's file name; none when empty
    QString iconFile;     // CFBundleIconFile as written, with or without ".icns"; no icon when empty
    QString category;     // LSApplicationCategoryType; left out when empty
    QString subfolder;    // folder relative to the set's folder, "" for the folder itself
    SampleIconStyle icon;
    QString container;  // nested: relative path of the bundle that holds it
    QString linkTarget; // symlink: relative path of the bundle the link points at

    // "<subfolder>/<name>.app" relative to the set's folder.
    QString relativePath() const;
    // Filled when written: the absolute path of the bundle (for a symlink, of the link itself).
    QString path;
    QString infoPlistPath() const;
    QString executablePath() const;
    QString iconPath() const;
};

struct SampleAppOptions {
    // Number of regular bundles (at least the number of `names`).
    int count = 10;
    quint64 seed = 1;
    // Used in order for the first regular bundles; the rest get generated values. A version is
    // the short version; its build number is generated.
    QStringList names;
    QStringList identifiers;
    QStringList versions;
    bool withIcons = true;
    QList<int> iconSizes = SampleAppIcon::defaultSizes();

    // Extra bundles for scan tests, written after the regular ones. Nested, symlink and
    // duplicate bundles take their regular bundle in turn from the first one on.
    int missingInfoPlist = 0;
    int nested = 0;     // "<Outer>.app/Contents/Library/LoginItems/<Outer> Helper.app"
    int symlinks = 0;   // "<Target> Link.app" → "<Target>.app", a relative link in the same folder
    int duplicates = 0; // "Older Versions/<Name>.app", same identifier, older version and build
};

struct SampleAppSet {
    QString folder; // absolute
    QList<SampleApp> apps;
    QString error; // empty when every bundle was written
    int distinctIcons = 0;

    bool ok() const { return error.isEmpty(); }
    QList<SampleApp> ofKind(SampleApp::Kind kind) const;
};

// `count` distinct, made-up application names. The same seed gives the same names, and a
// longer list begins with the shorter one.
QStringList sampleAppNames(int count, quint64 seed);

// The bundles that `options` describe, without touching the disk.
QList<SampleApp> planSampleApps(const SampleAppOptions& options);

// The Info.plist of `app` as XML.
QByteArray sampleInfoPlist(const SampleApp& app);

// Writes planned bundles into `folder` (created when missing; existing files of the same
// names are replaced). Stops at the first failure and reports it in `error`. Names and
// subfolders must stay inside `folder`.
SampleAppSet writeSampleApps(const QString& folder, const QList<SampleApp>& apps,
                             const QList<int>& iconSizes = SampleAppIcon::defaultSizes());

// planSampleApps + writeSampleApps.
SampleAppSet makeSampleApps(const QString& folder, const SampleAppOptions& options = {});

// The files `app` would leave behind in the home folder `home`, for trying the uninstaller: its
// preferences, caches, application support, saved state and logs in ~/Library, and its folders
// in ~/.config, ~/.local/share and ~/.cache. Returns the paths written (files and folders directly
// in their parent folders); empty when the name or identifier is not a plain file name.
QStringList writeSampleRelatedFiles(const SampleApp& app, const QString& home);

} // namespace ambrix::test

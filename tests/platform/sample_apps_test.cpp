/*
 * Checks the sample app bundles the test support builds. planSampleApps plans apps from options,
 * writeSampleApps writes planned apps into a folder, and makeSampleApps writes a set straight from
 * options. Each test reads what was written back from disk. That covers the Info.plist keys
 * through PropertyList, the launcher script, the icns icon, and the scan variants (bundles without
 * an Info.plist, nested helpers, symlinks and older copies). It also covers repeatable output for
 * a seed and the refusal of paths that would leave the target folder.
 */
#include "platform/defaults/PropertyList.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QVersionNumber>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using ambrix::test::SampleApp;
using ambrix::test::SampleAppOptions;
using ambrix::test::SampleAppSet;
namespace PropertyList = ambrix::platform::PropertyList;

namespace {

// Uses readFile's default bound. It returns an empty map when the file is missing or unreadable,
// so the checks fail on values rather than on an empty optional.
QVariantMap readInfo(const SampleApp& app)
{
    const auto value = PropertyList::readFile(app.infoPlistPath());
    return value ? value->toMap() : QVariantMap();
}

// A missing key gives an empty string.
QString text(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

// Six apps from seed 7. Every Info.plist key must match the planned fields, and no two apps may
// share an identifier.
TEST(SampleApps, InfoPlistReadsBackWithEveryKey)
{
    SampleAppOptions options;
    options.count = 6;
    options.seed = 7;
    const SampleAppSet set = ambrix::test::makeSampleApps(ambrix::test::makeTempDir(QStringLiteral("info")), options);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    ASSERT_EQ(set.apps.size(), 6);

    QSet<QString> identifiers;
    for (const SampleApp& app : set.apps) {
        SCOPED_TRACE(app.name.toStdString());
        // Regular bundles sit directly in the set's folder as name.app.
        EXPECT_EQ(app.path, set.folder + QLatin1Char('/') + app.name + QStringLiteral(".app"));
        const QVariantMap info = readInfo(app);
        EXPECT_EQ(text(info, "CFBundleIdentifier"), app.identifier);
        EXPECT_EQ(text(info, "CFBundleName"), app.name);
        EXPECT_EQ(text(info, "CFBundleShortVersionString"), app.shortVersion);
        EXPECT_EQ(text(info, "CFBundleVersion"), app.buildVersion);
        EXPECT_EQ(text(info, "CFBundleExecutable"), app.executable);
        EXPECT_EQ(text(info, "CFBundleIconFile"), app.iconFile);
        EXPECT_EQ(text(info, "CFBundlePackageType"), QStringLiteral("APPL"));
        EXPECT_FALSE(app.identifier.isEmpty());
        EXPECT_FALSE(QVersionNumber::fromString(app.shortVersion).isNull());
        identifiers.insert(app.identifier);
    }
    EXPECT_EQ(identifiers.size(), set.apps.size());
}

// Given names, identifiers and versions are used in order. Apps beyond the given lists get
// generated ones: the second app has a given version but a generated identifier.
TEST(SampleApps, GivenNamesIdentifiersAndVersionsComeFirst)
{
    SampleAppOptions options;
    options.count = 1; // raised to the number of names
    options.names = {QStringLiteral("Quill Ledger"), QStringLiteral("Ämber Tide"), QStringLiteral("quill ledger 2")};
    options.identifiers = {QStringLiteral("org.example.quill")};
    options.versions = {QStringLiteral("3.1"), QStringLiteral("0.9.2")};
    options.withIcons = false;
    const auto apps = ambrix::test::planSampleApps(options);
    ASSERT_EQ(apps.size(), 3);
    EXPECT_EQ(apps[0].name, QStringLiteral("Quill Ledger"));
    EXPECT_EQ(apps[0].identifier, QStringLiteral("org.example.quill"));
    EXPECT_EQ(apps[0].shortVersion, QStringLiteral("3.1"));
    EXPECT_EQ(apps[1].name, QStringLiteral("Ämber Tide"));
    // The generated identifier ends in the name lowercased, with the space dropped and Ä written
    // as a.
    EXPECT_TRUE(apps[1].identifier.endsWith(QStringLiteral(".ambertide"))) << apps[1].identifier.toStdString();
    EXPECT_EQ(apps[1].shortVersion, QStringLiteral("0.9.2"));
    EXPECT_EQ(apps[2].name, QStringLiteral("quill ledger 2"));
    // withIcons is false, so no icon is planned, no CFBundleIconFile key is written and no icon
    // file is created.
    EXPECT_TRUE(apps[0].iconFile.isEmpty());

    const SampleAppSet set = ambrix::test::writeSampleApps(ambrix::test::makeTempDir(QStringLiteral("given")), apps);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    const QVariantMap info = readInfo(set.apps[0]);
    EXPECT_FALSE(info.contains(QStringLiteral("CFBundleIconFile")));
    EXPECT_FALSE(QFileInfo::exists(set.apps[0].path + QStringLiteral("/Contents/Resources/AppIcon.icns")));
}

TEST(SampleApps, ExecutableIsARunnableScript)
{
    SampleAppOptions options;
    options.count = 2;
    options.withIcons = false;
    const SampleAppSet set = ambrix::test::makeSampleApps(ambrix::test::makeTempDir(QStringLiteral("exe")), options);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    for (const SampleApp& app : set.apps) {
        const QFileInfo exe(app.executablePath());
        ASSERT_TRUE(exe.isFile()) << app.executablePath().toStdString();
        // All three execute bits must be set, whatever the other permission bits are.
        EXPECT_EQ(exe.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                  QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        EXPECT_TRUE(ambrix::test::readFile(exe.filePath()).startsWith("#!/bin/sh\n"));
        QProcess run;
        // Started directly rather than through a shell, so it runs only if the file is executable
        // and its #! line works.
        run.start(exe.filePath(), {});
        ASSERT_TRUE(run.waitForFinished(10000));
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0);
    }
}

TEST(SampleApps, IconIsAnIcnsWithEverySize)
{
    SampleAppOptions options;
    options.count = 3;
    options.seed = 11;
    const SampleAppSet set = ambrix::test::makeSampleApps(ambrix::test::makeTempDir(QStringLiteral("icon")), options);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    for (const SampleApp& app : set.apps) {
        SCOPED_TRACE(app.iconPath().toStdString());
        ASSERT_TRUE(QFileInfo::exists(app.iconPath()));
        const QByteArray file = ambrix::test::readFile(app.iconPath());
        ASSERT_TRUE(file.startsWith("icns"));
        // An icns file stores its total length, big-endian, in the four bytes after "icns".
        EXPECT_EQ(qFromBigEndian<quint32>(file.constData() + 4), static_cast<quint32>(file.size()));

        QImageReader reader(app.iconPath(), "icns");
        ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
        // One image is expected per default icon size.
        ASSERT_EQ(reader.imageCount(), ambrix::test::SampleAppIcon::defaultSizes().size());
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            ASSERT_TRUE(reader.jumpToImage(i));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            EXPECT_EQ(image.width(), image.height());
            sizes.append(image.width());
            // A rounded square: clear corners, an opaque middle.
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
        }
        // Sorted because the reader's image order need not match. The comparison therefore holds
        // only if defaultSizes lists its sizes in ascending order.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, ambrix::test::SampleAppIcon::defaultSizes());
    }
}

// Three regular bundles, plus two without an Info.plist, two nested, two symlinks and four
// duplicates, make 13 entries.
TEST(SampleApps, VariantsForScanTests)
{
    SampleAppOptions options;
    options.count = 3;
    options.seed = 5;
    options.missingInfoPlist = 2;
    options.nested = 2;
    options.symlinks = 2;
    options.duplicates = 4; // more than the regular bundles: a second round of copies
    const SampleAppSet set = ambrix::test::makeSampleApps(ambrix::test::makeTempDir(QStringLiteral("variants")), options);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    ASSERT_EQ(set.apps.size(), 13);
    const auto regulars = set.ofKind(SampleApp::Kind::regular);
    ASSERT_EQ(regulars.size(), 3);
    // Returns a default SampleApp, with an empty name, when no regular bundle has that path. The
    // callers assert on that name.
    auto regularAt = [&](const QString& path) {
        for (const SampleApp& app : regulars) {
            if (app.path == path) {
                return app;
            }
        }
        return SampleApp();
    };

    // A bundle without an Info.plist is still a folder with a runnable executable.
    for (const SampleApp& app : set.ofKind(SampleApp::Kind::missingInfoPlist)) {
        EXPECT_TRUE(QFileInfo(app.path).isDir());
        EXPECT_FALSE(QFileInfo::exists(app.infoPlistPath()));
        EXPECT_TRUE(QFileInfo(app.executablePath()).isExecutable());
    }

    const auto nested = set.ofKind(SampleApp::Kind::nested);
    ASSERT_EQ(nested.size(), 2);
    for (const SampleApp& app : nested) {
        // A nested helper's container is its outer bundle's path, relative to the set's folder.
        const SampleApp outer = regularAt(set.folder + QLatin1Char('/') + app.container);
        ASSERT_FALSE(outer.name.isEmpty());
        EXPECT_EQ(app.path, outer.path + QStringLiteral("/Contents/Library/LoginItems/") + app.name + QStringLiteral(".app"));
        const QVariantMap info = readInfo(app);
        // The helper's identifier is the outer identifier plus ".helper".
        EXPECT_EQ(text(info, "CFBundleIdentifier"), outer.identifier + QStringLiteral(".helper"));
        EXPECT_EQ(text(info, "CFBundleName"), app.name);
    }

    const auto links = set.ofKind(SampleApp::Kind::symlink);
    ASSERT_EQ(links.size(), 2);
    for (const SampleApp& app : links) {
        const QFileInfo link(app.path);
        ASSERT_TRUE(link.isSymLink());
        // linkTarget is relative to the set's folder, while symLinkTarget() gives the resolved
        // absolute path.
        EXPECT_EQ(link.symLinkTarget(), set.folder + QLatin1Char('/') + app.linkTarget);
        const SampleApp target = regularAt(link.symLinkTarget());
        EXPECT_EQ(target.name + QStringLiteral(" Link"), app.name);
        // Relative, so that the folder can move.
        char buffer[4096];
        // readlink gives the stored target text, which symLinkTarget() would resolve. It writes no
        // terminating NUL, so only buffer[0] is read, after checking that length is positive.
        const ssize_t length = ::readlink(QFile::encodeName(app.path).constData(), buffer, sizeof buffer);
        ASSERT_GT(length, 0);
        EXPECT_NE(buffer[0], '/');
        EXPECT_EQ(text(readInfo(app), "CFBundleIdentifier"), target.identifier);
    }

    const auto copies = set.ofKind(SampleApp::Kind::duplicate);
    ASSERT_EQ(copies.size(), 4);
    QSet<QString> copyPaths;
    for (const SampleApp& copy : copies) {
        SCOPED_TRACE(copy.path.toStdString());
        copyPaths.insert(copy.path);
        // A copy keeps its original's name, so the original is found at folder/name.app.
        const SampleApp original = regularAt(set.folder + QLatin1Char('/') + copy.name + QStringLiteral(".app"));
        ASSERT_FALSE(original.name.isEmpty());
        EXPECT_TRUE(copy.subfolder.startsWith(QStringLiteral("Older Versions")));
        const QVariantMap info = readInfo(copy);
        EXPECT_EQ(text(info, "CFBundleIdentifier"), original.identifier);
        EXPECT_EQ(text(info, "CFBundleName"), original.name);
        // Each copy carries the original's identifier and name, a lower short version and a
        // different build number.
        EXPECT_LT(QVersionNumber::fromString(text(info, "CFBundleShortVersionString")),
                  QVersionNumber::fromString(original.shortVersion));
        EXPECT_NE(text(info, "CFBundleVersion"), original.buildVersion);
    }
    // Four copies of three originals means one original is copied twice; the four paths must still
    // be distinct.
    EXPECT_EQ(copyPaths.size(), 4);
}

TEST(SampleApps, SameSeedSameNames)
{
    // The same count and seed give the same names. A shorter list is a prefix of a longer one, and
    // another seed changes the list.
    const QStringList names = ambrix::test::sampleAppNames(300, 42);
    EXPECT_EQ(names, ambrix::test::sampleAppNames(300, 42));
    EXPECT_EQ(names.mid(0, 20), ambrix::test::sampleAppNames(20, 42));
    EXPECT_NE(names.mid(0, 20), ambrix::test::sampleAppNames(20, 43));

    QSet<QString> folded;
    for (const QString& name : names) {
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        // Names must stay unique after case folding, not just as written.
        folded.insert(name.toCaseFolded());
    }
    EXPECT_EQ(folded.size(), names.size());

    SampleAppOptions options;
    options.count = 25;
    options.seed = 42;
    options.duplicates = 2;
    // Planning twice from the same options must give the same paths, identifiers, builds and
    // Info.plist text, including the two duplicates.
    const auto first = ambrix::test::planSampleApps(options);
    const auto second = ambrix::test::planSampleApps(options);
    ASSERT_EQ(first.size(), second.size());
    for (qsizetype i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].relativePath(), second[i].relativePath());
        EXPECT_EQ(first[i].identifier, second[i].identifier);
        EXPECT_EQ(first[i].buildVersion, second[i].buildVersion);
        EXPECT_EQ(ambrix::test::sampleInfoPlist(first[i]), ambrix::test::sampleInfoPlist(second[i]));
    }
    // The plan takes its names from sampleAppNames with the same seed.
    EXPECT_EQ(first[0].name, names[0]);
}

TEST(SampleApps, RefusesPathsThatLeaveTheFolder)
{
    const QString root = ambrix::test::makeTempDir(QStringLiteral("escape"));
    const QString folder = root + QStringLiteral("/inside");
    SampleApp app;
    app.name = QStringLiteral("Fine");
    app.executable = QStringLiteral("Fine");

    struct Case {
        const char* label;
        // A plain function pointer, since captureless lambdas convert to one.
        void (*spoil)(SampleApp&);
    };
    const Case cases[] = {
        {"name", [](SampleApp& a) { a.name = QStringLiteral("../Outside"); }},
        {"subfolder", [](SampleApp& a) { a.subfolder = QStringLiteral("x/../.."); }},
        {"absolute subfolder", [](SampleApp& a) { a.subfolder = QStringLiteral("/tmp"); }},
        {"executable", [](SampleApp& a) { a.executable = QStringLiteral("../../../run"); }},
        {"icon", [](SampleApp& a) { a.iconFile = QStringLiteral("../x"); }},
        {"link target", [](SampleApp& a) {
             a.kind = SampleApp::Kind::symlink;
             a.linkTarget = QStringLiteral("../../elsewhere.app");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SampleApp spoiled = app;
        c.spoil(spoiled);
        // A valid app is written before each spoiled one.
        const SampleAppSet set = ambrix::test::writeSampleApps(folder, {app, spoiled});
        EXPECT_FALSE(set.ok());
        // The set is not ok, and only the valid app written before the spoiled one is listed.
        EXPECT_EQ(set.apps.size(), 1);
    }
    // After all cases the root holds only the target folder, so no spoiled path wrote anything
    // outside it.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("inside")});
}

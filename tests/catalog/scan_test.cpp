/*
 * Tests for the application scan and what it rests on. These cover walking folders for bundles,
 * reading bundle metadata, naming, merging duplicates, identity keys, and matching scanned apps to
 * stored entities, as well as unavailable sources, the mount table, catalog environment paths and
 * the metadata cache. Most tests build real trees under temporary folders with writeBundle and
 * makeLink, then run scanApplications or scanFolders over them and check names, paths or metadata.
 * Some share process-wide state: ScannedItems::shared keeps the last listing,
 * BundleMetadataCache::shared keeps read Info.plists, manualClock stands for the program's time,
 * and ScopedCatalogEnvironment swaps in a folder lister.
 */
#include "catalog/AppEntity.h"
#include "catalog/ApplicationManager.h"
#include "catalog/BundleMetadataCache.h"
#include "catalog/CatalogEnvironment.h"
#include "catalog/LocalizedCompare.h"
#include "catalog/ScannedItems.h"
#include "platform/bundle/BundleReader.h"
#include "platform/defaults/PropertyList.h"
#include "platform/dispatch/Clock.h"
#include "platform/files/BundlePaths.h"
#include "platform/files/Mounts.h"

#include "ScanSupport.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// Names in scan order, so comparisons also check the scan's name sort.
QStringList names(const QList<LaunchpadAppPtr>& apps)
{
    QStringList result;
    for (const LaunchpadAppPtr& app : apps) {
        result.append(app->name());
    }
    return result;
}

// Standardized paths, so a URL with or without a trailing "/" compares equal to the plain path.
QStringList paths(const QList<LaunchpadAppPtr>& apps)
{
    QStringList result;
    for (const LaunchpadAppPtr& app : apps) {
        result.append(platform::BundlePaths::standardized(app->url()));
    }
    return result;
}

// The first app of the given name, or null, which the callers assert against.
LaunchpadAppPtr named(const QList<LaunchpadAppPtr>& apps, const QString& name)
{
    for (const LaunchpadAppPtr& app : apps) {
        if (app->name() == name) {
            return app;
        }
    }
    return nullptr;
}

} // namespace

// --- Walking the folders -------------------------------------------------------------------

// One tree holds every shape the walk must tell apart.
TEST(FolderScan, FindsBundlesUpToThreeLevelsAndPassesOverEverythingElse)
{
    // A second temporary folder outside the scanned root, so links can lead out of the tree.
    const QString root = makeTempDir(QStringLiteral("scan-shapes"));
    const QString outside = makeTempDir(QStringLiteral("scan-outside"));
    // Bundles at one, two, three and four levels below the root; Delta, at the fourth, is missing
    // from the expected list, so the walk stops above it.
    writeBundle(root + QStringLiteral("/Alpha.app"), {QStringLiteral("com.example.alpha"), QStringLiteral("Alpha")});
    writeBundle(root + QStringLiteral("/One/Bravo.app"), {QStringLiteral("com.example.bravo")});
    writeBundle(root + QStringLiteral("/One/Two/Charlie.app"), {QStringLiteral("com.example.charlie")});
    writeBundle(root + QStringLiteral("/One/Two/Three/Delta.app"), {QStringLiteral("com.example.delta")});
    // A helper inside a bundle: never entered, and a link to it leads to a nested bundle.
    writeBundle(root + QStringLiteral("/Echo.app"), {QStringLiteral("com.example.echo")});
    // The helper lives inside Echo's bundle and the link at the root points to it; neither shows
    // in the result.
    const QString helper = writeBundle(root + QStringLiteral("/Echo.app/Contents/Library/LoginItems/Echo Helper.app"),
                                       {QStringLiteral("com.example.echo.helper")});
    ASSERT_TRUE(makeLink(helper, root + QStringLiteral("/Echo Helper.app")));
    // Passed over: capitals, hidden, the launcher itself.
    writeBundle(root + QStringLiteral("/Foxtrot.APP"), {QStringLiteral("com.example.foxtrot")});
    writeBundle(root + QStringLiteral("/.Golf.app"), {QStringLiteral("com.example.golf")});
    // This bundle carries the launcher's own identifier and is left out.
    writeBundle(root + QStringLiteral("/Launcher.app"), {QStringLiteral("app.veltrano.Ambrix")});
    // Listed though they say nothing about themselves: no Info.plist, a broken one, one that is
    // no dictionary, one over the reader's size cap.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Hotel.app/Contents/MacOS")));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/India.app/Contents/Info.plist"), "<plist><dict><key>"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Mike.app/Contents/Info.plist"),
                          platform::PropertyList::toXml(QVariantList{QStringLiteral("com.example.mike")})));
    // The padding alone is maxInfoPlistBytes characters, so the file is larger than the reader
    // accepts.
    QVariantMap huge = infoFor({QStringLiteral("com.example.november")});
    huge.insert(QStringLiteral("Padding"), QString(platform::BundleReader::maxInfoPlistBytes, QLatin1Char('x')));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/November 1.5.app/Contents/Info.plist"), platform::PropertyList::toXml(huge)));
    // A plain file with a bundle's name is not a bundle and is not listed.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Juliett.app"), "a plain file named like a bundle"));
    // Links: one to a bundle beside it, one to a bundle outside, a broken one and a loop.
    ASSERT_TRUE(makeLink(QStringLiteral("Alpha.app"), root + QStringLiteral("/Alpha Link.app")));
    writeBundle(outside + QStringLiteral("/Kilo.app"), {QStringLiteral("com.example.kilo")});
    // A link, one folder down, to a bundle outside the root; it is listed under its own name.
    ASSERT_TRUE(makeLink(outside + QStringLiteral("/Kilo.app"), root + QStringLiteral("/Links/Kilo Shortcut.app")));
    // A broken link and a loop of two links; neither is listed.
    ASSERT_TRUE(makeLink(root + QStringLiteral("/Nowhere.app"), root + QStringLiteral("/Broken.app")));
    ASSERT_TRUE(makeLink(root + QStringLiteral("/LoopB.app"), root + QStringLiteral("/LoopA.app")));
    ASSERT_TRUE(makeLink(root + QStringLiteral("/LoopA.app"), root + QStringLiteral("/LoopB.app")));
    // A chain of links longer than the reader follows, to a bundle found nowhere else.
    QString previous = writeBundle(outside + QStringLiteral("/Lima.app"), {QStringLiteral("com.example.lima")});
    // The loop makes maxLinkHops + 1 links, and Chain adds one more, so reaching Lima takes more
    // hops than the reader follows; Chain is not listed.
    for (int hop = 0; hop <= platform::BundleReader::maxLinkHops; ++hop) {
        const QString next = outside + QStringLiteral("/chain%1.app").arg(hop);
        ASSERT_TRUE(makeLink(previous, next));
        previous = next;
    }
    ASSERT_TRUE(makeLink(previous, root + QStringLiteral("/Chain.app")));
    // A link to a folder is not entered.
    ASSERT_TRUE(makeLink(outside, root + QStringLiteral("/Outside")));

    const QList<LaunchpadAppPtr> apps = ApplicationManager::scanApplications({root});

    // The expected names in the scan's name order.
    EXPECT_EQ(names(apps), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                        QStringLiteral("Echo"), QStringLiteral("Hotel"), QStringLiteral("India"),
                                        QStringLiteral("Kilo Shortcut"), QStringLiteral("Mike"), QStringLiteral("November 1.5")}));
    // Each of these bundles tells nothing usable about itself, so all metadata is empty, and its
    // URL is the bundle folder with a trailing "/".
    for (const QString& silent : {QStringLiteral("Hotel"), QStringLiteral("India"), QStringLiteral("Mike"), QStringLiteral("November 1.5")}) {
        SCOPED_TRACE(silent.toStdString());
        const LaunchpadAppPtr app = named(apps, silent);
        ASSERT_TRUE(app);
        EXPECT_TRUE(app->bundleId().isEmpty() && app->bundleName().isEmpty() && app->version().isEmpty()
                    && app->build().isEmpty() && app->categoryType().isEmpty());
        EXPECT_EQ(app->url(), QUrl::fromLocalFile(root + QLatin1Char('/') + silent + QStringLiteral(".app/")));
    }
    // The bundle found in place wins over the link to it, whichever came first.
    EXPECT_EQ(named(apps, QStringLiteral("Alpha"))->url(), QUrl::fromLocalFile(root + QStringLiteral("/Alpha.app/")));
    // A link alone keeps its own URL (no trailing "/": it is not a folder) and takes its name.
    const LaunchpadAppPtr kilo = named(apps, QStringLiteral("Kilo Shortcut"));
    EXPECT_EQ(kilo->url(), QUrl::fromLocalFile(root + QStringLiteral("/Links/Kilo Shortcut.app")));
    // The link alone is listed, and its metadata comes from the bundle it leads to.
    EXPECT_EQ(kilo->bundleId(), QStringLiteral("com.example.kilo"));
}

TEST(FolderScan, FillsEveryFieldOfAScannedApplication)
{
    const QString root = makeTempDir(QStringLiteral("scan-fields"));
    // Values in order: identifier, name, version, build and category, as the checks below read
    // them back.
    writeBundle(root + QStringLiteral("/Tool 2.5.app"),
                {QStringLiteral("com.example.tool"), QStringLiteral("ToolBundle"), QStringLiteral("2.5"),
                 QStringLiteral("250"), QStringLiteral("public.app-category.utilities")});

    // Two scans of the same tree, to compare the ids they hand out.
    const QList<LaunchpadAppPtr> first = ApplicationManager::scanApplications({root});
    const QList<LaunchpadAppPtr> second = ApplicationManager::scanApplications({root});
    ASSERT_EQ(first.size(), 1);
    const LaunchpadApp& app = *first.first();
    EXPECT_EQ(app.name(), QStringLiteral("Tool 2.5"));
    // The full key lower-cases the name and drops the space and the dot: "Tool 2.5" gives
    // "tool25".
    EXPECT_EQ(app.nameFull(), QStringLiteral("tool25"));
    EXPECT_TRUE(app.alias().isEmpty());
    // A scanned app has no default name; only an app built from a stored record gets one.
    EXPECT_TRUE(app.defaultName().isEmpty());
    EXPECT_EQ(app.bundleId(), QStringLiteral("com.example.tool"));
    EXPECT_EQ(app.bundleName(), QStringLiteral("ToolBundle"));
    EXPECT_EQ(app.version(), QStringLiteral("2.5"));
    EXPECT_EQ(app.build(), QStringLiteral("250"));
    EXPECT_EQ(app.categoryType(), QStringLiteral("public.app-category.utilities"));
    EXPECT_FALSE(app.hidden());
    EXPECT_FALSE(app.addedDate().has_value());
    // A fresh upper-case identifier on every scan.
    EXPECT_EQ(app.id(), app.id().toUpper());
    // The id parses as a UUID.
    EXPECT_FALSE(QUuid::fromString(app.id()).isNull());
    EXPECT_NE(app.id(), second.first()->id());
}

// A name is the file name as the file manager shows it: only ".app" goes, and only once, on a
// bundle and on a link to one alike.
TEST(FolderScan, NameLosesOnlyTheApplicationExtension)
{
    const QString root = makeTempDir(QStringLiteral("scan-names"));
    const QString outside = makeTempDir(QStringLiteral("scan-names-outside"));
    struct Case {
        const char* item;
        bool link;
        const char* name;
    };
    // "Name.app.app" loses only one ".app", and a link without the extension keeps its whole name.
    const Case cases[] = {{"Reader.app", false, "Reader"},
                          {"Cewo Reader 2.5.app", false, "Cewo Reader 2.5"},
                          {"Name.app.app", false, "Name.app"},
                          {"Viewer 3.1", true, "Viewer 3.1"}};
    for (const Case& c : cases) {
        const QString item = root + QLatin1Char('/') + QString::fromUtf8(c.item);
        // Each case's identifier carries its index, so no two items share an identity and nothing
        // is merged.
        const InfoPlistValues info{QStringLiteral("com.example.") + QString::number(&c - cases)};
        if (c.link) {
            // The link's target lies outside the root, so only the link itself is scanned.
            ASSERT_TRUE(makeLink(writeBundle(outside + QStringLiteral("/Target.app"), info), item));
        } else {
            writeBundle(item, info);
        }
    }

    const QList<LaunchpadAppPtr> apps = ApplicationManager::scanApplications({root});
    // One app per case: nothing merged, nothing dropped.
    ASSERT_EQ(apps.size(), std::size(cases));
    for (const Case& c : cases) {
        const QString item = root + QLatin1Char('/') + QString::fromUtf8(c.item);
        // Standardized app paths are matched against the plain item path.
        const qsizetype at = paths(apps).indexOf(item);
        ASSERT_GE(at, 0) << c.item;
        EXPECT_EQ(apps[at]->name(), QString::fromUtf8(c.name)) << c.item;
    }
}

TEST(FolderScan, SampleSetListsEveryRegularBundleOnceInNameOrder)
{
    const QString root = makeTempDir(QStringLiteral("scan-samples"));
    SampleAppOptions options;
    // 30 bundles, with two lacking an Info.plist, two nested, three links and two duplicates.
    options.count = 30;
    options.withIcons = false;
    options.missingInfoPlist = 2;
    options.nested = 2;
    options.symlinks = 3;
    options.duplicates = 2;
    const SampleAppSet set = makeSampleApps(root, options);
    ASSERT_TRUE(set.ok()) << qPrintable(set.error);

    const QList<LaunchpadAppPtr> apps = ApplicationManager::scanApplications({root});

    // Regular bundles, the older duplicates (other versions are kept) and the bundles without
    // Info.plist (listed by their file names), no helper, and links to scanned bundles fold
    // into them.
    QStringList expected;
    // The kinds that must appear; nested helpers and links are absent, the links folding into the
    // bundles they point to.
    for (const auto kind : {SampleApp::Kind::regular, SampleApp::Kind::duplicate, SampleApp::Kind::missingInfoPlist}) {
        for (const SampleApp& app : set.ofKind(kind)) {
            expected.append(platform::BundlePaths::standardized(app.path));
        }
    }
    QStringList found = paths(apps);
    // Both lists are sorted by path because the scan orders by name, not by path.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // Neighbouring names never descend under the case-insensitive localized compare.
    for (qsizetype i = 1; i < apps.size(); ++i) {
        EXPECT_LE(localizedCaseInsensitiveCompare(apps[i - 1]->name(), apps[i]->name()), 0);
    }
}

TEST(FolderScan, FolderThatCannotBeReadAddsNothing)
{
    const QString root = makeTempDir(QStringLiteral("scan-missing"));
    writeBundle(root + QStringLiteral("/Alpha.app"), {QStringLiteral("com.example.alpha")});
    // A missing folder and a file given as a folder add nothing and do not stop the real root from
    // being scanned.
    const QList<LaunchpadAppPtr> apps =
        ApplicationManager::scanApplications({root + QStringLiteral("/nothing"), root + QStringLiteral("/Alpha.app/Contents/Info.plist"), root});
    EXPECT_EQ(names(apps), QStringList{QStringLiteral("Alpha")});
}

// A folder that is not there holds nothing; one that is there but fails to list (an offline
// mount, an I/O error) holds something unknown, and the scan says which.
TEST(FolderScan, ReportsTheFoldersItCouldNotList)
{
    const QString root = makeTempDir(QStringLiteral("scan-unreadable"));
    writeBundle(root + QStringLiteral("/Alpha.app"), {QStringLiteral("com.example.alpha")});
    writeBundle(root + QStringLiteral("/Sub/Bravo.app"), {QStringLiteral("com.example.bravo")});
    writeBundle(root + QStringLiteral("/Other/Charlie.app"), {QStringLiteral("com.example.charlie")});
    CatalogEnvironment environment;
    // The lister fails only for Sub; every other folder is listed from the disk.
    environment.folderLister = [failing = root + QStringLiteral("/Sub")](const QString& folder) {
        return folder == failing ? FolderListing{FolderListing::Status::unreadable, {}}
                                 : CatalogEnvironment::listFolderOnDisk(folder);
    };
    // The scope puts the normal environment in place for this test only.
    ScopedCatalogEnvironment scope(environment);

    const ApplicationManager::ScanResult scan =
        ApplicationManager::scanFolders({root + QStringLiteral("/nothing"), root + QStringLiteral("/Alpha.app/Contents/Info.plist"), root});
    // Bravo is lost with Sub. Of the three paths given, only Sub is reported: the missing folder
    // and the file given as a folder are not.
    EXPECT_EQ(names(scan.apps), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Charlie")}));
    EXPECT_EQ(scan.unreadableFolders, QStringList{root + QStringLiteral("/Sub")});
    // What it listed is kept for the layout load, which then need not look at the disk.
    // (Charlie's folder is read, Sub's is not.)
    EXPECT_EQ(*ScannedItems::shared().snapshot(),
              (QSet<QString>{root + QStringLiteral("/Alpha.app/"), root + QStringLiteral("/Other/Charlie.app/")}));
}

// --- One bundle ------------------------------------------------------------------------------

// An Info.plist that is there but fails to read (an I/O error; here a file whose every read fails)
// says nothing for certain: the bundle is not listed as one without data, it is reported, so
// that the sync keeps its stored row as it is.
TEST(FolderScan, ABundleWhoseInfoPlistCannotBeReadIsReportedNotListed)
{
    const QString root = makeTempDir(QStringLiteral("scan-unreadable-plist"));
    writeBundle(root + QStringLiteral("/Alpha.app"), {QStringLiteral("com.example.alpha")});
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Failing.app/Contents")));
    // The Info.plist is a link to /proc/self/mem, a file that exists but whose every read fails.
    ASSERT_TRUE(makeLink(QStringLiteral("/proc/self/mem"), root + QStringLiteral("/Failing.app/Contents/Info.plist")));

    const ApplicationManager::ScanResult scan = ApplicationManager::scanFolders({root});
    EXPECT_EQ(names(scan.apps), QStringList{QStringLiteral("Alpha")});
    // The bundle's own path is reported among the unreadable folders.
    EXPECT_EQ(scan.unreadableFolders, QStringList{root + QStringLiteral("/Failing.app")});
}

TEST(BundleMetadata, LooksInContentsThenWrappedBundleThenWrapper)
{
    const QString root = makeTempDir(QStringLiteral("scan-metadata"));
    const QString wrapped = root + QStringLiteral("/Wrapped.app");
    // Info.plist sits in WrappedBundle/ rather than Contents/.
    ASSERT_TRUE(writeFile(wrapped + QStringLiteral("/WrappedBundle/Info.plist"),
                          platform::PropertyList::toXml(infoFor({QStringLiteral("com.example.wrapped")}))));
    const QString wrapper = root + QStringLiteral("/Wrapper.app");
    // Info.plist belongs to an inner bundle under a Wrapper folder.
    ASSERT_TRUE(writeFile(wrapper + QStringLiteral("/Wrapper/Inner.app/Info.plist"),
                          platform::PropertyList::toXml(infoFor({QStringLiteral("com.example.inner"),
                                                                 QStringLiteral("Inner"), QStringLiteral("3")}))));
    // Contents wins over the other places.
    const QString both = writeBundle(root + QStringLiteral("/Both.app"), {QStringLiteral("com.example.contents")});
    ASSERT_TRUE(writeFile(both + QStringLiteral("/WrappedBundle/Info.plist"),
                          platform::PropertyList::toXml(infoFor({QStringLiteral("com.example.wrapped")}))));
    // A dictionary without any of the keys still gives metadata, all empty.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/Empty.app/Contents/Info.plist"),
                          platform::PropertyList::toXml(QVariantMap{{QStringLiteral("CFBundleName"), 7}})));

    auto metadata = [](const QString& path) { return ApplicationManager::findBundleMetadata(QUrl::fromLocalFile(path)); };
    EXPECT_EQ(metadata(wrapped)->bundleId, QStringLiteral("com.example.wrapped"));
    EXPECT_EQ(metadata(wrapper)->bundleId, QStringLiteral("com.example.inner"));
    EXPECT_EQ(metadata(wrapper)->version, QStringLiteral("3"));
    EXPECT_EQ(metadata(both)->bundleId, QStringLiteral("com.example.contents"));
    const auto empty = metadata(root + QStringLiteral("/Empty.app"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->bundleId.isEmpty() && empty->bundleName.isEmpty() && empty->version.isEmpty());
    // A bundle that does not exist gives no metadata at all.
    EXPECT_FALSE(metadata(root + QStringLiteral("/Nothing.app")).has_value());

    // The scan takes a wrapped bundle like any other.
    EXPECT_EQ(names(ApplicationManager::scanApplications({root})),
              (QStringList{QStringLiteral("Both"), QStringLiteral("Empty"), QStringLiteral("Wrapped"),
                           QStringLiteral("Wrapper")}));
}

TEST(BundleMetadata, DisplayNameAndCandidates)
{
    const QString root = makeTempDir(QStringLiteral("scan-display"));
    const QString tool = writeBundle(root + QStringLiteral("/Tool 2.5.app"), {QStringLiteral("com.example.tool")});
    ASSERT_TRUE(makeLink(tool, root + QStringLiteral("/Tool Link.app")));
    ASSERT_TRUE(makeLink(root + QStringLiteral("/gone.app"), root + QStringLiteral("/Gone Link.app")));

    // The display name is the file name without ".app".
    EXPECT_EQ(ApplicationManager::appDisplayName(QUrl::fromLocalFile(tool)), QStringLiteral("Tool 2.5"));
    // No bundle opens on a broken link: its last path component.
    EXPECT_EQ(ApplicationManager::appDisplayName(QUrl::fromLocalFile(root + QStringLiteral("/Gone Link.app"))),
              QStringLiteral("Gone Link.app"));

    // For a link the candidate keeps both ends: the link where it was found, and the bundle it
    // resolves to with a trailing "/".
    const auto candidate = ApplicationManager::resolveAppCandidate(QUrl::fromLocalFile(root + QStringLiteral("/Tool Link.app")));
    ASSERT_TRUE(candidate.has_value());
    EXPECT_EQ(candidate->foundUrl, QUrl::fromLocalFile(root + QStringLiteral("/Tool Link.app")));
    EXPECT_EQ(candidate->targetUrl, QUrl::fromLocalFile(tool + QLatin1Char('/')));
    // A broken link and a folder that is no bundle yield no candidate.
    EXPECT_FALSE(ApplicationManager::resolveAppCandidate(QUrl::fromLocalFile(root + QStringLiteral("/Gone Link.app"))));
    EXPECT_FALSE(ApplicationManager::resolveAppCandidate(QUrl::fromLocalFile(root)));

    // An app is nested when a ".app" folder lies above it; the match is case-sensitive, so one
    // under ".APP" is not nested.
    EXPECT_TRUE(ApplicationManager::isNestedApp(QUrl::fromLocalFile(QStringLiteral("/A/Outer.app/Contents/Inner.app"))));
    EXPECT_FALSE(ApplicationManager::isNestedApp(QUrl::fromLocalFile(QStringLiteral("/A/Outer.app"))));
    EXPECT_FALSE(ApplicationManager::isNestedApp(QUrl::fromLocalFile(QStringLiteral("/A/Outer.APP/Inner.app"))));

    // Given the target and the URL where it was found, the app takes its name from the found URL,
    // "Tool Link".
    ASSERT_TRUE(ApplicationManager::makeApp(QUrl::fromLocalFile(tool), QUrl::fromLocalFile(root + QStringLiteral("/Tool Link.app"))));
    EXPECT_EQ(ApplicationManager::makeApp(QUrl::fromLocalFile(tool), QUrl::fromLocalFile(root + QStringLiteral("/Tool Link.app")))->name(),
              QStringLiteral("Tool Link"));
    // A target that does not exist yields no app.
    EXPECT_FALSE(ApplicationManager::makeApp(QUrl::fromLocalFile(root + QStringLiteral("/gone.app")), QUrl()));
}

// --- Duplicates ------------------------------------------------------------------------------

TEST(DedupeScannedApps, MergesOnlyEqualIdentityKeysAndKeepsTheSmallestPath)
{
    const QString root = makeTempDir(QStringLiteral("scan-dedupe"));
    // Identifier, name, version and build, the same at B and at A.
    const InfoPlistValues same{QStringLiteral("com.example.same"), QStringLiteral("Same"), QStringLiteral("1.0"), QStringLiteral("7")};
    writeBundle(root + QStringLiteral("/B/Same.app"), same);
    // The two identical copies merge and the one at A stays, its path being the smaller.
    writeBundle(root + QStringLiteral("/A/Same.app"), same);
    // Another version of it: both stay.
    writeBundle(root + QStringLiteral("/C/Same.app"), {same.identifier, same.name, QStringLiteral("1.1"), same.build});
    // Without an identifier the URL is the key, so copies at two places both stay.
    writeBundle(root + QStringLiteral("/A/Plain.app"), {QString(), QStringLiteral("Plain")});
    // With no identifier the URL is the key, so the two Plain copies differ and both stay.
    writeBundle(root + QStringLiteral("/B/Plain.app"), {QString(), QStringLiteral("Plain")});

    // The folders are given as B, C, A, so the order in which items are found does not pick the
    // survivor.
    const QList<LaunchpadAppPtr> apps = ApplicationManager::scanApplications({root + QStringLiteral("/B"), root + QStringLiteral("/C"), root + QStringLiteral("/A")});

    // Equal names keep the order of the duplicate sort: newest version first, then path.
    EXPECT_EQ(paths(apps), (QStringList{root + QStringLiteral("/A/Plain.app"), root + QStringLiteral("/B/Plain.app"),
                                        root + QStringLiteral("/C/Same.app"), root + QStringLiteral("/A/Same.app")}));
}

TEST(DedupeScannedApps, VersionsCompareByTheValueOfTheirDigitRuns)
{
    const QString root = makeTempDir(QStringLiteral("scan-versions"));
    // One name, four versions: after the name sort they stay newest first, the empty one last.
    const QStringList versions = {QStringLiteral("9.1"), QString(), QStringLiteral("10.2"), QStringLiteral("10.10")};
    for (qsizetype i = 0; i < versions.size(); ++i) {
        writeBundle(root + QStringLiteral("/%1/Tool.app").arg(i), {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), versions[i]});
    }
    const QList<LaunchpadAppPtr> apps = ApplicationManager::scanApplications({root});
    QStringList order;
    for (const LaunchpadAppPtr& app : apps) {
        order.append(app->version());
    }
    // Digit runs compare by value: in 10.10 against 10.2, 10 beats 2, so 10.10 comes first, and
    // 9.1 loses to either since 9 < 10; the empty version comes last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("10.10"), QStringLiteral("10.2"), QStringLiteral("9.1"), QString()}));
}

TEST(IdentityKey, JoinsItsPartsWithTheUnitSeparator)
{
    LaunchpadApp::Fields fields;
    // No identifier: the key starts with the URL's encoded text, space as %20, then name, version
    // and build, joined by U+001F.
    fields.url = QUrl::fromLocalFile(QStringLiteral("/Apps/My Tool.app/"));
    fields.bundleName = QStringLiteral("Tool");
    fields.version = QStringLiteral("1");
    fields.build = QStringLiteral("2");
    const LaunchpadAppPtr withoutId = LaunchpadApp::make(fields);
    EXPECT_EQ(ApplicationManager::identityKey(*withoutId),
              QStringLiteral("file:///Apps/My%20Tool.app/\u001FTool\u001F1\u001F2"));
    fields.bundleId = QStringLiteral("com.example.tool");
    // With an identifier, it replaces the URL at the head of the key.
    EXPECT_EQ(ApplicationManager::identityKey(*LaunchpadApp::make(fields)), QStringLiteral("com.example.tool\u001FTool\u001F1\u001F2"));
    EXPECT_EQ(ApplicationManager::partialIdentityKey(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a\u001Fb"));
}

TEST(FindScannedMatch, TakesTheOneSamePlaceElseTheOneSameIdentifierAndName)
{
    // Builds an app with only URL, identifier and name set.
    auto app = [](const char* path, const char* bundleId, const char* bundleName) {
        LaunchpadApp::Fields fields;
        fields.url = QUrl::fromLocalFile(QString::fromUtf8(path));
        fields.bundleId = QString::fromUtf8(bundleId);
        fields.bundleName = QString::fromUtf8(bundleName);
        return LaunchpadApp::make(fields);
    };
    AppEntity entity;
    entity.url = QUrl::fromLocalFile(QStringLiteral("/Apps/Tool.app/"));
    entity.bundleId = QStringLiteral("com.example.tool");
    entity.bundleName = QStringLiteral("Tool");

    // The third argument to findScannedMatch lists indices already taken by other entities.
    const QList<LaunchpadAppPtr> scanned = {
        app("/Other/Tool.app/", "com.example.tool", "Tool"),  // same identifier and name
        app("/Apps/Tool.app", "com.example.tool", "Renamed"), // same place (after standardizing)
        app("/Apps/Tool.app/", "com.example.other", "Tool"),  // same place, other identifier
    };
    // Index 1 wins over index 0 though its name differs. Index 2 sits at the same place, but with
    // another identifier it is not taken.
    EXPECT_EQ(ApplicationManager::findScannedMatch(entity, scanned, {}), 1);
    // Once that one is taken, the one of the same identifier and name.
    EXPECT_EQ(ApplicationManager::findScannedMatch(entity, scanned, {1}), 0);
    // With 0 and 1 taken, index 2 is still no match.
    EXPECT_EQ(ApplicationManager::findScannedMatch(entity, scanned, {0, 1}), std::nullopt);

    // Two at the same place and two of the same name: no match at all.
    const QList<LaunchpadAppPtr> ties = {
        app("/Apps/Tool.app/", "com.example.tool", "A"), app("/Apps/Tool.app/", "com.example.tool", "B"),
        app("/X/Tool.app/", "com.example.tool", "Tool"), app("/Y/Tool.app/", "com.example.tool", "Tool")};
    // Two at the same place tie, and so do two of the same identifier and name; a tie gives no
    // match.
    EXPECT_EQ(ApplicationManager::findScannedMatch(entity, ties, {}), std::nullopt);
    // Without an identifier the URL's text stands in for it.
    entity.bundleId.clear();
    const QList<LaunchpadAppPtr> byUrl = {app("/Apps/Tool.app/", "", "Tool")};
    // The "./" is standardized away, so the entity's URL equals the scanned one, and the URL
    // stands for the missing identifier.
    entity.url = QUrl::fromLocalFile(QStringLiteral("/Apps/./Tool.app/"));
    EXPECT_EQ(ApplicationManager::findScannedMatch(entity, byUrl, {}), 0);
}

TEST(UnavailableSource, MatchesTheFolderAndWhatLiesBelowIt)
{
    // A trailing "/" and a ".." in a source are normalized before comparing.
    const QStringList sources = {QStringLiteral("/media/usb/Apps/"), QStringLiteral("/mnt/disk/../other")};
    auto under = [&](const char* path) {
        return ApplicationManager::isUnderUnavailableSource(QUrl::fromLocalFile(QString::fromUtf8(path)), sources);
    };
    EXPECT_TRUE(under("/media/usb/Apps"));
    EXPECT_TRUE(under("/media/usb/Apps/Tool.app/"));
    EXPECT_TRUE(under("/mnt/other/Tool.app"));
    // Only whole path components count: AppsMore is not below Apps.
    EXPECT_FALSE(under("/media/usb/AppsMore/Tool.app"));
    EXPECT_FALSE(under("/media/usb/Tool.app"));
    // With no sources, nothing is under one.
    EXPECT_FALSE(ApplicationManager::isUnderUnavailableSource(QUrl::fromLocalFile(QStringLiteral("/media/usb/Apps")), {}));
}

// --- Mounted volumes -------------------------------------------------------------------------

TEST(MountTable, ReadsTheMountPointFieldWithItsEscapes)
{
    // Mount-info lines: the fifth field is the mount point, with octal escapes. Line two carries
    // an escaped space, line three an escaped backslash, and the garbage line is skipped.
    const QByteArray info = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "90 22 8:17 / /media/me/My\\040Disk rw,nosuid shared:50 - vfat /dev/sdb1 rw\n"
                            "91 22 8:18 / /mnt/back\\134slash rw - ext4 /dev/sdb2 rw\n"
                            "garbage\n";
    const platform::MountTable table = platform::MountTable::parse(info);
    EXPECT_TRUE(table.contains(QStringLiteral("/media/me/My Disk")));
    EXPECT_TRUE(table.contains(QStringLiteral("/media/me/My Disk/")));
    EXPECT_TRUE(table.contains(QStringLiteral("/mnt/back\\slash")));
    EXPECT_FALSE(table.contains(QStringLiteral("/media/me")));
    // Three mount points are read; the garbage line adds none.
    EXPECT_EQ(table.mountPoints().size(), 3);
    // The running system lists its root.
    EXPECT_TRUE(platform::MountTable::current().contains(QStringLiteral("/")));
}

TEST(MountTable, AFolderIsAMountPointWhenListedOrOnAnotherDevice)
{
    const QString root = makeTempDir(QStringLiteral("mounts"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/media/usb/Apps")));
    // An empty table, so only the device check can find a mount point.
    const platform::MountTable none;
    EXPECT_TRUE(platform::Mounts::isMountPoint(QStringLiteral("/"), none));
    // /proc lies on its own file system: found by its device alone.
    EXPECT_TRUE(platform::Mounts::isMountPoint(QStringLiteral("/proc"), none));
    // A plain folder on the same device is no mount point, and a missing one is none.
    EXPECT_FALSE(platform::Mounts::isMountPoint(root + QStringLiteral("/media/usb"), none));
    EXPECT_FALSE(platform::Mounts::isMountPoint(root + QStringLiteral("/missing"), none));

    const platform::MountTable listed = platform::MountTable::parse(
        QByteArray("1 1 8:1 / ") + QFile::encodeName(root) + "/media/usb rw - ext4 /dev/sdb1 rw\n");
    EXPECT_TRUE(platform::Mounts::isMountPoint(root + QStringLiteral("/media/usb"), listed));
    // True when a mount point lies strictly below the second path, at or above the first.
    EXPECT_TRUE(platform::Mounts::isOnVolumeMountedBelow(root + QStringLiteral("/media/usb/Apps"), root + QStringLiteral("/media"), listed));
    EXPECT_FALSE(platform::Mounts::isOnVolumeMountedBelow(root + QStringLiteral("/media/usb/Apps"), root + QStringLiteral("/media"), none));
    // The root itself does not count, nor a path outside it.
    EXPECT_FALSE(platform::Mounts::isOnVolumeMountedBelow(root + QStringLiteral("/media"), root + QStringLiteral("/media"), listed));
    // Nor a path that is not below the second path.
    EXPECT_FALSE(platform::Mounts::isOnVolumeMountedBelow(root, root + QStringLiteral("/media"), listed));
}

TEST(CatalogEnvironment, ExternalFolderIsAvailableOnlyOnAMountedVolume)
{
    const QString root = makeTempDir(QStringLiteral("environment"));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/media/usb/Apps")));
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/elsewhere/Apps")));
    CatalogEnvironment environment;
    // The prefix makes the environment treat the temporary folder as the file system's root.
    environment.rootPrefix = root;
    const platform::MountTable mounted = platform::MountTable::parse(
        QByteArray("1 1 8:1 / ") + QFile::encodeName(root) + "/media/usb rw - ext4 /dev/sdb1 rw\n");

    // The volume folder counts as available, and so does a folder on the volume, while the volume
    // is mounted.
    EXPECT_TRUE(environment.isExternalFolderAvailable(root + QStringLiteral("/media/usb/Apps"), mounted));
    EXPECT_TRUE(environment.isExternalFolderAvailable(root + QStringLiteral("/media/usb"), mounted));
    // Unmounted: the empty folder left behind does not count.
    EXPECT_FALSE(environment.isExternalFolderAvailable(root + QStringLiteral("/media/usb"), {}));
    EXPECT_FALSE(environment.isExternalFolderAvailable(root + QStringLiteral("/media/usb/Apps"), {}));
    // A folder missing from a mounted volume is not available.
    EXPECT_FALSE(environment.isExternalFolderAvailable(root + QStringLiteral("/media/usb/Gone"), mounted));
    // Outside the volume folders a folder is there when it exists.
    EXPECT_TRUE(environment.isExternalFolderAvailable(root + QStringLiteral("/elsewhere/Apps"), {}));

    // systemPath adds the prefix; logicalPath removes it, and gives an empty string for a path not
    // under it.
    EXPECT_EQ(environment.systemPath(QStringLiteral("/Applications")), root + QStringLiteral("/Applications"));
    EXPECT_EQ(environment.logicalPath(root + QStringLiteral("/System/Applications/X.app")), QStringLiteral("/System/Applications/X.app"));
    EXPECT_TRUE(environment.logicalPath(QStringLiteral("/System/Applications/X.app")).isEmpty());
    // Only prefixed system folders count, and /Applications is not one of them.
    EXPECT_TRUE(environment.isInSystemAppDirectory(QUrl::fromLocalFile(root + QStringLiteral("/System/Library/CoreServices/F.app/"))));
    EXPECT_FALSE(environment.isInSystemAppDirectory(QUrl::fromLocalFile(QStringLiteral("/System/Applications/X.app"))));
    EXPECT_FALSE(environment.isInSystemAppDirectory(QUrl::fromLocalFile(root + QStringLiteral("/Applications/X.app"))));
}

// --- Unchanged bundles between scans ---------------------------------------------------------

TEST(BundleMetadataCache, KeepsSettledFilesForTheirExactStamps)
{
    const QString root = makeTempDir(QStringLiteral("metadata-cache"));
    const QString plist = root + QStringLiteral("/Info.plist");
    ASSERT_TRUE(writeFile(plist, "<plist/>"));
    // A stamp is taken only from a file: a folder and a missing path give none.
    const std::optional<BundleMetadataCache::Stamp> stamp = BundleMetadataCache::stampOf(plist);
    ASSERT_TRUE(stamp.has_value());
    EXPECT_FALSE(BundleMetadataCache::stampOf(root).has_value());
    EXPECT_FALSE(BundleMetadataCache::stampOf(root + QStringLiteral("/missing")).has_value());

    BundleMetadataCache cache;
    const BundleMetadataCache::Info info{QStringLiteral("com.example.tool"), QStringLiteral("Tool")};
    // The change time as seconds with a fraction, the base for the insert times below.
    const double changed = static_cast<double>(stamp->changedSeconds) + stamp->changedNanoseconds / 1e9;
    // Just written: a second change within the same clock tick could keep these stamps.
    cache.insert(plist, *stamp, info, changed + 1.0);
    EXPECT_FALSE(cache.lookup(plist, *stamp).has_value());
    cache.insert(plist, *stamp, info, changed + 10.0);
    EXPECT_EQ(cache.lookup(plist, *stamp), info);
    // Bumping any one of size, change nanoseconds or modification seconds makes the lookup miss.
    for (auto change : {&BundleMetadataCache::Stamp::size, &BundleMetadataCache::Stamp::changedNanoseconds,
                        &BundleMetadataCache::Stamp::modifiedSeconds}) {
        BundleMetadataCache::Stamp other = *stamp;
        other.*change += 1;
        EXPECT_FALSE(cache.lookup(plist, other).has_value());
    }
    // Without a time of its own, the cache asks the program's clock.
    platform::ManualClock& clock = manualClock();
    const double before = clock.now();
    BundleMetadataCache fresh;
    clock.setNow(changed + BundleMetadataCache::settleSeconds - 0.5);
    fresh.insert(plist, *stamp, info);
    EXPECT_EQ(fresh.size(), 0);
    clock.setNow(changed + BundleMetadataCache::settleSeconds + 0.5);
    fresh.insert(plist, *stamp, info);
    EXPECT_EQ(fresh.lookup(plist, *stamp), info);
    // Puts the shared clock back for later tests.
    clock.setNow(before);
}

TEST(FolderScan, RescanReadsOnlyInfoPlistsThatChanged)
{
    const QString root = makeTempDir(QStringLiteral("scan-cache"));
    const QString tool = writeBundle(root + QStringLiteral("/Tool.app"),
                                     {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), QStringLiteral("1")});
    const QString plist = tool + QStringLiteral("/Contents/Info.plist");
    // As if a scan long after the file was written had kept it (with a telling version).
    const auto stamp = BundleMetadataCache::stampOf(plist);
    ASSERT_TRUE(stamp.has_value());
    // Seeds the shared cache under the file's real stamp, as if settled 60 s after it changed,
    // with the version "kept", which no read of the file could give.
    BundleMetadataCache::shared().insert(
        plist, *stamp, {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), {}, QStringLiteral("kept")},
        static_cast<double>(stamp->changedSeconds) + 60.0);

    // The scan returns "kept", so it used the cache and did not read the file.
    EXPECT_EQ(ApplicationManager::scanApplications({root}).first()->version(), QStringLiteral("kept"));

    // Rewriting the file changes its stamp, so the next scan reads it again and finds 2.0.1.
    writeBundle(tool, {QStringLiteral("com.example.tool"), QStringLiteral("Tool"), QStringLiteral("2.0.1")});
    EXPECT_EQ(ApplicationManager::scanApplications({root}).first()->version(), QStringLiteral("2.0.1"));
    // Empties the shared cache so later tests read from the disk.
    BundleMetadataCache::shared().clear();
}

/*
 * Tests BundleReader, BundlePaths and SystemWorkspace against bundles built under a per-test
 * temporary root. makeBundle writes Contents/Info.plist from a dictionary through
 * PropertyList::toXml, and addMarkerExecutable adds a shell script that records its argument count
 * in a marker file. link makes symbolic links. The reading tests check which Info.plist keys are
 * exposed and how malformed, oversized, non-regular or wrapped plists are treated. The link tests
 * cover hop counting, loops, dangling targets and the hop limit, and the workspace tests cover
 * launching and the dates taken from file times.
 */
#include "platform/bundle/BundleReader.h"
#include "platform/defaults/PropertyList.h"
#include "platform/files/BundlePaths.h"
#include "platform/workspace/Workspace.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

using namespace ambrix;
using namespace ambrix::platform;
using Status = LinkResolution::Status;

namespace {

// Hand-made bundles: Contents/Info.plist from a dictionary, optional extra files.
class BundleFixture : public ::testing::Test {
protected:
    // SetUp runs before every test, so each test asks test::makeTempDir for its own root, and
    // every bundle and link it makes goes under that root.
    void SetUp() override { root = test::makeTempDir(QStringLiteral("bundles")); }

    QString makeBundle(const QString& name, const QVariantMap& info)
    {
        const QString bundle = root + QLatin1Char('/') + name;
        // A failed write is reported through EXPECT without stopping the test, so the bundle path
        // is returned either way.
        EXPECT_TRUE(test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), PropertyList::toXml(info)));
        return bundle;
    }

    static QVariantMap writerInfo()
    {
        // Each test starts from this dictionary and overwrites or removes single keys, for example
        // CFBundleVersion with a number, to see how a wrong or absent value is treated.
        return {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.writer")},
                {QStringLiteral("CFBundleName"), QStringLiteral("Writer")},
                {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Writer Deluxe")},
                {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
                {QStringLiteral("CFBundleVersion"), QStringLiteral("210")},
                {QStringLiteral("CFBundleExecutable"), QStringLiteral("writer")},
                {QStringLiteral("CFBundleIconFile"), QStringLiteral("WriterIcon")},
                {QStringLiteral("LSApplicationCategoryType"), QStringLiteral("public.app-category.productivity")}};
    }

    // An executable that leaves a marker file when it runs.
    QString addMarkerExecutable(const QString& bundle, const QString& name, const QString& marker)
    {
        const QString path = bundle + QStringLiteral("/Contents/MacOS/") + name;
        // The script writes "$#", the number of arguments it got, so a launch without arguments
        // leaves "0\n" in the marker. The marker path sits inside single quotes, so it must not
        // contain a quote itself.
        EXPECT_TRUE(test::writeFile(path, "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + "'\n"));
        // The owner gets read, write and execute; a later test removes ExeOwner to make the same
        // bundle unrunnable.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    QString link(const QString& name, const QString& target)
    {
        const QString path = root + QLatin1Char('/') + name;
        // QFile::link stores the target as given, so a relative target is resolved from the link's
        // own folder, not from the working directory.
        EXPECT_TRUE(QFile::link(target, path)) << path.toStdString();
        return path;
    }

    QString root;
};

} // namespace

// --- Reading Info.plist ----------------------------------------------------------------------

TEST_F(BundleFixture, ReadsTheKeysTheCatalogueNeeds)
{
    QVariantMap info = writerInfo();
    info.insert(QStringLiteral("CFBundleVersion"), qint64(210)); // not a string
    const QString bundle = makeBundle(QStringLiteral("Writer.app"), info);
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Contents/Resources/WriterIcon.icns"), "icns"));

    EXPECT_TRUE(BundleReader::isBundle(bundle));
    const std::optional<BundleInfo> read = BundleReader::read(bundle);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bundlePath, bundle);
    EXPECT_EQ(read->infoPlistPath, bundle + QStringLiteral("/Contents/Info.plist"));
    EXPECT_EQ(read->bundleIdentifier(), QStringLiteral("org.example.writer"));
    EXPECT_EQ(read->bundleName(), QStringLiteral("Writer"));
    EXPECT_EQ(read->displayName(), QStringLiteral("Writer Deluxe"));
    EXPECT_EQ(read->shortVersion(), QStringLiteral("2.1"));
    // CFBundleVersion was set to an integer above, so version() comes back empty: a value that is
    // not a string yields no text.
    EXPECT_EQ(read->version(), QString());
    EXPECT_EQ(read->categoryType(), QStringLiteral("public.app-category.productivity"));
    EXPECT_EQ(read->string("NoSuchKey"), QString());
    // The executable is Contents/MacOS plus CFBundleExecutable, and the icon "WriterIcon" is found
    // as WriterIcon.icns in Contents/Resources.
    EXPECT_EQ(read->executablePath(), bundle + QStringLiteral("/Contents/MacOS/writer"));
    EXPECT_EQ(read->iconFilePath(), bundle + QStringLiteral("/Contents/Resources/WriterIcon.icns"));
}

TEST_F(BundleFixture, IconAndExecutableNamesStayInsideTheBundle)
{
    struct Case {
        QVariant iconFile;
        QString fileOnDisk; // under Contents/Resources
        QString expected;   // relative to Contents/Resources, empty for none
    };
    // Each row gives a CFBundleIconFile value, the file actually present and the expected result.
    // The cases are a full name, a bare name that gains .icns, another image type kept as is, a
    // name with no matching file, names that climb out of Resources, and a non-string value; the
    // last four give no icon.
    const Case cases[] = {
        {QStringLiteral("AppIcon.icns"), QStringLiteral("AppIcon.icns"), QStringLiteral("AppIcon.icns")},
        {QStringLiteral("AppIcon"), QStringLiteral("AppIcon.icns"), QStringLiteral("AppIcon.icns")},
        {QStringLiteral("Picture.png"), QStringLiteral("Picture.png"), QStringLiteral("Picture.png")},
        {QStringLiteral("Missing"), QStringLiteral("Other.icns"), QString()},
        {QStringLiteral("../Info.plist"), QString(), QString()},
        {QStringLiteral(".."), QString(), QString()},
        {qint64(7), QString(), QString()},
    };
    int index = 0;
    for (const Case& c : cases) {
        QVariantMap info = writerInfo();
        info.insert(QStringLiteral("CFBundleIconFile"), c.iconFile);
        // Every case also names an executable three levels above the bundle, which must give an
        // empty executablePath.
        info.insert(QStringLiteral("CFBundleExecutable"), QStringLiteral("../../../bin/sh"));
        // The counter gives each case a bundle of its own, so a file written for one case cannot
        // satisfy a later one.
        const QString bundle = makeBundle(QStringLiteral("Icon%1.app").arg(++index), info);
        if (!c.fileOnDisk.isEmpty()) {
            ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Contents/Resources/") + c.fileOnDisk, "x"));
        }
        const std::optional<BundleInfo> read = BundleReader::read(bundle);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->iconFilePath(),
                  c.expected.isEmpty() ? QString() : bundle + QStringLiteral("/Contents/Resources/") + c.expected)
            << c.iconFile.toString().toStdString();
        EXPECT_TRUE(read->executablePath().isEmpty());
    }

    // Without the key the executable carries the bundle's name.
    QVariantMap info = writerInfo();
    info.remove(QStringLiteral("CFBundleExecutable"));
    const QString bundle = makeBundle(QStringLiteral("Plain Tool.app"), info);
    // "Plain Tool.app" without ".app" gives "Plain Tool", so the fallback is the folder name minus
    // its extension, spaces kept.
    EXPECT_EQ(BundleReader::read(bundle)->executablePath(), bundle + QStringLiteral("/Contents/MacOS/Plain Tool"));
}

TEST_F(BundleFixture, BrokenOversizedOrMissingInfoPlistIsPassedOver)
{
    // read must reject each of these: no Info.plist, truncated XML, an array instead of a
    // dictionary, a file past maxInfoPlistBytes, a folder named Info.plist, and a named pipe.
    const QString missing = root + QStringLiteral("/Missing.app");
    ASSERT_TRUE(QDir().mkpath(missing + QStringLiteral("/Contents/MacOS")));

    const QString broken = root + QStringLiteral("/Broken.app");
    ASSERT_TRUE(test::writeFile(broken + QStringLiteral("/Contents/Info.plist"), "<?xml version=\"1.0\"?><plist><dict><key>"));

    const QString notDictionary = root + QStringLiteral("/List.app");
    ASSERT_TRUE(test::writeFile(notDictionary + QStringLiteral("/Contents/Info.plist"),
                                PropertyList::toXml(QVariantList{QStringLiteral("a")})));

    // A well-formed property list, just past the size limit.
    QVariantMap huge = writerInfo();
    // Padding of maxInfoPlistBytes characters plus the other keys and the XML framing puts the
    // file over the limit, and the ASSERT below confirms this before the reader is tested.
    huge.insert(QStringLiteral("Padding"), QString(int(BundleReader::maxInfoPlistBytes), QLatin1Char('x')));
    const QString oversized = makeBundle(QStringLiteral("Huge.app"), huge);
    ASSERT_GT(QFileInfo(oversized + QStringLiteral("/Contents/Info.plist")).size(), BundleReader::maxInfoPlistBytes);

    const QString folderPlist = root + QStringLiteral("/Folder.app");
    ASSERT_TRUE(QDir().mkpath(folderPlist + QStringLiteral("/Contents/Info.plist")));

    // A pipe named Info.plist would block a plain read for ever.
    const QString pipe = root + QStringLiteral("/Pipe.app");
    ASSERT_TRUE(QDir().mkpath(pipe + QStringLiteral("/Contents")));
    // The FIFO has no writer, so opening and reading it would wait; the test expects read to
    // return nothing instead of hanging.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe + QStringLiteral("/Contents/Info.plist")).constData(), 0600), 0);

    for (const QString& bundle : {missing, broken, notDictionary, oversized, folderPlist, pipe}) {
        EXPECT_FALSE(BundleReader::read(bundle)) << bundle.toStdString();
    }
    // A name ending in .app is not enough for isBundle: a missing Info.plist, or a folder in its
    // place, makes the folder no bundle.
    EXPECT_FALSE(BundleReader::isBundle(missing));
    EXPECT_FALSE(BundleReader::isBundle(folderPlist));
    // A path that does not exist and an empty path both give nullopt.
    EXPECT_FALSE(BundleReader::read(root + QStringLiteral("/Nothing.app")));
    EXPECT_FALSE(BundleReader::read(QString()));

    // A plist within the limit still reads.
    QVariantMap fits = writerInfo();
    // Staying 4096 bytes under the limit leaves room for the XML and the other keys, so this file
    // stays within maxInfoPlistBytes and must read.
    fits.insert(QStringLiteral("Padding"), QString(int(BundleReader::maxInfoPlistBytes) - 4096, QLatin1Char('x')));
    EXPECT_TRUE(BundleReader::read(makeBundle(QStringLiteral("Fits.app"), fits)));
}

TEST_F(BundleFixture, WrappedBundlesAreReadWhereContentsHasNoInfoPlist)
{
    const QString bundle = root + QStringLiteral("/Game.app");
    // Contents/Info.plist exists but cannot be parsed, so the reader has to find the bundle
    // wrapped inside.
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Contents/Info.plist"), "broken"));
    // In Wrapper, a hidden .app folder and a plain file sit beside Game.app. The expected result
    // is Game.app, so hidden entries and non-bundles are passed over.
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Wrapper/.Hidden.app/Info.plist"),
                                PropertyList::toXml(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Hidden")}})));
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Wrapper/Notes.txt"), "x"));
    ASSERT_TRUE(test::writeFile(bundle + QStringLiteral("/Wrapper/Game.app/Info.plist"),
                                PropertyList::toXml(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Game")},
                                                                {QStringLiteral("CFBundleExecutable"), QStringLiteral("Game")}})));
    std::optional<BundleInfo> read = BundleReader::read(bundle);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bundleName(), QStringLiteral("Game"));
    EXPECT_EQ(read->infoPlistPath, bundle + QStringLiteral("/Wrapper/Game.app/Info.plist"));
    // In a wrapped bundle the executable sits directly in the .app folder, not under
    // Contents/MacOS.
    EXPECT_EQ(read->executablePath(), bundle + QStringLiteral("/Wrapper/Game.app/Game"));

    // WrappedBundle comes before the Wrapper listing.
    ASSERT_TRUE(QFile::link(QStringLiteral("Wrapper/Game.app"), bundle + QStringLiteral("/WrappedBundle")));
    read = BundleReader::read(bundle);
    ASSERT_TRUE(read);
    // The path keeps the WrappedBundle link as written rather than its resolved target.
    EXPECT_EQ(read->infoPlistPath, bundle + QStringLiteral("/WrappedBundle/Info.plist"));
    // isBundle accepts the folder through its wrapped bundle even though Contents/Info.plist is
    // unreadable.
    EXPECT_TRUE(BundleReader::isBundle(bundle));
}

TEST_F(BundleFixture, OnlyFoldersNamedDotAppAreBundles)
{
    // The extension check is case-sensitive, so Upper.APP is refused; a plain folder, a regular
    // file named File.app and a folder named only ".app" are refused as well.
    makeBundle(QStringLiteral("Upper.APP"), writerInfo());
    makeBundle(QStringLiteral("Plain"), writerInfo());
    ASSERT_TRUE(test::writeFile(root + QStringLiteral("/File.app"), "not a folder"));
    EXPECT_FALSE(BundleReader::isBundle(root + QStringLiteral("/Upper.APP")));
    EXPECT_FALSE(BundleReader::isBundle(root + QStringLiteral("/Plain")));
    EXPECT_FALSE(BundleReader::isBundle(root + QStringLiteral("/File.app")));
    EXPECT_FALSE(BundleReader::isBundle(root + QStringLiteral("/.app")));
    // A link to a bundle is followed.
    const QString bundle = makeBundle(QStringLiteral("Real.app"), writerInfo());
    // The link's own name ends in .app, and isBundle follows it to Real.app.
    EXPECT_TRUE(BundleReader::isBundle(link(QStringLiteral("Shortcut.app"), bundle)));
}

// --- Links ---------------------------------------------------------------------------------

TEST_F(BundleFixture, LinkChainsResolveHopByHopAndLoopsAreReported)
{
    const QString bundle = makeBundle(QStringLiteral("Real.app"), writerInfo());
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/links")));
    // The chain three.app to root/two to links/one to ../Real.app mixes one absolute target with
    // relative ones, each resolved from its own link's folder; it takes 3 hops.
    link(QStringLiteral("links/one"), QStringLiteral("../Real.app"));
    link(QStringLiteral("two"), QStringLiteral("links/one"));
    link(QStringLiteral("three.app"), root + QStringLiteral("/two"));

    LinkResolution resolved = BundleReader::resolveLinks(root + QStringLiteral("/three.app"));
    EXPECT_EQ(resolved.status, Status::resolved);
    EXPECT_EQ(resolved.path, bundle);
    EXPECT_EQ(resolved.hops, 3);

    // A trailing slash on a real folder is dropped, and since no link is followed it counts 0
    // hops.
    resolved = BundleReader::resolveLinks(bundle + QStringLiteral("/"));
    EXPECT_EQ(resolved.status, Status::resolved);
    EXPECT_EQ(resolved.hops, 0);
    EXPECT_EQ(resolved.path, bundle);

    link(QStringLiteral("loopA"), QStringLiteral("loopB"));
    link(QStringLiteral("loopB"), QStringLiteral("loopA"));
    EXPECT_EQ(BundleReader::resolveLinks(root + QStringLiteral("/loopA")).status, Status::loop);
    // A link that points at itself is a loop of one.
    link(QStringLiteral("self"), QStringLiteral("self"));
    EXPECT_EQ(BundleReader::resolveLinks(root + QStringLiteral("/self")).status, Status::loop);
    // A cycle in a folder on the way.
    EXPECT_EQ(BundleReader::resolveLinks(root + QStringLiteral("/self/Real.app")).status, Status::loop);

    // A dangling link is reported as broken along with the path it points to, resolved against
    // root.
    link(QStringLiteral("dangling"), QStringLiteral("nowhere/Gone.app"));
    resolved = BundleReader::resolveLinks(root + QStringLiteral("/dangling"));
    EXPECT_EQ(resolved.status, Status::broken);
    EXPECT_EQ(resolved.path, root + QStringLiteral("/nowhere/Gone.app"));
    EXPECT_EQ(BundleReader::resolveLinks(root + QStringLiteral("/absent")).status, Status::broken);
    // Absent and empty paths are broken, not loops.
    EXPECT_EQ(BundleReader::resolveLinks(QString()).status, Status::broken);
}

TEST_F(BundleFixture, LongChainsStopAtTheHopLimit)
{
    const QString bundle = makeBundle(QStringLiteral("Real.app"), writerInfo());
    QString previous = bundle;
    // Builds hop1 to Real.app, hop2 to hop1 and so on up to hop(maxLinkHops + 1), all with
    // absolute targets, so hopN lies N links from the bundle.
    for (int i = 1; i <= BundleReader::maxLinkHops + 1; ++i) {
        previous = link(QStringLiteral("hop%1").arg(i), previous);
    }
    // Starting at hop(maxLinkHops) takes exactly maxLinkHops hops, which is still within the
    // limit.
    const LinkResolution atLimit =
        BundleReader::resolveLinks(root + QStringLiteral("/hop%1").arg(BundleReader::maxLinkHops));
    EXPECT_EQ(atLimit.status, Status::resolved);
    EXPECT_EQ(atLimit.hops, BundleReader::maxLinkHops);
    EXPECT_EQ(atLimit.path, bundle);

    // previous holds hop(maxLinkHops + 1). Resolution stops after maxLinkHops hops and reports
    // tooManyHops rather than a loop, since the chain has no cycle.
    const LinkResolution beyond = BundleReader::resolveLinks(previous);
    EXPECT_EQ(beyond.status, Status::tooManyHops);
    EXPECT_EQ(beyond.hops, BundleReader::maxLinkHops);
}

// --- Paths ---------------------------------------------------------------------------------

TEST(BundlePaths, StandardizeFoldsLexicallyAndNamesLoseOnlyTheApplicationExtension)
{
    using namespace BundlePaths;
    // Folding is purely lexical: "." and empty parts vanish and ".." removes the part before it;
    // at the root ".." is dropped, as "/../a" shows.
    EXPECT_EQ(standardized(QStringLiteral("/a//b/./c/../d/")), QStringLiteral("/a/b/d"));
    EXPECT_EQ(standardized(QStringLiteral("/../a")), QStringLiteral("/a"));
    EXPECT_EQ(standardized(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(standardized(QString()), QString());
    // A relative path is anchored at the current working directory, and a URL that is not a local
    // file gives an empty string.
    EXPECT_EQ(standardized(QStringLiteral("rel")), QDir::currentPath() + QStringLiteral("/rel"));
    EXPECT_EQ(standardized(QUrl(QStringLiteral("https://example.org/a"))), QString());

    // Only ".app" goes, once: a version or any other dot stays part of the name.
    struct Case {
        const char* name;
        const char* shown;
    };
    // Only one trailing lowercase ".app" is removed, and never when it is the whole name:
    // "Name.app.app" keeps one ".app" and ".app" stays as it is.
    for (const Case& c : {Case{"Foo.app", "Foo"}, Case{"Tool 2.5.app", "Tool 2.5"}, Case{"Tool 2.5", "Tool 2.5"},
                          Case{"Name.app.app", "Name.app"}, Case{"Foo.APP", "Foo.APP"}, Case{".app", ".app"},
                          Case{"a.b.c", "a.b.c"}, Case{"plain", "plain"}}) {
        EXPECT_EQ(deletingApplicationExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.name;
    }
    EXPECT_TRUE(isSameOrInside(QStringLiteral("/a/b"), QStringLiteral("/a/b")));
    EXPECT_TRUE(isSameOrInside(QStringLiteral("/a/b/c"), QStringLiteral("/a/b")));
    // Containment compares whole path parts, so "/a/bc" is not inside "/a/b" although it begins
    // with the same characters.
    EXPECT_FALSE(isSameOrInside(QStringLiteral("/a/bc"), QStringLiteral("/a/b")));
    // The second argument marks a folder, which gives the URL a trailing slash.
    EXPECT_EQ(fileUrl(QStringLiteral("/a/b"), true).toString(), QStringLiteral("file:///a/b/"));
}

// --- Opening and dates ---------------------------------------------------------------------

TEST_F(BundleFixture, OpeningStartsTheExecutableDetachedThroughLinksWithoutArguments)
{
    const QString bundle = makeBundle(QStringLiteral("Writer.app"), writerInfo());
    const QString marker = root + QStringLiteral("/started");
    addMarkerExecutable(bundle, QStringLiteral("writer"), marker);
    // Opening through a link checks that openApplication resolves links before it reads the bundle
    // and finds its executable.
    const QString shortcut = link(QStringLiteral("Writer Shortcut.app"), bundle);

    SystemWorkspace workspace;
    ASSERT_TRUE(workspace.openApplication(QUrl::fromLocalFile(shortcut)));
    // The script writes the marker only once it is running on its own, so the test polls for it;
    // "0\n" also shows that no arguments were passed.
    ASSERT_TRUE(test::waitUntil([&] { return test::readFile(marker) == "0\n"; }));
}

TEST_F(BundleFixture, OpeningRefusesWhatIsNotALocalRunnableBundle)
{
    const QString marker = root + QStringLiteral("/started");
    const QString bundle = makeBundle(QStringLiteral("Writer.app"), writerInfo());
    const QString executable = addMarkerExecutable(bundle, QStringLiteral("writer"), marker);

    SystemWorkspace workspace;
    // These are refused in turn: a remote URL, an empty URL, a missing bundle, a self-referencing
    // link, a bundle whose executable has lost its execute bit, and a bundle with an unreadable
    // Info.plist.
    EXPECT_FALSE(workspace.openApplication(QUrl(QStringLiteral("https://example.org/Writer.app"))));
    EXPECT_FALSE(workspace.openApplication(QUrl()));
    EXPECT_FALSE(workspace.openApplication(QUrl::fromLocalFile(root + QStringLiteral("/Gone.app"))));
    link(QStringLiteral("loop.app"), QStringLiteral("loop.app"));
    EXPECT_FALSE(workspace.openApplication(QUrl::fromLocalFile(root + QStringLiteral("/loop.app"))));

    QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(workspace.openApplication(QUrl::fromLocalFile(bundle)));

    const QString broken = root + QStringLiteral("/Broken.app");
    ASSERT_TRUE(test::writeFile(broken + QStringLiteral("/Contents/Info.plist"), "garbage"));
    addMarkerExecutable(broken, QStringLiteral("Broken"), marker);
    EXPECT_FALSE(workspace.openApplication(QUrl::fromLocalFile(broken)));
    // The marker is still absent, so none of the refused calls started a script, including the one
    // inside Broken.app.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(BundleFixture, DatesComeFromBirthAndExecutableAccessTimes)
{
    const QString bundle = makeBundle(QStringLiteral("Writer.app"), writerInfo());
    const QString executable = addMarkerExecutable(bundle, QStringLiteral("writer"), root + QStringLiteral("/m"));
    const QString helper = addMarkerExecutable(bundle, QStringLiteral("helper"), root + QStringLiteral("/m"));
    auto setAccessTime = [](const QString& path, qint64 seconds) {
        // The first entry sets the access time, and UTIME_OMIT in the second leaves the
        // modification time unchanged.
        const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    setAccessTime(executable, 1'700'000'000);
    setAccessTime(helper, 1'600'000'000);
    // The bundle folder gets the oldest time, below both executables, so that a lastUsed taken
    // from the folder would be told apart.
    setAccessTime(bundle, 1'500'000'000);

    SystemWorkspace workspace;
    // lastUsed must equal writer's 1,700,000,000, not helper's 1,600,000,000 or the folder's
    // 1,500,000,000.
    const ApplicationDates dates = workspace.applicationDates(QUrl::fromLocalFile(bundle));
    EXPECT_FALSE(dates.added);
    ASSERT_TRUE(dates.lastUsed);
    EXPECT_EQ(dates.lastUsed->toSecsSinceEpoch(), 1'700'000'000);
    if (dates.creation) { // only where the file system records birth times
        // The birth time is only checked to be within an hour of now, since the bundle was created
        // moments earlier.
        EXPECT_LE(qAbs(dates.creation->secsTo(QDateTime::currentDateTimeUtc())), 3600);
    }

    // Without executables the bundle's own access time stands in.
    const QString bare = makeBundle(QStringLiteral("Bare.app"), writerInfo());
    setAccessTime(bare, 1'500'000'000);
    // Bare.app has no Contents/MacOS, so lastUsed falls back to the folder's own 1,500,000,000.
    EXPECT_EQ(workspace.applicationDates(QUrl::fromLocalFile(bare)).lastUsed->toSecsSinceEpoch(), 1'500'000'000);

    // A missing bundle gives no dates at all, and a URL that is not a local file gives no
    // lastUsed.
    const ApplicationDates none = workspace.applicationDates(QUrl::fromLocalFile(root + QStringLiteral("/Gone.app")));
    EXPECT_FALSE(none.creation);
    EXPECT_FALSE(none.added);
    EXPECT_FALSE(none.lastUsed);
    EXPECT_FALSE(workspace.applicationDates(QUrl(QStringLiteral("https://example.org/"))).lastUsed);
}

#include "catalog/AppIconRepository.h"
#include "catalog/FirstScreenIconFile.h"
#include "platform/files/BundlePaths.h"
#include "platform/workspace/FakeIconProvider.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>

using namespace ambrix;
using platform::FakeIconProvider;
using platform::WorkspaceIcon;

namespace {

constexpr int kSide = AppIconRepository::maxCachedIconPixelLength;

QImage rendered(const QColor& color)
{
    return AppIconRepository::renderIcon(FakeIconProvider::solidImage(color));
}

bool samePixels(const QImage& a, const QImage& b)
{
    return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

LaunchpadAppPtr makeApp(const QString& path)
{
    LaunchpadApp::Fields fields;
    fields.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    fields.name = platform::BundlePaths::lastComponent(path);
    fields.url = QUrl::fromLocalFile(path);
    return LaunchpadApp::make(std::move(fields));
}

// Moves a file's modification time one second back, as a rewrite with other contents would
// change it.
void touch(const QString& path)
{
    const QFileInfo info(path);
    utimbuf times{};
    times.actime = info.lastRead().toSecsSinceEpoch();
    times.modtime = info.lastModified().toSecsSinceEpoch() - 1;
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

// Sets the modification time of every file and folder of a bundle an hour back, as for an
// application installed a while ago (a file changed moments before its icon is loaded is not
// kept for the next start).
void ageBundle(const QString& bundle)
{
    const qint64 anHourAgo = QDateTime::currentSecsSinceEpoch() - 3600;
    QStringList paths{bundle};
    QDirIterator walk(bundle, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        paths.append(walk.next());
    }
    for (const QString& path : paths) {
        utimbuf times{};
        times.actime = anHourAgo;
        times.modtime = anHourAgo;
        ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
    }
}

// Three bundles on disk and the file of the first screen's icons beside them.
class FirstScreenIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::makeTempDir(QStringLiteral("first-screen-icons"));
        test::SampleAppOptions options;
        options.count = 3;
        options.names = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
        const test::SampleAppSet set = test::writeSampleApps(root + QStringLiteral("/Applications"),
                                                              test::planSampleApps(options));
        ASSERT_TRUE(set.ok()) << set.error.toStdString();
        for (const test::SampleApp& app : set.apps) {
            bundles.append(platform::BundlePaths::standardized(QUrl::fromLocalFile(app.path)));
            iconFiles.append(app.iconPath());
            ageBundle(bundles.last());
        }
        ASSERT_EQ(bundles.size(), 3);
        file = root + QStringLiteral("/Cache/app.veltrano.Ambrix/FirstScreenIcons.cache");
    }

    void TearDown() override
    {
        fake.release();
        if (repository) {
            settle();
            icons.reset();
            repository.reset();
        }
        test::drainMainQueue();
    }

    QList<FirstScreenIconFile::Entry> entriesFor(const QList<QColor>& colors) const
    {
        QList<FirstScreenIconFile::Entry> entries;
        for (qsizetype i = 0; i < colors.size(); ++i) {
            entries.append({bundles[i], *IconSourceStamp::of(bundles[i]), rendered(colors[i])});
        }
        return entries;
    }

    void makeRepository(platform::IconProvider* provider = nullptr)
    {
        AppIconRepository::Configuration configuration;
        configuration.persistentCacheDirectory = root + QStringLiteral("/Support/AppIcons");
        configuration.iconProvider = provider ? provider : &fake;
        repository = AppIconRepository::make(configuration);
        icons = std::make_unique<FirstScreenIcons>(repository, file);
    }

    void settle()
    {
        repository->loadingQueue().sync([] {});
        test::drainMainQueue();
    }

    QImage loadNow(const LaunchpadApp& app, bool forceReload = false)
    {
        QImage got;
        repository->loadIcon(app, forceReload, [&got](const QImage& image) { got = image; });
        settle();
        return got;
    }

    QString root;
    QStringList bundles;
    QStringList iconFiles;
    QString file;
    FakeIconProvider fake;
    std::shared_ptr<AppIconRepository> repository;
    std::unique_ptr<FirstScreenIcons> icons;
};

} // namespace

TEST_F(FirstScreenIconsTest, TheFileGivesBackWhatWasWrittenForBundlesThatHaveNotChanged)
{
    const FirstScreenIconFile icons(file, kSide);
    EXPECT_TRUE(icons.read().isEmpty()) << "no file yet";
    const QList<FirstScreenIconFile::Entry> written = entriesFor({Qt::red, Qt::green, Qt::blue});
    ASSERT_TRUE(icons.write(written));

    QList<FirstScreenIconFile::Entry> read = icons.read();
    ASSERT_EQ(read.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].key, written[i].key);
        EXPECT_EQ(read[i].image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(samePixels(read[i].image, written[i].image)) << i;
    }

    // A changed Info.plist, a changed Resources folder or a bundle gone: that entry is not used.
    const struct {
        const char* change;
        std::function<void()> apply;
        QStringList left;
    } changes[] = {
        {"info", [&] { touch(bundles[0] + QStringLiteral("/Contents/Info.plist")); }, {bundles[1], bundles[2]}},
        {"resources", [&] { touch(bundles[1] + QStringLiteral("/Contents/Resources")); }, {bundles[2]}},
        {"gone", [&] { QDir(bundles[2]).removeRecursively(); }, {}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        c.apply();
        QStringList keys;
        for (const FirstScreenIconFile::Entry& entry : icons.read()) {
            keys.append(entry.key);
        }
        EXPECT_EQ(keys, c.left);
    }
}

TEST_F(FirstScreenIconsTest, AFileThatIsNotWholeOrOfAnotherSizeGivesNothing)
{
    ASSERT_TRUE(FirstScreenIconFile(file, kSide).write(entriesFor({Qt::red, Qt::green})));
    EXPECT_TRUE(FirstScreenIconFile(file, 128).read().isEmpty()) << "written for another size";

    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    for (const QByteArray& broken : {bytes.left(bytes.size() - 10), bytes.left(20), QByteArray("AMBXFSI1"),
                                     QByteArray("something else entirely"), bytes + QByteArray("tail")}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(broken);
        out.close();
        EXPECT_TRUE(FirstScreenIconFile(file, kSide).read().isEmpty()) << broken.size();
    }
    // Images that are not the repository's rendering are left out of a write.
    QList<FirstScreenIconFile::Entry> odd = entriesFor({Qt::red, Qt::green});
    odd[0].image = FakeIconProvider::solidImage(Qt::red, 64);
    ASSERT_TRUE(FirstScreenIconFile(file, kSide).write(odd));
    const QList<FirstScreenIconFile::Entry> read = FirstScreenIconFile(file, kSide).read();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].key, bundles[1]);
}

TEST_F(FirstScreenIconsTest, PreloadedIconsAreDeliveredWithoutAskingTheProviderUntilAForcedReload)
{
    ASSERT_TRUE(FirstScreenIconFile(file, kSide).write(entriesFor({Qt::red, Qt::green})));
    fake.setIcon(bundles[0], {FakeIconProvider::solidImage(Qt::yellow), false});
    fake.setIcon(bundles[1], {FakeIconProvider::solidImage(Qt::magenta), false});
    fake.setIcon(bundles[2], {FakeIconProvider::solidImage(Qt::cyan), false});
    makeRepository();
    const LaunchpadAppPtr first = makeApp(bundles[0]);
    const LaunchpadAppPtr second = makeApp(bundles[1]);
    const LaunchpadAppPtr third = makeApp(bundles[2]);

    // An icon loaded before the file is read stays as loaded.
    EXPECT_TRUE(samePixels(loadNow(*second), rendered(Qt::magenta)));
    icons->preload();
    icons->preload(); // only the first call reads
    settle();
    EXPECT_EQ(icons->preloadedKeys(), QSet<QString>{bundles[0]});
    EXPECT_TRUE(samePixels(repository->cachedIcon(*first), rendered(Qt::red)));
    EXPECT_TRUE(samePixels(repository->cachedIcon(*second), rendered(Qt::magenta)));
    EXPECT_TRUE(samePixels(loadNow(*first), rendered(Qt::red)));
    EXPECT_EQ(fake.requestCount(bundles[0]), 0);

    // An icon not in the file is loaded as always; a forced reload reads the bundle again.
    EXPECT_TRUE(samePixels(loadNow(*third), rendered(Qt::cyan)));
    EXPECT_TRUE(samePixels(loadNow(*first, true), rendered(Qt::yellow)));
    EXPECT_EQ(fake.requestCount(bundles[0]), 1);
}

TEST_F(FirstScreenIconsTest, TheFirstScreensLoadedIconsAreWrittenOnceAndOnlyWhenTheyDiffer)
{
    fake.setIcon(bundles[0], {FakeIconProvider::solidImage(Qt::red), false});
    fake.setIcon(bundles[1], {FakeIconProvider::solidImage(Qt::green), false});
    // No icon of its own: a placeholder is never written.
    fake.setIcon(bundles[2], {FakeIconProvider::solidImage(Qt::gray), true});
    makeRepository();
    icons->preload();
    const QList<LaunchpadAppPtr> apps{makeApp(bundles[0]), makeApp(bundles[1]), makeApp(bundles[2])};
    for (const LaunchpadAppPtr& app : apps) {
        loadNow(*app);
    }
    icons->keep(apps, 0.5);
    icons->keep({apps[0]}, 0.5); // only the first call counts
    test::advance(0.4);
    settle();
    EXPECT_FALSE(QFile::exists(file)) << "written only after the delay";
    test::advance(0.2);
    settle();
    ASSERT_TRUE(QFile::exists(file));

    const QList<FirstScreenIconFile::Entry> read = FirstScreenIconFile(file, kSide).read();
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].key, bundles[0]);
    EXPECT_EQ(read[1].key, bundles[1]);
    EXPECT_TRUE(samePixels(read[1].image, rendered(Qt::green)));

    // The next start finds them, and its first screen showing the same writes nothing; one that
    // shows another application writes the file again.
    const auto inode = [this] {
        struct stat info {};
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t written = inode();
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same);
        icons.reset();
        repository.reset();
        test::drainMainQueue();
        makeRepository();
        icons->preload();
        settle();
        EXPECT_EQ(fake.requestCount(bundles[0]), 1);
        const QList<LaunchpadAppPtr> shown = same ? apps : QList<LaunchpadAppPtr>{apps[1]};
        for (const LaunchpadAppPtr& app : shown) {
            loadNow(*app);
        }
        icons->keep(shown, 0.1);
        test::advance(0.2);
        settle();
        EXPECT_EQ(inode() == written, same);
    }
    EXPECT_EQ(FirstScreenIconFile(file, kSide).read().size(), 1);
}

namespace {

// The times of a file, to the nanosecond.
struct FileTimes {
    timespec accessed{};
    timespec modified{};
};

FileTimes timesOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return {info.st_atim, info.st_mtim};
}

void setTimes(const QString& path, const FileTimes& times)
{
    const timespec both[2] = {times.accessed, times.modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), both, 0), 0) << path.toStdString();
}

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::ReadWrite)); // no truncation: the same file, rewritten
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
}

QByteArray readAll(const QString& path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

} // namespace

// An icon file rewritten in place with another picture (same inode, same size, its modification
// time and the folders' set back as they were), either after the first screen's file was written
// or while its picture was cached but before the write: the next start never shows the old
// picture, and still takes the unchanged bundles' pictures from the file.
TEST_F(FirstScreenIconsTest, AnIconFileRewrittenInPlaceIsNeverServedFromTheFile)
{
    platform::SystemIconProvider system;
    // Both pictures padded to one size (an icon file's own length field bounds what is read).
    const QByteArray before = readAll(iconFiles[0]);
    const QByteArray after = readAll(iconFiles[1]);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_FALSE(after.isEmpty());
    const qsizetype size = std::max(before.size(), after.size());
    const QByteArray padding(size, '\0');
    const QByteArray oldBytes = before + padding.left(size - before.size());
    const QByteArray newBytes = after + padding.left(size - after.size());
    const QStringList folders{bundles[0], bundles[0] + QStringLiteral("/Contents"),
                              bundles[0] + QStringLiteral("/Contents/Resources")};

    for (const bool beforeTheWrite : {false, true}) {
        SCOPED_TRACE(beforeTheWrite ? "rewritten between the load and the write" : "rewritten after the write");
        QFile::remove(file);
        writeInPlace(iconFiles[0], oldBytes);
        ageBundle(bundles[0]);

        const QList<LaunchpadAppPtr> apps{makeApp(bundles[0]), makeApp(bundles[1])};
        const auto rewrite = [&] {
            QList<FileTimes> kept;
            for (const QString& path : folders + QStringList{iconFiles[0]}) {
                kept.append(timesOf(path));
            }
            writeInPlace(iconFiles[0], newBytes);
            for (qsizetype i = 0; i < kept.size(); ++i) {
                setTimes((folders + QStringList{iconFiles[0]})[i], kept[i]);
            }
        };

        makeRepository(&system);
        icons->preload();
        settle();
        const QImage oldPicture = loadNow(*apps[0]);
        const QImage otherPicture = loadNow(*apps[1]);
        ASSERT_FALSE(oldPicture.isNull());
        if (beforeTheWrite) {
            rewrite();
        }
        icons->keep(apps, 0.1);
        test::advance(0.2);
        settle();
        ASSERT_EQ(FirstScreenIconFile(file, kSide).read().size(), beforeTheWrite ? 1 : 2);
        if (!beforeTheWrite) {
            rewrite();
        }

        // The next start.
        icons.reset();
        repository.reset();
        test::drainMainQueue();
        makeRepository(&system);
        icons->preload();
        settle();
        const QSet<QString> preloaded = icons->preloadedKeys();
        EXPECT_FALSE(preloaded.contains(bundles[0])) << "the changed bundle's picture came from the file";
        EXPECT_TRUE(preloaded.contains(bundles[1])) << "the unchanged bundle's picture did not";
        EXPECT_TRUE(samePixels(repository->cachedIcon(*apps[1]), otherPicture));
        const QImage shown = loadNow(*apps[0]);
        EXPECT_FALSE(samePixels(shown, oldPicture)) << "the old picture was served";
        EXPECT_TRUE(samePixels(shown, AppIconRepository::renderIcon(platform::WorkspaceIcons::readIcns(iconFiles[1], kSide))));
        icons.reset();
        repository.reset();
        test::drainMainQueue();
    }
}

// An icon file written moments before its load may be written again within the same tick of the
// file system's clock, with nothing in its stamps to show it: its picture is not kept for the
// next start, while a settled bundle's is.
TEST_F(FirstScreenIconsTest, AnIconFileWrittenMomentsBeforeItsLoadIsNotKept)
{
    platform::SystemIconProvider system;
    writeInPlace(iconFiles[0], readAll(iconFiles[0])); // just now
    makeRepository(&system);
    const QList<LaunchpadAppPtr> apps{makeApp(bundles[0]), makeApp(bundles[1])};
    for (const LaunchpadAppPtr& app : apps) {
        ASSERT_FALSE(loadNow(*app).isNull());
    }
    EXPECT_FALSE(repository->loadedIcon(bundles[0]).has_value());
    ASSERT_TRUE(repository->loadedIcon(bundles[1]).has_value());
    EXPECT_EQ(repository->loadedIcon(bundles[1])->stamp.iconFile, iconFiles[1]);
    icons->keep(apps, 0.1);
    test::advance(0.2);
    settle();
    const QList<FirstScreenIconFile::Entry> read = FirstScreenIconFile(file, kSide).read();
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].key, bundles[1]);
}

#include "catalog/AppIconRepository.h"
#include "catalog/FirstScreenIconFile.h"
#include "platform/files/BundlePaths.h"
#include "platform/workspace/FakeIconProvider.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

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
            entries.append({bundles[i], *FirstScreenIconFile::stampOf(bundles[i]), rendered(colors[i])});
        }
        return entries;
    }

    void makeRepository()
    {
        AppIconRepository::Configuration configuration;
        configuration.persistentCacheDirectory = root + QStringLiteral("/Support/AppIcons");
        configuration.iconProvider = &fake;
        repository = AppIconRepository::make(configuration);
        icons = std::make_unique<FirstScreenIcons>(repository, file);
    }

    void settle()
    {
        repository->loadingQueue().sync([] {});
        repository->stateQueue().sync([] {});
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

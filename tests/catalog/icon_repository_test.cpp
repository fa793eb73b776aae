#include "support/ViewGrab.h"
#include "catalog/AppIconRepository.h"
#include "catalog/IconMemoryCache.h"
#include "catalog/IconSourceStamp.h"
#include "platform/files/BundlePaths.h"
#include "platform/files/StandardPaths.h"
#include "platform/workspace/FakeIconProvider.h"
#include "platform/workspace/WorkspaceIcons.h"
#include "support/SampleApps.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace ambrix;
using platform::FakeIconProvider;
using platform::SystemIconProvider;
using platform::WorkspaceIcon;
namespace WorkspaceIcons = platform::WorkspaceIcons;

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

LaunchpadAppPtr makeApp(const QString& path, const QString& id = newId(), bool isSourceUnavailable = false)
{
    LaunchpadApp::Fields fields;
    fields.id = id;
    fields.name = platform::BundlePaths::lastComponent(path);
    fields.url = QUrl::fromLocalFile(path);
    fields.isSourceUnavailable = isSourceUnavailable;
    return LaunchpadApp::make(std::move(fields));
}

// Records every completion: which caller (by tag) got which image, in call order.
struct Deliveries {
    QList<int> tags;
    QList<QImage> images;

    AppIconRepository::Completion to(int tag)
    {
        return [this, tag](const QImage& image) {
            tags.append(tag);
            images.append(image);
        };
    }
};

QImage argb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool samePixels(const QImage& a, const QImage& b)
{
    return !a.isNull() && argb(a) == argb(b);
}

// Every PNG file below a folder, as paths relative to it.
QStringList pngFilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.png")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(folder).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// An .icns file of old-style entries only: a 16 × 16 run-length picture of one colour and its
// mask, as older bundles carry them.
QByteArray oldStyleIcns(const QColor& color)
{
    const auto chunk = [](const char* type, const QByteArray& body) {
        QByteArray bytes(type, 4);
        const quint32 length = qToBigEndian<quint32>(quint32(body.size() + 8));
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        return bytes + body;
    };
    QByteArray runs;
    for (const int channel : {color.red(), color.green(), color.blue()}) {
        // 256 samples: a run of 130 and a run of 126.
        runs.append(char(0xFF)).append(char(channel)).append(char(0xFB)).append(char(channel));
    }
    const QByteArray body = chunk("is32", runs) + chunk("s8mk", QByteArray(256, char(0xFF)));
    return chunk("icns", body);
}

// A repository of its own over a temporary tree: "<root>/Support/Ambrix/AppIcons" for the PNG
// copies and "<root>/Volumes" as the one external volume root.
class IconRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = test::makeTempDir(QStringLiteral("icon-repository"));
        cacheFolder = root + QStringLiteral("/Support/Ambrix/AppIcons");
        volumes = root + QStringLiteral("/Volumes");
        repository = AppIconRepository::make({cacheFolder, {volumes}, &fake});
    }

    void TearDown() override
    {
        fake.release();
        settle();
        repository.reset();
        test::drainMainQueue();
    }

    void useSystemProvider()
    {
        repository = AppIconRepository::make({cacheFolder, {volumes}, &system});
    }

    // Waits until every queued load has run (a load delivers before it ends) and its completions
    // have been called. Only while the fake does not hold its answers.
    void settle()
    {
        repository->loadingQueue().sync([] {});
        test::drainMainQueue();
    }

    // Loads one application's icon to the end; null when nothing was delivered.
    QImage loadNow(const LaunchpadApp& app, bool forceReload = false)
    {
        Deliveries got;
        repository->loadIcon(app, forceReload, got.to(0));
        settle();
        return got.images.isEmpty() ? QImage() : got.images.first();
    }

    // A bundle written on disk; with an icon unless `withIcon` is false.
    test::SampleApp writeBundle(const QString& folder, const QString& name, bool withIcon = true)
    {
        test::SampleAppOptions options;
        options.count = 1;
        options.names = {name};
        QList<test::SampleApp> plan = test::planSampleApps(options);
        if (!withIcon) {
            plan[0].iconFile.clear();
        }
        const test::SampleAppSet set = test::writeSampleApps(folder, plan);
        EXPECT_TRUE(set.ok()) << set.error.toStdString();
        return set.apps.value(0);
    }

    FakeIconProvider fake;
    SystemIconProvider system;
    QString root;
    QString cacheFolder;
    QString volumes;
    std::shared_ptr<AppIconRepository> repository;
};

} // namespace

// --- Keys, ids and rendering ----------------------------------------------------------------

TEST(AppIconRepositoryKeys, KeyIsTheStandardizedPathOfTheUrl)
{
    const struct {
        QUrl url;
        QString key;
    } cases[] = {
        {QUrl::fromLocalFile(QStringLiteral("/Applications/Mail.app")), QStringLiteral("/Applications/Mail.app")},
        {QUrl::fromLocalFile(QStringLiteral("/Applications/Mail.app/")), QStringLiteral("/Applications/Mail.app")},
        {QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk/../Disk/./Apps//Mail.app")),
         QStringLiteral("/Volumes/Disk/Apps/Mail.app")},
        {QUrl(QStringLiteral("https://example.com/Mail.app")), QString()},
    };
    QList<QUrl> urls;
    for (const auto& c : cases) {
        EXPECT_EQ(AppIconRepository::iconKey(c.url), c.key) << c.url.toString().toStdString();
        urls.append(c.url);
    }
    EXPECT_EQ(AppIconRepository::iconKeys(urls),
              (QSet<QString>{QStringLiteral("/Applications/Mail.app"), QStringLiteral("/Volumes/Disk/Apps/Mail.app")}));
}

TEST(AppIconRepositoryKeys, OnlyCanonicalUuidsNameCacheFiles)
{
    const QString uuid = newId();
    const struct {
        QString id;
        bool persistable;
    } cases[] = {
        {uuid, true},
        {uuid.toLower(), true},
        {QStringLiteral("00000000-0000-0000-0000-000000000000"), true},
        {QString(), false},
        {QStringLiteral("../../x"), false},
        {QStringLiteral("a/b"), false},
        {QLatin1Char('{') + uuid + QLatin1Char('}'), false},
        {uuid.left(35) + QLatin1Char('/'), false},
        {QStringLiteral("../") + uuid.left(33), false},
        {uuid + QStringLiteral(".png"), false},
        {QString(uuid).remove(QLatin1Char('-')), false},
        {QString(36, QLatin1Char('.')), false},
        {QStringLiteral("ZZZZZZZZ-ZZZZ-ZZZZ-ZZZZ-ZZZZZZZZZZZZ"), false},
    };
    const auto repository = AppIconRepository::make({test::makeTempDir(QStringLiteral("ids")), {}, nullptr});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(AppIconRepository::isPersistableId(c.id), c.persistable);
        const QString file = repository->persistentCacheFile(c.id);
        if (c.persistable) {
            EXPECT_EQ(file, repository->persistentCacheDirectory() + QLatin1Char('/') + c.id + QStringLiteral(".png"));
        } else {
            EXPECT_TRUE(file.isEmpty());
        }
    }
}

TEST(AppIconRepositoryRender, EveryImageBecomesTheFixedBitmapStretchedWhole)
{
    EXPECT_TRUE(AppIconRepository::renderIcon(QImage()).isNull());
    for (const int length : {16, 200, 512, 1024}) {
        const QImage rendered = AppIconRepository::renderIcon(FakeIconProvider::solidImage(Qt::red, length));
        ASSERT_EQ(rendered.size(), QSize(200, 200)) << length;
        EXPECT_EQ(rendered.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(rendered.pixelColor(0, 0), QColor(Qt::red)) << length;
        EXPECT_EQ(rendered.pixelColor(199, 199), QColor(Qt::red)) << length;
    }
    // A wide picture is stretched over the whole square; transparency is copied, not blended.
    QImage wide(400, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    QPainter(&wide).fillRect(QRect(0, 0, 200, 100), Qt::blue);
    const QImage rendered = AppIconRepository::renderIcon(wide);
    EXPECT_EQ(rendered.pixelColor(40, 190), QColor(Qt::blue));
    EXPECT_EQ(rendered.pixelColor(160, 10).alpha(), 0);
    EXPECT_EQ(IconMemoryCache::costOf(rendered), 200 * 200 * 4);
}

TEST(AppIconRepositoryShared, LivesInApplicationSupportAndKnowsTheMountRoots)
{
    AppIconRepository& shared = AppIconRepository::shared();
    EXPECT_EQ(&shared, &AppIconRepository::shared());
    EXPECT_EQ(shared.persistentCacheDirectory(), platform::StandardPaths::applicationSupport() + QStringLiteral("/Ambrix/AppIcons"));
    EXPECT_TRUE(QFileInfo(shared.persistentCacheDirectory()).isDir());
    for (const QString& path : {QStringLiteral("/Volumes/Disk/Mail.app"), QStringLiteral("/media/me/Stick/Mail.app"),
                                QStringLiteral("/run/media/me/Stick/Mail.app"), QStringLiteral("/mnt/apps/Mail.app")}) {
        EXPECT_TRUE(shared.isOnExternalVolume(path)) << path.toStdString();
    }
    for (const QString& path : {QStringLiteral("/Applications/Mail.app"), QStringLiteral("/Volumes"),
                                QStringLiteral("/VolumesX/Mail.app"), QStringLiteral("/home/me/media/Mail.app")}) {
        EXPECT_FALSE(shared.isOnExternalVolume(path)) << path.toStdString();
    }
}

// --- Icons from bundles -----------------------------------------------------------------------

TEST(WorkspaceIconsTest, IcnsGivesTheSmallestEntryLargeEnoughElseTheLargest)
{
    const QString folder = test::makeTempDir(QStringLiteral("icns"));
    const test::SampleIconStyle style{3, 1, QStringLiteral("Ab")};
    const struct {
        QList<int> sizes;
        int wanted;
        int expected;
    } cases[] = {
        {{32, 64, 128, 256, 512}, 200, 256},
        {{1024, 512, 256, 32}, 200, 256},
        {{512, 1024}, 200, 512},
        {{32, 128}, 200, 128},
        {{16}, 200, 16},
        {{32, 64, 128, 256}, 64, 64},
    };
    for (const auto& c : cases) {
        const QString path = folder + QStringLiteral("/icon.icns");
        ASSERT_TRUE(test::writeFile(path, test::SampleAppIcon::icns(style, c.sizes)));
        EXPECT_EQ(WorkspaceIcons::readIcns(path, c.wanted).size(), QSize(c.expected, c.expected)) << c.expected;
    }

    // Old-style entries go through the image plugin.
    const QString old = folder + QStringLiteral("/old.icns");
    ASSERT_TRUE(test::writeFile(old, oldStyleIcns(QColor(200, 30, 40))));
    const QImage image = WorkspaceIcons::readIcns(old, 200);
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(200, 30, 40));

    // Not an icns file, a truncated one, or nothing at all.
    const QString junk = folder + QStringLiteral("/junk.icns");
    ASSERT_TRUE(test::writeFile(junk, QByteArrayLiteral("icns\x00\x00\x10\x00ic08\x7f\xff\xff\xff")));
    EXPECT_TRUE(WorkspaceIcons::readIcns(junk, 200).isNull());
    EXPECT_TRUE(WorkspaceIcons::readIcns(folder + QStringLiteral("/none.icns"), 200).isNull());
}

TEST(WorkspaceIconsTest, BundlesWithoutAReadableIconGetTheGenericPlaceholder)
{
    const QString folder = test::makeTempDir(QStringLiteral("provider"));
    test::SampleAppOptions options;
    options.count = 2;
    options.names = {QStringLiteral("Tern Notes"), QStringLiteral("Quarry")};
    QList<test::SampleApp> plan = test::planSampleApps(options);
    plan[1].iconFile.clear();
    const test::SampleAppSet set = test::writeSampleApps(folder, plan);
    ASSERT_TRUE(set.ok());
    // A link to the bundle gives the bundle's icon.
    ASSERT_TRUE(QFile::link(set.apps[0].path, folder + QStringLiteral("/Link.app")));

    SystemIconProvider provider;
    const WorkspaceIcon own = provider.iconForFile(set.apps[0].path, 200);
    EXPECT_FALSE(own.isPlaceholder);
    EXPECT_EQ(own.image.size(), QSize(256, 256));
    EXPECT_EQ(argb(provider.iconForFile(folder + QStringLiteral("/Link.app"), 200).image), argb(own.image));

    const QImage generic = WorkspaceIcons::genericApplicationIcon(200);
    for (const QString& path : {set.apps[1].path, folder + QStringLiteral("/Missing.app"), folder}) {
        const WorkspaceIcon icon = provider.iconForFile(path, 200);
        EXPECT_TRUE(icon.isPlaceholder) << path.toStdString();
        EXPECT_EQ(icon.image, generic) << path.toStdString();
    }
    // A broken icon file counts as none.
    ASSERT_TRUE(test::writeFile(set.apps[0].iconPath(), QByteArrayLiteral("not an icon")));
    EXPECT_TRUE(provider.iconForFile(set.apps[0].path, 200).isPlaceholder);
}

// --- Single flight and the memory cache ----------------------------------------------------------

TEST_F(IconRepositoryTest, ConcurrentRequestsShareOneLoadAndAreAnsweredInOrder)
{
    const QString key = QStringLiteral("/Applications/Tern Notes.app");
    fake.setIcon(key, {FakeIconProvider::solidImage(Qt::darkCyan), false});
    fake.hold();

    // Different spellings of one path are one key.
    const QList<LaunchpadAppPtr> apps = {
        makeApp(key),
        makeApp(QStringLiteral("/Applications/./Tern Notes.app/")),
        makeApp(QStringLiteral("/Applications/Games/../Tern Notes.app")),
    };
    Deliveries got;
    for (int i = 0; i < 6; ++i) {
        repository->loadIcon(*apps[i % 3], false, got.to(i));
    }
    ASSERT_TRUE(fake.waitForRequests(1));
    EXPECT_EQ(repository->inFlightKeys(), QStringList{key});
    // A forced reload joins the load under way and starts nothing new.
    repository->loadIcon(*apps[0], true, got.to(6));

    fake.release();
    settle();
    EXPECT_EQ(fake.totalRequests(), 1);
    EXPECT_EQ(fake.requestCount(key), 1);
    EXPECT_EQ(got.tags, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    for (const QImage& image : std::as_const(got.images)) {
        EXPECT_EQ(image.size(), QSize(200, 200));
        EXPECT_EQ(image.cacheKey(), got.images.first().cacheKey()); // one shared bitmap
    }
    EXPECT_TRUE(repository->inFlightKeys().isEmpty());
    EXPECT_EQ(repository->cachedKeys(), QSet<QString>{key});
    EXPECT_TRUE(repository->unsupportedKeys().isEmpty());
    EXPECT_EQ(repository->cache().object(key).cacheKey(), got.images.first().cacheKey());
}

TEST_F(IconRepositoryTest, IconsAskedForTogetherAreDecodedSideBySide)
{
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one processor: loads cannot run side by side";
    }
    // The loading queue is busy while a page's cells ask for their icons, as at a search.
    std::promise<void> queueFree;
    repository->loadingQueue().async([free = queueFree.get_future().share()] { free.wait(); });
    const QList<LaunchpadAppPtr> apps = {makeApp(QStringLiteral("/Applications/Alder.app")),
                                         makeApp(QStringLiteral("/Applications/Birch.app"))};
    fake.hold();
    Deliveries got;
    for (int i = 0; i < apps.size(); ++i) {
        repository->loadIcon(*apps[i], false, got.to(i));
    }
    queueFree.set_value();
    // Both decodes are under way at once: one by one, the second would wait for the held first.
    EXPECT_TRUE(fake.waitForRequests(2, 5000));
    fake.release();
    settle();
    EXPECT_EQ(fake.totalRequests(), 2);
    EXPECT_EQ(got.tags.size(), 2);
    EXPECT_EQ(repository->cachedKeys().size(), 2);
}

TEST_F(IconRepositoryTest, CachedIconIsDeliveredLaterWithoutALoadAndForcedReloadLoadsAgain)
{
    const auto app = makeApp(QStringLiteral("/Applications/Quarry.app"));
    fake.setIcon(QStringLiteral("/Applications/Quarry.app"), {FakeIconProvider::solidImage(Qt::darkGreen), false});
    const QImage first = loadNow(*app);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(repository->cachedIcon(*app).cacheKey(), first.cacheKey());

    Deliveries got;
    repository->loadIcon(*app, false, got.to(1));
    EXPECT_TRUE(got.tags.isEmpty()); // never called within the call
    EXPECT_TRUE(repository->inFlightKeys().isEmpty());
    test::drainMainQueue();
    EXPECT_EQ(got.tags, QList<int>{1});
    EXPECT_EQ(got.images.first().cacheKey(), first.cacheKey());
    EXPECT_EQ(fake.totalRequests(), 1);

    // A forced reload drops the cached image at once and loads a new one.
    fake.setIcon(QStringLiteral("/Applications/Quarry.app"), {FakeIconProvider::solidImage(Qt::darkRed), false});
    fake.hold();
    repository->loadIcon(*app, true, got.to(2));
    EXPECT_TRUE(repository->cachedIcon(*app).isNull());
    EXPECT_TRUE(repository->cachedKeys().isEmpty());
    fake.release();
    settle();
    EXPECT_EQ(fake.totalRequests(), 2);
    ASSERT_EQ(got.tags, (QList<int>{1, 2}));
    EXPECT_EQ(got.images[1].pixelColor(100, 100), QColor(Qt::darkRed));
}

TEST(IconMemoryCacheTest, EvictsTheLeastRecentlyUsedPastEitherLimit)
{
    IconMemoryCache byCount(3, 0);
    const QImage small = FakeIconProvider::solidImage(Qt::red, 4);
    for (const char* key : {"a", "b", "c"}) {
        byCount.setObject(QString::fromLatin1(key), small, 1);
    }
    EXPECT_FALSE(byCount.object(QStringLiteral("a")).isNull()); // "a" is now the latest used
    byCount.setObject(QStringLiteral("d"), small, 1);
    EXPECT_EQ(byCount.keys(), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));

    IconMemoryCache byCost(0, 100);
    byCost.setObject(QStringLiteral("a"), small, 40);
    byCost.setObject(QStringLiteral("b"), small, 40);
    byCost.setObject(QStringLiteral("a"), small, 30); // a replacement counts as a use
    EXPECT_EQ(byCost.totalCost(), 70);
    byCost.setObject(QStringLiteral("c"), small, 40);
    EXPECT_EQ(byCost.keys(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(byCost.totalCost(), 70);
    // An entry that alone passes the limit is not kept and evicts nothing.
    byCost.setObject(QStringLiteral("huge"), small, 101);
    EXPECT_FALSE(byCost.contains(QStringLiteral("huge")));
    EXPECT_EQ(byCost.count(), 2);
    byCost.removeObject(QStringLiteral("a"));
    EXPECT_EQ(byCost.totalCost(), 40);
    byCost.removeAllObjects();
    EXPECT_EQ(byCost.count(), 0);
    EXPECT_EQ(byCost.totalCost(), 0);
}

TEST_F(IconRepositoryTest, MemoryCacheHoldsAtMost160IconsAndWithin40MiB)
{
    IconMemoryCache& cache = repository->cache();
    EXPECT_EQ(cache.countLimit(), 160);
    EXPECT_EQ(cache.totalCostLimit(), 41943040);

    QList<LaunchpadAppPtr> apps;
    for (int i = 0; i < 161; ++i) {
        apps.append(makeApp(QStringLiteral("/Applications/App %1.app").arg(i)));
        repository->loadIcon(*apps.last(), false, {});
        if (i == 0) {
            // Loads decoded side by side arrive in no fixed order: the first is in the cache
            // before the others are asked for, so that it is the one used least recently.
            settle();
        }
    }
    settle();
    EXPECT_EQ(cache.count(), 160);
    EXPECT_EQ(cache.totalCost(), 160 * 160000);
    const QString first = AppIconRepository::iconKey(*apps.first());
    EXPECT_FALSE(cache.contains(first));
    // The table is not told; the next request for the evicted icon simply loads again.
    EXPECT_TRUE(repository->cachedKeys().contains(first));
    EXPECT_TRUE(repository->cachedIcon(*apps.first()).isNull());
    EXPECT_FALSE(loadNow(*apps.first()).isNull());
    EXPECT_EQ(fake.requestCount(first), 2);

    // Larger pictures (read back from PNG copies of any size) meet the cost limit first:
    // 4 MiB each, so only ten fit.
    const QImage large = FakeIconProvider::solidImage(Qt::blue, 1024);
    for (int i = 0; i < 11; ++i) {
        cache.setObject(QStringLiteral("/large/%1").arg(i), large, IconMemoryCache::costOf(large));
    }
    EXPECT_EQ(cache.count(), 10);
    EXPECT_FALSE(cache.contains(QStringLiteral("/large/0")));
    EXPECT_LE(cache.totalCost(), AppIconRepository::cacheTotalCostLimit);
}

TEST_F(IconRepositoryTest, ClearingAbandonsLoadsUnderWayAndTheirCompletions)
{
    const auto app = makeApp(QStringLiteral("/Applications/Ledger.app"));
    fake.setIcon(QStringLiteral("/Applications/Ledger.app"), {FakeIconProvider::solidImage(Qt::magenta), false});
    const auto other = makeApp(QStringLiteral("/Applications/Other.app"));
    ASSERT_FALSE(loadNow(*other).isNull());

    fake.hold();
    Deliveries got;
    repository->loadIcon(*app, false, got.to(1));
    ASSERT_TRUE(fake.waitForRequests(2));
    repository->clearMemoryCache();
    EXPECT_EQ(repository->cache().count(), 0);
    EXPECT_TRUE(repository->cachedKeys().isEmpty());
    EXPECT_TRUE(repository->inFlightKeys().isEmpty());
    // Asked again before the abandoned load ends: a load of its own, with a new token.
    repository->loadIcon(*app, false, got.to(2));
    fake.release();
    settle();

    EXPECT_EQ(fake.requestCount(QStringLiteral("/Applications/Ledger.app")), 2);
    EXPECT_EQ(got.tags, QList<int>{2});
    EXPECT_EQ(repository->cachedKeys(), QSet<QString>{AppIconRepository::iconKey(*app)});
}

// At the program's end the repository stops: the load under way is waited for (the exit then
// destroys what it reads), and no later load reaches the provider or delivers.
TEST_F(IconRepositoryTest, StoppingWaitsForTheLoadUnderWayAndLoadsNothingAfter)
{
    const auto ledger = makeApp(QStringLiteral("/Applications/Ledger.app"));
    fake.setIcon(QStringLiteral("/Applications/Ledger.app"), {FakeIconProvider::solidImage(Qt::magenta), false});
    fake.hold();
    Deliveries got;
    repository->loadIcon(*ledger, false, got.to(1));
    ASSERT_TRUE(fake.waitForRequests(1));

    std::atomic<bool> stopped = false;
    std::thread stopper([&] {
        repository->stopLoading();
        stopped = true;
    });
    // The held load cannot have ended, so neither can the stop.
    EXPECT_FALSE(stopped);
    fake.release();
    stopper.join();
    EXPECT_TRUE(stopped);

    const auto other = makeApp(QStringLiteral("/Applications/Other.app"));
    repository->loadIcon(*other, false, got.to(2));
    settle();
    test::drainMainQueue();
    EXPECT_EQ(fake.totalRequests(), 1);
    EXPECT_FALSE(got.tags.contains(2));
}

// The main thread asks, forces reloads and runs completions while the decoders deliver side by
// side, and two other threads read, adopt and evict: no completion is lost or called twice, and
// a load delivered while a request was on its way to the tables serves it instead of a second
// decode.
TEST_F(IconRepositoryTest, RequestsRacingDeliveriesFromManyThreadsAreEachAnsweredOnce)
{
    // Keys i % 3 == 0 show a placeholder (evicted again and again), 1 their own icon and are
    // never forced, 2 their own icon and are forced now and then.
    constexpr int keyCount = 48;
    constexpr int rounds = 60;
    QList<LaunchpadAppPtr> apps;
    for (int i = 0; i < keyCount; ++i) {
        apps.append(makeApp(QStringLiteral("/Applications/Stress %1.app").arg(i)));
        if (i % 3 != 0) {
            fake.setIcon(AppIconRepository::iconKey(*apps.last()), {FakeIconProvider::solidImage(Qt::darkCyan, 16), false});
        }
    }

    std::atomic<bool> done = false;
    std::thread reader([&] {
        const QImage adopted = AppIconRepository::renderIcon(FakeIconProvider::solidImage(Qt::blue, 16));
        for (int i = 0; !done; i = (i + 1) % keyCount) {
            const QString key = AppIconRepository::iconKey(*apps[i]);
            repository->loadedIcon(key);
            if (i % 3 == 0) {
                repository->adoptLoadedIcon(key, adopted, IconSourceStamp{});
            }
            std::this_thread::yield();
        }
    });
    std::thread evictor([&] {
        while (!done) {
            repository->evictUnsupportedIcons();
            repository->cachedKeys();
            repository->inFlightKeys();
            std::this_thread::yield();
        }
    });

    QList<int> answers; // by request, on the main thread only
    const auto ask = [&](const LaunchpadApp& app, bool force) {
        const qsizetype request = answers.size();
        answers.append(0);
        repository->loadIcon(app, force, [&answers, request](const QImage& image) {
            answers[request] += image.isNull() ? 1000 : 1;
        });
    };
    QList<int> forced(keyCount, 0);
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < keyCount; ++i) {
            const bool force = i % 3 == 2 && (round + i) % 7 == 0;
            forced[i] += force ? 1 : 0;
            ask(*apps[i], force);
            // Asked again and again while the first load is under way, so that its delivery
            // lands between some request's look into the cache and its turn at the tables.
            while (round == 0 && i % 3 == 1 && !repository->cache().contains(AppIconRepository::iconKey(*apps[i]))) {
                ask(*apps[i], false);
            }
        }
        QCoreApplication::processEvents();
    }
    done = true;
    reader.join();
    evictor.join();
    settle();

    EXPECT_EQ(answers.count(1), answers.size()) << "every request answered once, with a picture";
    EXPECT_TRUE(repository->inFlightKeys().isEmpty());
    for (int i = 1; i < keyCount; i += 3) {
        EXPECT_LE(fake.requestCount(AppIconRepository::iconKey(*apps[i])), 1) << i;
        EXPECT_LE(fake.requestCount(AppIconRepository::iconKey(*apps[i + 1])), 1 + forced[i + 1]) << i + 1;
    }
}

// --- Placeholders ----------------------------------------------------------------------------------

TEST_F(IconRepositoryTest, PlaceholderIsMarkedEvictedOnceAndReplacedByALaterReload)
{
    useSystemProvider();
    const QString folder = root + QStringLiteral("/Applications");
    test::SampleApp bundle = writeBundle(folder, QStringLiteral("Kestrel Mail"), false);
    const auto app = makeApp(bundle.path);
    const QString key = AppIconRepository::iconKey(*app);

    const QImage placeholder = loadNow(*app);
    ASSERT_FALSE(placeholder.isNull());
    EXPECT_TRUE(samePixels(placeholder, AppIconRepository::renderIcon(WorkspaceIcons::genericApplicationIcon(200))));
    EXPECT_EQ(repository->unsupportedKeys(), QSet<QString>{key});
    EXPECT_EQ(repository->cachedKeys(), QSet<QString>{key});
    EXPECT_TRUE(pngFilesBelow(root).isEmpty()); // placeholders are never written

    const QList<QUrl> evicted = repository->evictUnsupportedIcons();
    ASSERT_EQ(evicted.size(), 1);
    EXPECT_EQ(evicted.first(), QUrl::fromLocalFile(bundle.path + QLatin1Char('/')));
    EXPECT_EQ(AppIconRepository::iconKey(evicted.first()), key);
    EXPECT_FALSE(repository->cache().contains(key));
    EXPECT_TRUE(repository->unsupportedKeys().isEmpty());
    EXPECT_TRUE(repository->cachedKeys().isEmpty());
    EXPECT_TRUE(repository->evictUnsupportedIcons().isEmpty());

    // The bundle gains its icon; the reload the grid asks for brings it in.
    EXPECT_TRUE(samePixels(loadNow(*app), placeholder));
    test::SampleAppOptions options;
    options.count = 1;
    options.names = {QStringLiteral("Kestrel Mail")};
    ASSERT_TRUE(test::writeSampleApps(folder, test::planSampleApps(options)).ok());
    const QImage own = loadNow(*app, true);
    EXPECT_FALSE(samePixels(own, placeholder));
    EXPECT_TRUE(repository->unsupportedKeys().isEmpty());
    EXPECT_TRUE(repository->evictUnsupportedIcons().isEmpty());
    EXPECT_EQ(repository->cache().object(key).cacheKey(), own.cacheKey());
}

TEST_F(IconRepositoryTest, AnIconThatCannotBeRenderedDeliversNothing)
{
    const auto app = makeApp(QStringLiteral("/Applications/Empty.app"));
    fake.setIcon(QStringLiteral("/Applications/Empty.app"), {QImage(), false});
    Deliveries got;
    repository->loadIcon(*app, false, got.to(1));
    settle();
    EXPECT_TRUE(got.tags.isEmpty());
    EXPECT_TRUE(repository->inFlightKeys().isEmpty());
    EXPECT_TRUE(repository->cachedKeys().isEmpty());
}

// --- PNG copies for external volumes -----------------------------------------------------------------

TEST_F(IconRepositoryTest, ExternalVolumeAppGetsAPngCopyThatServesWhileTheVolumeIsAway)
{
    useSystemProvider();
    const test::SampleApp bundle = writeBundle(volumes + QStringLiteral("/Stick/Apps"), QStringLiteral("Heron Paint"));
    const QString id = newId();
    const auto mounted = makeApp(bundle.path, id);

    const QImage own = loadNow(*mounted);
    ASSERT_FALSE(own.isNull());
    const QString file = cacheFolder + QLatin1Char('/') + id + QStringLiteral(".png");
    EXPECT_EQ(pngFilesBelow(root), QStringList{QStringLiteral("Support/Ambrix/AppIcons/") + id + QStringLiteral(".png")});
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), QSize(200, 200));
    EXPECT_TRUE(written.hasAlphaChannel());
    EXPECT_TRUE(samePixels(written, own));

    // The volume goes away: the copy stands in, in memory, without counting as loaded.
    ASSERT_TRUE(QDir(volumes + QStringLiteral("/Stick")).removeRecursively());
    repository->clearMemoryCache();
    const auto unmounted = makeApp(bundle.path, id, true);
    const QImage cached = repository->cachedIcon(*unmounted);
    EXPECT_TRUE(samePixels(cached, own));
    EXPECT_TRUE(repository->cache().contains(AppIconRepository::iconKey(*unmounted)));
    EXPECT_TRUE(repository->cachedKeys().isEmpty());
    // An available application never reads the disk for cachedIcon.
    repository->clearMemoryCache();
    EXPECT_TRUE(repository->cachedIcon(*mounted).isNull());

    // A load that finds only a placeholder takes the copy as the application's own icon.
    EXPECT_TRUE(samePixels(loadNow(*unmounted, true), own));
    EXPECT_TRUE(repository->unsupportedKeys().isEmpty());
}

TEST_F(IconRepositoryTest, PngCopiesAreWrittenOnlyForOwnIconsOnExternalVolumes)
{
    const QString internal = root + QStringLiteral("/Applications/Plover.app");
    const QString external = volumes + QStringLiteral("/Disk/Plover.app");
    fake.setIcon(internal, {FakeIconProvider::solidImage(Qt::yellow), false});
    fake.setIcon(external + QStringLiteral("2"), {FakeIconProvider::solidImage(Qt::yellow), true});
    // Outside the volumes: no copy. A placeholder on a volume: no copy.
    EXPECT_FALSE(loadNow(*makeApp(internal)).isNull());
    EXPECT_FALSE(loadNow(*makeApp(external + QStringLiteral("2"))).isNull());
    EXPECT_TRUE(pngFilesBelow(root).isEmpty());

    // An older copy still serves an application outside the volumes once it shows a placeholder.
    const QString id = newId();
    QImage older = FakeIconProvider::solidImage(Qt::darkYellow, 200);
    ASSERT_TRUE(older.save(cacheFolder + QLatin1Char('/') + id + QStringLiteral(".png")));
    const auto app = makeApp(root + QStringLiteral("/Applications/Gone.app"), id);
    EXPECT_EQ(loadNow(*app).pixelColor(100, 100), QColor(Qt::darkYellow));
    EXPECT_FALSE(repository->unsupportedKeys().contains(AppIconRepository::iconKey(*app)));
    EXPECT_EQ(fake.requestCount(root + QStringLiteral("/Applications/Gone.app")), 1);

    // A newer own icon on a volume replaces the copy of the same name.
    const auto moved = makeApp(external, id);
    fake.setIcon(external, {FakeIconProvider::solidImage(Qt::darkBlue), false});
    EXPECT_FALSE(loadNow(*moved).isNull());
    EXPECT_EQ(QImage(cacheFolder + QLatin1Char('/') + id + QStringLiteral(".png")).pixelColor(100, 100), QColor(Qt::darkBlue));
    EXPECT_EQ(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList{id + QStringLiteral(".png")});
}

TEST_F(IconRepositoryTest, IdsThatAreNotUuidsNeverTouchTheDisk)
{
    // A picture planted where a path-like id would lead, to show it is never read either.
    const QImage planted = FakeIconProvider::solidImage(Qt::green, 200);
    ASSERT_TRUE(planted.save(root + QStringLiteral("/Support/x.png")));
    ASSERT_TRUE(planted.save(cacheFolder + QStringLiteral("/a.png")));

    const QStringList badIds = {QStringLiteral("../../x"), QStringLiteral("../x"), QStringLiteral("a/b"), QString(),
                                QStringLiteral("a"), QStringLiteral("/tmp/evil")};
    int index = 0;
    for (const QString& id : badIds) {
        SCOPED_TRACE(id.toStdString());
        const QString path = volumes + QStringLiteral("/Disk/App%1.app").arg(index++);
        fake.setIcon(path, {FakeIconProvider::solidImage(Qt::red), false});
        EXPECT_FALSE(loadNow(*makeApp(path, id)).isNull()); // still delivered and cached in memory
        EXPECT_TRUE(repository->cachedIcon(*makeApp(path + QStringLiteral("x"), id, true)).isNull());
        // A placeholder does not fall back on a planted file.
        const QString away = root + QStringLiteral("/Away%1.app").arg(index);
        EXPECT_EQ(loadNow(*makeApp(away, id)).pixelColor(100, 100), QColor(0x80, 0x80, 0x80));
        EXPECT_TRUE(repository->unsupportedKeys().contains(away));
    }
    EXPECT_EQ(pngFilesBelow(root), (QStringList{QStringLiteral("Support/Ambrix/AppIcons/a.png"), QStringLiteral("Support/x.png")}));
}

// --- A look by eye ---------------------------------------------------------------------------------

TEST_F(IconRepositoryTest, RenderedIconsForALook)
{
    useSystemProvider();
    const QString folder = root + QStringLiteral("/Applications");
    test::SampleAppOptions options;
    options.count = 3;
    options.seed = 11;
    const test::SampleAppSet set = test::makeSampleApps(folder, options);
    ASSERT_TRUE(set.ok());
    const test::SampleApp bare = writeBundle(folder, QStringLiteral("Bare Tool"), false);

    QList<QImage> icons;
    for (const test::SampleApp& app : set.apps) {
        icons.append(loadNow(*makeApp(app.path)));
    }
    icons.append(loadNow(*makeApp(bare.path)));

    // The icons side by side on a light and a dark strip.
    QImage sheet(4 * 220, 2 * 220, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, 0, sheet.width(), 220), QColor(0xEC, 0xEC, 0xEC));
    painter.fillRect(QRect(0, 220, sheet.width(), 220), QColor(0x1E, 0x1E, 0x1E));
    for (int i = 0; i < icons.size(); ++i) {
        ASSERT_EQ(icons[i].size(), QSize(200, 200)) << i;
        painter.drawImage(QPoint(10 + 220 * i, 10), icons[i]);
        painter.drawImage(QPoint(10 + 220 * i, 230), icons[i]);
    }
    painter.end();
    test::saveGrab(sheet, QStringLiteral("icon-repository-icons"));
    test::saveGrab(WorkspaceIcons::genericApplicationIcon(512), QStringLiteral("icon-repository-generic-512"));
}

/*
 * Tests for the on-disk cache of processed wallpaper images and for how the background view uses
 * it. Images go in through insert and come back through find only for an exactly matching key.
 * Separate cache instances on one folder stand for separate runs of the program. The eviction test
 * ages files by their modification time to fix which entry is least recently used. The damage test
 * rewrites one entry's file in place to check that each unsound file reads as a miss and is
 * deleted. The last two tests build background views in turn over one folder, counting captures
 * and processing calls to show that a later view reads the disk instead.
 */
#include "launcher/BackgroundViewController.h"
#include "launcher/WallpaperDiskCache.h"
#include "launcher/WallpaperProcessing.h"

#include "app/AppState.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/DesktopPicture.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace ambrix;

namespace {

// A picture whose every pixel differs from its neighbours, so that a shifted or cut row shows.
QImage pattern(const QSize& size, double ratio)
{
    // RGB32 has no alpha channel, and each channel comes from the coordinates modulo 256; for
    // example, pixel (3, 2) gets red 21, green 26 and blue 6.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
        }
    }
    // The ratio is part of what the cache has to bring back, which the first test checks apart
    // from the pixels.
    image.setDevicePixelRatio(ratio);
    return image;
}

// Only the picture name varies between keys; size 60×34, ratio 2.0 and filter "blur 60" are fixed.
// Names of one character each give keys of equal length, which the damage test relies on.
WallpaperCacheKey key(const QString& picture)
{
    return {QStringLiteral("file:/pictures/%1.png:1024:17").arg(picture), QSize(60, 34), 2.0,
            QStringLiteral("blur 60")};
}

// Moves the file's modification time back by the given number of seconds, so tests can fix which
// entry counts as used least recently.
void setModified(const QString& path, int secondsAgo)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                                 QFileDevice::FileModificationTime));
}

// Yields an empty array when the file cannot be opened, rather than failing the test here.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate matters when a damaged copy is shorter than the file: without it the old tail bytes
// would stay and the file could still look sound.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace

TEST(WallpaperDiskCacheTest, AStoredBackdropComesBackInALaterRunForItsKeyAlone)
{
    const QString folder = test::makeTempDir(QStringLiteral("backdrops")) + QStringLiteral("/Wallpapers");
    const QImage image = pattern(QSize(60, 34), 2.0);
    // A temporary instance does the insert and is gone at the end of the statement, so only the
    // file on disk carries the entry to the next instance.
    ASSERT_TRUE(WallpaperDiskCache(folder).insert(key(QStringLiteral("a")), image));

    // Another instance on the same folder stands for the next start of the program.
    WallpaperDiskCache cache(folder);
    const std::optional<QImage> found = cache.find(key(QStringLiteral("a")));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, image);
    // The ratio is checked on its own, apart from the image comparison above.
    EXPECT_DOUBLE_EQ(found->devicePixelRatio(), 2.0);

    // Each lambda changes exactly one of the key's four fields, and every such change must miss.
    const std::function<void(WallpaperCacheKey&)> otherKeys[] = {
        [](WallpaperCacheKey& k) { k.picture += QLatin1Char('x'); },
        [](WallpaperCacheKey& k) { k.pixelSize.rwidth() += 1; },
        [](WallpaperCacheKey& k) { k.devicePixelRatio = 1.0; },
        [](WallpaperCacheKey& k) { k.filter = QStringLiteral("blur 30"); },
    };
    for (const auto& change : otherKeys) {
        // A fresh key for each change, so the edits never pile up into one key.
        WallpaperCacheKey other = key(QStringLiteral("a"));
        change(other);
        EXPECT_FALSE(cache.find(other));
    }
    // A new entry for the key replaces the file; the image found before keeps its pixels.
    const QImage newer = image.mirrored();
    ASSERT_TRUE(cache.insert(key(QStringLiteral("a")), newer));
    EXPECT_EQ(cache.find(key(QStringLiteral("a"))), newer);
    EXPECT_EQ(*found, image);

    // A picture with a colour table is not stored.
    EXPECT_FALSE(cache.insert(key(QStringLiteral("b")), image.convertToFormat(QImage::Format_Indexed8)));
    EXPECT_FALSE(QFile::exists(cache.filePath(key(QStringLiteral("b")))));
}

TEST(WallpaperDiskCacheTest, KeepsTheMostRecentlyUsedEntries)
{
    // The same scenario runs twice: once plain, and once with a read of "a" before the third
    // insert.
    for (const bool readFirst : {false, true}) {
        // The second constructor argument limits the cache to two entries, as the file count at
        // the end of the loop expects.
        WallpaperDiskCache cache(test::makeTempDir(QStringLiteral("backdrops")), 2);
        const QImage image = pattern(QSize(60, 34), 2.0);
        ASSERT_TRUE(cache.insert(key(QStringLiteral("a")), image));
        ASSERT_TRUE(cache.insert(key(QStringLiteral("b")), image));
        // With "a" 20 seconds old and "b" 10, "a" is the oldest. When readFirst is set, the find
        // of "a" is expected to make it recent, so "b" becomes the one to go.
        setModified(cache.filePath(key(QStringLiteral("a"))), 20);
        setModified(cache.filePath(key(QStringLiteral("b"))), 10);
        if (readFirst) {
            ASSERT_TRUE(cache.find(key(QStringLiteral("a"))));
        }
        ASSERT_TRUE(cache.insert(key(QStringLiteral("c")), image));
        // Without the read, "a" is evicted and "b" stays; with it, the reverse.
        EXPECT_EQ(QFile::exists(cache.filePath(key(QStringLiteral("a")))), readFirst) << readFirst;
        EXPECT_EQ(QFile::exists(cache.filePath(key(QStringLiteral("b")))), !readFirst) << readFirst;
        EXPECT_TRUE(cache.find(key(QStringLiteral("c")))) << readFirst;
        EXPECT_EQ(QDir(cache.folder()).entryList(QDir::Files).size(), 2) << readFirst;
    }
}

TEST(WallpaperDiskCacheTest, AnUnsoundFileIsAMissAndIsRemoved)
{
    struct Case {
        const char* name;
        std::function<QByteArray(const QByteArray& own, const QByteArray& other)> damage;
    };
    // Each case turns the sound bytes of entry "a" into a damaged file. The "other" argument is
    // entry "b"'s file, used by the last case.
    const Case cases[] = {
        {"empty", [](const QByteArray&, const QByteArray&) { return QByteArray(); }},
        {"one byte short", [](const QByteArray& own, const QByteArray&) { return own.chopped(1); }},
        {"one byte more", [](const QByteArray& own, const QByteArray&) { return own + 'x'; }},
        {"no header", [](const QByteArray& own, const QByteArray&) { return own.left(12); }},
        {"other magic", [](const QByteArray& own, const QByteArray&) {
             QByteArray bytes = own;
             bytes[0] = 'X';
             return bytes;
         }},
        {"header length past the file", [](const QByteArray& own, const QByteArray&) {
             QByteArray bytes = own;
             // Overwrites the four bytes at offset 8 with 0xff, leaving the file's length as it
             // was.
             bytes.replace(8, 4, QByteArray(4, '\xff'));
             return bytes;
         }},
        // Same length: only the key inside tells them apart.
        {"another key's entry", [](const QByteArray&, const QByteArray& other) { return other; }},
    };
    // Room for four entries, so neither insert here evicts the other.
    WallpaperDiskCache cache(test::makeTempDir(QStringLiteral("backdrops")), 4);
    const QImage image = pattern(QSize(60, 34), 2.0);
    ASSERT_TRUE(cache.insert(key(QStringLiteral("a")), image));
    // The mirrored image gives "b" different bytes, while keys of equal length keep the two files
    // the same size.
    ASSERT_TRUE(cache.insert(key(QStringLiteral("b")), pattern(QSize(60, 34), 2.0).mirrored()));
    const QString path = cache.filePath(key(QStringLiteral("a")));
    const QByteArray own = contents(path);
    const QByteArray other = contents(cache.filePath(key(QStringLiteral("b"))));
    // The "another key's entry" case depends on this: a length check alone cannot reject it.
    ASSERT_EQ(own.size(), other.size());
    for (const Case& c : cases) {
        write(path, c.damage(own, other));
        EXPECT_FALSE(cache.find(key(QStringLiteral("a")))) << c.name;
        // The failing find must delete the file, so every case starts from a fresh write.
        EXPECT_FALSE(QFile::exists(path)) << c.name;
    }
    // The sound file still reads back.
    write(path, own);
    // Writing the untouched bytes back after every removal shows that the misses came from the
    // damage, not from the cache dropping the key.
    EXPECT_EQ(cache.find(key(QStringLiteral("a"))), image);
}

TEST(WallpaperDiskCacheTest, TheFirstShowOfALaterRunReadsTheBackdropFromDisk)
{
    AppState& state = AppState::shared();
    state.setBackgroundType(BackgroundType::wallpaper);
    state.setIsBlurWallpaper(true);
    // The stored wallpaper path is cleared from the defaults before any view is built.
    state.defaults().remove(BackgroundViewController::wallpaperPathKey);
    auto picture = std::make_shared<platform::FakeDesktopPicture>();
    picture->setPicture(pattern(QSize(160, 90), 1.0), QStringLiteral("fake:disk"));
    const QString folder = test::makeTempDir(QStringLiteral("backdrops"));
    // Atomic, so the processor can be counted from whichever thread the view runs it on.
    std::atomic<int> processed{0};
    QImage shown[2];
    // Two views are built one after the other over the same folder and picture. Each gets its own
    // cache instance, standing for two runs of the program.
    for (QImage& image : shown) {
        BackgroundViewController view;
        view.resize(160, 90);
        view.setDesktopPicture(picture);
        view.setDiskCache(std::make_shared<WallpaperDiskCache>(folder));
        view.setScreenProvider([] { return BackgroundViewController::ScreenTarget{QRect(0, 0, 160, 90), 1.0}; });
        view.setProcessor([&](const QImage& source, const QSize& size, const WallpaperFilter& filter) {
            ++processed;
            return processWallpaper(source, size, filter);
        });
        view.refreshBackground(true);
        image = view.wallpaperImage();
        // The write follows the refresh on the queue.
        view.waitForCaptures();
    }
    test::drainMainQueue();
    // One processing and one capture across both views: the second view's image came from disk
    // with neither.
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(picture->captureCount(), 1);
    ASSERT_FALSE(shown[1].isNull());
    EXPECT_EQ(shown[1], shown[0]);
}

TEST(WallpaperDiskCacheTest, APreloadReadsOnlyTheDiskAndShowsNothing)
{
    AppState& state = AppState::shared();
    state.setBackgroundType(BackgroundType::wallpaper);
    state.setIsBlurWallpaper(true);
    auto picture = std::make_shared<platform::FakeDesktopPicture>();
    picture->setPicture(pattern(QSize(160, 90), 1.0), QStringLiteral("fake:preload"));
    const QString folder = test::makeTempDir(QStringLiteral("backdrops"));
    std::atomic<int> processed{0};
    // Every view made here shares the folder, the fake picture and the processing counter.
    const auto makeView = [&] {
        auto view = std::make_unique<BackgroundViewController>();
        view->resize(160, 90);
        view->setDesktopPicture(picture);
        view->setDiskCache(std::make_shared<WallpaperDiskCache>(folder));
        view->setScreenProvider([] { return BackgroundViewController::ScreenTarget{QRect(0, 0, 160, 90), 1.0}; });
        view->setProcessor([&](const QImage& source, const QSize& size, const WallpaperFilter& filter) {
            ++processed;
            return processWallpaper(source, size, filter);
        });
        return view;
    };

    // Nothing on disk yet: the preload neither captures nor processes.
    auto first = makeView();
    first->preload();
    first->waitForCaptures();
    // The in-memory cache count stays 0 and nothing is captured when the disk holds nothing yet.
    EXPECT_EQ(first->cache().count(), 0);
    EXPECT_EQ(picture->captureCount(), 0);
    // Refreshing and then waiting lets the disk write finish before the first view is destroyed.
    first->refreshBackground(true);
    first->waitForCaptures();
    const QImage shown = first->wallpaperImage();
    first.reset();

    // On disk: the preload brings it into memory, shows nothing, and the refresh finds it.
    auto second = makeView();
    second->preload();
    second->waitForCaptures();
    EXPECT_EQ(second->cache().count(), 1);
    // The preload fills the memory cache but not the view: no content, no image.
    EXPECT_EQ(second->content(), BackgroundViewController::Content::none);
    EXPECT_TRUE(second->wallpaperImage().isNull());
    second->refreshBackground(true);
    // No wait is needed here, because the refresh finds the image already in memory.
    EXPECT_EQ(second->wallpaperImage(), shown);
    // Both counts are still the first view's single capture and processing.
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(picture->captureCount(), 1);
    second.reset();
    test::drainMainQueue();
}

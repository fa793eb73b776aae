/*
 * Tests the wallpaper image pipeline, the background view controller that shows its output, and
 * the wallpaper cache. The pipeline tests feed painted pictures, a checkerboard and solid fills
 * through processWallpaper and check luma statistics, greyness, dimming and output size. The view
 * tests drive a BackgroundViewController with a fake desktop picture, a screen provider that
 * returns the fixture's `target`, and a processor wrapper that counts its calls. They then check
 * which content it shows, when cached results skip the work, that late asynchronous results are
 * dropped, and how cross-fades advance on the test clock. Settings live in AppState::shared(), so
 * SetUp resets the background type, blur, glass material and wallpaper path key before each test.
 */
#include "launcher/BackgroundViewController.h"
#include "launcher/WallpaperCache.h"
#include "launcher/WallpaperProcessing.h"

#include "app/AppState.h"
#include "app/NotificationChannel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/DesktopPicture.h"
#include "support/TestSupport.h"
#include "support/ViewGrab.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace ambrix;
using ambrix::platform::FakeDesktopPicture;

namespace {

// A colourful desktop picture: an evening sky, a low sun, layered hills and a few soft lights.
QImage fixtureWallpaper(const QSize& size)
{
    // RGB32 has no alpha channel, so every layer below is composited onto an opaque picture: sky
    // first, then sun, hills and translucent lights, each painted over what came before.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0.0, QColor(16, 36, 104));
    sky.setColorAt(0.45, QColor(122, 58, 160));
    sky.setColorAt(0.7, QColor(246, 132, 88));
    sky.setColorAt(1.0, QColor(255, 206, 120));
    painter.fillRect(image.rect(), sky);
    // The sun's radius scales with the width: a 160-wide picture gets a radius of 22.4.
    QRadialGradient sun(QPointF(w * 0.68, h * 0.62), w * 0.14);
    sun.setColorAt(0.0, QColor(255, 244, 190));
    sun.setColorAt(0.35, QColor(255, 214, 120, 230));
    sun.setColorAt(1.0, QColor(255, 160, 90, 0));
    painter.fillRect(image.rect(), sun);
    const QColor hills[] = {QColor(92, 44, 120), QColor(44, 30, 92), QColor(14, 60, 74)};
    // Each later hill layer sits lower (base at 0.66, 0.76 and 0.86 of the height) and is painted
    // over the earlier ones.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath path(QPointF(0, h));
        const double base = h * (0.66 + 0.1 * layer);
        path.lineTo(0, base);
        for (int i = 0; i < 4; ++i) {
            const double x0 = w * i / 4.0;
            const double x1 = w * (i + 1) / 4.0;
            // The lift cycles through 0.08, 0.13 and 0.18 of the height by (i + layer) % 3, so
            // peaks differ between layers; at height 90, layer 0, segment 0 lifts 7.2.
            const double lift = h * (0.08 + 0.05 * ((i + layer) % 3));
            // Both control points sit at base - lift, at 30% and 70% across the quarter, and the
            // curve ends back at base, so each quarter makes one rounded hump.
            path.cubicTo(x0 + (x1 - x0) * 0.3, base - lift, x0 + (x1 - x0) * 0.7, base - lift, x1, base);
        }
        // Closing down to the bottom-right corner makes fillPath fill everything below the ridge
        // line.
        path.lineTo(w, h);
        painter.fillPath(path, hills[layer]);
    }
    const struct {
        double x, y, r;
        QColor color;
    } lights[] = {{0.15, 0.2, 0.06, QColor(90, 200, 255, 120)},
                  {0.3, 0.35, 0.04, QColor(255, 120, 200, 110)},
                  {0.85, 0.18, 0.05, QColor(120, 255, 180, 100)},
                  {0.5, 0.12, 0.03, QColor(255, 255, 255, 120)}};
    for (const auto& light : lights) {
        QRadialGradient glow(QPointF(w * light.x, h * light.y), w * light.r);
        glow.setColorAt(0.0, light.color);
        // The glow fades to its own colour at zero alpha, so its edge blends in without a dark
        // fringe.
        glow.setColorAt(1.0, QColor(light.color.red(), light.color.green(), light.color.blue(), 0));
        painter.fillRect(image.rect(), glow);
    }
    return image;
}

QImage checkerboard(const QSize& size, int square)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Parity of the square indices picks the colour: with square 8, (0, 0) is black and
            // (8, 0) is white. When both sides are even multiples of the square, half the pixels
            // are each colour.
            image.setPixel(x, y, ((x / square + y / square) % 2) ? 0xffffffffu : 0xff000000u);
        }
    }
    return image;
}

QImage solid(const QSize& size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

struct Stats {
    double mean = 0;
    double deviation = 0;
};

// One pass sums luma and squared luma; the deviation is sqrt(E[x²] − mean²), clamped at zero so
// rounding on a flat picture cannot give the square root a tiny negative.
Stats lumaStats(const QImage& image)
{
    double sum = 0;
    double squares = 0;
    const double count = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The weights sum to 1, so white gives 255 and black 0.
            const double luma = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
            sum += luma;
            squares += luma * luma;
        }
    }
    const double mean = sum / count;
    return {mean, std::sqrt(std::max(0.0, squares / count - mean * mean))};
}

// ---- The image pipeline ----

TEST(WallpaperProcessingTest, BlurRemovesTheContrastOfFineDetailAndKeepsTheMean)
{
    // 240 × 160 with 8-pixel squares gives 30 × 20 squares, exactly half white, so mean and
    // deviation are both 127.5.
    const QImage board = checkerboard(QSize(240, 160), 8);
    WallpaperFilter blur;
    blur.blurRadius = 12.0;
    // A 12-pixel radius spans several squares, so the pattern averages towards flat grey.
    const QImage blurred = processWallpaper(board, board.size(), blur);
    const Stats before = lumaStats(board);
    const Stats after = lumaStats(blurred);
    EXPECT_NEAR(before.deviation, 127.5, 1.0);
    EXPECT_LT(after.deviation, 8.0);
    // Blurring only moves light around, so the mean may drift by at most 3 levels.
    EXPECT_NEAR(after.mean, before.mean, 3.0);

    // A light blur keeps more of the pattern than a strong one.
    blur.blurRadius = 3.0;
    const Stats light = lumaStats(processWallpaper(board, board.size(), blur));
    // Radius 3 must keep more than twice the deviation left by radius 12, yet less than the
    // original: contrast falls as the radius grows.
    EXPECT_GT(light.deviation, after.deviation * 2);
    EXPECT_LT(light.deviation, before.deviation);
}

TEST(WallpaperProcessingTest, BlurLeavesAFlatPictureFlatAtEverySize)
{
    // The border continues beyond the picture, so the edges neither darken nor lighten, and the
    // scaling from the reduced size adds nothing anywhere, whatever the ratio of the sizes.
    const QImage flat = solid(QSize(300, 200), QColor(40, 180, 90));
    // The sizes mix shrinking, growing, odd dimensions and a very wide 640 × 43, so crop and scale
    // ratios both vary.
    const QSize sizes[] = {QSize(150, 100), QSize(97, 61), QSize(301, 199), QSize(640, 43), QSize(1000, 700)};
    for (const QSize& size : sizes) {
        for (const double radius : {6.0, 13.0, 30.0, 47.0}) {
            WallpaperFilter blur;
            blur.blurRadius = radius;
            const QImage blurred = processWallpaper(flat, size, blur);
            // Counts pixels more than one level off in any channel, or not fully opaque.
            int off = 0;
            for (int y = 0; y < blurred.height(); ++y) {
                for (int x = 0; x < blurred.width(); ++x) {
                    const QRgb pixel = blurred.pixel(x, y);
                    // The output is dithered: one level either way.
                    if (std::abs(qRed(pixel) - 40) > 1 || std::abs(qGreen(pixel) - 180) > 1
                        || std::abs(qBlue(pixel) - 90) > 1 || qAlpha(pixel) != 255) {
                        ++off;
                    }
                }
            }
            EXPECT_EQ(off, 0) << size.width() << "x" << size.height() << " radius " << radius;
        }
    }
}

TEST(WallpaperProcessingTest, SaturationZeroGivesGreyForBothPaths)
{
    const QImage picture = fixtureWallpaper(QSize(200, 120));
    // Radius 0 takes the sharp path and 20 the blurred one; both must drop all colour.
    for (const double radius : {0.0, 20.0}) {
        WallpaperFilter grey;
        grey.blurRadius = radius;
        grey.saturation = 0.0;
        const QImage result = processWallpaper(picture, picture.size(), grey);
        int coloured = 0;
        for (int y = 0; y < result.height(); ++y) {
            for (int x = 0; x < result.width(); ++x) {
                const QRgb p = result.pixel(x, y);
                // Grey means all three channels agree within one level.
                if (std::abs(qRed(p) - qGreen(p)) > 1 || std::abs(qGreen(p) - qBlue(p)) > 1) {
                    ++coloured;
                }
            }
        }
        EXPECT_EQ(coloured, 0) << "radius " << radius;
    }
}

TEST(WallpaperProcessingTest, SaturationAboveOneSpreadsTheChannels)
{
    const QImage muted = solid(QSize(40, 40), QColor(140, 120, 100));
    WallpaperFilter vivid;
    vivid.saturation = 1.6;
    const QRgb p = processWallpaper(muted, muted.size(), vivid).pixel(20, 20);
    // The input's red−blue spread is 40; at saturation 1.6 it must exceed 60.
    EXPECT_GT(qRed(p) - qBlue(p), 40 * 1.5);
    // The luma stays where it was.
    EXPECT_NEAR(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p), 0.2126 * 140 + 0.7152 * 120 + 0.0722 * 100,
                1.5);
}

TEST(WallpaperProcessingTest, DimmingFollowsTheColourMatrices)
{
    // Grey input, so the saturation of the blurred look plays no part.
    struct Case {
        const char* name;
        bool blur;
        int input;
        double expected;
    };
    const Case cases[] = {
        {"sharp mid grey ×0.8", false, 200, 160.0},
        {"sharp black stays black", false, 0, 0.0},
        {"blurred ×0.6 plus a lift", true, 200, 200 * 0.6 + 0.05292 * 255},
        {"blurred black is lifted", true, 0, 0.05292 * 255},
        {"blurred white", true, 255, 255 * 0.6 + 0.05292 * 255},
    };
    for (const Case& c : cases) {
        const QImage picture = solid(QSize(96, 64), QColor(c.input, c.input, c.input));
        const QImage result = processWallpaper(picture, picture.size(), wallpaperFilter(c.blur, 1.0));
        // The centre of 96 × 64 keeps the sample away from the edges.
        const QRgb p = result.pixel(48, 32);
        EXPECT_NEAR(qRed(p), c.expected, 1.0) << c.name;
        EXPECT_NEAR(qBlue(p), c.expected, 1.0) << c.name;
        EXPECT_EQ(qAlpha(p), 255) << c.name;
    }
}

TEST(WallpaperProcessingTest, OutputFillsTheScreenSizeWithTheCentreOfThePicture)
{
    // A wide picture: green outer quarters and a red middle half; a square screen shows only red.
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(QColor(0, 200, 0));
    // Red covers x 100..300, the middle half; the outer quarters stay green.
    QPainter(&wide).fillRect(100, 0, 200, 200, QColor(200, 0, 0));
    // For 100 × 100, the 2:1 picture scales to 200 × 100 and the centred crop keeps source x
    // 100..300, all red. The taller 37 × 53 and the 1 × 1 crop narrower still, so even the corner
    // pixel is red.
    const QSize sizes[] = {QSize(100, 100), QSize(300, 300), QSize(1, 1), QSize(37, 53)};
    for (const QSize& size : sizes) {
        for (const bool blur : {false, true}) {
            const QImage result = processWallpaper(wide, size, wallpaperFilter(blur, 1.0));
            ASSERT_EQ(result.size(), size) << size.width() << "x" << size.height() << " blur " << blur;
            const QRgb corner = result.pixel(0, 0);
            // Only the sharp path checks colour: red 200 dimmed by 0.8 gives 160 > 100, with no
            // green. The blurred path checks only the size.
            if (!blur) {
                EXPECT_GT(qRed(corner), 100) << size.width();
                EXPECT_LT(qGreen(corner), 20) << size.width();
            }
        }
    }
    // A small picture is scaled up; sizes and shapes of all kinds give the screen's size.
    EXPECT_EQ(processWallpaper(fixtureWallpaper(QSize(64, 48)), QSize(320, 180), wallpaperFilter(true, 2.0)).size(),
              QSize(320, 180));
    EXPECT_EQ(processWallpaper(fixtureWallpaper(QSize(50, 900)), QSize(320, 180), wallpaperFilter(true, 1.0)).size(),
              QSize(320, 180));
    // A null picture or a target with a zero side gives a null image.
    EXPECT_TRUE(processWallpaper(QImage(), QSize(10, 10), {}).isNull());
    EXPECT_TRUE(processWallpaper(wide, QSize(0, 10), {}).isNull());
}

TEST(WallpaperProcessingTest, ThickerGlassIsDarkerAndBlurrier)
{
    const QImage picture = fixtureWallpaper(QSize(320, 180));
    // The starting values let the first material pass: any positive radius and any mean beat them.
    double lastMean = 1e9;
    double lastRadius = 0;
    // In allCases order, each material must blur more and come out darker than the one before.
    for (const GlassMaterial material : allCases<GlassMaterial>()) {
        const WallpaperFilter filter = glassFilter(material, 1.0);
        EXPECT_GT(filter.blurRadius, lastRadius);
        const double mean = lumaStats(processWallpaper(picture, picture.size(), filter)).mean;
        EXPECT_LT(mean, lastMean) << rawValue(material);
        lastMean = mean;
        lastRadius = filter.blurRadius;
    }
    // Blur radius scales linearly with the second argument: 2.0 doubles it.
    EXPECT_DOUBLE_EQ(glassFilter(GlassMaterial::regular, 2.0).blurRadius,
                     2.0 * glassFilter(GlassMaterial::regular, 1.0).blurRadius);
}

// ---- The view ----

class BackgroundViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // AppState::shared() outlives each test, so every setting the view reads is reset here.
        // Removing the path key keeps a file chosen by an earlier test from replacing the fake
        // picture.
        AppState& state = AppState::shared();
        state.setBackgroundType(BackgroundType::wallpaper);
        state.setIsBlurWallpaper(true);
        state.setGlassMaterial(GlassMaterial::ultraThin);
        state.defaults().remove(BackgroundViewController::wallpaperPathKey);
        picture = std::make_shared<FakeDesktopPicture>();
        picture->setPicture(fixtureWallpaper(QSize(160, 90)));
        // Matches the view's 160 × 90 at pixel ratio 1.
        target = BackgroundViewController::ScreenTarget{QRect(0, 0, 160, 90), 1.0};
        view = std::make_unique<BackgroundViewController>();
        view->resize(160, 90);
        view->setDesktopPicture(picture);
        // The provider reads `target` on each call, so tests move or remove the screen by
        // assigning or resetting it; an empty optional means no screen.
        view->setScreenProvider([this] { return target; });
        // The wrapper counts real image work in `processed` and then runs the real pipeline, so
        // results still match direct calls.
        view->setProcessor([this](const QImage& image, const QSize& size, const WallpaperFilter& filter) {
            ++processed;
            return processWallpaper(image, size, filter);
        });
    }

    void TearDown() override
    {
        // Destroys the view first, then drains the main queue, so work posted during the test has
        // run before the next test starts.
        view.reset();
        test::drainMainQueue();
    }

    // Waits for the asynchronous work to land on the main thread.
    void settle(const std::function<bool()>& done)
    {
        // waitUntil polls until `done` holds; the drain then flushes anything posted alongside the
        // result.
        ASSERT_TRUE(test::waitUntil(done));
        test::drainMainQueue();
    }

    std::shared_ptr<FakeDesktopPicture> picture;
    std::unique_ptr<BackgroundViewController> view;
    std::optional<BackgroundViewController::ScreenTarget> target;
    // Atomic because the asynchronous path runs the processor away from the main thread.
    std::atomic<int> processed{0};
};

TEST_F(BackgroundViewTest, SynchronousRefreshShowsTheProcessedPictureAtTheScreenSize)
{
    // `true` asks for a synchronous refresh, so the result is showing when the call returns.
    view->refreshBackground(true);
    EXPECT_EQ(view->content(), BackgroundViewController::Content::wallpaper);
    const QImage shown = view->wallpaperImage();
    ASSERT_EQ(shown.size(), QSize(160, 90));
    // With wallpaper type and blur on from SetUp, the shown image is exactly the blurred
    // pipeline's output at ratio 1.
    EXPECT_EQ(shown, processWallpaper(fixtureWallpaper(QSize(160, 90)), QSize(160, 90), wallpaperFilter(true, 1.0)));
    EXPECT_FALSE(view->isCrossFading());

    // A screen at x 1920 and ratio 2: the image takes the geometry's 320 × 180 size and carries a
    // device pixel ratio of 2; the position plays no part.
    target = BackgroundViewController::ScreenTarget{QRect(1920, 0, 320, 180), 2.0};
    view->refreshBackground(true);
    EXPECT_EQ(view->wallpaperImage().size(), QSize(320, 180));
    EXPECT_DOUBLE_EQ(view->wallpaperImage().devicePixelRatio(), 2.0);
}

TEST_F(BackgroundViewTest, CacheSkipsTheImageWorkUntilPictureScreenOrLookChanges)
{
    view->refreshBackground(true);
    view->refreshBackground(true);
    // The repeat with nothing changed hits the cache: one processing and one capture.
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(picture->captureCount(), 1);

    struct Step {
        const char* change;
        std::function<void()> apply;
        int processedAfter;
    };
    // processedAfter is cumulative. Each real change adds one, while "same again" adds nothing.
    // The second "blur off" finds the entry made at ratio 2 two steps earlier.
    const Step steps[] = {
        {"new picture", [&] { picture->setPicture(fixtureWallpaper(QSize(200, 100))); }, 2},
        {"same again", [] {}, 2},
        {"larger screen", [&] { target->nativeGeometry = QRect(0, 0, 200, 100); }, 3},
        {"blur off", [] { AppState::shared().setIsBlurWallpaper(false); }, 4},
        // Without blur the filter does not depend on the ratio, but the image's ratio does.
        {"other pixel ratio", [&] { target->devicePixelRatio = 2.0; }, 5},
        {"blur on", [] { AppState::shared().setIsBlurWallpaper(true); }, 6},
        {"blur off again: still cached", [] { AppState::shared().setIsBlurWallpaper(false); }, 6},
        {"glass", [] { AppState::shared().setBackgroundType(BackgroundType::glassEffect); }, 7},
        {"thicker glass", [] { AppState::shared().setGlassMaterial(GlassMaterial::thick); }, 8},
    };
    for (const Step& step : steps) {
        step.apply();
        view->refreshBackground(true);
        EXPECT_EQ(processed, step.processedAfter) << step.change;
        // Even a cached image carries the current pixel ratio.
        EXPECT_DOUBLE_EQ(view->wallpaperImage().devicePixelRatio(), target->devicePixelRatio) << step.change;
    }
    EXPECT_EQ(view->content(), BackgroundViewController::Content::glass);
}

TEST_F(BackgroundViewTest, OnlyTheBackgroundModuleRefreshes)
{
    // Posts a change for every raw module 0..9 except background, then a string payload and a bare
    // post; none of them names the background module as a typed value.
    for (int raw = 0; raw <= 9; ++raw) {
        if (raw != int(PreferenceModule::background)) {
            NotificationChannel::postPreferencesChanged(*preferenceModuleFromRaw(raw));
        }
    }
    NotificationChannel::center().post(NotificationChannel::preferencesChanged, QVariant(QStringLiteral("background")));
    NotificationChannel::center().post(NotificationChannel::preferencesChanged);
    NotificationChannel::postPreferencesChanged(PreferenceModule::background);
    // The requests run in order on one queue: had any other post refreshed, its request would have
    // asked for the picture before the one that set the content.
    settle([&] { return view->content() != BackgroundViewController::Content::none; });
    // One identity request proves that only the last post refreshed.
    EXPECT_EQ(picture->identityCount(), 1);
    EXPECT_EQ(view->content(), BackgroundViewController::Content::wallpaper);
}

TEST_F(BackgroundViewTest, AnOvertakenResultIsDropped)
{
    const QImage second = solid(QSize(160, 90), QColor(20, 120, 220));
    // Two asynchronous refreshes with the picture changed between them; the first result is the
    // stale one.
    view->refreshBackground(false);
    picture->setPicture(second);
    view->refreshBackground(false);
    settle([&] { return view->content() != BackgroundViewController::Content::none; });
    // Had the first result been shown, the second would be fading in over it.
    EXPECT_FALSE(view->isCrossFading());
    EXPECT_EQ(view->wallpaperImage(), processWallpaper(second, QSize(160, 90), wallpaperFilter(true, 1.0)));
}

TEST_F(BackgroundViewTest, AChoiceMadeDuringACaptureWins)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        BackgroundViewController::Content expected;
    };
    // Each change lands between an asynchronous refresh and a synchronous one. The synchronous
    // refresh shows the new choice at once, and the late capture must not replace it.
    const Case cases[] = {
        {"glass", [] { AppState::shared().setBackgroundType(BackgroundType::glassEffect); },
         BackgroundViewController::Content::glass},
        {"screen gone", [&] { target.reset(); }, BackgroundViewController::Content::backdrop},
    };
    for (const Case& c : cases) {
        // Calls SetUp again for each case; assigning a new view destroys the previous one.
        SetUp();
        // The capture's result reaches the main queue only after the later choice was shown.
        view->refreshBackground(false);
        c.change();
        view->refreshBackground(true);
        EXPECT_EQ(view->content(), c.expected) << c.name;
        const QImage chosen = view->wallpaperImage();
        // waitForCaptures lets the pending capture finish, and the drain delivers its result
        // before the checks repeat.
        view->waitForCaptures();
        test::drainMainQueue();
        EXPECT_EQ(view->content(), c.expected) << c.name;
        EXPECT_EQ(view->wallpaperImage(), chosen) << c.name;
        EXPECT_FALSE(view->isCrossFading()) << c.name;
    }
}

TEST_F(BackgroundViewTest, AsynchronousRefreshCrossFadesOnTheClock)
{
    // A synchronous first refresh gives a shown image; the asynchronous second one must fade to
    // the new picture over it.
    view->refreshBackground(true);
    const QImage first = view->wallpaperImage();
    picture->setPicture(solid(QSize(160, 90), QColor(230, 40, 40)));
    view->refreshBackground(false);
    settle([&] { return view->isCrossFading(); });
    EXPECT_EQ(view->wallpaperImage(), first);
    // While fading, the old image stays current and the standby image starts fully transparent.
    EXPECT_DOUBLE_EQ(view->standbyOpacity(), 0.0);

    // Ease in, ease out: slow at first, half way at half time.
    test::advance(0.09);
    EXPECT_GT(view->standbyOpacity(), 0.0);
    EXPECT_LT(view->standbyOpacity(), 0.2);
    test::advance(0.09);
    EXPECT_NEAR(view->standbyOpacity(), 0.5, 0.08);
    // The standby image taken mid-fade becomes the wallpaper once the fade ends, and the standby
    // slot is cleared.
    const QImage incoming = view->standbyImage();
    test::advance(0.19);
    EXPECT_FALSE(view->isCrossFading());
    EXPECT_EQ(view->wallpaperImage(), incoming);
    EXPECT_TRUE(view->standbyImage().isNull());

    // A synchronous refresh swaps at once.
    picture->setPicture(solid(QSize(160, 90), QColor(40, 230, 40)));
    // Outside a fade, a synchronous refresh replaces the image at once.
    view->refreshBackground(true);
    EXPECT_FALSE(view->isCrossFading());
    EXPECT_NE(view->wallpaperImage(), incoming);
}

TEST_F(BackgroundViewTest, WithoutPictureOrScreenTheBackdropIsDark)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"no picture", [&] { picture->setPicture(QImage()); }},
        {"no screen", [&] { target.reset(); }},
        {"processing failed", [&] {
             picture->setPicture(fixtureWallpaper(QSize(100, 50)));
             view->setProcessor([](const QImage&, const QSize&, const WallpaperFilter&) { return QImage(); });
         }},
        {"glass without picture", [&] {
             picture->setPicture(QImage());
             AppState::shared().setBackgroundType(BackgroundType::glassEffect);
         }},
    };
    for (const Case& c : cases) {
        SetUp();
        // The first refresh shows a wallpaper, so each case must replace it with the backdrop
        // rather than start empty.
        view->refreshBackground(true);
        c.arrange();
        view->refreshBackground(true);
        EXPECT_EQ(view->content(), BackgroundViewController::Content::backdrop) << c.name;
        EXPECT_TRUE(view->wallpaperImage().isNull()) << c.name;
        const QImage grab = view->grab().toImage();
        // Corners and centre must be dark (value below 90) and at least as blue as red.
        for (const QPoint point : {QPoint(0, 0), QPoint(80, 45), QPoint(159, 89)}) {
            const QColor pixel = grab.pixelColor(point);
            EXPECT_LT(pixel.value(), 90) << c.name;
            EXPECT_GE(pixel.blue(), pixel.red()) << c.name;
        }
    }
}

TEST_F(BackgroundViewTest, APictureFileInTheSettingsReplacesTheDesktopPicture)
{
    // With no desktop picture, the file named in the settings is the only source.
    view->setDesktopPicture(nullptr);
    const QString folder = test::makeTempDir(QStringLiteral("wallpaper"));
    const QString path = folder + QStringLiteral("/picture.png");
    ASSERT_TRUE(solid(QSize(640, 360), QColor(200, 200, 200)).save(path));
    AppState::shared().setIsBlurWallpaper(false);
    AppState::shared().defaults().setString(BackgroundViewController::wallpaperPathKey, path);
    view->refreshBackground(true);
    ASSERT_EQ(view->content(), BackgroundViewController::Content::wallpaper);
    // Grey 200 with blur off is dimmed by 0.8 to 160.
    EXPECT_EQ(qRed(view->wallpaperImage().pixel(10, 10)), 160);
    view->refreshBackground(true);
    // The repeat finds the file's result cached, so processing still counts one.
    EXPECT_EQ(processed, 1);

    // A new picture in the same file is seen by its time of change.
    ASSERT_TRUE(solid(QSize(640, 360), QColor(100, 100, 100)).save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the modification time 5 s ahead makes it differ from the first save's, so the cache
    // sees a new picture: 100 × 0.8 = 80.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    view->refreshBackground(true);
    EXPECT_EQ(processed, 2);
    EXPECT_EQ(qRed(view->wallpaperImage().pixel(10, 10)), 80);

    // An unreadable choice falls back to the desktop's picture (none on this platform).
    AppState::shared().defaults().setString(BackgroundViewController::wallpaperPathKey, folder + QStringLiteral("/gone.png"));
    // The file is missing and there is no desktop picture, so the backdrop shows.
    view->refreshBackground(true);
    EXPECT_EQ(view->content(), BackgroundViewController::Content::backdrop);
}

TEST(WallpaperCacheTest, KeepsTheMostRecentlyUsedEntries)
{
    // Capacity 2: looking up "a" makes it recent, so inserting "c" evicts "b", the least recently
    // used.
    WallpaperCache cache(2);
    const auto key = [](const char* picture) {
        // Keys differ only in the picture string; size, ratio and filter tag are the same.
        return WallpaperCacheKey{QString::fromLatin1(picture), QSize(10, 10), 1.0, QStringLiteral("f")};
    };
    cache.insert(key("a"), solid(QSize(1, 1), Qt::red));
    cache.insert(key("b"), solid(QSize(1, 1), Qt::green));
    ASSERT_TRUE(cache.find(key("a")));
    cache.insert(key("c"), solid(QSize(1, 1), Qt::blue));
    EXPECT_TRUE(cache.find(key("a")));
    EXPECT_FALSE(cache.find(key("b")));
    EXPECT_TRUE(cache.find(key("c")));
    EXPECT_EQ(cache.count(), 2);
}

// Full-size pictures of every look for a look by eye.
TEST(BackgroundViewGrabTest, EveryLookAtFullHd)
{
    // Saves each look to grabPath for viewing, and checks each one is darker on average than the
    // source picture.
    AppState& state = AppState::shared();
    state.defaults().remove(BackgroundViewController::wallpaperPathKey);
    auto picture = std::make_shared<FakeDesktopPicture>();
    const QSize size(1920, 1080);
    const QImage wallpaper = fixtureWallpaper(size);
    picture->setPicture(wallpaper);
    BackgroundViewController view;
    view.resize(size);
    view.setDesktopPicture(picture);
    view.setScreenProvider([&] { return BackgroundViewController::ScreenTarget{QRect(QPoint(0, 0), size), 1.0}; });
    ASSERT_TRUE(wallpaper.save(test::grabPath(QStringLiteral("background-source"))));

    struct Look {
        QString name;
        BackgroundType type;
        bool blur;
        GlassMaterial material;
    };
    QList<Look> looks = {{QStringLiteral("background-wallpaper-blur"), BackgroundType::wallpaper, true, {}},
                         {QStringLiteral("background-wallpaper-sharp"), BackgroundType::wallpaper, false, {}}};
    // Indexed by rawValue, so this list's order must follow the raw values of the materials.
    const char* names[] = {"ultraThin", "thin", "regular", "thick", "ultraThick"};
    for (const GlassMaterial material : allCases<GlassMaterial>()) {
        looks.append({QStringLiteral("background-glass-%1").arg(QLatin1String(names[rawValue(material)])),
                      BackgroundType::glassEffect, true, material});
    }
    for (const Look& look : looks) {
        state.setBackgroundType(look.type);
        state.setIsBlurWallpaper(look.blur);
        // Wallpaper looks carry a value-initialised material.
        state.setGlassMaterial(look.material);
        view.refreshBackground(true);
        const QImage grab = view.grab().toImage();
        ASSERT_EQ(grab.size(), size);
        EXPECT_TRUE(grab.save(test::grabPath(look.name))) << look.name.toStdString();
        EXPECT_LT(lumaStats(grab).mean, lumaStats(wallpaper).mean) << look.name.toStdString();
    }
    picture->setPicture(QImage());
    view.refreshBackground(true);
    const QImage backdrop = view.grab().toImage();
    EXPECT_TRUE(backdrop.save(test::grabPath(QStringLiteral("background-backdrop"))));
    // Without a picture: the dark backdrop, darker than any look over the picture.
    EXPECT_EQ(view.content(), BackgroundViewController::Content::backdrop);
    // With no picture, the backdrop's mean luma must stay below 60.
    EXPECT_LT(lumaStats(backdrop).mean, 60.0);
}

} // namespace

/*
 * Tests how LaunchpadAppIconView decides when to ask for an icon, show it, fade it in, rescale it
 * or drop it, working with the fixture's icon cache, repository and fake provider. Each test
 * builds a view through makeView and then moves time forward by hand. drainMainQueue runs the
 * layout pass and delivers queued answers, settle waits for outstanding loads, and hold/release on
 * the provider keep a request open. Each test then checks the resolved image, the image layer's
 * animations and opacity, request tokens and provider request counts. Order matters throughout:
 * configure alone asks for nothing, and a held request has no answer until release.
 */
#include "CellTestSupport.h"

#include "cells/CellGeometry.h"
#include "cells/LaunchpadAppIconView.h"
#include "platform/anim/BasicAnimation.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace ambrix;
using namespace ambrix::test;

namespace {

// Animation key of the fade-in on the image layer; its absence after an image appears means the
// image was shown without a fade.
const QString kFade = QStringLiteral("icon.fade.in");

class IconViewTest : public ::testing::Test {
protected:
    // Resizes before configure, so every size these tests derive starts from 100 by 100, such as
    // the badge frame (30, 30, 40, 40) and the expected picture side computed from the 100-point
    // safe bounds.
    std::unique_ptr<LaunchpadAppIconView> makeView(const LaunchpadAppPtr& app)
    {
        auto view = std::make_unique<LaunchpadAppIconView>();
        view->resize(100, 100);
        view->configure(app);
        return view;
    }

    // Holds the cache, fake provider and repository that every test reads and drives; gtest builds
    // a fresh fixture for each test, so request counts start at zero.
    CellIconFixture icons;
};

} // namespace

// A cached icon appears during the first layout pass at full opacity, and reconfiguring with an
// equal application keeps both the image and the request token.
TEST_F(IconViewTest, CachedIconShowsAtOnceWithoutAFade)
{
    const LaunchpadAppPtr app = makeApp();
    icons.cache(*app, platform::FakeIconProvider::solidImage(Qt::red));
    const auto view = makeView(app);
    EXPECT_TRUE(view->currentResolvedImage().isNull()) << "configure alone asks for nothing";
    drainMainQueue(); // the layout pass
    ASSERT_FALSE(view->currentResolvedImage().isNull());
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::red));
    // No fade key on the layer: a picture taken from the cache is shown at once rather than
    // animated in.
    EXPECT_FALSE(view->imageLayer().animation(kFade));
    EXPECT_EQ(view->imageLayer().presentation().opacity, 1.0);

    // The same application again (another instance) keeps the image and asks for nothing.
    const QUuid token = view->currentRequestToken();
    // A new instance with the same id counts as the same application, so the token stays unchanged
    // and the provider is never asked (zero requests).
    TileAppValues same;
    same.id = app->id();
    view->configure(makeApp(same));
    drainMainQueue();
    EXPECT_EQ(view->currentRequestToken(), token);
    EXPECT_FALSE(view->currentResolvedImage().isNull());
    EXPECT_EQ(icons.provider.totalRequests(), 0);
}

// An icon that had to be loaded fades in over 0.18 s with ease-out, starting from opacity 0.
TEST_F(IconViewTest, LoadedIconFadesIn)
{
    const LaunchpadAppPtr app = makeApp();
    icons.setIcon(*app, Qt::blue);
    const auto view = makeView(app);
    drainMainQueue();
    // settle lets the provider answer and the answer reach the view; before it the image is still
    // null.
    icons.settle();
    ASSERT_FALSE(view->currentResolvedImage().isNull());
    const auto* fade = dynamic_cast<const platform::BasicAnimation*>(view->imageLayer().animation(kFade));
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 0.18);
    EXPECT_EQ(fade->timingFunction(), platform::TimingFunction::easeOut());
    EXPECT_EQ(view->imageLayer().presentation().opacity, 0.0);
    // After 0.09 s, half the duration, opacity sits strictly between 0 and 1; after a further 0.1
    // s (0.19 in total, past 0.18) it is exactly 1.
    advance(0.09);
    const double midway = view->imageLayer().presentation().opacity;
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    advance(0.1);
    EXPECT_EQ(view->imageLayer().presentation().opacity, 1.0);

    // A forced reload replaces the image without a fade.
    icons.setIcon(*app, Qt::green);
    // Reloading with the view's own URL starts a new load but keeps showing blue until the green
    // answer lands, and that replacement does not fade.
    view->reloadIcon({app->url()});
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::blue)) << "the old image stays meanwhile";
    icons.settle();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::green));
    EXPECT_FALSE(view->imageLayer().animation(kFade));
    EXPECT_EQ(view->imageLayer().presentation().opacity, 1.0);
}

// reloadIcon acts only when the list holds the view's URL or is empty; a view with no application
// ignores both forms.
TEST_F(IconViewTest, ReloadOnlyForItsOwnUrl)
{
    const LaunchpadAppPtr app = makeApp();
    icons.cache(*app, platform::FakeIconProvider::solidImage(Qt::red));
    const auto view = makeView(app);
    drainMainQueue();
    // A URL of another application causes no request at all.
    view->reloadIcon({QUrl::fromLocalFile(QStringLiteral("/Applications/Other.app"))});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 0);
    // An empty list means reload regardless of URL, giving exactly one request.
    view->reloadIcon({});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 1);

    // An unconfigured view has no URL to match, so neither call adds to the single request counted
    // so far.
    LaunchpadAppIconView empty;
    empty.reloadIcon({});
    empty.reloadIcon({app->url()});
    icons.settle();
    EXPECT_EQ(icons.provider.totalRequests(), 1);
}

// A held load for the first application must not overwrite the picture of the second application
// configured meanwhile.
TEST_F(IconViewTest, LateCompletionForAReplacedApplicationIsDropped)
{
    const LaunchpadAppPtr first = makeApp({.name = QStringLiteral("First")});
    const LaunchpadAppPtr second = makeApp({.name = QStringLiteral("Second")});
    icons.setIcon(*first, Qt::red);
    icons.cache(*second, platform::FakeIconProvider::solidImage(Qt::blue));

    icons.provider.hold();
    const auto view = makeView(first);
    drainMainQueue();
    ASSERT_TRUE(icons.provider.waitForRequests(1));

    // Switching to a different application clears the image and layer opacity immediately, without
    // waiting for the layout pass.
    view->configure(second);
    EXPECT_TRUE(view->currentResolvedImage().isNull()) << "another application clears the image at once";
    EXPECT_EQ(view->imageLayer().opacity(), 0.0);
    drainMainQueue();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::blue));

    // Releasing the first application's load delivers red late; blue must remain.
    icons.provider.release();
    icons.settle();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::blue));
}

// The answer to an older request that arrives after a newer request was made is dropped: it
// would show the picture the newer request is replacing.
TEST_F(IconViewTest, ANewerRequestWins)
{
    const LaunchpadAppPtr app = makeApp();
    icons.setIcon(*app, Qt::red);
    icons.provider.hold();
    const auto view = makeView(app);
    drainMainQueue(); // the layout pass asks for the icon
    ASSERT_TRUE(icons.provider.waitForRequests(1));
    // The first load ends and its answer waits on the main queue, which does not run yet.
    icons.provider.release();
    // Polls for up to about 10 s until the repository has finished the load, so its answer sits
    // queued while the main queue is left undrained.
    for (int waited = 0; !icons.repository->inFlightKeys().isEmpty() && waited < 10000; ++waited) {
        QThread::msleep(1);
    }
    ASSERT_TRUE(icons.repository->inFlightKeys().isEmpty());
    // The answer is finished but undelivered, so the view still shows nothing.
    EXPECT_TRUE(view->currentResolvedImage().isNull());

    icons.setIcon(*app, Qt::green);
    icons.provider.hold();
    // Each reload issues a fresh token; the view compares answers against the current token to
    // decide which to keep.
    const QUuid first = view->currentRequestToken();
    view->reloadIcon({});
    EXPECT_NE(view->currentRequestToken(), first);
    ASSERT_TRUE(icons.provider.waitForRequests(2));
    drainMainQueue(); // the first answer arrives: red, for a request no longer current
    EXPECT_TRUE(view->currentResolvedImage().isNull());

    icons.provider.release();
    icons.settle();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::green));
}

// Destroying the view while its load is held, then releasing the load, must leave the repository
// with no in-flight keys.
TEST_F(IconViewTest, TeardownWithALoadInFlight)
{
    const LaunchpadAppPtr app = makeApp();
    icons.setIcon(*app, Qt::red);
    icons.provider.hold();
    auto view = makeView(app);
    drainMainQueue();
    ASSERT_TRUE(icons.provider.waitForRequests(1));
    view.reset();
    icons.provider.release();
    icons.settle();
    EXPECT_TRUE(icons.repository->inFlightKeys().isEmpty());
}

// An application whose source is unavailable shows a badge centred at 40% of the view's side: 40
// points in a 100-point view, placed at 30, 30.
TEST_F(IconViewTest, UnavailableSourceWearsTheBadge)
{
    const LaunchpadAppPtr app = makeApp({.isSourceUnavailable = true});
    const auto view = makeView(app);
    drainMainQueue();
    EXPECT_TRUE(view->isBadgeVisible());
    EXPECT_EQ(view->unavailableBadge().frame(), QRectF(30, 30, 40, 40));
    EXPECT_FALSE(view->badgeImage().isNull());
    const int renders = view->badgeRenderCount();

    // 100 → 101 points: 40.4 snaps to the same size at scale 1, so nothing is rendered again.
    view->resize(101, 101);
    view->layoutIcon();
    EXPECT_EQ(view->badgeRenderCount(), renders);
    // At 140 points the badge side becomes 56, a new pixel size, so exactly one more render
    // happens.
    view->resize(140, 140);
    view->layoutIcon();
    EXPECT_EQ(view->badgeRenderCount(), renders + 1);

    // The badge follows the configured application's availability only.
    view->configure(makeApp());
    EXPECT_FALSE(view->isBadgeVisible());
    view->configure(nullptr);
    EXPECT_FALSE(view->isBadgeVisible());
}

// Badge pictures are rendered only for views that show a badge.
TEST_F(IconViewTest, OnlyAShownBadgeIsDrawn)
{
    // A thousand cells of available applications keep no badge pictures.
    const auto view = makeView(makeApp());
    drainMainQueue();
    EXPECT_FALSE(view->isBadgeVisible());
    EXPECT_TRUE(view->badgeImage().isNull());
    EXPECT_EQ(view->badgeRenderCount(), 0);

    // Its source goes away: the badge is drawn at once at the laid-out size.
    view->configure(makeApp({.isSourceUnavailable = true}));
    EXPECT_TRUE(view->isBadgeVisible());
    EXPECT_FALSE(view->badgeImage().isNull());
    EXPECT_EQ(view->badgeRenderCount(), 1);
    EXPECT_EQ(view->badgeImage().size(), QSize(40, 40));
}

// An answer that arrives while the page is hidden is not kept by the view, but it stays in the
// cache for later.
TEST_F(IconViewTest, ALoadThatEndsOutOfViewKeepsNoPicture)
{
    const LaunchpadAppPtr app = makeApp();
    icons.setIcon(*app, Qt::red);
    icons.provider.hold();
    QWidget window;
    window.resize(200, 200);
    auto* page = new QWidget(&window);
    page->resize(200, 200);
    auto* view = new LaunchpadAppIconView(page);
    view->resize(100, 100);
    view->configure(app);
    window.show();
    drainMainQueue();
    ASSERT_TRUE(icons.provider.waitForRequests(1));

    // The page slides away while the icon loads.
    page->hide();
    icons.provider.release();
    icons.settle();
    EXPECT_TRUE(view->currentResolvedImage().isNull()) << "a page out of view keeps no pictures";

    // Showing the page restores red from the cache at once; the request count stays at 1.
    page->show();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::red)) << "back at once from the cache";
    EXPECT_EQ(icons.provider.totalRequests(), 1);
}

// The open pulse animates the presentation scale towards 1.4 over 0.36 s; restarting it starts
// from whatever scale is on screen.
TEST_F(IconViewTest, OpenPulseRestartsFromWhatIsShown)
{
    const auto view = makeView(makeApp());
    view->playOpenAnimation();
    const auto* pulse = dynamic_cast<const platform::BasicAnimation*>(view->imageLayer().animation(QStringLiteral("open.app.scale")));
    ASSERT_TRUE(pulse);
    EXPECT_EQ(pulse->duration(), 0.36);
    EXPECT_EQ(pulse->toValue().toTransform(), platform::LayerTransform::scaling(1.4));
    advance(0.12);
    const double shown = view->imageLayer().presentation().transform.scaleX;
    ASSERT_GT(shown, 1.0);
    view->playOpenAnimation();
    pulse = dynamic_cast<const platform::BasicAnimation*>(view->imageLayer().animation(QStringLiteral("open.app.scale")));
    // The second pulse's effective start equals the scale shown after 0.12 s of the first pulse,
    // so the icon does not jump back to 1.
    EXPECT_NEAR(pulse->effectiveFromValue().toTransform().scaleX, shown, 1e-9);
    advance(0.4);
    EXPECT_TRUE(view->imageLayer().presentation().transform.isIdentity()) << "the model never grows";
}

// makeIconCopy copies the drawn state into a detached view: its geometry comes from the given
// rectangle, and it carries no application.
TEST_F(IconViewTest, CopyForTheDragPreview)
{
    // A view whose icon is still loading has no image to copy.
    icons.provider.hold();
    const LaunchpadAppPtr app = makeApp({.isSourceUnavailable = true});
    const auto view = makeView(app);
    drainMainQueue();
    // The source view is still loading, so the copy gets no image and opacity 0, but it does get
    // the badge of the unavailable source.
    std::unique_ptr<LaunchpadAppIconView> copy(view->makeIconCopy(QRectF(10, 20, 100, 100)));
    EXPECT_EQ(copy->geometry(), QRect(10, 20, 100, 100));
    EXPECT_TRUE(copy->currentResolvedImage().isNull());
    EXPECT_EQ(copy->imageLayer().opacity(), 0.0);
    EXPECT_TRUE(copy->isBadgeVisible());
    EXPECT_FALSE(copy->badgeImage().isNull());
    EXPECT_EQ(copy->app(), nullptr);
    // Once the held load finishes, only the source view could receive it; the copy, having no
    // application, stays empty.
    icons.provider.release();
    icons.settle();
    EXPECT_TRUE(copy->currentResolvedImage().isNull()) << "the copy never asks for an icon";

    const LaunchpadAppPtr cachedApp = makeApp({.name = QStringLiteral("Cached")});
    icons.cache(*cachedApp, platform::FakeIconProvider::solidImage(Qt::red));
    const auto shown = makeView(cachedApp);
    drainMainQueue();
    // A copy of a view that already shows its icon carries the picture at opacity 1, and grabbing
    // the copy paints it.
    std::unique_ptr<LaunchpadAppIconView> full(shown->makeIconCopy(QRectF(0, 0, 50, 50)));
    EXPECT_EQ(centreColor(full->currentResolvedImage()), QColor(Qt::red));
    EXPECT_EQ(full->imageLayer().opacity(), 1.0);
    const QImage picture = full->grab().toImage();
    EXPECT_EQ(centreColor(picture), QColor(Qt::red));
}

// The resolved image is scaled down from the 400-pixel original to the displayed size, computed as
// round(min(safe width, safe height) × backingScale).
TEST_F(IconViewTest, KeepsThePictureAtTheDisplayedSize)
{
    const LaunchpadAppPtr app = makeApp();
    const QImage full = platform::FakeIconProvider::solidImage(Qt::red, 400);
    icons.cache(*app, full);
    const auto view = makeView(app);
    drainMainQueue();
    const auto expectedSide = [&view](int side) {
        const QRectF safe = CellGeometry::safeBounds(QRectF(0, 0, side, side));
        return int(std::lround(std::min(safe.width(), safe.height()) * view->backingScale()));
    };
    ASSERT_FALSE(view->currentResolvedImage().isNull());
    EXPECT_EQ(view->currentResolvedImage().size(), QSize(expectedSide(100), expectedSide(100)));

    // A new size scales the full picture again from the repository, without a load or a fade.
    view->resize(60, 60);
    view->layoutIcon();
    EXPECT_EQ(view->currentResolvedImage().size(), QSize(expectedSide(60), expectedSide(60)));
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::red));
    EXPECT_FALSE(view->imageLayer().animation(kFade));
    EXPECT_EQ(icons.provider.totalRequests(), 0);

    // The drag copy starts from the full picture, not from the small one.
    std::unique_ptr<LaunchpadAppIconView> copy(view->makeIconCopy(QRectF(0, 0, 100, 100)));
    EXPECT_EQ(copy->currentResolvedImage().size(), QSize(expectedSide(100), expectedSide(100)));
}

// While any DisplayPictureBatch is open, scaling to the displayed size is deferred, and only the
// outermost batch closing performs it.
TEST_F(IconViewTest, TilesLaidOutInABatchGetTheirPicturesScaledWhenItCloses)
{
    const auto expectedSide = [](const LaunchpadAppIconView& view, int side) {
        const QRectF safe = CellGeometry::safeBounds(QRectF(0, 0, side, side));
        return int(std::lround(std::min(safe.width(), safe.height()) * view.backingScale()));
    };
    QList<LaunchpadAppPtr> apps;
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (const QColor& colour : colours) {
        apps.append(makeApp());
        icons.cache(*apps.last(), platform::FakeIconProvider::solidImage(colour, 400));
    }
    std::vector<std::unique_ptr<LaunchpadAppIconView>> views;
    for (const LaunchpadAppPtr& app : apps) {
        views.push_back(makeView(app));
    }
    {
        LaunchpadAppIconView::DisplayPictureBatch outer;
        {
            LaunchpadAppIconView::DisplayPictureBatch inner;
            for (const auto& view : views) {
                view->layoutIcon();
            }
        }
        // A view gone before the batch closes is passed over, and one resized meanwhile keeps
        // the picture of its new size.
        views[1].reset();
        views[2]->resize(60, 60);
        views[2]->layoutIcon();
        EXPECT_GT(views[0]->currentResolvedImage().width(), expectedSide(*views[0], 100))
            << "the full picture until the batch closes";
    }
    // Index 2 was resized to 60 inside the batch, so its expected side uses 60; the others use
    // 100.
    for (std::size_t i : {0u, 2u, 3u, 4u}) {
        const int side = expectedSide(*views[i], i == 2 ? 60 : 100);
        EXPECT_EQ(views[i]->currentResolvedImage().size(), QSize(side, side));
        EXPECT_EQ(centreColor(views[i]->currentResolvedImage()), colours[qsizetype(i)]);
        // The bordered copy that paints draw comes with it, and the paint draws that one.
        const QImage& bordered = views[i]->borderedImage();
        // The bordered copy adds one transparent pixel on each side, so it is side + 2 wide with a
        // fully transparent corner.
        EXPECT_EQ(bordered.size(), QSize(side + 2, side + 2));
        EXPECT_EQ(centreColor(bordered), colours[qsizetype(i)]);
        EXPECT_EQ(bordered.pixelColor(0, 0).alpha(), 0);
        const qint64 made = bordered.cacheKey();
        views[i]->grab();
        // An unchanged cacheKey after grab shows the paint used this bordered image instead of
        // building its own.
        EXPECT_EQ(views[i]->borderedImage().cacheKey(), made) << "the paint made a copy of its own";
    }
    EXPECT_EQ(icons.provider.totalRequests(), 0);
}

// Hiding the page drops the picture, and showing it again takes it back from the cache at full
// opacity with no fade or request.
TEST_F(IconViewTest, LetsGoOfThePictureWhileHidden)
{
    const LaunchpadAppPtr app = makeApp();
    icons.cache(*app, platform::FakeIconProvider::solidImage(Qt::red));
    QWidget page;
    page.resize(200, 200);
    auto* view = new LaunchpadAppIconView(&page);
    view->resize(100, 100);
    view->configure(app);
    page.show();
    drainMainQueue();
    ASSERT_FALSE(view->currentResolvedImage().isNull());

    page.hide();
    EXPECT_TRUE(view->currentResolvedImage().isNull()) << "a page out of view keeps no pictures";
    page.show();
    EXPECT_EQ(centreColor(view->currentResolvedImage()), QColor(Qt::red)) << "back at once from the cache";
    EXPECT_EQ(view->imageLayer().opacity(), 1.0);
    EXPECT_FALSE(view->imageLayer().animation(kFade));
    EXPECT_EQ(icons.provider.totalRequests(), 0);

    // A view hidden in a window never shown (a page out of view before the launcher opens)
    // asks for nothing until it is painted, then loads and fades in as usual.
    const LaunchpadAppPtr later = makeApp({.name = QStringLiteral("Later")});
    // The window is never shown, so the view is not yet visible and the layout pass does not
    // request its icon.
    QWidget unshown;
    auto* hiddenPage = new QWidget(&unshown);
    auto* waiting = new LaunchpadAppIconView(hiddenPage);
    waiting->resize(100, 100);
    hiddenPage->hide();
    waiting->configure(later);
    drainMainQueue();
    EXPECT_TRUE(waiting->currentResolvedImage().isNull());
    EXPECT_EQ(icons.provider.totalRequests(), 0);
    hiddenPage->show();
    // The grab paints the view, which triggers the first request; since the icon is not cached, it
    // loads and fades in.
    waiting->grab();
    icons.settle();
    EXPECT_FALSE(waiting->currentResolvedImage().isNull());
    EXPECT_EQ(icons.provider.totalRequests(), 1);
    EXPECT_TRUE(waiting->imageLayer().animation(kFade));
}

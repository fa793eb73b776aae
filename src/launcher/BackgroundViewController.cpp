/*
 * Fills the launcher's background with a processed desktop picture, a glass over it, or a dark
 * backdrop, and keeps it in step with the background settings. A refresh reads the screen target
 * and builds a Request, a self-contained copy of everything the work needs, so that produce and
 * save can run as static functions on the wallpaper queue without touching the widget. produce
 * looks for the image in the memory cache, then on disk, and only then captures and processes it.
 * applyResult keeps only the result of the latest request token, then either swaps the picture at
 * once or cross-fades it in through standbyLayer_. QPointer guards let results and animation
 * callbacks that arrive after destruction do nothing.
 */
#include "launcher/BackgroundViewController.h"

#include "app/AppState.h"
#include "app/LogManager.h"
#include "app/NotificationChannel.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/ui/DesktopPicture.h"

#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ambrix {

namespace {

const QString crossFadeKey = QStringLiteral("crossFade");

// The part of an image of `imageSize` that fills `target` with the aspect kept, centred.
QRectF aspectFillRect(const QSizeF& imageSize, const QSizeF& target)
{
    // The larger ratio is used so the image covers the target on both axes. For example, a
    // 1000×500 image filling 800×800 gives scale max(0.8, 1.6) = 1.6, so the shown part is
    // 500×500, taken from (250, 0).
    const double scale = std::max(target.width() / imageSize.width(), target.height() / imageSize.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return {QPointF((imageSize.width() - shown.width()) / 2.0, (imageSize.height() - shown.height()) / 2.0), shown};
}

void drawFilling(QPainter& painter, const QRect& rect, const QImage& image)
{
    // The logical size equals the rect only when the image was made for this screen, with its
    // pixel ratio set by produce. In that case it is drawn unscaled; otherwise the aspect-filled
    // part is drawn scaled, with source coordinates in the image's own pixels.
    const QSizeF logical = image.deviceIndependentSize();
    if (logical == QSizeF(rect.size())) {
        painter.drawImage(rect.topLeft(), image);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(rect), image, aspectFillRect(image.size(), QSizeF(rect.size())));
}

} // namespace

const QString BackgroundViewController::wallpaperQueueLabel = QStringLiteral("app.veltrano.Ambrix.wallpaper");
const QString BackgroundViewController::wallpaperPathKey = QStringLiteral("WallpaperPath");

BackgroundViewController::BackgroundViewController(QWidget* parent)
    : BackgroundViewController(AppState::shared(), parent)
{
}

BackgroundViewController::BackgroundViewController(AppState& appState, QWidget* parent)
    : QWidget(parent),
      appState_(appState),
      wallpaperQueue_(std::make_unique<platform::DispatchQueue>(wallpaperQueueLabel,
                                                                platform::QualityOfService::userInitiated))
{
    // Without a standard folder, diskCache_ stays null and results live only in memory.
    if (const QString folder = WallpaperDiskCache::standardFolder(); !folder.isEmpty()) {
        diskCache_ = std::make_shared<WallpaperDiskCache>(folder);
    }
    // Every pixel is painted each time: nothing behind the view needs to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The handler may be called after the view is gone; the guard then skips the repaint.
    QPointer<BackgroundViewController> self(this);
    standbyLayer_.setNeedsDisplayHandler([self] {
        if (self) {
            self->update();
        }
    });
    registerPreferencesObserver();
}

BackgroundViewController::~BackgroundViewController()
{
    // This bumps the fade generation, so a fade completion still pending finds a newer generation
    // and does nothing.
    stopCrossFade();
    if (defaultsObserver_) {
        NotificationChannel::center().removeObserver(*defaultsObserver_);
    }
    // The queue's destruction waits for a capture under way; its result finds the view gone.
}

void BackgroundViewController::waitForCaptures()
{
    // Because the queue is serial, an empty synchronous task returns only after every task queued
    // before it has run.
    wallpaperQueue_->sync([] {});
}

void BackgroundViewController::setDesktopPicture(std::shared_ptr<platform::DesktopPicture> picture)
{
    picture_ = std::move(picture);
}

void BackgroundViewController::setProcessor(Processor processor)
{
    processor_ = std::move(processor);
}

void BackgroundViewController::setDiskCache(std::shared_ptr<WallpaperDiskCache> diskCache)
{
    diskCache_ = std::move(diskCache);
}

void BackgroundViewController::setScreenProvider(ScreenProvider provider)
{
    screenProvider_ = std::move(provider);
}

void BackgroundViewController::registerPreferencesObserver()
{
    QPointer<BackgroundViewController> self(this);
    defaultsObserver_ = NotificationChannel::center().addObserver(
        NotificationChannel::preferencesChanged, this, [self](const platform::Notification& notification) {
            // Only changes to the background module trigger a refresh, and it is asynchronous, so
            // the new picture cross-fades in.
            if (self && NotificationChannel::module(notification) == PreferenceModule::background) {
                self->refreshBackground(false);
            }
        });
}

std::optional<BackgroundViewController::ScreenTarget> BackgroundViewController::screenTarget() const
{
    // An installed provider replaces the screen lookup entirely, including its null case.
    if (screenProvider_) {
        return screenProvider_();
    }
    const QScreen* screen = this->screen();
    if (!screen) {
        return std::nullopt;
    }
    const double ratio = screen->devicePixelRatio();
    const QRect geometry = screen->geometry();
    ScreenTarget target;
    target.devicePixelRatio = ratio;
    // Logical geometry is scaled into device pixels. For example, (1920, 0, 1440×900) at ratio 2
    // becomes (3840, 0, 2880×1800).
    target.nativeGeometry = QRect(QPoint(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio)),
                                  QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio)));
    return target;
}

std::vector<std::shared_ptr<platform::DesktopPicture>> BackgroundViewController::pictureSources() const
{
    // An explicit picture is the only source; the settings and the system picture are not
    // consulted.
    if (picture_) {
        return {picture_};
    }
    std::vector<std::shared_ptr<platform::DesktopPicture>> sources;
    QString path = appState_.defaults().stringValue(wallpaperPathKey, QString()).trimmed();
    // "~/Pictures/a.jpg" becomes the home path followed by "/Pictures/a.jpg"; mid(1) keeps the
    // slash.
    if (path.startsWith(QLatin1String("~/"))) {
        path = QDir::homePath() + path.mid(1);
    }
    if (!path.isEmpty()) {
        sources.push_back(std::make_shared<platform::PictureFile>(path));
    }
    // The system picture always comes last, so it is used when the chosen file yields no identity.
    sources.push_back(platform::DesktopPicture::system());
    return sources;
}

BackgroundViewController::Request BackgroundViewController::requestFor(const ScreenTarget& target) const
{
    Request request;
    request.pictures = pictureSources();
    request.target = target;
    if (appState_.backgroundType() == BackgroundType::glassEffect) {
        request.content = Content::glass;
        request.filter = glassFilter(appState_.glassMaterial(), target.devicePixelRatio);
    } else {
        request.content = Content::wallpaper;
        request.filter = wallpaperFilter(appState_.isBlurWallpaper(), target.devicePixelRatio);
    }
    // A null processor means processWallpaper.
    request.processor = processor_ ? processor_ : Processor(&processWallpaper);
    // The caches are shared pointers, so queued work keeps them alive even if the view is
    // destroyed first.
    request.cache = cache_;
    request.diskCache = diskCache_;
    return request;
}

void BackgroundViewController::preload()
{
    const std::optional<ScreenTarget> target = screenTarget();
    // Preloading only moves disk entries into memory, so without a disk cache there is nothing to
    // do.
    if (!diskCache_ || !target || target->nativeGeometry.isEmpty()) {
        return;
    }
    wallpaperQueue_->async([request = requestFor(*target)] {
        // The picture that a refresh would take: the first one that has an identity.
        for (const auto& picture : request.pictures) {
            const QString identity = picture->identity(request.target.nativeGeometry);
            if (identity.isEmpty()) {
                continue;
            }
            const WallpaperCacheKey key{identity, request.target.pixelSize(), request.target.devicePixelRatio,
                                        request.filter.cacheKey()};
            if (!request.cache->find(key)) {
                if (std::optional<QImage> stored = request.diskCache->find(key)) {
                    request.cache->insert(key, *stored);
                }
            }
            // Only the first picture with an identity is looked up, whether or not the disk holds
            // its image.
            return;
        }
    });
}

void BackgroundViewController::refreshBackground(bool synchronously)
{
    const std::optional<ScreenTarget> target = screenTarget();
    if (!target || target->nativeGeometry.isEmpty()) {
        // A capture still under way belongs to an older request and must not replace this.
        wallpaperRequestToken_.invalidate();
        showBackdrop();
        return;
    }
    // Any result carrying an earlier token is dropped by applyResult from now on.
    const std::uint64_t token = wallpaperRequestToken_.next();
    Request request = requestFor(*target);

    if (synchronously) {
        Result result;
        // The main thread blocks here until produce finishes, so capturing by reference is sound.
        wallpaperQueue_->sync([&] { result = produce(request); });
        applyResult(token, result, false);
        if (result.unsaved) {
            // The write waits until the caller has what it came for.
            wallpaperQueue_->async([request = std::move(request), result] { save(request, result); });
        }
        return;
    }
    QPointer<BackgroundViewController> self(this);
    // The request is moved into the task, and the result comes back to the main queue by value.
    wallpaperQueue_->async([self, token, request = std::move(request)] {
        Result result = produce(request);
        platform::DispatchQueue::main().async([self, token, result] {
            if (self) {
                self->applyResult(token, result, true);
            }
        });
        // The disk write runs after the result has been posted, so showing the picture does not
        // wait for the file.
        save(request, result);
    });
}

void BackgroundViewController::save(const Request& request, const Result& result)
{
    // Only an image made by this request is written; cache hits leave unsaved empty.
    if (result.unsaved && request.diskCache) {
        request.diskCache->insert(*result.unsaved, result.image);
    }
}

BackgroundViewController::Result BackgroundViewController::produce(const Request& request)
{
    Result result;
    result.content = request.content;
    const QRect& area = request.target.nativeGeometry;
    // For each picture with an identity, the lookup order is: memory cache, then disk (promoted
    // into memory), then capture and process.
    for (const auto& picture : request.pictures) {
        const QString identity = picture->identity(area);
        if (identity.isEmpty()) {
            continue;
        }
        const WallpaperCacheKey key{identity, request.target.pixelSize(), request.target.devicePixelRatio,
                                    request.filter.cacheKey()};
        if (std::optional<QImage> cached = request.cache->find(key)) {
            result.image = *cached;
            return result;
        }
        if (request.diskCache) {
            if (std::optional<QImage> stored = request.diskCache->find(key)) {
                request.cache->insert(key, *stored);
                result.image = *stored;
                return result;
            }
        }
        const QImage captured = picture->capture(area);
        // An empty capture skips the processor. Either way a null image ends the search with
        // captureFailed set, and applyResult shows the backdrop.
        QImage processed = captured.isNull() ? QImage() : request.processor(captured, key.pixelSize, request.filter);
        if (processed.isNull()) {
            result.captureFailed = true;
            return result;
        }
        // Setting the ratio makes the logical size match the screen, for example 2880×1800 at
        // ratio 2 gives 1440×900. That lets drawFilling take its unscaled path.
        processed.setDevicePixelRatio(request.target.devicePixelRatio);
        request.cache->insert(key, processed);
        result.image = processed;
        result.unsaved = key;
        return result;
    }
    // When no picture has an identity, the result holds a null image without a failure flag, which
    // leads to the backdrop.
    return result;
}

void BackgroundViewController::applyResult(std::uint64_t token, const Result& result, bool animate)
{
    // A stale request, including one cut off by invalidate, changes nothing.
    if (!wallpaperRequestToken_.isCurrent(token)) {
        return;
    }
    if (result.captureFailed) {
        LogManager::shared().log(QStringLiteral("wallpaper capture failed"), LogLevel::error);
    }
    if (result.image.isNull()) {
        showBackdrop();
        return;
    }
    applyWallpaperImage(result.image, result.content, animate);
}

void BackgroundViewController::applyWallpaperImage(const QImage& image, Content content, bool animate)
{
    stopCrossFade();
    content_ = content;
    if (wallpaper_.isNull()) {
        // Nothing to fade from: the picture goes straight in.
        wallpaper_ = image;
        standby_ = QImage();
        update();
        return;
    }
    // A picture still fading in is replaced by the new one, which fades in over the shown one.
    standby_ = image;
    // A synchronous refresh swaps the pictures immediately, without a fade.
    if (!animate) {
        finishWallpaperSwap();
        return;
    }
    crossFading_ = true;
    // The generation ties this fade's completion to this fade alone.
    const std::uint64_t generation = ++crossFadeGeneration_;
    platform::BasicAnimation fadeIn(QStringLiteral("opacity"));
    fadeIn.setFromValue(0.0);
    fadeIn.setToValue(1.0);
    fadeIn.setDuration(crossFadeDuration);
    fadeIn.setTimingFunction(platform::TimingFunction::easeInEaseOut());
    fadeIn.setPreferredFrameRateRange({crossFadeFramesPerSecond, crossFadeFramesPerSecond, crossFadeFramesPerSecond});
    QPointer<BackgroundViewController> self(this);
    // The transaction's completion ends the swap only if this same fade is still running; a
    // stopped or replaced fade leaves it alone.
    platform::TransactionScope transaction([self, generation] {
        if (self && self->crossFading_ && self->crossFadeGeneration_ == generation) {
            self->finishWallpaperSwap();
        }
    });
    // The model opacity is set to its final value with implicit animations off, so only the
    // explicit fade-in animates it.
    transaction.setDisableActions(true);
    standbyLayer_.setOpacity(1.0);
    standbyLayer_.add(fadeIn, crossFadeKey);
}

double BackgroundViewController::standbyOpacity() const
{
    // Outside a fade, the standby image is never painted.
    return crossFading_ ? standbyLayer_.presentation().opacity : 0.0;
}

void BackgroundViewController::stopCrossFade()
{
    // The removed animation's completion finds a newer generation and does nothing.
    ++crossFadeGeneration_;
    crossFading_ = false;
    standbyLayer_.removeAllAnimations();
}

void BackgroundViewController::finishWallpaperSwap()
{
    stopCrossFade();
    // A null standby keeps the current picture instead of clearing it.
    if (!standby_.isNull()) {
        wallpaper_ = standby_;
    }
    standby_ = QImage();
    update();
}

void BackgroundViewController::showBackdrop()
{
    stopCrossFade();
    content_ = Content::backdrop;
    wallpaper_ = QImage();
    standby_ = QImage();
    update();
}

void BackgroundViewController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The base picture or the backdrop covers the whole view, as WA_OpaquePaintEvent requires. The
    // fading picture is then drawn over it at the layer's presented opacity.
    if (wallpaper_.isNull()) {
        paintDarkBackdrop(painter, QRectF(rect()));
    } else {
        drawFilling(painter, rect(), wallpaper_);
    }
    const double shownOpacity = standbyOpacity();
    if (!standby_.isNull() && shownOpacity > 0.0) {
        painter.setOpacity(shownOpacity);
        drawFilling(painter, rect(), standby_);
    }
}

} // namespace ambrix

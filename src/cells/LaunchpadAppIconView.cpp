#include "cells/LaunchpadAppIconView.h"

#include "catalog/AppIconRepository.h"
#include "cells/CellAnimation.h"
#include "cells/CellGeometry.h"
#include "cells/CellIconSource.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/FlippedGeometry.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ambrix {

namespace {

const QString kFadeInKey = QStringLiteral("icon.fade.in");
const QString kOpenScaleKey = QStringLiteral("open.app.scale");

// The white question mark, bold, at a point size, drawn into a square picture of that size with
// a soft shadow beneath (black at 0.45, blur 3, one point down).
QImage renderQuestionMark(qreal pointSize, qreal scale)
{
    const int pixels = std::max(1, int(std::ceil(pointSize * scale)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(scale);
    QFont font;
    font.setPixelSize(std::max(1, int(std::round(pointSize * 0.95))));
    font.setWeight(QFont::Bold);
    QPainterPath glyph;
    glyph.addText(0, 0, font, QStringLiteral("?"));
    const QRectF box = glyph.boundingRect();
    const QRectF target(0, 0, pointSize, pointSize);
    const qreal fit = std::min(target.width() * 0.8 / std::max<qreal>(1, box.width()),
                               target.height() * 0.8 / std::max<qreal>(1, box.height()));
    QTransform place;
    place.translate(target.center().x(), target.center().y());
    place.scale(fit, fit);
    place.translate(-box.center().x(), -box.center().y());
    const QPainterPath path = place.map(glyph);
    // The shadow: the glyph drawn small and stretched back up, which blurs it by about 3 points.
    const qreal shrink = 1.0 / 3.0;
    QImage shadow(std::max(1, int(std::ceil(pixels * shrink))), std::max(1, int(std::ceil(pixels * shrink))),
                  QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter small(&shadow);
        small.setRenderHint(QPainter::Antialiasing);
        small.scale(scale * shrink, scale * shrink);
        small.setPen(Qt::NoPen);
        small.setBrush(QColor(0, 0, 0, int(255 * 0.45)));
        small.drawPath(path.translated(0, 1));
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shadow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
    return image;
}

} // namespace

LaunchpadAppIconView::LaunchpadAppIconView(QWidget* parent)
    : CellPaintedView(parent), currentRequestToken_(QUuid::createUuid())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    imageLayer_.setOpacity(0.0);
    imageLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
    unavailableBadge_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
}

LaunchpadAppIconView::~LaunchpadAppIconView()
{
    // A completion still in flight finds another token and drops its image.
    currentRequestToken_ = QUuid::createUuid();
    imageLayer_.setNeedsDisplayHandler({});
    unavailableBadge_.setNeedsDisplayHandler({});
    // The image goes without a repaint: the views around may be going away too.
    currentResolvedImage_ = QImage();
    imageLayer_.removeAllAnimations();
}

qreal LaunchpadAppIconView::backingScale() const
{
    if (const QScreen* screen = this->screen()) {
        return screen->devicePixelRatio();
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary->devicePixelRatio();
    }
    return 2.0;
}

void LaunchpadAppIconView::configure(const LaunchpadAppPtr& app)
{
    const std::optional<QString> id = app ? std::optional<QString>(app->id()) : std::nullopt;
    const bool unavailable = app && app->isSourceUnavailable();
    if (id == configuredAppId_ && unavailable == configuredSourceUnavailable_) {
        app_ = app;
        updateUnavailableBadge();
        return;
    }
    app_ = app;
    configuredAppId_ = id;
    configuredSourceUnavailable_ = unavailable;
    currentRequestToken_ = QUuid::createUuid();
    lastLoadedCacheKey_.reset();
    clearIcon();
    updateUnavailableBadge();
    // The next layout pass asks for the icon.
    if (!layoutPending_) {
        layoutPending_ = true;
        platform::DispatchQueue::main().async([self = QPointer<LaunchpadAppIconView>(this)] {
            if (self && self->layoutPending_) {
                self->layoutIcon();
            }
        });
    }
}

void LaunchpadAppIconView::resizeEvent(QResizeEvent* event)
{
    CellPaintedView::resizeEvent(event);
    layoutIcon();
}

void LaunchpadAppIconView::layoutIcon()
{
    layoutPending_ = false;
    const QRectF safe = CellGeometry::safeBounds(QRectF(QPointF(0, 0), QSizeF(size())));
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        imageLayer_.setFrame(safe);
    }
    layoutUnavailableBadge(safe);
    if (!currentResolvedImage_.isNull() && !isScaledForCurrentBounds()) {
        rescaleIcon();
    }
    requestIcon(false);
}

void LaunchpadAppIconView::prepareCachedPicture()
{
    if (!app_) {
        return;
    }
    // A hidden view gets its resize event only when shown: its layers take their frames now.
    layoutIcon();
    const QString key = AppIconRepository::iconKey(*app_);
    if (!currentResolvedImage_.isNull() && lastLoadedCacheKey_ == key) {
        return;
    }
    const QImage cached = CellIconSource::repository().cachedIcon(*app_);
    if (cached.isNull()) {
        return;
    }
    lastLoadedCacheKey_ = key;
    currentRequestToken_ = QUuid::createUuid();
    applyIcon(cached, false);
}

void LaunchpadAppIconView::hideEvent(QHideEvent* event)
{
    CellPaintedView::hideEvent(event);
    // Only a picture the repository can give back is let go (a drag copy has no application).
    if (app_ && !currentResolvedImage_.isNull()) {
        releasePicture();
    }
}

void LaunchpadAppIconView::releasePicture()
{
    currentResolvedImage_ = QImage();
    borderedImage_ = QImage();
    borderedSourceKey_ = 0;
    scaledForSize_ = QSizeF();
    scaledForScale_ = 0;
    pictureReleased_ = true;
}

void LaunchpadAppIconView::showEvent(QShowEvent* event)
{
    CellPaintedView::showEvent(event);
    restoreReleasedIcon();
}

void LaunchpadAppIconView::restoreReleasedIcon()
{
    if (!pictureReleased_) {
        return;
    }
    pictureReleased_ = false;
    if (app_) {
        fetchDisplayPicture();
    }
}

bool LaunchpadAppIconView::isHiddenInWindow() const
{
    for (const QWidget* widget = this; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->isHidden()) {
            return true;
        }
    }
    return false;
}

bool LaunchpadAppIconView::isScaledForCurrentBounds() const
{
    const QSizeF size = imageLayer_.bounds().size();
    return size.isEmpty() || (size == scaledForSize_ && backingScale() == scaledForScale_);
}

namespace {

// The picture inside a one-pixel transparent frame: smooth scaling then fades its edges out
// instead of stretching the outermost pixels.
QImage withTransparentBorder(const QImage& image)
{
    QImage bordered(image.width() + 2, image.height() + 2, QImage::Format_ARGB32_Premultiplied);
    bordered.fill(Qt::transparent);
    QPainter painter(&bordered);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(1, 1), image.devicePixelRatio() == 1.0 ? image : [&] {
        QImage plain = image;
        plain.setDevicePixelRatio(1.0);
        return plain;
    }());
    return bordered;
}

// The pictures waiting for the open batches to close: the tile, what it was given and the size.
struct PendingPicture {
    QPointer<LaunchpadAppIconView> view;
    QImage source;
    // The bounds and the scale it is for, and its pixels.
    QSizeF size;
    qreal scale = 0;
    QSize pixels;
    QImage scaled;
    // The scaled picture with the transparent border that paints draw (see paintContent).
    QImage bordered;
};

int openBatches = 0;
std::vector<PendingPicture> pendingPictures;

} // namespace

LaunchpadAppIconView::DisplayPictureBatch::DisplayPictureBatch()
{
    ++openBatches;
}

LaunchpadAppIconView::DisplayPictureBatch::~DisplayPictureBatch()
{
    if (--openBatches > 0 || pendingPictures.empty()) {
        return;
    }
    std::vector<PendingPicture> jobs = std::exchange(pendingPictures, {});
    // Each job reads only its own source and writes only its own results. The bordered copy
    // is made here too, so that the first paint of the tiles has none to make one by one.
    platform::DispatchQueue::concurrentPerform(jobs.size(), [&jobs](std::size_t i) {
        jobs[i].scaled = scaledPicture(jobs[i].source, jobs[i].pixels);
        jobs[i].bordered = withTransparentBorder(jobs[i].scaled);
    });
    for (PendingPicture& job : jobs) {
        // A tile that took another picture, size or scale meanwhile keeps it.
        if (job.view && job.view->currentResolvedImage_.cacheKey() == job.source.cacheKey()
            && job.view->scaledForSize_ == job.size && job.view->scaledForScale_ == job.scale) {
            job.view->currentResolvedImage_ = std::move(job.scaled);
            job.view->borderedImage_ = std::move(job.bordered);
            job.view->borderedSourceKey_ = job.view->currentResolvedImage_.cacheKey();
            job.view->setNeedsDisplay();
        }
    }
}

QImage LaunchpadAppIconView::scaledPicture(const QImage& source, const QSize& pixels)
{
    return source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LaunchpadAppIconView::displayPicture(const QImage& source)
{
    const QSizeF size = imageLayer_.bounds().size();
    if (source.isNull() || size.isEmpty()) {
        scaledForSize_ = QSizeF();
        scaledForScale_ = 0;
        return source;
    }
    const qreal scale = backingScale();
    scaledForSize_ = size;
    scaledForScale_ = scale;
    const QSizeF fitted = QSizeF(source.size()).scaled(size, Qt::KeepAspectRatio);
    const QSize pixels(std::max(1, int(std::lround(fitted.width() * scale))),
                       std::max(1, int(std::lround(fitted.height() * scale))));
    if (pixels == source.size() && source.format() == QImage::Format_ARGB32_Premultiplied) {
        return source;
    }
    if (openBatches > 0) {
        // Scaled with the others when the batch closes; until then the full picture stands in.
        pendingPictures.push_back({this, source, size, scale, pixels, {}, {}});
        return source;
    }
    return scaledPicture(source, pixels);
}

void LaunchpadAppIconView::rescaleIcon()
{
    if (scaledForSize_.isEmpty() || !app_) {
        // The full picture is still here (or, for a copy, the only one there is).
        currentResolvedImage_ = displayPicture(currentResolvedImage_);
        setNeedsDisplay();
        return;
    }
    fetchDisplayPicture();
}

void LaunchpadAppIconView::fetchDisplayPicture()
{
    AppIconRepository& repository = CellIconSource::repository();
    const QImage cached = repository.cachedIcon(*app_);
    if (!cached.isNull()) {
        if (imageLayer_.opacity() <= 0) {
            applyIcon(cached, false);
            return;
        }
        currentResolvedImage_ = displayPicture(cached);
        setNeedsDisplay();
        return;
    }
    // An icon never shown fades in as usual. Whatever is on screen stays (stretched, or nothing) until the full picture is back; it
    // was shown before, so it comes without a fade.
    const QUuid token = QUuid::createUuid();
    currentRequestToken_ = token;
    lastLoadedCacheKey_ = AppIconRepository::iconKey(*app_);
    repository.loadIcon(*app_, false,
                        [self = QPointer<LaunchpadAppIconView>(this), token, appId = app_->id()](const QImage& image) {
                            if (!self || token != self->currentRequestToken_ || image.isNull()) {
                                return;
                            }
                            if (!self->app_ || self->app_->id() != appId) {
                                return;
                            }
                            if (self->isHiddenInWindow()) {
                                self->releasePicture();
                                return;
                            }
                            if (self->imageLayer_.opacity() <= 0) {
                                self->applyIcon(image, true);
                                return;
                            }
                            self->currentResolvedImage_ = self->displayPicture(image);
                            self->pictureReleased_ = false;
                            self->setNeedsDisplay();
                        });
}

void LaunchpadAppIconView::layoutUnavailableBadge(const QRectF& bounds)
{
    // Drawn only for a badge that shows: a thousand cells of available applications need none.
    if (!badgeHidden_) {
        renderUnavailableBadge(bounds);
    }
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    unavailableBadge_.setFrame(platform::flippedRect(CellGeometry::badgeFrame(bounds), bounds.height()));
}

void LaunchpadAppIconView::renderUnavailableBadge(const QRectF& bounds)
{
    const qreal pointSize = badgeShare * std::min(bounds.width(), bounds.height());
    const qreal scale = backingScale();
    const std::optional<qreal> snapped = CellGeometry::snappedBadgePointSize(pointSize, scale);
    if (!snapped) {
        return;
    }
    if (*snapped == renderedUnavailableBadgePointSize_ && scale == renderedUnavailableBadgeScale_) {
        return;
    }
    renderedUnavailableBadgePointSize_ = *snapped;
    renderedUnavailableBadgeScale_ = scale;
    badgeImage_ = renderQuestionMark(*snapped, scale);
    ++badgeRenderCount_;
    setNeedsDisplay();
}

void LaunchpadAppIconView::updateUnavailableBadge()
{
    const bool hidden = !(app_ && app_->isSourceUnavailable());
    if (hidden != badgeHidden_) {
        badgeHidden_ = hidden;
        if (!hidden) {
            renderUnavailableBadge(imageLayer_.frame());
        }
        setNeedsDisplay();
    }
}

void LaunchpadAppIconView::requestIcon(bool forceReload)
{
    if (!app_) {
        return;
    }
    const QString key = AppIconRepository::iconKey(*app_);
    AppIconRepository& repository = CellIconSource::repository();
    if (!forceReload) {
        // A picture let go while hidden comes back when the view is shown or painted; a view
        // hidden in its window, shown or not (a page out of view, a pooled cell), asks only then.
        if (pictureReleased_ && lastLoadedCacheKey_ == key) {
            return;
        }
        if (currentResolvedImage_.isNull() && isHiddenInWindow()) {
            lastLoadedCacheKey_ = key;
            pictureReleased_ = true;
            return;
        }
        if (!currentResolvedImage_.isNull() && lastLoadedCacheKey_ == key) {
            return;
        }
        const QImage cached = repository.cachedIcon(*app_);
        if (!cached.isNull()) {
            lastLoadedCacheKey_ = key;
            currentRequestToken_ = QUuid::createUuid();
            applyIcon(cached, false);
            return;
        }
    }
    lastLoadedCacheKey_ = key;
    const QUuid token = QUuid::createUuid();
    currentRequestToken_ = token;
    repository.loadIcon(*app_, forceReload,
                        [self = QPointer<LaunchpadAppIconView>(this), token, appId = app_->id()](const QImage& image) {
                            if (!self || token != self->currentRequestToken_) {
                                return;
                            }
                            if (!self->app_ || self->app_->id() != appId) {
                                return;
                            }
                            if (self->isHiddenInWindow()) {
                                // Out of view by now (its page slid away): the picture waits in
                                // the repository's cache until the view is shown or painted.
                                self->releasePicture();
                                return;
                            }
                            self->applyIcon(image, self->currentResolvedImage_.isNull());
                        });
}

void LaunchpadAppIconView::applyIcon(const QImage& image, bool animated)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    currentResolvedImage_ = displayPicture(image);
    pictureReleased_ = false;
    if (animated) {
        const double from = imageLayer_.presentation().opacity;
        imageLayer_.setOpacity(1.0);
        platform::BasicAnimation fade(QStringLiteral("opacity"));
        fade.setFromValue(from);
        fade.setToValue(1.0);
        fade.setDuration(fadeInDuration);
        fade.setTimingFunction(platform::TimingFunction::easeOut());
        imageLayer_.add(fade, kFadeInKey);
    } else {
        imageLayer_.removeAnimation(kFadeInKey);
        imageLayer_.setOpacity(1.0);
    }
    setNeedsDisplay();
}

void LaunchpadAppIconView::clearIcon()
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    currentResolvedImage_ = QImage();
    scaledForSize_ = QSizeF();
    scaledForScale_ = 0;
    pictureReleased_ = false;
    imageLayer_.removeAnimation(kFadeInKey);
    imageLayer_.setOpacity(0.0);
    setNeedsDisplay();
}

void LaunchpadAppIconView::reloadIcon(const QList<QUrl>& urls)
{
    if (!urls.isEmpty()) {
        if (!app_ || !urls.contains(app_->url())) {
            return;
        }
    }
    currentRequestToken_ = QUuid::createUuid();
    lastLoadedCacheKey_.reset();
    requestIcon(true);
}

void LaunchpadAppIconView::playOpenAnimation()
{
    // What is on screen before the running pulse is dropped is where the new one starts.
    const platform::LayerTransform from = imageLayer_.presentation().transform;
    imageLayer_.removeAnimation(kOpenScaleKey);
    platform::BasicAnimation pulse(QStringLiteral("transform"));
    pulse.setFromValue(from);
    pulse.setToValue(platform::LayerTransform::scaling(openPulseScale));
    pulse.setDuration(openPulseDuration);
    pulse.setTimingFunction(CellAnimation::sharedTimingFunction());
    imageLayer_.add(pulse, kOpenScaleKey);
}

LaunchpadAppIconView* LaunchpadAppIconView::makeIconCopy(const QRectF& frame) const
{
    auto* copy = new LaunchpadAppIconView();
    copy->setGeometry(frame.toRect());
    if (!currentResolvedImage_.isNull()) {
        // The copy scales the full picture to its own size when there is one at hand.
        QImage full = app_ ? CellIconSource::repository().cachedIcon(*app_) : QImage();
        copy->applyIcon(full.isNull() ? currentResolvedImage_ : full, false);
    }
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        copy->imageLayer_.setOpacity(imageLayer_.opacity());
    }
    copy->badgeHidden_ = badgeHidden_;
    copy->layoutIcon();
    return copy;
}

namespace {

// Qt's raster engine splits the fill of a resampled picture (turned, scaled, or placed off the
// pixel grid, as an icon centred in its tile is) taller than about a hundred device rows into
// pieces for its thread pool and waits for them; for a picture of icon size the hand-over costs
// more than the drawing, and a page paints 35 of them, a jiggling page on every frame. So such a
// picture is drawn in bands short enough to stay on the painting thread. Without antialiasing
// the bands meet exactly, each pixel painted by one band; a band samples only its own rows,
// which changes no more than a half-pixel blend along the seams.
void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image)
{
    constexpr qreal maxBandDeviceRows = 64;
    const QTransform transform = painter.combinedTransform();
    const int rows = image.height();
    if (rows <= 1 || transform.mapRect(target).height() <= maxBandDeviceRows) {
        painter.drawImage(target, image);
        return;
    }
    const qreal rowHeight = target.height() / rows;
    int bandRows = rows;
    while (bandRows > 1
           && transform.mapRect(QRectF(target.left(), target.top(), target.width(), bandRows * rowHeight)).height()
                  > maxBandDeviceRows) {
        bandRows = (bandRows + 1) / 2;
    }
    for (int top = 0; top < rows; top += bandRows) {
        const int bottom = std::min(rows, top + bandRows);
        const QRectF band(target.left(), target.top() + top * rowHeight, target.width(), (bottom - top) * rowHeight);
        painter.drawImage(band, image, QRectF(0, top, image.width(), bottom - top));
    }
}

} // namespace

void LaunchpadAppIconView::paintContent(QPainter& painter)
{
    restoreReleasedIcon();
    if (!currentResolvedImage_.isNull()) {
        const platform::LayerState shown = imageLayer_.presentation();
        if (shown.opacity > 0) {
            painter.save();
            CellAnimation::applyLayer(painter, shown);
            const QRectF bounds = shown.bounds;
            const QSizeF fitted = QSizeF(currentResolvedImage_.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
            const QRectF target(bounds.center().x() - fitted.width() / 2, bounds.center().y() - fitted.height() / 2,
                                fitted.width(), fitted.height());
            if (borderedImage_.isNull() || borderedSourceKey_ != currentResolvedImage_.cacheKey()) {
                borderedImage_ = withTransparentBorder(currentResolvedImage_);
                borderedSourceKey_ = currentResolvedImage_.cacheKey();
            }
            const qreal borderX = fitted.width() / currentResolvedImage_.width();
            const qreal borderY = fitted.height() / currentResolvedImage_.height();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setRenderHint(QPainter::Antialiasing, false);
            drawImageInBands(painter, target.adjusted(-borderX, -borderY, borderX, borderY), borderedImage_);
            painter.restore();
        }
    }
    if (!badgeHidden_ && !badgeImage_.isNull()) {
        const platform::LayerState shown = unavailableBadge_.presentation();
        painter.save();
        CellAnimation::applyLayer(painter, shown);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(shown.bounds, badgeImage_);
        painter.restore();
    }
}

} // namespace ambrix

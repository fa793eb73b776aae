/*
 * Paints the folder's flying proxies, and the faded, scaled grid behind the panel, from animated
 * layers. Each proxy composes the presented frame and opacity of its own layer with those of its
 * icon and title sublayers, then converts the y-up frames into the host's Qt coordinates. The host
 * view connects every layer's needs-display handler to one repaint of itself, paints all its
 * proxies in order and clears those handlers when it is destroyed. The base effect repaints
 * whenever its layer asks. While the layer animates, it reuses one snapshot of the source instead
 * of painting the view again each frame.
 */
#include "grid/FolderAnimations.h"

#include "app/LaunchpadConfig.h"
#include "catalog/AppIconRepository.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QPainter>
#include <QPointer>

namespace ambrix {

// --- FolderAnimationProxyLayer --------------------------------------------------------------------

FolderAnimationProxyLayer::FolderAnimationProxyLayer(const LaunchpadApp& app, qreal contentsScale)
    : icon_(AppIconRepository::shared().cachedIcon(app))
{
    // The title is laid out once here as one centred, middle-truncated line; paint only resizes
    // its frame and scales it.
    titleText_.setString(app.shownName());
    titleText_.setFont(LaunchpadConfig::labelFont());
    titleText_.setForegroundColor(Qt::white);
    titleText_.setAlignment(Qt::AlignHCenter);
    titleText_.setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
    titleText_.setWrapped(false);
    titleText_.setContentsScale(contentsScale);
}

void FolderAnimationProxyLayer::paint(QPainter& painter, qreal hostHeight)
{
    const platform::LayerState proxy = layer_.presentation();
    // A fully faded proxy paints neither its icon nor its title.
    if (proxy.opacity <= 0) {
        return;
    }
    const QPointF origin = proxy.frame().topLeft(); // y-up: the proxy's lower left
    const platform::LayerState icon = iconLayer_.presentation();
    // A sublayer's opacity multiplies with the proxy's: a proxy at 0.5 with its icon at 0.5 paints
    // the icon at 0.25, and anything under 0.001 is skipped.
    const double iconOpacity = proxy.opacity * icon.opacity;
    if (iconOpacity > 0.001 && !icon_.isNull()) {
        // The icon frame is relative to the proxy's origin, so it is translated by that origin
        // before being flipped into the Qt coordinates of a host hostHeight high.
        const QRectF frame = platform::toQtRect(icon.frame().translated(origin), hostHeight);
        painter.setOpacity(std::min(1.0, iconOpacity));
        painter.drawImage(frame, icon_);
    }
    const platform::LayerState title = titleLayer_.presentation();
    const double titleOpacity = proxy.opacity * title.opacity;
    if (titleOpacity > 0.001 && !titleText_.string().isEmpty()) {
        const QRectF frame = platform::toQtRect(title.frame().translated(origin), hostHeight);
        // The text is laid out at the title layer's model size and then scaled to the presented
        // frame, so an animated size stretches the text instead of reflowing it; e.g. a 100 × 20
        // model shown at 150 × 30 scales by 1.5 each way.
        const QSizeF model = titleLayer_.bounds().size();
        if (model.width() > 0 && model.height() > 0) {
            // The frame is reset only when the model size changed, so an unchanged title keeps its
            // layout.
            if (titleText_.frame().size() != model) {
                titleText_.setFrame(QRectF(QPointF(0, 0), model));
            }
            painter.save();
            painter.setOpacity(std::min(1.0, titleOpacity));
            painter.translate(frame.topLeft());
            painter.scale(frame.width() / model.width(), frame.height() / model.height());
            titleText_.paint(painter);
            painter.restore();
        }
    }
}

// --- FolderAnimationProxyHostView -----------------------------------------------------------------

FolderAnimationProxyHostView::FolderAnimationProxyHostView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

FolderAnimationProxyHostView::~FolderAnimationProxyHostView()
{
    // The proxies are shared pointers, so their layers are told to stop asking this host for
    // repaints.
    for (const auto& proxy : proxies_) {
        proxy->layer().setNeedsDisplayHandler({});
        proxy->iconLayer().setNeedsDisplayHandler({});
        proxy->titleLayer().setNeedsDisplayHandler({});
    }
}

void FolderAnimationProxyHostView::addProxy(const std::shared_ptr<FolderAnimationProxyLayer>& proxy)
{
    // The QPointer makes a tick that arrives after the host has been destroyed find it null and do
    // nothing.
    QPointer<FolderAnimationProxyHostView> self(this);
    // All layers of all proxies tick on the same frames; one repaint of the host a frame is
    // coalesced by Qt.
    const auto repaint = [self] {
        if (self) {
            self->update();
        }
    };
    proxy->layer().setNeedsDisplayHandler(repaint);
    proxy->iconLayer().setNeedsDisplayHandler(repaint);
    proxy->titleLayer().setNeedsDisplayHandler(repaint);
    proxies_.push_back(proxy);
    // One repaint at once, so that a newly added proxy shows without waiting for a layer tick.
    update();
}

void FolderAnimationProxyHostView::paintProxies(QPainter& painter)
{
    // Proxies scale their icons, so smooth sampling is set once for all of them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto& proxy : proxies_) {
        proxy->paint(painter, height());
    }
}

void FolderAnimationProxyHostView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintProxies(painter);
}

// --- FolderBaseEffect -----------------------------------------------------------------------------

const QString FolderBaseEffect::opacityKey = QStringLiteral("folder.base.opacity");
const QString FolderBaseEffect::transformKey = QStringLiteral("folder.base.transform");

FolderBaseEffect::FolderBaseEffect(QObject* parent) : QGraphicsEffect(parent)
{
    QPointer<FolderBaseEffect> self(this);
    // Each change of the layer schedules a repaint of the effect; the QPointer ignores ticks that
    // come after the effect is gone.
    layer_.setNeedsDisplayHandler([self] {
        if (self) {
            self->update();
        }
    });
}

FolderBaseEffect::~FolderBaseEffect()
{
    // Cleared so that the layer stops calling back into this effect while it is being destroyed.
    layer_.setNeedsDisplayHandler({});
}

bool FolderBaseEffect::isIdentity() const
{
    // Only a layer at rest, fully opaque and untransformed counts; a running animation does not,
    // even at identity values.
    return !layer_.isAnimating() && layer_.opacity() >= 1.0 && layer_.transform() == platform::LayerTransform::identity();
}

void FolderBaseEffect::draw(QPainter* painter)
{
    const bool moving = layer_.isAnimating();
    // Once the movement ends, the cached picture is dropped so that the next movement takes a
    // fresh one.
    if (!moving) {
        moving_ = QPixmap();
    }
    const platform::LayerState shown = layer_.presentation();
    if (shown.opacity <= 0.002) {
        // Faded out behind an open panel: nothing worth painting.
        return;
    }
    // At full opacity with an identity transform, the source is drawn directly without any pixmap.
    if (shown.opacity >= 1.0 && shown.transform == platform::LayerTransform::identity()) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    QPixmap picture;
    if (moving) {
        // The first frame of a movement snapshots the source and its offset. Later frames reuse
        // both, so changes to the view show only once the movement ends.
        if (moving_.isNull()) {
            moving_ = sourcePixmap(Qt::LogicalCoordinates, &movingOffset_, QGraphicsEffect::NoPad);
        }
        picture = moving_;
        offset = movingOffset_;
    } else {
        // At rest but faded or scaled, a fresh picture is taken on each draw.
        picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    }
    if (picture.isNull()) {
        return;
    }
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    const QPointF centre = bounds.center();
    painter->save();
    // Multiplying by the painter's current opacity keeps any fade applied above the effect.
    painter->setOpacity(painter->opacity() * std::min(1.0, shown.opacity));
    // Smooth scaling only at rest: while it moves and fades, the cheap transform is not seen.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, !moving);
    // The transform acts about the source's centre: e.g. scale 0.9 on bounds 1000 wide keeps x 500
    // fixed and maps x 0 to 50.
    painter->translate(centre);
    painter->setTransform(shown.transform.toMatrix(), true);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

} // namespace ambrix

/*
 * Implements the views an opened folder reuses: a layer-backed widget that moves itself to its
 * layer's presented frame, flipped from y-up into its parent's Qt coordinates; the outline that
 * clips the panel and re-places its glass children whenever it moves; the glass, painted clipped
 * to the outline's presented rounded shape; and the floating title, whose text is painted scaled
 * from the model size to the presented size. Each layer reports changes through a needs-display
 * handler, which either re-places the widget (syncPresentation) or only repaints it. Frames,
 * opacity and radii set here disable implicit actions, so only explicitly added animations move
 * them.
 */
#include "grid/LaunchpadOpenedFolderView.h"

#include "app/GlassPainter.h"
#include "app/LaunchpadConfig.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace ambrix {

namespace {

// Uses the window's device pixel ratio, else the primary screen's, but never less than 2: a ratio
// of 1 gives 2 and a ratio of 3 gives 3.
qreal backingScale(const QWidget* view)
{
    if (view->window() && view->window()->windowHandle()) {
        return std::max<qreal>(2, view->window()->windowHandle()->devicePixelRatio());
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        return std::max<qreal>(2, screen->devicePixelRatio());
    }
    return 2;
}

} // namespace

// --- FolderLayerBackedView ------------------------------------------------------------------------

FolderLayerBackedView::FolderLayerBackedView(QWidget* parent) : QWidget(parent)
{
    // Qt fills no background behind this widget, so what shows is only what the widget itself
    // paints.
    setAttribute(Qt::WA_NoSystemBackground);
    // Each layer change re-places the widget, which is how an animated frame becomes visible
    // movement.
    layer_.setNeedsDisplayHandler([this] { syncPresentation(); });
}

void FolderLayerBackedView::setModelFrame(const QRectF& frame)
{
    // Actions are disabled so the frame jumps to its new value instead of animating there.
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setFrame(frame);
}

void FolderLayerBackedView::setAlpha(double alpha)
{
    // A running opacity animation is removed first; otherwise its presented value would keep
    // overriding the new alpha until it ended.
    layer_.removeAnimation(QStringLiteral("opacity"));
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer_.setOpacity(alpha);
}

void FolderLayerBackedView::syncPresentation()
{
    const QWidget* parent = parentWidget();
    if (!parent) {
        return;
    }
    // The layer frame is y-up, so it is flipped using the parent's height.
    const QRectF shown = platform::toQtRect(layer_.presentation().frame(), parent->height());
    const QRect place = shown.toAlignedRect();
    // Geometry is set only when it changes, but the widget always repaints, because opacity or
    // radius can change without any movement.
    if (geometry() != place) {
        setGeometry(place);
    }
    update();
}

void FolderLayerBackedView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // On show the widget takes the layer's current presented place instead of whatever geometry it
    // last had.
    syncPresentation();
}

// --- OpenedFolderClipView -------------------------------------------------------------------------

OpenedFolderClipView::OpenedFolderClipView(QWidget* parent) : FolderLayerBackedView(parent) {}

void OpenedFolderClipView::applyFrame(const QRectF& frame, qreal radius)
{
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    // Transform and opacity are reset so nothing left from an earlier open or close animation
    // carries into the new frame.
    layer().setTransform(platform::LayerTransform::identity());
    layer().setOpacity(1);
    layer().setFrame(frame);
    layer().setCornerRadius(radius);
}

void OpenedFolderClipView::syncPresentation()
{
    FolderLayerBackedView::syncPresentation();
    // The glass is placed from this outline's presented height, so each glass child must be
    // re-placed after the outline itself moves.
    for (QObject* child : children()) {
        if (auto* glass = qobject_cast<OpenedFolderBlurView*>(child)) {
            glass->syncPlacement();
        }
    }
}

void OpenedFolderClipView::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted and stops here; the release is accepted too, so the grid behind never
    // sees half of a click.
    event->accept();
    if (onMouseDown) {
        onMouseDown(event);
    }
}

void OpenedFolderClipView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// --- OpenedFolderBlurView -------------------------------------------------------------------------

const QString OpenedFolderBlurView::cornerRadiusKey = QStringLiteral("folder.glass.cornerRadius");

OpenedFolderBlurView::OpenedFolderBlurView(QWidget* parent) : GlassEffectView(parent)
{
    // This layer only triggers a repaint; the glass's placement is driven by the clip view's
    // syncPresentation.
    layer().setNeedsDisplayHandler([this] { update(); });
}

void OpenedFolderBlurView::applyFrame(const QRectF& frame, qreal cornerRadius)
{
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer().setTransform(platform::LayerTransform::identity());
        layer().setOpacity(1);
        layer().setCornerRadius(cornerRadius);
    }
    // The frame is kept here, not in the layer, because placement is computed against the clip
    // view's presented height.
    frame_ = frame;
    syncPlacement();
}

void OpenedFolderBlurView::syncPlacement()
{
    const QWidget* clip = parentWidget();
    if (!clip) {
        return;
    }
    // The clip view's presented height: while the outline moves, the glass stays on its bottom
    // edge (y-up), as the panel's rows stand there.
    qreal clipHeight = clip->height();
    // Without a clip view as parent, the widget's own height is used.
    if (const auto* outline = qobject_cast<const OpenedFolderClipView*>(clip)) {
        clipHeight = outline->layer().presentation().bounds.height();
    }
    const QRect place = platform::toQtRect(frame_, clipHeight).toAlignedRect();
    if (geometry() != place) {
        setGeometry(place);
    }
    update();
}

void OpenedFolderBlurView::animateCornerRadius(qreal from, qreal to, double duration,
                                               const platform::TimingFunction& timing)
{
    {
        // The start value is set without actions, then the model is set to the end value and the
        // explicit animation added, so the layer stays at `to` once the animation finishes.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer().setCornerRadius(from);
    }
    platform::BasicAnimation animation(QStringLiteral("cornerRadius"));
    animation.setFromValue(from);
    animation.setToValue(to);
    animation.setDuration(duration);
    animation.setTimingFunction(timing);
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    layer().setCornerRadius(to);
    layer().add(animation, cornerRadiusKey);
}

void OpenedFolderBlurView::paintEvent(QPaintEvent*)
{
    const platform::LayerState shown = layer().presentation();
    if (shown.opacity <= 0.0 || width() <= 0 || height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::min(1.0, shown.opacity));
    // The radius is clamped to half the shorter side: a 40×30 glass with radius 20 is drawn with
    // 15.
    const qreal radius = std::min<qreal>(shown.cornerRadius, std::min(width(), height()) / 2.0);
    const auto* outline = qobject_cast<const OpenedFolderClipView*>(parentWidget());
    const QRectF glassRect(rect());
    const QColor tint = shown.backgroundColor.isValid() ? shown.backgroundColor : QColor(Qt::transparent);
    if (!outline) {
        GlassPainter::paint(painter, GlassPainter::roundedRect(glassRect, radius), tint);
        return;
    }
    // The outline's rectangle is expressed in the glass's own coordinates, where the outline's
    // origin is at (-x, -y).
    const QRectF outlineRect(QPointF(-x(), -y()), QSizeF(outline->size()));
    const qreal outlineRadius =
        std::min<qreal>(outline->presentedCornerRadius(), std::min(outlineRect.width(), outlineRect.height()) / 2.0);

    if (layer().isAnimating()) {
        // While the panel grows or shrinks the glass keeps its size: its picture is made once
        // and each frame only shows the part inside the moving outline.
        const qreal scale = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * scale).toSize();
        // The picture is rebuilt only when its pixel size changes, so the frames of one animation
        // reuse it; it uses the model radius, not the animated one.
        if (moving_.size() != pixels) {
            moving_ = QPixmap(pixels);
            moving_.setDevicePixelRatio(scale);
            moving_.fill(Qt::transparent);
            QPainter picture(&moving_);
            const qreal modelRadius = std::min<qreal>(layer().cornerRadius(), std::min(width(), height()) / 2.0);
            GlassPainter::paint(picture, GlassPainter::roundedRect(glassRect, modelRadius), tint);
        }
        painter.setClipPath(GlassPainter::roundedRect(outlineRect.intersected(glassRect), outlineRadius));
        painter.drawPixmap(QPointF(0, 0), moving_);
        return;
    }
    // Once the animation ends the cached picture is dropped, so the next animation builds a fresh
    // one.
    moving_ = QPixmap();
    QPainterPath shape = GlassPainter::roundedRect(glassRect, radius);
    // The outline around the glass clips it with its own rounded corners; one shape inside the
    // other with the same radius is the intersection, only other cases pay for the real one.
    const bool sameRadius = std::abs(outlineRadius - radius) < 0.5;
    // Radii within half a point, such as 12.0 and 12.3, count as the same.
    if (sameRadius && glassRect.contains(outlineRect)) {
        shape = GlassPainter::roundedRect(outlineRect, outlineRadius);
    } else if (!(sameRadius && outlineRect.contains(glassRect))) {
        shape = shape.intersected(GlassPainter::roundedRect(outlineRect, outlineRadius));
    }
    GlassPainter::paint(painter, shape, tint);
}

// --- FolderFloatingTitleView ----------------------------------------------------------------------

FolderFloatingTitleView::FolderFloatingTitleView(QWidget* parent) : FolderLayerBackedView(parent)
{
    textLayer_.setFont(LaunchpadConfig::largeTitleFont());
    textLayer_.setForegroundColor(Qt::white);
    textLayer_.setAlignment(Qt::AlignHCenter);
    textLayer_.setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
    textLayer_.setWrapped(false);
    // The shadow's alpha is 0.26 × 255 rounded, which is 66.
    textLayer_.setShadow(LabelShadow{QColor(0, 0, 0, qRound(0.26 * 255)), 2.0, QPointF(0, -1)});
    textLayer_.setContentsScale(backingScale(this));
    // The guard keeps the text layer's handler from touching the title after it is destroyed.
    QPointer<FolderFloatingTitleView> self(this);
    textLayer_.setNeedsDisplayHandler([self] {
        if (self) {
            self->update();
        }
    });
}

void FolderFloatingTitleView::updateText()
{
    // setTitle only stores the string; the text layer shows it only after this call.
    textLayer_.setString(title_);
}

void FolderFloatingTitleView::syncPresentation()
{
    // The text frame follows the model bounds before the widget is re-placed and repainted.
    updateTextFrame();
    FolderLayerBackedView::syncPresentation();
}

void FolderFloatingTitleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTextFrame();
}

void FolderFloatingTitleView::updateTextFrame()
{
    // The text is laid out for the model size; while the title grows or shrinks it is painted
    // scaled to the presented size, so its picture (with the shadow's blur) is made once.
    const QSizeF model = layer().bounds().size();
    const qreal line = std::ceil(QFontMetricsF(LaunchpadConfig::largeTitleFont()).height());
    // The single text line is centered vertically: with a model height of 60 and a line of 22, it
    // starts at floor(19) = 19.
    const QRectF frame(0, std::floor((model.height() - line) * 0.5), model.width(), line);
    if (textLayer_.frame() != frame) {
        textLayer_.setFrame(frame);
    }
}

void FolderFloatingTitleView::paintEvent(QPaintEvent*)
{
    const double opacity = layer().presentation().opacity;
    const QSizeF model = layer().bounds().size();
    if (opacity <= 0 || model.width() <= 0 || model.height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(std::min(1.0, opacity));
    // The text is laid out for the model size and scaled to the presented size: a 200-wide model
    // shown 100 wide is drawn at 0.5.
    if (QSizeF(size()) != model) {
        painter.scale(width() / model.width(), height() / model.height());
    }
    textLayer_.paint(painter);
}

void FolderFloatingTitleView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The press is accepted whether or not onClick is set, so it never reaches the views behind.
    if (onClick) {
        onClick();
    }
}

void FolderFloatingTitleView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace ambrix

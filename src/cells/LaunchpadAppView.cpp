/*
 * Builds one application tile: an icon view for the group's first application, a merge glass, a
 * highlight layer and an uninstall button, all children or layers of the tile. `layoutTile` places
 * them from `CellGeometry` on each resize. The merge glass and the button are moved with explicit
 * layer animations: the model values are set to the end pose with implicit actions disabled, then
 * the animations run from what is on screen. Completion handlers hold a `QPointer`, so a tile
 * destroyed mid-animation is skipped, and they check the current state before hiding anything.
 * `paintContent` draws the parts back to front into the tile's own painter.
 */
#include "cells/LaunchpadAppView.h"

#include "app/AssetCatalog.h"
#include "catalog/AppDirectory.h"
#include "cells/CellAnimation.h"
#include "cells/CellGeometry.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/TileGlassView.h"
#include "cells/UninstallButton.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>

namespace ambrix {

namespace {

// Each animation gets its own key, so `removeAnimation` in `setUninstallButtonVisible` drops only
// the button's scale and opacity animations, and merge-in and merge-out can be told apart.
const QString kMergeScaleIn = QStringLiteral("merge.scale.in");
const QString kMergeOpacityIn = QStringLiteral("merge.opacity.in");
const QString kMergeScaleOut = QStringLiteral("merge.scale.out");
const QString kMergeOpacityOut = QStringLiteral("merge.opacity.out");
const QString kButtonScale = QStringLiteral("uninstallButton.bouncy.scale");
const QString kButtonOpacity = QStringLiteral("uninstallButton.opacity");

// The launcher never offers to uninstall itself.
bool isLauncherItself(const QString& bundleId)
{
    // Matches the launcher's release and debug bundle ids only; any other id passes.
    return bundleId == QLatin1String("app.veltrano.Ambrix") || bundleId == QLatin1String("app.veltrano.Ambrix.debug");
}

} // namespace

// Every part starts in its resting pose: the merge glass hidden, the highlight transparent, and
// the button hidden at `buttonHiddenScale` with opacity 0, the pose the first pop-in starts from.
LaunchpadAppView::LaunchpadAppView(LaunchpadGroupPtr group, QWidget* parent)
    : TileView(parent), group_(std::move(group))
{
    mergeView_ = new TileGlassView(this);
    iconView_ = new LaunchpadAppIconView(this);
    iconView_->configure(app());
    mergeView_->hide();

    // The highlight layer asks the tile to repaint when its content changes; the destructor clears
    // this handler because it captures `this`.
    highlightLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
    {
        // With actions disabled, these first values take effect at once instead of animating from
        // the layer's defaults.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        highlightLayer_.setBackgroundColor(AssetCatalog::colorNamed(QStringLiteral("Highlight")));
        highlightLayer_.setOpacity(0.0);
        highlightLayer_.setTransform(platform::LayerTransform::identity());
    }
    highlightHidden_ = true;

    uninstallButton_ = new UninstallButton(this);
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        uninstallButton_->layer().setOpacity(0.0);
        uninstallButton_->layer().setTransform(platform::LayerTransform::scaling(buttonHiddenScale));
    }
    uninstallButton_->hide();
    connect(uninstallButton_, &QAbstractButton::clicked, this, [this] { uninstallApp(); });
}

LaunchpadAppView::~LaunchpadAppView()
{
    // Drops the handler so the layer holds no callback into this view once it is gone.
    highlightLayer_.setNeedsDisplayHandler({});
}

LaunchpadAppPtr LaunchpadAppView::app() const
{
    // Null when there is no group or the group holds no applications; for a group of several
    // applications this is the first one.
    return group_ && !group_->apps().isEmpty() ? group_->apps().first() : nullptr;
}

void LaunchpadAppView::resizeEvent(QResizeEvent* event)
{
    CellPaintedView::resizeEvent(event);
    layoutTile();
}

void LaunchpadAppView::layoutTile()
{
    const std::optional<CellGeometry::AppTileGeometry> geometry = CellGeometry::appTileGeometry(QSizeF(size()));
    // A size for which `CellGeometry` gives no tile geometry leaves every part where it was.
    if (!geometry) {
        return;
    }
    iconView_->setGeometry(rect());
    iconView_->layoutIcon();
    mergeView_->setGeometry(rect());
    mergeView_->setCornerRadius(geometry->cornerRadius);
    mergeView_->syncLayerFrame();

    // The geometry's button frame is flipped into Qt coordinates with the tile's height before it
    // is used as the widget geometry.
    const QRectF buttonFrame = platform::flippedRect(geometry->buttonFrame, height());
    uninstallButton_->setGeometry(buttonFrame.toAlignedRect());
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // The bounds start at the origin and the anchor sits at the centre, so the scale
        // animations grow and shrink the button about its middle; a radius of half the width makes
        // it round.
        uninstallButton_->layer().setBounds(QRectF(0, 0, buttonFrame.width(), buttonFrame.height()));
        uninstallButton_->layer().setCornerRadius(buttonFrame.width() / 2);
        uninstallButton_->layer().setAnchorPoint(QPointF(0.5, 0.5));
        uninstallButton_->layer().setPosition(buttonFrame.center());

        highlightLayer_.setFrame(QRectF(rect()));
        highlightLayer_.setCornerRadius(geometry->cornerRadius);
    }
    setNeedsDisplay();
}

void LaunchpadAppView::recentreButtonLayer()
{
    // Falls back to the button's current widget geometry when the size gives no tile geometry, so
    // the anchor still ends up at the button's centre.
    const std::optional<CellGeometry::AppTileGeometry> geometry = CellGeometry::appTileGeometry(QSizeF(size()));
    const QRectF frame = geometry ? platform::flippedRect(geometry->buttonFrame, height())
                                  : QRectF(uninstallButton_->geometry());
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    uninstallButton_->layer().setAnchorPoint(QPointF(0.5, 0.5));
    uninstallButton_->layer().setPosition(frame.center());
}

void LaunchpadAppView::setHighlight(bool on)
{
    // A repeated call with the same state does nothing, so running animations are not cut.
    if (on == isHighlight_) {
        return;
    }
    isHighlight_ = on;
    // Turning on always snaps to full opacity after dropping any running animation; turning off
    // only acts if the highlight is not already hidden.
    if (on) {
        highlightLayer_.removeAllAnimations();
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        highlightLayer_.setOpacity(1.0);
        highlightLayer_.setTransform(platform::LayerTransform::identity());
        highlightHidden_ = false;
    } else if (!highlightHidden_) {
        highlightLayer_.removeAllAnimations();
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        highlightLayer_.setOpacity(0.0);
        highlightLayer_.setTransform(platform::LayerTransform::identity());
        highlightHidden_ = true;
    }
    setNeedsDisplay();
}

void LaunchpadAppView::setPressed(bool on)
{
    if (on == isPressed_) {
        return;
    }
    isPressed_ = on;
    // While pressed, the icon is dimmed to `pressedIconAlpha`; releasing restores full alpha.
    iconView_->setAlphaValue(on ? pressedIconAlpha : 1.0);
}

void LaunchpadAppView::setDraggingMerge(bool on)
{
    if (on == isDraggingMerge_) {
        return;
    }
    isDraggingMerge_ = on;
    if (on) {
        showMergeGlass();
    } else {
        hideMergeGlass();
    }
}

void LaunchpadAppView::showMergeGlass()
{
    platform::Layer& layer = mergeView_->layer();
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setAnchorPoint(QPointF(0.5, 0.5));
        layer.setPosition(QRectF(rect()).center());
        layer.setTransform(platform::LayerTransform::scaling(mergeStartScale));
    }
    mergeView_->show();
    layer.removeAllAnimations();
    {
        // The model takes the end values, so when the explicit animations below finish the layer
        // stays grown and opaque.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setTransform(platform::LayerTransform::identity());
        layer.setOpacity(1.0);
    }
    platform::BasicAnimation grow(QStringLiteral("transform"));
    grow.setFromValue(platform::LayerTransform::scaling(mergeStartScale));
    grow.setToValue(platform::LayerTransform::identity());
    grow.setDuration(mergeDuration);
    grow.setTimingFunction(platform::TimingFunction::easeOut());
    layer.add(grow, kMergeScaleIn);
    platform::BasicAnimation fade(QStringLiteral("opacity"));
    fade.setFromValue(0.0);
    fade.setToValue(1.0);
    fade.setDuration(mergeDuration);
    layer.add(fade, kMergeOpacityIn);
}

void LaunchpadAppView::hideMergeGlass()
{
    if (mergeView_->isHidden()) {
        return;
    }
    platform::Layer& layer = mergeView_->layer();
    // What is on screen now is where the shrink starts.
    const platform::LayerState shown = layer.presentation();
    // Running animations are dropped only after the presentation state has been read, so a
    // merge-in cut short shrinks from its current size instead of jumping.
    layer.removeAllAnimations();
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setAnchorPoint(QPointF(0.5, 0.5));
        layer.setPosition(QRectF(rect()).center());
    }
    // The shrink hides the glass when it ends, unless a hover came back meanwhile and the glass
    // grows again.
    platform::TransactionScope scope([self = QPointer<LaunchpadAppView>(this)] {
        if (self && !self->isDraggingMerge_) {
            self->mergeView_->hide();
            self->setNeedsDisplay();
        }
    });
    {
        // This inner scope sets the model to the hidden pose without animation; the animations
        // added afterwards belong to the outer scope, whose handler runs when they end.
        platform::TransactionScope inner;
        inner.setDisableActions(true);
        layer.setTransform(platform::LayerTransform::scaling(mergeStartScale));
        layer.setOpacity(0.0);
    }
    platform::BasicAnimation shrink(QStringLiteral("transform"));
    shrink.setFromValue(shown.transform);
    shrink.setToValue(platform::LayerTransform::scaling(mergeStartScale));
    shrink.setDuration(mergeDuration);
    shrink.setTimingFunction(platform::TimingFunction::easeOut());
    layer.add(shrink, kMergeScaleOut);
    platform::BasicAnimation fade(QStringLiteral("opacity"));
    fade.setFromValue(shown.opacity);
    fade.setToValue(0.0);
    fade.setDuration(mergeDuration);
    layer.add(fade, kMergeOpacityOut);
}

void LaunchpadAppView::setUninstallMode(bool on)
{
    if (on == isUninstallMode_) {
        return;
    }
    isUninstallMode_ = on;
    // The button shows only when uninstall mode is on and the application may be uninstalled;
    // leaving the mode always animates it away.
    setUninstallButtonVisible(on && isUninstallable(), true);
}

bool LaunchpadAppView::isUninstallable() const
{
    // Folders, tiles without an application, applications whose source is not mounted,
    // applications in a system application directory and the launcher itself are never
    // uninstallable.
    if (!group_ || group_->isFolder()) {
        return false;
    }
    const LaunchpadAppPtr application = app();
    if (!application || application->isSourceUnavailable()) {
        return false;
    }
    if (isInSystemAppDirectory(application->url())) {
        return false;
    }
    return !isLauncherItself(application->bundleId());
}

void LaunchpadAppView::setUninstallButtonVisible(bool visible, bool animated)
{
    platform::Layer& layer = uninstallButton_->layer();
    const double targetOpacity = visible ? 1.0 : 0.0;
    const platform::LayerTransform targetScale =
        platform::LayerTransform::scaling(visible ? 1.0 : buttonHiddenScale);

    // The anchor and position are reset first, so the presentation read next and the scale
    // animations are measured about the button's centre.
    recentreButtonLayer();
    // What is on screen before the running springs are dropped is where the new ones start.
    platform::LayerState shown = layer.presentation();
    const bool wasAnimating = layer.isAnimating();
    layer.removeAnimation(kButtonScale);
    layer.removeAnimation(kButtonOpacity);

    if (visible) {
        uninstallButton_->show();
        // A button that is fully transparent with nothing running starts the pop-in from the
        // hidden pose, taken from the model, instead of from whatever stale presentation it has.
        if (!wasAnimating && layer.opacity() == 0.0) {
            // The start pose of the pop-in.
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            layer.setTransform(platform::LayerTransform::scaling(buttonHiddenScale));
            layer.setOpacity(0.0);
            shown = layer.model();
        }
    }
    // Without animation, the final scale, opacity and widget visibility are applied at once and
    // the tile repaints.
    if (!animated) {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setTransform(targetScale);
        layer.setOpacity(targetOpacity);
        uninstallButton_->setHidden(!visible);
        setNeedsDisplay();
        return;
    }

    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setTransform(targetScale);
        layer.setOpacity(targetOpacity);
    }
    platform::SpringAnimation spring(QStringLiteral("transform"));
    spring.setFromValue(shown.transform);
    spring.setToValue(targetScale);
    spring.setMass(1);
    spring.setInitialVelocity(0);
    // The pop-in spring is stiffer and less damped than the pop-out, and each spring's duration is
    // its own settling time, so it is not cut off before it comes to rest.
    spring.setStiffness(visible ? 520 : 420);
    spring.setDamping(visible ? 32 : 36);
    spring.setDuration(spring.settlingDuration());
    platform::BasicAnimation fade(QStringLiteral("opacity"));
    fade.setFromValue(shown.opacity);
    fade.setToValue(targetOpacity);
    fade.setDuration(visible ? 0.16 : 0.12);
    fade.setTimingFunction(visible ? platform::TimingFunction::easeOut() : platform::TimingFunction::easeIn());

    // Only the pop-out hides the button when its animations end, and only if uninstall mode has
    // not come back in the meantime.
    platform::TransactionScope scope([self = QPointer<LaunchpadAppView>(this), visible] {
        if (!self || visible) {
            return;
        }
        // Uninstall mode that came back before the pop-out ended keeps the button.
        if (!(self->isUninstallMode_ && self->isUninstallable())) {
            self->uninstallButton_->hide();
            self->setNeedsDisplay();
        }
    });
    layer.add(spring, kButtonScale);
    layer.add(fade, kButtonOpacity);
}

QMenu* LaunchpadAppView::menuForEvent()
{
    // A pressed tile offers no context menu.
    if (isPressed_) {
        return nullptr;
    }
    return buildAppMenu();
}

void LaunchpadAppView::paintContent(QPainter& painter)
{
    // Drawn back to front, so the uninstall button stays above the icon and the merge glass lies
    // between the highlight and the icon.
    paintHighlight(painter);
    mergeView_->paintInParent(painter);
    paintSubview(painter, iconView_);
    uninstallButton_->paintInParent(painter);
}

} // namespace ambrix

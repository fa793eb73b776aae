/*
 * Runs the movement between a folder tile in the grid and its opened panel, both ways. For each
 * application it builds a proxy item: a picture of the icon and label with start and end frames
 * and opacities, taken from the tile's preview frames and from the panel's cells as measured or
 * estimated. These proxies live in a host view stacked under the floating title. runOpen() and
 * runClose() then animate the backdrop, the panel's clipped outline and its blur corner radius,
 * the title and every proxy together. All of them use the controller's duration and an
 * ease-in-ease-out curve. Callers create the host with makeProxyHost(), fill items with the
 * make…ProxyItems() functions, then hand those items to runOpen() or runClose(). animateBase()
 * shrinks and fades the grid views behind the panel, or brings them back.
 */
#include "grid/OpenedFolderAnimator.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/GridState_p.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
#include "grid/OpenedFolderController.h"
#include "grid/OverlayView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <memory>

namespace ambrix {

namespace Panel = FolderPanelGeometry;

namespace {

// Gives a moving item its picture of the application, shown at once (no implicit fade) in `host`.
void attachProxy(FolderProxyItem& item, const LaunchpadApp& app, qreal scale, FolderAnimationProxyHostView* host)
{
    // The proxy is rendered at `scale`, the device pixel ratio from proxyScale().
    item.proxy = std::make_shared<FolderAnimationProxyLayer>(app, scale);
    {
        // Opacity is set with actions disabled, so the proxy appears at once rather than through
        // an implicit fade.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        item.proxy->layer().setOpacity(1);
    }
    host->addProxy(item.proxy);
}

double labelLineHeight()
{
    return QFontMetricsF(LaunchpadConfig::labelFont()).height();
}

platform::TimingFunction folderTiming()
{
    return platform::TimingFunction::easeInEaseOut();
}

void addBasic(platform::Layer& layer, const QString& keyPath, const platform::AnimationValue& from,
              const platform::AnimationValue& to, const QString& key)
{
    platform::BasicAnimation animation(keyPath);
    animation.setFromValue(from);
    animation.setToValue(to);
    // Every animation built here shares the folder controller's duration and curve, so all parts
    // of one movement finish together.
    animation.setDuration(OpenedFolderController::animationDuration);
    animation.setTimingFunction(folderTiming());
    layer.add(animation, key);
}

// The bounds and position a layer with `anchor` has when its frame is `frame`.
platform::LayerState placed(const QRectF& frame, const QPointF& anchor)
{
    // Setting the anchor before the frame makes the derived bounds and position consistent with
    // that anchor.
    platform::LayerState state;
    state.anchorPoint = anchor;
    state.setFrame(frame);
    return state;
}

} // namespace

OpenedFolderAnimator::OpenedFolderAnimator(GridState& state, GridHost& host, OpenedFolderController& folder)
    : state_(state), host_(host), folder_(folder)
{
}

qreal OpenedFolderAnimator::proxyScale() const
{
    // The grid window's pixel ratio is preferred, then the primary screen's, and 2 when neither
    // exists.
    if (const QWindow* handle = state_.widget.window() ? state_.widget.window()->windowHandle() : nullptr) {
        return handle->devicePixelRatio();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->devicePixelRatio();
    }
    return 2;
}

FolderAnimationProxyHostView* OpenedFolderAnimator::makeProxyHost()
{
    // Deleting through the QPointer removes any host left from an earlier movement; a null pointer
    // makes this a no-op.
    delete proxyHost_.data();
    auto* host = new FolderAnimationProxyHostView(&state_.widget);
    host->setGeometry(state_.widget.rect());
    // Directly above the panel's outline, under the floating title.
    host->stackUnder(folder_.titleLabel());
    host->show();
    proxyHost_ = host;
    return host;
}

// --- Cell geometry ---------------------------------------------------------------------------------

QRectF OpenedFolderAnimator::estimatedIconFrame(int index) const
{
    // The cell's frame in the panel's scrolled document is mapped into the grid's y-up space
    // before the icon frame is estimated from it.
    const QRectF document = Panel::documentCellFrame(index, state_.geometry.columns, state_.geometry.columnSize);
    return Panel::estimatedIconFrame(folder_.yUpFrameInGrid(folder_.contentView(), document), labelLineHeight());
}

FolderAnimationGeometry OpenedFolderAnimator::cellGeometry(int index)
{
    const QRectF estimate = estimatedIconFrame(index);
    const QRectF cellFrame = folder_.yUpFrameInGrid(
        folder_.contentView(), Panel::documentCellFrame(index, state_.geometry.columns, state_.geometry.columnSize));
    // The estimate stands for the icon unless the real cell can be measured below.
    FolderAnimationGeometry geometry{estimate, QRectF()};
    bool measuredTitle = false;
    if (index >= 0 && index < folder_.appViews().size()) {
        LaunchpadGroupView* cell = folder_.appViews()[index];
        // Laying the cell out first makes its content and title frames current before they are
        // read.
        cell->layoutIfNeeded();
        QWidget* content = cell->contentView();
        if (content && content->width() > 0 && content->height() > 0) {
            geometry.iconFrame = folder_.yUpFrameInGrid(content, QRectF(content->rect()));
        }
        const QRectF title = cell->titleLayer().frame();
        if (title.width() > 0 && title.height() > 0) {
            geometry.titleFrame = folder_.yUpFrameInGrid(cell, title);
            measuredTitle = true;
        }
    }
    if (!measuredTitle) {
        // With no measured title, as for a cell not yet built, the label frame is derived from the
        // cell and the chosen icon frame.
        geometry.titleFrame = Panel::fallbackTitleFrame(cellFrame, geometry.iconFrame, labelLineHeight());
    }
    return geometry;
}

// --- Proxies ---------------------------------------------------------------------------------------

std::vector<FolderProxyItem> OpenedFolderAnimator::makeOpenProxyItems(const LaunchpadGroupPtr& group,
                                                                    const QHash<QString, QRectF>& previewFrames,
                                                                    const QRectF& sourceFrame,
                                                                    FolderAnimationProxyHostView* host)
{
    const int columns = state_.geometry.columns;
    const int rows = state_.geometry.rows;
    const qreal scale = proxyScale();
    std::vector<FolderProxyItem> items;
    const QList<LaunchpadAppPtr> apps = group->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        // Only some positions get a proxy; the rest of the folder appears with the panel without a
        // flying copy.
        if (!Panel::hasOpenProxy(i, columns, rows)) {
            continue;
        }
        const LaunchpadAppPtr& app = apps[n];
        FolderProxyItem item;
        item.appId = app->id();
        // Applications whose icon is on the tile start visible; the others fade in from nothing.
        item.startIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        // Only items landing in the first panel places end visible; the others fade out while
        // moving.
        item.endIconOpacity = item.endTitleOpacity = Panel::isInFirstPanelPlaces(i, columns, rows) ? 1 : 0;
        item.startTitleOpacity = 0;
        item.startIconFrame = previewFrames.contains(app->id())
                                  ? previewFrames.value(app->id())
                                  : Panel::previewGridFrame(i, sourceFrame, state_.geometry.columnSize);
        item.end = cellGeometry(i);
        // The label starts below the tile icon with its final size, invisible, so it fades in
        // while moving into place.
        item.startTitleFrame = Panel::labelBelowIcon(item.startIconFrame, item.end.titleFrame.size());
        attachProxy(item, *app, scale, host);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FolderProxyItem> OpenedFolderAnimator::makeCloseProxyItems(const QHash<QString, QRectF>& previewFrames,
                                                                     FolderAnimationProxyHostView* host)
{
    std::vector<FolderProxyItem> items;
    if (!folder_.groupView()) {
        return items;
    }
    const int columns = state_.geometry.columns;
    const int rows = state_.geometry.rows;
    const qreal scale = proxyScale();
    const QSizeF column = state_.geometry.columnSize;
    const QRect viewport = folder_.scrollView()->viewport()->rect();
    // The visible part of the panel in document coordinates: the viewport at the current scroll
    // offset, or the first `rows` rows when the viewport has no size (rows 4 with 120-point
    // columns gives 0–480).
    const QRectF visible = viewport.width() > 0 && viewport.height() > 0
                               ? QRectF(0, folder_.scrollOffset(), viewport.width(), viewport.height())
                               : QRectF(0, 0, folder_.contentView()->width(), rows * column.height());
    const QList<LaunchpadAppPtr> apps = folder_.groupView()->group()->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        const LaunchpadAppPtr& app = apps[n];
        const QRectF tileIcon = previewFrames.contains(app->id())
                                    ? previewFrames.value(app->id())
                                    : Panel::previewGridFrame(i, folder_.sourceFrame().folderFrame, column);
        const QRectF cell = Panel::documentCellFrame(i, columns, column);
        FolderProxyItem item;
        item.appId = app->id();
        // A cell in sight flies from where it is seen, fully opaque, and keeps its icon only if it
        // returns to a tile place.
        if (cell.intersects(visible)) {
            const FolderAnimationGeometry start = cellGeometry(i);
            item.startIconFrame = start.iconFrame;
            item.startTitleFrame = start.titleFrame;
            item.startIconOpacity = item.startTitleOpacity = 1;
            item.endIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        } else if (Panel::isOnTile(i)) {
            // A preview whose cell is scrolled out of sight fades in on the tile.
            item.startIconFrame = tileIcon;
            // The label is the cell width less 12, never negative, and one label line high rounded
            // up.
            const QSizeF label(std::max(0.0, cell.width() - 12), std::ceil(labelLineHeight()));
            item.startTitleFrame = Panel::labelBelowIcon(tileIcon, label);
            item.startIconOpacity = item.startTitleOpacity = 0;
            item.endIconOpacity = 1;
        } else {
            // An off-screen application not on the tile has nothing visible to animate.
            continue;
        }
        item.end.iconFrame = tileIcon;
        // On close, labels shrink into the tile at the size they started with and fade to nothing.
        item.end.titleFrame = Panel::labelBelowIcon(tileIcon, item.startTitleFrame.size());
        item.endTitleOpacity = 0;
        attachProxy(item, *app, scale, host);
        items.push_back(std::move(item));
    }
    return items;
}

void OpenedFolderAnimator::animateProxyItem(FolderProxyItem& item)
{
    // The proxy's frame covers every start and end frame plus a 4-point margin, so the moving
    // children never leave it.
    const QRectF u = item.startIconFrame.united(item.end.iconFrame)
                         .united(item.startTitleFrame)
                         .united(item.end.titleFrame)
                         .adjusted(-4, -4, 4, 4);
    // The shift moves grid frames into the proxy's own coordinates; both the model frames and the
    // animation values use it.
    const QPointF shift = -u.topLeft();
    FolderAnimationProxyLayer& proxy = *item.proxy;
    {
        platform::TransactionScope scope;
        // The final state is set with actions disabled, so only the explicit animations run and
        // the layers rest at the end values afterwards.
        scope.setDisableActions(true);
        proxy.layer().setFrame(u);
        proxy.layer().setOpacity(1);
        proxy.iconLayer().setFrame(item.end.iconFrame.translated(shift));
        proxy.iconLayer().setOpacity(item.endIconOpacity);
        proxy.titleLayer().setFrame(item.end.titleFrame.translated(shift));
        proxy.titleLayer().setOpacity(item.endTitleOpacity);
    }
    const auto move = [&shift](platform::Layer& layer, const QRectF& from, const QRectF& to, double fromOpacity,
                               double toOpacity, const QString& key) {
        // Bounds animate as sizes at the origin while position animates the centre, so frames of
        // different size and place are interpolated as a move plus a resize.
        addBasic(layer, QStringLiteral("bounds"), QRectF(QPointF(0, 0), from.size()), QRectF(QPointF(0, 0), to.size()),
                 key + QStringLiteral(".bounds"));
        addBasic(layer, QStringLiteral("position"), from.translated(shift).center(), to.translated(shift).center(),
                 key + QStringLiteral(".position"));
        addBasic(layer, QStringLiteral("opacity"), fromOpacity, toOpacity, key + QStringLiteral(".opacity"));
    };
    // Keys are distinct per layer and property, so the icon and title animations do not replace
    // one another.
    move(proxy.iconLayer(), item.startIconFrame, item.end.iconFrame, item.startIconOpacity, item.endIconOpacity,
         QStringLiteral("folder.proxy.icon"));
    move(proxy.titleLayer(), item.startTitleFrame, item.end.titleFrame, item.startTitleOpacity, item.endTitleOpacity,
         QStringLiteral("folder.proxy.title"));
}

// --- The panel's outline and title -----------------------------------------------------------------

void OpenedFolderAnimator::animateClipView(const QRectF& from, qreal fromRadius, const QRectF& to, qreal toRadius)
{
    platform::Layer& layer = folder_.clipView()->layer();
    // Start and end states are computed for the layer's current anchor, so the position values
    // match how the layer places itself.
    const platform::LayerState start = placed(from, layer.anchorPoint());
    const platform::LayerState end = placed(to, layer.anchorPoint());
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // The target frame and radius are committed without actions before the explicit animations
        // from the old values are added.
        layer.setFrame(to);
        layer.setCornerRadius(toRadius);
    }
    addBasic(layer, QStringLiteral("bounds"), start.bounds, end.bounds, QStringLiteral("folder.clip.bounds"));
    addBasic(layer, QStringLiteral("position"), start.position, end.position, QStringLiteral("folder.clip.position"));
    addBasic(layer, QStringLiteral("cornerRadius"), fromRadius, toRadius, QStringLiteral("folder.clip.cornerRadius"));
}

void OpenedFolderAnimator::animateTitle(bool resize, const QRectF& target, double alpha)
{
    FolderFloatingTitleView* title = folder_.titleLabel();
    platform::Layer& layer = title->layer();
    const QRectF cur = layer.frame();
    // Without a resize, the title keeps its current size and is centred on the target.
    const QRectF dest = resize ? target
                               : QRectF(target.center().x() - 0.5 * cur.width(),
                                        target.center().y() - 0.5 * cur.height(), cur.width(), cur.height());
    // The opacity animation starts from what is seen, so a reversal in mid-fade does not jump.
    const double fromOpacity = layer.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // A centre anchor makes the layer's position its centre, matching the cur.center() and
        // dest.center() values animated below.
        layer.setAnchorPoint(QPointF(0.5, 0.5));
        layer.setFrame(dest);
        layer.setOpacity(alpha);
    }
    addBasic(layer, QStringLiteral("position"), cur.center(), dest.center(), QStringLiteral("folder.title.position"));
    addBasic(layer, QStringLiteral("opacity"), fromOpacity, alpha, QStringLiteral("folder.title.opacity"));
    if (resize) {
        addBasic(layer, QStringLiteral("bounds"), QRectF(QPointF(0, 0), cur.size()), QRectF(QPointF(0, 0), dest.size()),
                 QStringLiteral("folder.title.bounds"));
    } else {
        // A bounds animation left from a resizing call is removed, so only position and opacity
        // change.
        layer.removeAnimation(QStringLiteral("folder.title.bounds"));
    }
}

// --- The grid behind the panel ---------------------------------------------------------------------

void OpenedFolderAnimator::animateBase(bool opening)
{
    const double scale = opening ? OpenedFolderController::baseScale : 1.0;
    // Opening shrinks the grid to baseScale and fades it to 0.001; closing brings it back to scale
    // 1 and alpha 1.
    const double alpha = opening ? 0.001 : 1.0;
    const platform::LayerTransform transform = platform::LayerTransform::scaling(scale);
    const QList<QWidget*> views = host_.viewsBehindOpenedFolder();
    // The list is shared with the completion handler, which runs after this function returns.
    auto touched = std::make_shared<QList<QPointer<QWidget>>>();
    // Once back at full size the views paint as they are again, without the effect in between.
    std::unique_ptr<platform::TransactionScope> restore;
    // The restore scope is opened before the loop and lives until the function ends, so it holds
    // every closing animation added below; its handler removes the effect from each view that is
    // back at identity.
    if (!opening) {
        restore = std::make_unique<platform::TransactionScope>([touched] {
            for (const QPointer<QWidget>& view : std::as_const(*touched)) {
                auto* effect = view ? qobject_cast<FolderBaseEffect*>(view->graphicsEffect()) : nullptr;
                if (effect && effect->isIdentity()) {
                    view->setGraphicsEffect(nullptr);
                }
            }
        });
    }
    for (QWidget* view : views) {
        if (!view) {
            continue;
        }
        auto* effect = qobject_cast<FolderBaseEffect*>(view->graphicsEffect());
        if (!effect) {
            if (view->graphicsEffect() || !opening) {
                // A view that shows something else's effect, or one that never shrank: nothing to
                // bring back.
                continue;
            }
            // Only an opening attaches a new effect; a later close animates the effect it finds on
            // the view.
            effect = new FolderBaseEffect(view);
            view->setGraphicsEffect(effect);
        }
        platform::Layer& layer = effect->layer();
        // Animating from the presented state lets a close that interrupts an opening shrink
        // reverse smoothly.
        const platform::LayerState shown = layer.presentation();
        {
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            layer.setOpacity(alpha);
            layer.setTransform(transform);
        }
        addBasic(layer, QStringLiteral("opacity"), shown.opacity, alpha, FolderBaseEffect::opacityKey);
        addBasic(layer, QStringLiteral("transform"), shown.transform, transform, FolderBaseEffect::transformKey);
        // Only views whose effect was animated are checked by the restore handler.
        touched->append(view);
    }
}

// --- The two movements -----------------------------------------------------------------------------

void OpenedFolderAnimator::fadeBackdrop(double opacity)
{
    platform::Layer& backdrop = folder_.backdropView()->layer();
    const double from = backdrop.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        backdrop.setOpacity(opacity);
    }
    // The opacity animation starts from the presented opacity, so a new fade turns back smoothly
    // from a half-finished one.
    addBasic(backdrop, QStringLiteral("opacity"), from, opacity, QStringLiteral("opacity"));
}

void OpenedFolderAnimator::runOpen(std::vector<FolderProxyItem>& items, const QRectF& sourceFrame, qreal sourceRadius,
                                   const QRectF& panelFrame, const QRectF& targetTitle)
{
    // The outline, the blur's corner radius and the title move in the same call, so the panel
    // grows out of the tile as one shape.
    const double radius = folder_.panelCornerRadius();
    fadeBackdrop(1);
    animateClipView(sourceFrame, sourceRadius, panelFrame, radius);
    folder_.blurView()->animateCornerRadius(sourceRadius, radius, OpenedFolderController::animationDuration, folderTiming());
    // Opening resizes the title into its target and fades it in.
    animateTitle(true, targetTitle, 1);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

void OpenedFolderAnimator::runClose(std::vector<FolderProxyItem>& items, const QRectF& folderFrame,
                                    qreal folderCornerRadius, const QRectF& titleFrame)
{
    fadeBackdrop(0);
    // Closing starts from the outline's current model frame and radius, whatever an earlier
    // movement left.
    const QRectF from = folder_.clipView()->modelFrame();
    const qreal fromRadius = folder_.clipView()->cornerRadius();
    animateClipView(from, fromRadius, folderFrame, folderCornerRadius);
    folder_.blurView()->animateCornerRadius(fromRadius, folderCornerRadius, OpenedFolderController::animationDuration,
                                            folderTiming());
    // Closing keeps the title's size, recentres it on the tile's title frame and fades it out.
    animateTitle(false, titleFrame, 0);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

} // namespace ambrix

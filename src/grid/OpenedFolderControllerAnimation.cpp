// The opened folder's movements: the panel growing out of the folder tile and shrinking back,
// the grid behind it shrinking and fading, the floating title moving between the tile and the
// panel, and one proxy per application flying between the tile's previews and the panel's cells.
// Everything runs on the animation model for 0.28 s; frames are y-up in the grid view.
#include "grid/OpenedFolderController.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
#include "grid/LaunchpadContentView.h"
#include "grid/LaunchpadOpenedFolderView.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/LaunchpadSearchView.h"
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
    // Makes the proxy for `app`, rendering it at `scale`; the item and the host are both given
    // this same shared proxy.
    item.proxy = std::make_shared<FolderAnimationProxyLayer>(app, scale);
    {
        // Actions are disabled in this scope, so the opacity of 1 takes effect at once and is not
        // turned into an implicit fade.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        item.proxy->layer().setOpacity(1);
    }
    host->addProxy(item.proxy);
}

double labelLineHeight()
{
    // The height of one line of the label font. Icon-frame estimates and fallback title frames use
    // it when a cell has not been measured.
    return QFontMetricsF(LaunchpadConfig::labelFont()).height();
}

platform::TimingFunction folderTiming()
{
    // Every folder movement uses this one curve. Proxies, outline, title, backdrop, blur corner
    // and the grid behind therefore keep in step over the same 0.28 s.
    return platform::TimingFunction::easeInEaseOut();
}

void addBasic(platform::Layer& layer, const QString& keyPath, const platform::AnimationValue& from,
              const platform::AnimationValue& to, const QString& key)
{
    // One explicit animation of `keyPath` from `from` to `to`, stored under `key`. Callers first
    // set the model value to `to` with actions disabled, so the layer stays at its end value once
    // the animation is over.
    platform::BasicAnimation animation(keyPath);
    animation.setFromValue(from);
    animation.setToValue(to);
    animation.setDuration(OpenedFolderController::animationDuration);
    animation.setTimingFunction(folderTiming());
    layer.add(animation, key);
}

// The bounds and position a layer with `anchor` has when its frame is `frame`.
platform::LayerState placed(const QRectF& frame, const QPointF& anchor)
{
    // The anchor is set before the frame because the frame is split into bounds and position
    // through the anchor. For example, anchor (0.5, 0.5) and frame (10, 20, 100, 40) give bounds
    // of 100×40 and position (60, 40).
    platform::LayerState state;
    state.anchorPoint = anchor;
    state.setFrame(frame);
    return state;
}

} // namespace

qreal OpenedFolderController::proxyScale() const
{
    // Proxies are rendered at the device pixel ratio of the grid's window, so their pictures match
    // the screen they fly over. Without a window the primary screen's ratio is used, and without
    // either the scale is 2.
    if (const QWindow* handle = view_.window() ? view_.window()->windowHandle() : nullptr) {
        return handle->devicePixelRatio();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->devicePixelRatio();
    }
    return 2;
}

FolderAnimationProxyHostView* OpenedFolderController::proxyHost() const
{
    // Returns the host that makeProxyHost made last.
    return proxyHost_;
}

FolderAnimationProxyHostView* OpenedFolderController::makeProxyHost()
{
    // The earlier host is deleted before the new one is made, so only one proxy host sits over the
    // grid at a time. Deleting a null pointer does nothing.
    delete proxyHost_.data();
    auto* host = new FolderAnimationProxyHostView(&view_);
    // The host spans the grid view's whole rectangle, so proxy frames given in grid-view
    // coordinates land where the panel's views are.
    host->setGeometry(view_.rect());
    // Directly above the panel's outline, under the floating title.
    host->stackUnder(titleLabel_);
    // Shown right away, so the proxies added next are visible in the first frame of the movement.
    host->show();
    proxyHost_ = host;
    return host;
}

platform::Layer* OpenedFolderController::baseLayer(QWidget* view)
{
    // The layer of the FolderBaseEffect on `view`. The result is null when the view is null, has
    // no effect, or has an effect of another type.
    auto* effect = view ? qobject_cast<FolderBaseEffect*>(view->graphicsEffect()) : nullptr;
    return effect ? &effect->layer() : nullptr;
}

// --- Cell geometry ---------------------------------------------------------------------------------

QRectF OpenedFolderController::estimatedIconFrame(int index) const
{
    // The cell's frame in the scrolling document comes from the column count and column size. It
    // is converted to a y-up frame in the grid through the content view and then narrowed to where
    // the icon should sit above a one-line label.
    const QRectF document = Panel::documentCellFrame(index, view_.geometry_.columns, view_.geometry_.columnSize);
    return Panel::estimatedIconFrame(yUpFrameInGrid(contentView_, document), labelLineHeight());
}

FolderAnimationGeometry OpenedFolderController::cellGeometry(int index)
{
    // Starts from the estimates and replaces them with measured frames wherever the cell exists
    // and has a size.
    const QRectF estimate = estimatedIconFrame(index);
    const QRectF cellFrame = yUpFrameInGrid(
        contentView_, Panel::documentCellFrame(index, view_.geometry_.columns, view_.geometry_.columnSize));
    FolderAnimationGeometry geometry{estimate, QRectF()};
    bool measuredTitle = false;
    // An index with no cell view keeps the estimated icon frame and gets the fallback title frame.
    if (index >= 0 && index < appViews_.size()) {
        LaunchpadGroupView* cell = appViews_[index];
        // Laying out first makes sure the content and title frames read below reflect the current
        // layout rather than a stale one.
        cell->layoutIfNeeded();
        QWidget* content = cell->contentView();
        // A content view with zero width or height has not been laid out, so the estimated icon
        // frame is kept.
        if (content && content->width() > 0 && content->height() > 0) {
            geometry.iconFrame = yUpFrameInGrid(content, QRectF(content->rect()));
        }
        const QRectF title = cell->titleLayer().frame();
        if (title.width() > 0 && title.height() > 0) {
            geometry.titleFrame = yUpFrameInGrid(cell, title);
            measuredTitle = true;
        }
    }
    // The fallback title is placed from the cell frame and whichever icon frame was chosen,
    // measured or estimated.
    if (!measuredTitle) {
        geometry.titleFrame = Panel::fallbackTitleFrame(cellFrame, geometry.iconFrame, labelLineHeight());
    }
    return geometry;
}

// --- Proxies ---------------------------------------------------------------------------------------

std::vector<FolderProxyItem> OpenedFolderController::makeOpenProxyItems(const LaunchpadGroupPtr& group,
                                                                      const QHash<QString, QRectF>& previewFrames,
                                                                      const QRectF& sourceFrame,
                                                                      FolderAnimationProxyHostView* host)
{
    // Only apps that Panel::hasOpenProxy accepts for this column and row count get a proxy. The
    // others have no moving picture and are seen only once their cells show.
    const int columns = view_.geometry_.columns;
    const int rows = view_.geometry_.rows;
    const qreal scale = proxyScale();
    std::vector<FolderProxyItem> items;
    const QList<LaunchpadAppPtr> apps = group->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        if (!Panel::hasOpenProxy(i, columns, rows)) {
            continue;
        }
        const LaunchpadAppPtr& app = apps[n];
        FolderProxyItem item;
        item.appId = app->id();
        // Apps previewed on the tile start visible; the rest start transparent. Icon and title end
        // visible only for indexes in the panel's first places.
        item.startIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        item.endIconOpacity = item.endTitleOpacity = Panel::isInFirstPanelPlaces(i, columns, rows) ? 1 : 0;
        item.startTitleOpacity = 0;
        // The measured preview frame on the tile is used when it was recorded. Otherwise the frame
        // is computed from the preview grid inside the tile's frame.
        item.startIconFrame = previewFrames.contains(app->id())
                                  ? previewFrames.value(app->id())
                                  : Panel::previewGridFrame(i, sourceFrame, view_.geometry_.columnSize);
        item.end = cellGeometry(i);
        // The starting label has the end label's size. Its bounds animation therefore keeps one
        // size, and only its position and opacity change.
        item.startTitleFrame = Panel::labelBelowIcon(item.startIconFrame, item.end.titleFrame.size());
        attachProxy(item, *app, scale, host);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FolderProxyItem> OpenedFolderController::makeCloseProxyItems(const QHash<QString, QRectF>& previewFrames,
                                                                       FolderAnimationProxyHostView* host)
{
    std::vector<FolderProxyItem> items;
    // With no open folder there is nothing to fly back, and the list stays empty.
    if (!groupView_) {
        return items;
    }
    const int columns = view_.geometry_.columns;
    const int rows = view_.geometry_.rows;
    const qreal scale = proxyScale();
    const QSizeF column = view_.geometry_.columnSize;
    // The visible part of the document is the viewport at the current scroll offset. For example,
    // a 600×400 viewport scrolled by 250 sees (0, 250, 600, 400). When the viewport has no size,
    // the first `rows` rows of the content are taken instead.
    const QRect viewport = scrollView_->viewport()->rect();
    const QRectF visible = viewport.width() > 0 && viewport.height() > 0
                               ? QRectF(0, scrollOffset(), viewport.width(), viewport.height())
                               : QRectF(0, 0, contentView_->width(), rows * column.height());
    const QList<LaunchpadAppPtr> apps = groupView_->group()->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        const LaunchpadAppPtr& app = apps[n];
        const QRectF tileIcon = previewFrames.contains(app->id())
                                    ? previewFrames.value(app->id())
                                    : Panel::previewGridFrame(i, sourceFrame_.folderFrame, column);
        const QRectF cell = Panel::documentCellFrame(i, columns, column);
        FolderProxyItem item;
        item.appId = app->id();
        // A cell in sight flies from its measured frames, fully visible. Its icon stays visible
        // only if the tile previews it.
        if (cell.intersects(visible)) {
            const FolderAnimationGeometry start = cellGeometry(i);
            item.startIconFrame = start.iconFrame;
            item.startTitleFrame = start.titleFrame;
            item.startIconOpacity = item.startTitleOpacity = 1;
            item.endIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        } else if (Panel::isOnTile(i)) {
            // A preview whose cell is scrolled out of sight fades in on the tile.
            item.startIconFrame = tileIcon;
            // The label is the cell width less 12 (never below 0) by the line height rounded up.
            // For example, a 100-wide cell and a 15.3 line height give 88×16.
            const QSizeF label(std::max(0.0, cell.width() - 12), std::ceil(labelLineHeight()));
            item.startTitleFrame = Panel::labelBelowIcon(tileIcon, label);
            item.startIconOpacity = item.startTitleOpacity = 0;
            item.endIconOpacity = 1;
        } else {
            // An app neither in sight nor on the tile gets no proxy; it goes with the panel.
            continue;
        }
        // Every proxy ends on its tile preview, with its title faded out.
        item.end.iconFrame = tileIcon;
        item.end.titleFrame = Panel::labelBelowIcon(tileIcon, item.startTitleFrame.size());
        item.endTitleOpacity = 0;
        attachProxy(item, *app, scale, host);
        items.push_back(std::move(item));
    }
    return items;
}

void OpenedFolderController::animateProxyItem(FolderProxyItem& item)
{
    // The proxy layer covers all four frames plus 4 on each side. Its icon and title sublayers
    // work in that box's own coordinates: a box starting at (96, 196) shifts an icon at (100, 200)
    // to (4, 4).
    const QRectF u = item.startIconFrame.united(item.end.iconFrame)
                         .united(item.startTitleFrame)
                         .united(item.end.titleFrame)
                         .adjusted(-4, -4, 4, 4);
    const QPointF shift = -u.topLeft();
    FolderAnimationProxyLayer& proxy = *item.proxy;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // The model is set to the end state with actions disabled, so the layers rest at their end
        // frames and opacities when the animations finish.
        proxy.layer().setFrame(u);
        proxy.layer().setOpacity(1);
        proxy.iconLayer().setFrame(item.end.iconFrame.translated(shift));
        proxy.iconLayer().setOpacity(item.endIconOpacity);
        proxy.titleLayer().setFrame(item.end.titleFrame.translated(shift));
        proxy.titleLayer().setOpacity(item.endTitleOpacity);
    }
    // Each sublayer animates its size (as bounds at the origin), its centre (as position, shifted
    // into the box) and its opacity. The key prefix keeps the icon's animations apart from the
    // title's.
    const auto move = [&shift](platform::Layer& layer, const QRectF& from, const QRectF& to, double fromOpacity,
                               double toOpacity, const QString& key) {
        addBasic(layer, QStringLiteral("bounds"), QRectF(QPointF(0, 0), from.size()), QRectF(QPointF(0, 0), to.size()),
                 key + QStringLiteral(".bounds"));
        addBasic(layer, QStringLiteral("position"), from.translated(shift).center(), to.translated(shift).center(),
                 key + QStringLiteral(".position"));
        addBasic(layer, QStringLiteral("opacity"), fromOpacity, toOpacity, key + QStringLiteral(".opacity"));
    };
    move(proxy.iconLayer(), item.startIconFrame, item.end.iconFrame, item.startIconOpacity, item.endIconOpacity,
         QStringLiteral("folder.proxy.icon"));
    move(proxy.titleLayer(), item.startTitleFrame, item.end.titleFrame, item.startTitleOpacity, item.endTitleOpacity,
         QStringLiteral("folder.proxy.title"));
}

// --- The panel's outline and title -----------------------------------------------------------------

void OpenedFolderController::animateClipView(const QRectF& from, qreal fromRadius, const QRectF& to, qreal toRadius)
{
    platform::Layer& layer = clipView_->layer();
    // Both states use the layer's own anchor, so each bounds and position pair matches what
    // setFrame would set for that frame.
    const platform::LayerState start = placed(from, layer.anchorPoint());
    const platform::LayerState end = placed(to, layer.anchorPoint());
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // The end frame and radius become the model values. The animations below show the way
        // there, from the starting frame.
        layer.setFrame(to);
        layer.setCornerRadius(toRadius);
    }
    addBasic(layer, QStringLiteral("bounds"), start.bounds, end.bounds, QStringLiteral("folder.clip.bounds"));
    addBasic(layer, QStringLiteral("position"), start.position, end.position, QStringLiteral("folder.clip.position"));
    addBasic(layer, QStringLiteral("cornerRadius"), fromRadius, toRadius, QStringLiteral("folder.clip.cornerRadius"));
}

void OpenedFolderController::animateTitle(bool resize, const QRectF& target, double alpha)
{
    // With `resize` the title takes `target` exactly. Otherwise it keeps its current size, centred
    // on the target: an 80×20 title moving to a target centred at (200, 300) ends at (160, 290,
    // 80, 20).
    FolderFloatingTitleView* title = titleLabel_;
    platform::Layer& layer = title->layer();
    const QRectF cur = layer.frame();
    const QRectF dest = resize ? target
                               : QRectF(target.center().x() - 0.5 * cur.width(),
                                        target.center().y() - 0.5 * cur.height(), cur.width(), cur.height());
    // The opacity on screen is the starting value, so a reversal in the middle of a fade starts
    // from what is shown.
    const double fromOpacity = layer.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // A centre anchor makes the position values the centres of `cur` and `dest`, which are the
        // values animated below.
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
        // A move that does not resize drops any bounds animation left under this key, so the title
        // shows its model size.
        layer.removeAnimation(QStringLiteral("folder.title.bounds"));
    }
}

// --- The grid behind the panel ---------------------------------------------------------------------

void OpenedFolderController::animateBase(bool opening)
{
    // Opening shrinks the views behind the panel to baseScale (0.94) and fades them to 0.001.
    // Closing brings back scale 1 and opacity 1.
    const double scale = opening ? baseScale : 1.0;
    const double alpha = opening ? 0.001 : 1.0;
    const platform::LayerTransform transform = platform::LayerTransform::scaling(scale);
    QWidget* content = nullptr;
    // In scroll browsing the scroll-mode view moves. Otherwise the current page's view moves, or
    // the paged-mode view when no page view is stored for that page.
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        content = view_.scrollModeView_;
    } else {
        content = view_.pageViews_.value(view_.currentPage_, view_.pagedModeView_);
    }
    const QList<QWidget*> views{view_.searchView_, content, view_.pageIndicatorView_, view_.statusView_};
    // The list is shared with the completion closure, so it outlives this call. QPointer entries
    // let views deleted in the meantime be skipped.
    auto touched = std::make_shared<QList<QPointer<QWidget>>>();
    // Once back at full size the views paint as they are again, without the effect in between.
    std::unique_ptr<platform::TransactionScope> restore;
    if (!opening) {
        // The scope stays open until the function returns, so every animation added below belongs
        // to it. Its closure runs after them and removes only effects that are back at identity.
        restore = std::make_unique<platform::TransactionScope>([touched] {
            for (const QPointer<QWidget>& view : std::as_const(*touched)) {
                auto* effect = view ? qobject_cast<FolderBaseEffect*>(view->graphicsEffect()) : nullptr;
                // An effect that is not at identity, such as one under a reopening, stays in
                // place.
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
            // On opening, a view without any effect gets a new FolderBaseEffect.
            effect = new FolderBaseEffect(view);
            view->setGraphicsEffect(effect);
        }
        platform::Layer& layer = effect->layer();
        // Starting from the presentation state lets an open or close that interrupts another
        // continue from what is on screen, without a jump.
        const platform::LayerState shown = layer.presentation();
        {
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            layer.setOpacity(alpha);
            layer.setTransform(transform);
        }
        addBasic(layer, QStringLiteral("opacity"), shown.opacity, alpha, FolderBaseEffect::opacityKey);
        addBasic(layer, QStringLiteral("transform"), shown.transform, transform, FolderBaseEffect::transformKey);
        // Only views that were actually animated are recorded for the cleanup after closing.
        touched->append(view);
    }
}

// --- The two movements -----------------------------------------------------------------------------

void OpenedFolderController::runOpenAnimation(std::vector<FolderProxyItem>& items, const QRectF& sourceFrame,
                                                  qreal sourceRadius, const QRectF& panelFrame,
                                                  const QRectF& targetTitle)
{
    // The backdrop fades in from its shown opacity. The outline grows from the tile's frame and
    // radius to the panel's, and the blur's corner follows with the same duration and curve. The
    // title resizes into place at full opacity, and each proxy flies to its cell.
    const double radius = panelCornerRadius();
    platform::Layer& backdrop = backdropView_->layer();
    const double backdropFrom = backdrop.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        backdrop.setOpacity(1);
    }
    addBasic(backdrop, QStringLiteral("opacity"), backdropFrom, 1.0, QStringLiteral("opacity"));
    animateClipView(sourceFrame, sourceRadius, panelFrame, radius);
    blurView_->animateCornerRadius(sourceRadius, radius, animationDuration, folderTiming());
    animateTitle(true, targetTitle, 1);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

void OpenedFolderController::finishOpen(FolderAnimationProxyHostView* host)
{
    // Once the movement is over, every cell is made fully opaque.
    for (LaunchpadGroupView* cell : std::as_const(appViews_)) {
        cell->setAlphaValue(1);
    }
    if (view_.isUninstallModeActive_) {
        for (LaunchpadGroupView* cell : std::as_const(appViews_)) {
            // In uninstall mode each cell's uninstall mode is turned off and on again, so it is
            // applied anew to the cells of the opened panel.
            cell->setUninstallMode(false);
            cell->setUninstallMode(true);
        }
    }
    // The proxy host goes once the cells show. After that the folder is no longer animating, so
    // open and close act again.
    delete host;
    isAnimating_ = false;
    // A folder opened from the keyboard selects its first cell, or null when it has none. Any
    // other source clears the keyboard selection.
    if (primaryActionSource_ == IconPrimaryActionSource::keyboard) {
        view_.selectGroupView(appViews_.value(0, nullptr), false);
    } else {
        view_.clearKeyboardSelection();
    }
}

void OpenedFolderController::runCloseAnimation(std::vector<FolderProxyItem>& items,
                                                   const OpenFolderSourceFrames& target)
{
    platform::Layer& backdrop = backdropView_->layer();
    const double backdropFrom = backdrop.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        backdrop.setOpacity(0);
    }
    addBasic(backdrop, QStringLiteral("opacity"), backdropFrom, 0.0, QStringLiteral("opacity"));
    // The outline shrinks from its current model frame and corner radius to the tile's frame and
    // radius.
    const QRectF from = clipView_->modelFrame();
    const qreal fromRadius = clipView_->cornerRadius();
    animateClipView(from, fromRadius, target.folderFrame, target.folderCornerRadius);
    blurView_->animateCornerRadius(fromRadius, target.folderCornerRadius, animationDuration,
                                               folderTiming());
    // The title keeps its size, moves to the centre of the tile's title frame, and fades out.
    animateTitle(false, target.titleFrame, 0);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

} // namespace ambrix

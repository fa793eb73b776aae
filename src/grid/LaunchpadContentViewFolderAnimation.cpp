// The opened folder's movements: the panel growing out of the folder tile and shrinking back,
// the grid behind it shrinking and fading, the floating title moving between the tile and the
// panel, and one proxy per application flying between the tile's previews and the panel's cells.
// Everything runs on the animation model for 0.28 s; frames are y-up in the grid view.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "grid/FlippedView.h"
#include "grid/FolderAnimations.h"
#include "grid/FolderPanelGeometry.h"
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

// Height of one line of the grid's label font. The estimated icon frames and the fallback title
// frames both leave room for one label line below the icon.
double labelLineHeight()
{
    return QFontMetricsF(LaunchpadConfig::labelFont()).height();
}

// One curve shared by every folder animation, including the blur view's corner radius, so all the
// layers move in step.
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
    animation.setDuration(LaunchpadContentView::folderAnimationDuration);
    animation.setTimingFunction(folderTiming());
    layer.add(animation, key);
}

// The bounds and position a layer with `anchor` has when its frame is `frame`.
platform::LayerState placed(const QRectF& frame, const QPointF& anchor)
{
    // The anchor is set before the frame because the position that comes from a frame depends on
    // the anchor. For example, frame (10, 20, 100, 50) with anchor (0.5, 0.5) gives bounds (0, 0,
    // 100, 50) and position (60, 45).
    platform::LayerState state;
    state.anchorPoint = anchor;
    state.setFrame(frame);
    return state;
}

} // namespace

// Pixel ratio passed to every proxy layer. The window's native handle is tried first, then the
// primary screen, and 2 is used if neither exists.
qreal LaunchpadContentView::folderProxyScale() const
{
    // The widget may have no window, or a window without a native handle yet, so each step is
    // null-checked.
    if (const QWindow* handle = window() ? window()->windowHandle() : nullptr) {
        return handle->devicePixelRatio();
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        return screen->devicePixelRatio();
    }
    return 2;
}

FolderAnimationProxyHostView* LaunchpadContentView::makeFolderProxyHost()
{
    // Any previous host is destroyed first, so at most one proxy host exists at a time. Deleting a
    // null QPointer target does nothing, so this is fine on the first call.
    delete openedFolderProxyHost_.data();
    auto* host = new FolderAnimationProxyHostView(this);
    // The host covers the whole view, so proxies can be placed anywhere between the tile and the
    // panel.
    host->setGeometry(rect());
    // Directly above the panel's outline, under the floating title.
    host->stackUnder(openedFolderTitleLabel_);
    host->show();
    // Kept in a QPointer, so the next call can find and replace the host even after it has been
    // deleted elsewhere.
    openedFolderProxyHost_ = host;
    return host;
}

platform::Layer* LaunchpadContentView::folderBaseLayer(QWidget* view) const
{
    // Null when the view is null or carries a graphics effect of some other type.
    auto* effect = view ? qobject_cast<FolderBaseEffect*>(view->graphicsEffect()) : nullptr;
    return effect ? &effect->layer() : nullptr;
}

// --- Cell geometry ---------------------------------------------------------------------------------

QRectF LaunchpadContentView::estimatedFolderIconFrame(int index) const
{
    // The cell's frame in the folder document, from its index, the column count and the column
    // size, is converted to a y-up grid frame. The icon is then estimated inside that cell above
    // one label line.
    const QRectF document = Panel::documentCellFrame(index, appState().columnsPerPage(), geometry_.columnSize);
    return Panel::estimatedIconFrame(yUpFrameInGrid(openedFolderContentView_, document), labelLineHeight());
}

// Starts from the estimate and replaces each part with a measurement when the live cell can
// provide one. The estimate stays for indices without a loaded cell and for cells whose content or
// title has no size yet.
FolderAnimationGeometry LaunchpadContentView::folderCellGeometry(int index)
{
    const QRectF estimate = estimatedFolderIconFrame(index);
    const QRectF cellFrame = yUpFrameInGrid(
        openedFolderContentView_, Panel::documentCellFrame(index, appState().columnsPerPage(), geometry_.columnSize));
    FolderAnimationGeometry geometry{estimate, QRectF()};
    bool measuredTitle = false;
    if (index >= 0 && index < openedFolderAppViews_.size()) {
        LaunchpadGroupView* cell = openedFolderAppViews_[index];
        // Lays out a freshly created cell before it is measured; otherwise its content and title
        // frames may still be empty.
        cell->layoutIfNeeded();
        QWidget* content = cell->contentView();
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

std::vector<FolderProxyItem> LaunchpadContentView::makeOpenProxyItems(const LaunchpadGroupPtr& group,
                                                                      const QHash<QString, QRectF>& previewFrames,
                                                                      const QRectF& sourceFrame,
                                                                      FolderAnimationProxyHostView* host)
{
    // Clamped to at least 1, so a zero or negative page size from the state still yields usable
    // counts for the panel geometry.
    const int columns = std::max(1, appState().columnsPerPage());
    const int rows = std::max(1, appState().rowsPerPage());
    const qreal scale = folderProxyScale();
    std::vector<FolderProxyItem> items;
    const QList<LaunchpadAppPtr> apps = group->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        // Only indices the panel geometry selects get a proxy. Every other app simply appears with
        // the panel.
        if (!Panel::hasOpenProxy(i, columns, rows)) {
            continue;
        }
        const LaunchpadAppPtr& app = apps[n];
        FolderProxyItem item;
        item.appId = app->id();
        // Only apps drawn on the tile start visible. An app that is not on the tile but lands in
        // the panel's first places fades in while it flies from its computed preview slot.
        item.startIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        // Apps beyond the panel's first visible places fade out as they fly, so the panel reveals
        // only what fits.
        item.endIconOpacity = item.endTitleOpacity = Panel::isInFirstPanelPlaces(i, columns, rows) ? 1 : 0;
        item.startTitleOpacity = 0;
        // The tile's measured preview frame is used when one exists for this id. Otherwise the
        // slot is computed from the tile frame.
        item.startIconFrame = previewFrames.contains(app->id())
                                  ? previewFrames.value(app->id())
                                  : Panel::previewGridFrame(i, sourceFrame, geometry_.columnSize);
        item.end = folderCellGeometry(i);
        // The starting label takes the final label's size, so only its position and opacity change
        // on the way.
        item.startTitleFrame = Panel::labelBelowIcon(item.startIconFrame, item.end.titleFrame.size());
        item.proxy = std::make_shared<FolderAnimationProxyLayer>(*app, scale);
        {
            // The outer proxy layer is made opaque without animating. The visible fades happen on
            // its icon and title sublayers.
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            item.proxy->layer().setOpacity(1);
        }
        host->addProxy(item.proxy);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<FolderProxyItem> LaunchpadContentView::makeCloseProxyItems(const QHash<QString, QRectF>& previewFrames,
                                                                       FolderAnimationProxyHostView* host)
{
    std::vector<FolderProxyItem> items;
    // With no folder open there is nothing to fly back, and the caller gets an empty list.
    if (!openedFolderGroupView_) {
        return items;
    }
    const int columns = std::max(1, appState().columnsPerPage());
    const int rows = std::max(1, appState().rowsPerPage());
    const qreal scale = folderProxyScale();
    const QSizeF column = geometry_.columnSize;
    // The visible part of the folder document is the viewport at the current scroll offset. If the
    // viewport has no size yet, the first `rows` rows are assumed instead; for example, 4 rows of
    // 120 px give a region 480 px tall from the top.
    const QRect viewport = openedFolderScrollView_->viewport()->rect();
    const QRectF visible = viewport.width() > 0 && viewport.height() > 0
                               ? QRectF(0, openedFolderScrollOffset(), viewport.width(), viewport.height())
                               : QRectF(0, 0, openedFolderContentView_->width(), rows * column.height());
    const QList<LaunchpadAppPtr> apps = openedFolderGroupView_->group()->displayApps();
    for (qsizetype n = 0; n < apps.size(); ++n) {
        const int i = static_cast<int>(n);
        const LaunchpadAppPtr& app = apps[n];
        const QRectF tileIcon = previewFrames.contains(app->id())
                                    ? previewFrames.value(app->id())
                                    : Panel::previewGridFrame(i, openedFolderSourceFrame_.folderFrame, column);
        const QRectF cell = Panel::documentCellFrame(i, columns, column);
        FolderProxyItem item;
        item.appId = app->id();
        // Cells intersecting the visible region start from their live place fully shown. Those
        // that are not on the tile fade out while they shrink into the tile.
        if (cell.intersects(visible)) {
            const FolderAnimationGeometry start = folderCellGeometry(i);
            item.startIconFrame = start.iconFrame;
            item.startTitleFrame = start.titleFrame;
            item.startIconOpacity = item.startTitleOpacity = 1;
            item.endIconOpacity = Panel::isOnTile(i) ? 1 : 0;
        } else if (Panel::isOnTile(i)) {
            // A preview whose cell is scrolled out of sight fades in on the tile.
            item.startIconFrame = tileIcon;
            // The label is the cell width less 12, never negative, and one label line tall rounded
            // up. For example, a 130 px cell with a 15.2 px line gives 118 × 16.
            const QSizeF label(std::max(0.0, cell.width() - 12), std::ceil(labelLineHeight()));
            item.startTitleFrame = Panel::labelBelowIcon(tileIcon, label);
            item.startIconOpacity = item.startTitleOpacity = 0;
            item.endIconOpacity = 1;
        } else {
            // Off-screen cells that are not on the tile get no proxy at all.
            continue;
        }
        item.end.iconFrame = tileIcon;
        // The label ends under the tile icon at its starting size and fully transparent.
        item.end.titleFrame = Panel::labelBelowIcon(tileIcon, item.startTitleFrame.size());
        item.endTitleOpacity = 0;
        item.proxy = std::make_shared<FolderAnimationProxyLayer>(*app, scale);
        {
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            item.proxy->layer().setOpacity(1);
        }
        host->addProxy(item.proxy);
        items.push_back(std::move(item));
    }
    return items;
}

void LaunchpadContentView::animateProxyItem(FolderProxyItem& item)
{
    // The proxy layer is sized to the union of all four frames plus a 4 px margin, so both
    // sublayers stay inside it for the whole flight. For example, a start icon (100, 200, 60, 60)
    // and an end icon (300, 50, 80, 80) unite to (100, 50, 280, 210). That widens to (96, 46, 288,
    // 218), so the shift is (−96, −46) and the end icon sits at (204, 4).
    const QRectF u = item.startIconFrame.united(item.end.iconFrame)
                         .united(item.startTitleFrame)
                         .united(item.end.titleFrame)
                         .adjusted(-4, -4, 4, 4);
    const QPointF shift = -u.topLeft();
    FolderAnimationProxyLayer& proxy = *item.proxy;
    {
        // The model is set to the end state with actions disabled, and the explicit animations
        // below then run from the start frames toward it.
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        proxy.layer().setFrame(u);
        proxy.layer().setOpacity(1);
        proxy.iconLayer().setFrame(item.end.iconFrame.translated(shift));
        proxy.iconLayer().setOpacity(item.endIconOpacity);
        proxy.titleLayer().setFrame(item.end.titleFrame.translated(shift));
        proxy.titleLayer().setOpacity(item.endTitleOpacity);
    }
    // Bounds animate between rects at the origin, so only size changes there. Position animates
    // between the centers of the shifted frames, and opacity fades. Keys are prefixed per sublayer
    // so the icon and the title do not replace each other's animations.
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

void LaunchpadContentView::animateClipView(const QRectF& from, qreal fromRadius, const QRectF& to, qreal toRadius)
{
    platform::Layer& layer = openedFolderClipView_->layer();
    // Both ends are derived with the layer's current anchor, so bounds and position agree with the
    // frames whatever the anchor is.
    const platform::LayerState start = placed(from, layer.anchorPoint());
    const platform::LayerState end = placed(to, layer.anchorPoint());
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setFrame(to);
        layer.setCornerRadius(toRadius);
    }
    addBasic(layer, QStringLiteral("bounds"), start.bounds, end.bounds, QStringLiteral("folder.clip.bounds"));
    addBasic(layer, QStringLiteral("position"), start.position, end.position, QStringLiteral("folder.clip.position"));
    addBasic(layer, QStringLiteral("cornerRadius"), fromRadius, toRadius, QStringLiteral("folder.clip.cornerRadius"));
}

void LaunchpadContentView::animateFolderTitle(bool resize, const QRectF& target, double alpha)
{
    FolderFloatingTitleView* title = openedFolderTitleLabel_;
    platform::Layer& layer = title->layer();
    // The frame is read before the anchor changes. With `resize` false the title keeps its current
    // size and is centered on the target; for example, 200 × 30 centered on (500, 400) gives (400,
    // 385, 200, 30).
    const QRectF cur = layer.frame();
    const QRectF dest = resize ? target
                               : QRectF(target.center().x() - 0.5 * cur.width(),
                                        target.center().y() - 0.5 * cur.height(), cur.width(), cur.height());
    // Opacity starts from what is on screen, so a close that interrupts an unfinished open fades
    // from the current value.
    const double fromOpacity = layer.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        // The anchor goes to the center so that the position animation between frame centers
        // matches the layer's position.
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
        // Removes a leftover bounds animation, for example one from the opening, so the title does
        // not keep resizing while its model keeps the old size.
        layer.removeAnimation(QStringLiteral("folder.title.bounds"));
    }
}

// --- The grid behind the panel ---------------------------------------------------------------------

void LaunchpadContentView::animateFolderBase(bool opening)
{
    // Opening shrinks to `folderBaseScale` and fades to 0.001; closing returns to scale 1 and full
    // opacity.
    const double scale = opening ? folderBaseScale : 1.0;
    const double alpha = opening ? 0.001 : 1.0;
    const platform::LayerTransform transform = platform::LayerTransform::scaling(scale);
    QWidget* content = nullptr;
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        content = scrollModeView_;
    } else {
        // In paged mode this is the current page's view, or `pagedModeView_` when no page view
        // exists at that index.
        content = pageViews_.value(currentPage_, pagedModeView_);
    }
    const QList<QWidget*> views{searchView_, content, pageIndicatorView_, statusView_};
    // Shared with the restore callback and holding QPointers, so views destroyed before the
    // callback runs are skipped.
    auto touched = std::make_shared<QList<QPointer<QWidget>>>();
    // Once back at full size the views paint as they are again, without the effect in between.
    std::unique_ptr<platform::TransactionScope> restore;
    if (!opening) {
        // This scope stays open until the function returns, so it encloses each animation added in
        // the loop. Its callback removes an effect only once it is back to identity, so a view
        // that starts shrinking again keeps its effect.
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
            // Effects are created only while opening and only on views that have no effect at all.
            if (view->graphicsEffect() || !opening) {
                // A view that shows something else's effect, or one that never shrank: nothing to
                // bring back.
                continue;
            }
            effect = new FolderBaseEffect(view);
            view->setGraphicsEffect(effect);
        }
        platform::Layer& layer = effect->layer();
        // The on-screen state is read before the model changes, so reversing mid-flight starts
        // from where the view currently is.
        const platform::LayerState shown = layer.presentation();
        {
            platform::TransactionScope scope;
            scope.setDisableActions(true);
            layer.setOpacity(alpha);
            layer.setTransform(transform);
        }
        addBasic(layer, QStringLiteral("opacity"), shown.opacity, alpha, FolderBaseEffect::opacityKey);
        addBasic(layer, QStringLiteral("transform"), shown.transform, transform, FolderBaseEffect::transformKey);
        touched->append(view);
    }
}

// --- The two movements -----------------------------------------------------------------------------

void LaunchpadContentView::runFolderOpenAnimation(std::vector<FolderProxyItem>& items, const QRectF& sourceFrame,
                                                  qreal sourceRadius, const QRectF& panelFrame,
                                                  const QRectF& targetTitle)
{
    // The backdrop fades from its current on-screen opacity up to 1, while the outline grows from
    // the tile's frame and radius to the panel's.
    const double radius = openedFolderPanelCornerRadius();
    platform::Layer& backdrop = openedFolderBackdropView_->layer();
    const double backdropFrom = backdrop.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        backdrop.setOpacity(1);
    }
    addBasic(backdrop, QStringLiteral("opacity"), backdropFrom, 1.0, QStringLiteral("opacity"));
    animateClipView(sourceFrame, sourceRadius, panelFrame, radius);
    // The blur's corners are animated with the same duration and curve so they stay matched to the
    // outline's corners.
    openedFolderBlurView_->animateCornerRadius(sourceRadius, radius, folderAnimationDuration, folderTiming());
    // The title morphs to its panel frame and ends fully opaque.
    animateFolderTitle(true, targetTitle, 1);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

void LaunchpadContentView::finishFolderOpen(FolderAnimationProxyHostView* host)
{
    // The real cells are shown once the proxies that stood in for them are removed.
    for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
        cell->setAlphaValue(1);
    }
    if (isUninstallModeActive_) {
        for (LaunchpadGroupView* cell : std::as_const(openedFolderAppViews_)) {
            // Turning uninstall mode off and back on sets it afresh on each cell after the
            // animation.
            cell->setUninstallMode(false);
            cell->setUninstallMode(true);
        }
    }
    // Deleting the host ends the proxy layers it shows and marks the folder as settled.
    delete host;
    openedFolderIsAnimating_ = false;
    if (openedFolderPrimaryActionSource_ == IconPrimaryActionSource::keyboard) {
        // A folder opened from the keyboard selects its first cell; `value` yields null when the
        // folder has no cells.
        selectGroupView(openedFolderAppViews_.value(0, nullptr), false);
    } else {
        clearKeyboardSelection();
    }
}

void LaunchpadContentView::runFolderCloseAnimation(std::vector<FolderProxyItem>& items,
                                                   const OpenFolderSourceFrames& target)
{
    // The backdrop fades from its current opacity to 0. The outline shrinks from its current model
    // frame and radius back to the tile's frame and radius.
    platform::Layer& backdrop = openedFolderBackdropView_->layer();
    const double backdropFrom = backdrop.presentation().opacity;
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        backdrop.setOpacity(0);
    }
    addBasic(backdrop, QStringLiteral("opacity"), backdropFrom, 0.0, QStringLiteral("opacity"));
    const QRectF from = openedFolderClipView_->modelFrame();
    const qreal fromRadius = openedFolderClipView_->cornerRadius();
    animateClipView(from, fromRadius, target.folderFrame, target.folderCornerRadius);
    openedFolderBlurView_->animateCornerRadius(fromRadius, target.folderCornerRadius, folderAnimationDuration,
                                               folderTiming());
    // The title keeps its current size, moves to center on the tile's title frame, and fades out.
    animateFolderTitle(false, target.titleFrame, 0);
    for (FolderProxyItem& item : items) {
        animateProxyItem(item);
    }
}

} // namespace ambrix

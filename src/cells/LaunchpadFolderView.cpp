/*
 * Draws a folder tile: a highlight plate, a glass plate that can scale up while a dragged tile
 * hovers it, and small previews of the folder's display applications, clipped to a content area
 * laid over the glass. Preview layers live in a map keyed by application id, and a separate list
 * fixes their order. When the folder's display ids change, the map is rebuilt and layers for ids
 * still shown are kept. Icons come from the memory cache, then from the persistent store for
 * applications whose source is unavailable, and otherwise from an asynchronous load tagged with a
 * per-application token so that late answers are dropped. The tile also builds floating drag
 * copies of itself, reports its frames in window coordinates and offers an Open, Rename and
 * Ungroup menu, which it routes through the enclosing cell and its host.
 */
#include "cells/LaunchpadFolderView.h"

#include "app/AssetCatalog.h"
#include "app/LauncherMenu.h"
#include "app/Localized.h"
#include "catalog/AppIconRepository.h"
#include "catalog/LaunchpadDataManager.h"
#include "cells/CellAnimation.h"
#include "cells/CellGeometry.h"
#include "cells/CellIconSource.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadGroupView.h"
#include "cells/TileGlassView.h"
#include "platform/anim/BasicAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>

namespace ambrix {

namespace {

// The single key for the merge-scale animation, so a new animation can remove the running one
// before it is added.
const QString kMergeScaleKey = QStringLiteral("folderMergeScale");

// Skips the view itself and returns the nearest LaunchpadGroupView ancestor; null for a null view
// or when there is no such ancestor.
LaunchpadGroupView* enclosingCell(const QWidget* view)
{
    for (QWidget* ancestor = view ? view->parentWidget() : nullptr; ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* cell = qobject_cast<LaunchpadGroupView*>(ancestor)) {
            return cell;
        }
    }
    return nullptr;
}

// Applies the layer's presented state, then draws the image aspect-fitted and centred in its
// bounds. For example, a 128x64 image in 40x40 bounds becomes 40x20, drawn 10 points below the
// top. It draws nothing for a null image, an opacity of zero or below, or empty bounds.
void paintPreview(QPainter& painter, const platform::LayerState& shown, const QImage& image)
{
    if (image.isNull() || shown.opacity <= 0 || shown.bounds.isEmpty()) {
        return;
    }
    // save and restore keep one preview's layer state from carrying over to the next.
    painter.save();
    CellAnimation::applyLayer(painter, shown);
    const QRectF bounds = shown.bounds;
    const QSizeF fitted = QSizeF(image.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(bounds.center().x() - fitted.width() / 2, bounds.center().y() - fitted.height() / 2,
                             fitted.width(), fitted.height()),
                      image);
    painter.restore();
}

// The floating copy of a folder tile: its own glass and its own preview layers, so the tile can
// be hidden while the copy is dragged.
class FolderSnapshotView : public CellPaintedView {
public:
    explicit FolderSnapshotView(QWidget* parent = nullptr) : CellPaintedView(parent) {}

    // Created by makeDragSnapshot as a Qt child of the snapshot, so it is destroyed along with the
    // snapshot.
    TileGlassView* glass = nullptr;
    // The glass's geometry in snapshot coordinates; the preview frames are relative to its
    // top-left corner.
    QRectF contentFrame;
    std::vector<std::unique_ptr<LaunchpadFolderView::PreviewIcon>> previews;

    // The glass is painted first, then the previews, which are clipped to the content frame and
    // shifted into it, the same order the tile itself uses.
    void paintContent(QPainter& painter) override
    {
        if (glass) {
            glass->paintInParent(painter);
        }
        painter.save();
        painter.setClipRect(contentFrame);
        painter.translate(contentFrame.topLeft());
        for (const auto& preview : previews) {
            paintPreview(painter, preview->layer.presentation(), preview->image);
        }
        painter.restore();
    }
};

} // namespace

// The content view ignores the mouse so that presses reach the tile and its cell. The highlight's
// initial values are set with actions disabled, so nothing animates in. highlightHidden_ starts
// true to match the opacity of zero.
LaunchpadFolderView::LaunchpadFolderView(LaunchpadGroupPtr group, QWidget* parent)
    : TileView(parent), group_(std::move(group))
{
    glassView_ = new TileGlassView(this);
    contentView_ = new QWidget(this);
    contentView_->setAttribute(Qt::WA_TransparentForMouseEvents);

    highlightLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    highlightLayer_.setBackgroundColor(AssetCatalog::colorNamed(QStringLiteral("Highlight")));
    highlightLayer_.setOpacity(0.0);
    highlightLayer_.setTransform(platform::LayerTransform::identity());
    highlightHidden_ = true;
}

// Every display handler captures this, so they are cleared before the layers are torn down.
LaunchpadFolderView::~LaunchpadFolderView()
{
    highlightLayer_.setNeedsDisplayHandler({});
    for (const auto& preview : std::as_const(previewIconLayers_)) {
        preview->layer.setNeedsDisplayHandler({});
    }
}

// Null for an unknown id. The pointer stays valid only while the id keeps its layer in the map,
// that is until a rebuild drops it.
const LaunchpadFolderView::PreviewIcon* LaunchpadFolderView::previewIcon(const QString& appId) const
{
    return previewIconLayers_.value(appId).get();
}

// The device pixel ratio of the tile's screen, or of the primary screen when the tile has none,
// but never below 2. A 1.0 screen gives 2.0; a 3.0 screen gives 3.0.
qreal LaunchpadFolderView::previewScale() const
{
    qreal scale = 2.0;
    if (const QScreen* screen = this->screen()) {
        scale = screen->devicePixelRatio();
    } else if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        scale = primary->devicePixelRatio();
    }
    return std::max<qreal>(2.0, scale);
}

// Ids in display order, skipping null entries; empty without a group. This list is compared with
// previewIconOrder_ to decide whether the layers must be rebuilt.
QStringList LaunchpadFolderView::displayAppIds() const
{
    QStringList ids;
    if (!group_) {
        return ids;
    }
    for (const LaunchpadAppPtr& app : group_->displayApps()) {
        if (app) {
            ids.append(app->id());
        }
    }
    return ids;
}

void LaunchpadFolderView::resizeEvent(QResizeEvent* event)
{
    CellPaintedView::resizeEvent(event);
    layoutTile();
}

// Does nothing when CellGeometry gives no geometry for this size, so the previous layout stays.
// The geometry is in bottom-up coordinates and is flipped against the tile's height. The glass
// layer is synced after its widget moves. The content view takes the glass's frame, so previews
// are placed in glass-sized space.
void LaunchpadFolderView::layoutTile()
{
    const std::optional<CellGeometry::FolderTileGeometry> geometry = CellGeometry::folderTileGeometry(QSizeF(size()));
    if (!geometry) {
        return;
    }
    const QRectF glassFrame = platform::flippedRect(geometry->glassFrame, height());
    glassView_->setGeometry(glassFrame.toRect());
    glassView_->setCornerRadius(geometry->glassCornerRadius);
    glassView_->syncLayerFrame();
    contentView_->setGeometry(glassFrame.toRect());
    layoutPreviewIcons(geometry->glassSide);
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        highlightLayer_.setFrame(QRectF(rect()));
        highlightLayer_.setCornerRadius(geometry->highlightCornerRadius);
    }
    setNeedsDisplay();
}

// Rebuilds first when the display ids have changed, so that each index matches the current order.
// Frame and opacity both depend on the index; a missing layer is skipped, but its index is still
// used up. Frames are flipped within the glass side, because the content view is that size.
void LaunchpadFolderView::layoutPreviewIcons(qreal glassSide)
{
    const qreal scale = previewScale();
    if (displayAppIds() != previewIconOrder_) {
        rebuildPreviewLayers();
    }
    const CellGeometry::FolderPreviewGeometry geometry = CellGeometry::folderPreviewGeometry(glassSide, scale);
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    for (int i = 0; i < previewIconOrder_.size(); ++i) {
        const auto preview = previewIconLayers_.value(previewIconOrder_.at(i));
        if (!preview) {
            continue;
        }
        const QRectF frame = CellGeometry::folderPreviewFrame(geometry, i, scale);
        preview->layer.setFrame(platform::flippedRect(frame, glassSide));
        preview->layer.setOpacity(CellGeometry::folderPreviewOpacity(i));
    }
}

// Implicit animations are off, so frame and opacity changes apply at once; a display request
// repaints the whole tile.
void LaunchpadFolderView::configurePreviewLayer(platform::Layer& layer)
{
    layer.setImplicitAnimationsEnabled(false);
    layer.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
}

// Drops the layers and tokens of ids no longer shown. A load still pending for such an id then
// finds no matching token and is ignored. Layers for ids still present keep their images; new ids
// get fresh layers. Every icon is then requested again without forcing, so cached ones return at
// once.
void LaunchpadFolderView::rebuildPreviewLayers()
{
    const QStringList ids = displayAppIds();
    for (const QString& id : std::as_const(previewIconOrder_)) {
        if (!ids.contains(id)) {
            if (const auto preview = previewIconLayers_.take(id)) {
                preview->layer.setNeedsDisplayHandler({});
            }
            previewIconTokens_.remove(id);
        }
    }
    for (const QString& id : ids) {
        if (!previewIconLayers_.contains(id)) {
            auto preview = std::make_shared<PreviewIcon>();
            configurePreviewLayer(preview->layer);
            previewIconLayers_.insert(id, std::move(preview));
        }
    }
    previewIconOrder_ = ids;
    loadPreviewIcons(false);
}

// Reloads icons in place when the ids are unchanged, otherwise rebuilds. The layout afterwards
// gives any new layers their frames.
void LaunchpadFolderView::refreshPreviews()
{
    if (displayAppIds() == previewIconOrder_) {
        loadPreviewIcons(false);
    } else {
        rebuildPreviewLayers();
    }
    layoutTile();
}

// Unless forceReload is set, the memory cache is tried first, then, for an application whose
// source is unavailable, its stored icon, which is put back into the cache at its cost. An empty
// icon key skips both. Anything still missing is loaded asynchronously.
void LaunchpadFolderView::loadPreviewIcons(bool forceReload)
{
    if (!group_) {
        return;
    }
    AppIconRepository& repository = CellIconSource::repository();
    for (const LaunchpadAppPtr& app : group_->displayApps()) {
        if (!app) {
            continue;
        }
        const auto preview = previewIconLayers_.value(app->id());
        if (!preview) {
            continue;
        }
        if (!forceReload) {
            const QString key = AppIconRepository::iconKey(*app);
            const QImage cached = key.isEmpty() ? QImage() : repository.cache().object(key);
            if (!cached.isNull()) {
                preview->image = cached;
                setNeedsDisplay();
                continue;
            }
            if (app->isSourceUnavailable() && !key.isEmpty()) {
                const QImage stored = repository.readPersistentIcon(app->id());
                if (!stored.isNull()) {
                    repository.cache().setObject(key, stored, IconMemoryCache::costOf(stored));
                    preview->image = stored;
                    setNeedsDisplay();
                    continue;
                }
            }
        }
        // A new token replaces any earlier one for this application, so only the newest request's
        // image is applied.
        const QUuid token = QUuid::createUuid();
        previewIconTokens_.insert(app->id(), token);
        repository.loadIcon(*app, forceReload,
                            [self = QPointer<LaunchpadFolderView>(this), appId = app->id(), token](const QImage& image) {
                                if (self) {
                                    self->applyPreviewIcon(appId, token, image);
                                }
                            });
    }
}

// Ignores a token that is null or no longer the newest for the application, and an application
// that has left the order since the request.
void LaunchpadFolderView::applyPreviewIcon(const QString& appId, const QUuid& token, const QImage& image)
{
    if (previewIconTokens_.value(appId) != token || token.isNull()) {
        return;
    }
    const auto preview = previewIconLayers_.value(appId);
    if (preview && previewIconOrder_.contains(appId)) {
        preview->image = image;
        setNeedsDisplay();
    }
}

// An empty list forces a reload of every preview. Otherwise, if any displayed application's URL is
// listed, all previews are reloaded, not only the matching one; with no match nothing happens.
void LaunchpadFolderView::reloadPreviewIcons(const QList<QUrl>& urls)
{
    if (urls.isEmpty()) {
        loadPreviewIcons(true);
        return;
    }
    if (!group_) {
        return;
    }
    for (const LaunchpadAppPtr& app : group_->displayApps()) {
        if (app && urls.contains(app->url())) {
            loadPreviewIcons(true);
            return;
        }
    }
}

// Lays out first, so the frames match the current size. Icon frames are the layers' model frames
// shifted by the content view's origin in the window; the glass frame is mapped in the same way.
LaunchpadFolderView::PreviewFrames LaunchpadFolderView::previewIconFrames()
{
    layoutTile();
    PreviewFrames frames;
    const QWidget* top = window();
    const QPointF contentOrigin = contentView_->mapTo(top, QPointF(0, 0));
    for (const QString& id : std::as_const(previewIconOrder_)) {
        if (const auto preview = previewIconLayers_.value(id)) {
            frames.iconFrames.insert(id, preview->layer.frame().translated(contentOrigin));
        }
    }
    frames.glassFrame = QRectF(QPointF(mapTo(top, QPointF(glassView_->pos()))), QSizeF(glassView_->size()));
    frames.cornerRadius = glassView_->cornerRadius();
    return frames;
}

// Returns a widget without a parent, laid out from the current tile. The glass copies the tile
// glass's geometry, tint and corner radius. Previews copy each layer's model frame and opacity,
// with actions disabled, together with its image.
QWidget* LaunchpadFolderView::makeDragSnapshot(const QRectF& frame, double opacity)
{
    layoutTile();
    auto* snapshot = new FolderSnapshotView();
    snapshot->setGeometry(frame.toRect());
    snapshot->setAlphaValue(opacity);
    snapshot->glass = new TileGlassView(snapshot);
    snapshot->glass->setGeometry(glassView_->geometry());
    snapshot->glass->setTintColor(glassView_->tintColor());
    snapshot->glass->setCornerRadius(glassView_->cornerRadius());
    snapshot->glass->syncLayerFrame();
    snapshot->contentFrame = QRectF(glassView_->geometry());
    for (const QString& id : std::as_const(previewIconOrder_)) {
        const auto preview = previewIconLayers_.value(id);
        if (!preview) {
            continue;
        }
        auto copy = std::make_unique<PreviewIcon>();
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        copy->layer.setFrame(preview->layer.frame());
        copy->layer.setOpacity(preview->layer.opacity());
        copy->image = preview->image;
        snapshot->previews.push_back(std::move(copy));
    }
    return snapshot;
}

// Reads the presented transform before removing the running animation. If the drag leaves while
// the glass is half grown, it then shrinks from the scale on screen and does not jump. The model
// value is set without an implicit action, and one explicit ease-out animation runs from there to
// the target over mergeDuration.
void LaunchpadFolderView::updateMergeScale()
{
    glassView_->syncLayerFrame();
    platform::Layer& layer = glassView_->layer();
    const platform::LayerTransform target =
        isDraggingMerge_ ? platform::LayerTransform::scaling(mergeScale) : platform::LayerTransform::identity();
    const platform::LayerTransform from = layer.presentation().transform;
    layer.removeAnimation(kMergeScaleKey);
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        layer.setTransform(target);
    }
    platform::BasicAnimation grow(QStringLiteral("transform"));
    grow.setFromValue(from);
    grow.setToValue(target);
    grow.setDuration(mergeDuration);
    grow.setTimingFunction(platform::TimingFunction::easeOut());
    layer.add(grow, kMergeScaleKey);
}

// Not guarded by highlightHidden_, so each call clears the highlight's animations and sets it
// fully shown again, along with the glass tint.
void LaunchpadFolderView::showHighlight()
{
    highlightLayer_.removeAllAnimations();
    glassView_->setTintColor(AssetCatalog::colorNamed(QStringLiteral("FolderHighlight")));
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    highlightLayer_.setOpacity(1.0);
    highlightLayer_.setTransform(platform::LayerTransform::identity());
    highlightHidden_ = false;
    setNeedsDisplay();
}

// Returns early when the highlight is already hidden. Otherwise it resets the glass tint to an
// invalid QColor and hides the plate at once.
void LaunchpadFolderView::hideHighlight()
{
    if (highlightHidden_) {
        return;
    }
    highlightLayer_.removeAllAnimations();
    glassView_->setTintColor(QColor());
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    highlightLayer_.setOpacity(0.0);
    highlightLayer_.setTransform(platform::LayerTransform::identity());
    highlightHidden_ = true;
    setNeedsDisplay();
}

// No menu while the tile is pressed.
QMenu* LaunchpadFolderView::menuForEvent()
{
    if (isPressed_) {
        return nullptr;
    }
    return makeFolderMenu();
}

// The menu has no parent. Each action is connected with the menu as its context, so the connection
// ends when the menu is destroyed, and the QPointer skips the action if the tile is gone by then.
QMenu* LaunchpadFolderView::makeFolderMenu()
{
    auto* menu = new LauncherMenu(QStringLiteral("AppMenu"));
    const auto add = [this, menu](const char* title, const QString& symbol, void (LaunchpadFolderView::*action)()) {
        QAction* item = menu->addAction(localized(title, "Menu Item"));
        item->setIcon(LauncherMenu::symbolIcon(symbol));
        item->setEnabled(true);
        QPointer<LaunchpadFolderView> self(this);
        connect(item, &QAction::triggered, menu, [self, action] {
            if (self) {
                (self.data()->*action)();
            }
        });
    };
    add("Open", QStringLiteral("arrow.up.forward.app"), &LaunchpadFolderView::openFolder);
    menu->addSeparator();
    add("Rename", QStringLiteral("pencil"), &LaunchpadFolderView::renameFolder);
    menu->addSeparator();
    add("Ungroup", QStringLiteral("folder.badge.minus"), &LaunchpadFolderView::ungroupFolder);
    return menu;
}

// Acts only when an enclosing cell holds a folder group; the host opens it, with the pointer as
// the source.
void LaunchpadFolderView::openFolder()
{
    LaunchpadGroupView* cell = enclosingCell(this);
    if (!cell || !cell->group() || !cell->group()->isFolder()) {
        return;
    }
    if (LaunchpadCellHost* host = LaunchpadCellHost::enclosing(cell)) {
        host->openFolder(cell, IconPrimaryActionSource::pointer);
    }
}

void LaunchpadFolderView::renameFolder()
{
    if (LaunchpadGroupView* cell = enclosingCell(this)) {
        cell->beginRename();
    }
}

// Goes to the shared data manager directly, not through the host's tile services.
void LaunchpadFolderView::ungroupFolder()
{
    if (group_) {
        LaunchpadDataManager::shared().ungroupFolder(group_);
    }
}

// Paints the highlight first, then the glass, then the previews. The previews are clipped to the
// content view's rectangle intersected with any existing clip, and shifted there because their
// frames are relative to the content view.
void LaunchpadFolderView::paintContent(QPainter& painter)
{
    paintHighlight(painter);
    glassView_->paintInParent(painter);
    // The previews sit in the content view, which clips them and does not grow with the glass.
    painter.save();
    const QRectF content(contentView_->geometry());
    painter.setClipRect(content, Qt::IntersectClip);
    painter.translate(content.topLeft());
    for (const QString& id : std::as_const(previewIconOrder_)) {
        if (const auto preview = previewIconLayers_.value(id)) {
            paintPreview(painter, preview->layer.presentation(), preview->image);
        }
    }
    painter.restore();
}

} // namespace ambrix

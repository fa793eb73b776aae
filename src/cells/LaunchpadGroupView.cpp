/*
 * A launcher grid cell that holds one group and shows either an application tile or a folder tile
 * as its child content view, with a title below it that can be edited in place. New group values
 * go through applyGroup, which compares content signatures and then either refreshes the existing
 * tile or rebuilds it when the cell switches between application and folder. The pressed,
 * highlight, merge and uninstall flags live here and updateVisualState pushes them onto the
 * current tile. Layout is deferred to the main queue and places tile, title and editor from
 * CellGeometry frames, flipped against the cell's height. Uninstall-mode jiggle is two layers
 * whose presentation transforms are applied to the painter before the tile and title are painted,
 * and pointer events drive clicks, renames, drags and the long press that enters uninstall mode.
 */
#include "cells/LaunchpadGroupView.h"

#include "app/LauncherWindow.h"
#include "app/LaunchpadConfig.h"
#include "catalog/LaunchpadDataManager.h"
#include "catalog/ShownTitle.h"
#include "cells/AppIconDraggingDelegate.h"
#include "cells/AppTileMenu.h"
#include "cells/CellAnimation.h"
#include "cells/CellGeometry.h"
#include "cells/LaunchpadAppIconView.h"
#include "cells/LaunchpadAppView.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadFolderView.h"
#include "cells/TileGlassView.h"
#include "cells/UninstallButton.h"
#include "controls/LaunchTextFieldView.h"
#include "controls/LaunchpadTextField.h"
#include "platform/anim/KeyframeAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/ui/FlippedGeometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <cmath>

namespace ambrix {

// Keys under which the jiggle animations are added; startJiggle, updateJiggle and isJiggling all
// look the animations up by these keys, so adding and removing must use the same ones.
const QString LaunchpadGroupView::jiggleRotationKey = QStringLiteral("ambrix.uninstall.jiggle.rotation");
const QString LaunchpadGroupView::jiggleBounceKey = QStringLiteral("ambrix.uninstall.jiggle.bounce");

namespace {

// A turn about `centre` by an angle given y-up (positive: counter-clockwise on screen). The layers
// are in Qt's y-down coordinates, where the same turn has the opposite sign.
platform::LayerTransform turnAbout(double yUpAngle, const QPointF& centre)
{
    // For example, a y-up angle of 0.03 becomes a turn of -0.03 in the layer's y-down space.
    return platform::LayerTransform::rotated(-yUpAngle, centre);
}

platform::LayerTransform verticalOffset(double yUpOffset)
{
    // Positive y-up offsets move upward on screen, so 2 becomes a Qt translation of (0, -2).
    return platform::LayerTransform::translated(0, -yUpOffset);
}

void removeTileAnimations(QWidget* tile)
{
    // Clears every animated layer of whichever tile kind is passed; a null tile or any other
    // widget type matches neither cast and nothing happens.
    if (auto* app = qobject_cast<LaunchpadAppView*>(tile)) {
        app->highlightLayer().removeAllAnimations();
        app->mergeView()->layer().removeAllAnimations();
        app->uninstallButton()->layer().removeAllAnimations();
        app->iconView()->imageLayer().removeAllAnimations();
        app->iconView()->unavailableBadge().removeAllAnimations();
    } else if (auto* folder = qobject_cast<LaunchpadFolderView*>(tile)) {
        folder->highlightLayer().removeAllAnimations();
        folder->glassView()->layer().removeAllAnimations();
    }
}

} // namespace

LaunchpadGroupView::LaunchpadGroupView(LaunchpadGroupPtr group, QWidget* parent)
    : CellPaintedView(parent), group_(std::move(group))
{
    // Every other method reads group_ without a null check, so the cell must be built with a
    // group.
    Q_ASSERT(group_);
    setupViews();
}

LaunchpadGroupView::~LaunchpadGroupView()
{
    // The display handlers capture `this`, and a pending long press would call back into the cell,
    // so both are cut before the members go away.
    platform::cancelAndReset(uninstallLongPressWorkItem_);
    jiggleLayer_.setNeedsDisplayHandler({});
    jiggleBounceLayer_.setNeedsDisplayHandler({});
    titleLayer_.setNeedsDisplayHandler({});
    if (titleEditorView_) {
        titleEditorView_->onEditingFinished = nullptr;
    }
}

void LaunchpadGroupView::setupViews()
{
    // Any change to the jiggle layers, including each animation frame, only asks the cell to
    // repaint, because the transforms are applied while painting, not to widgets.
    jiggleBounceLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
    jiggleLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });
    {
        platform::TransactionScope scope;
        // Actions are disabled so that setting the anchor does not start an implicit animation.
        scope.setDisableActions(true);
        jiggleBounceLayer_.setAnchorPoint(QPointF(0, 0));
        jiggleLayer_.setAnchorPoint(QPointF(0, 0));
    }

    titleLayer_.setWrapped(false);
    titleLayer_.setTruncationMode(NonAnimatingTextLayer::TruncationMode::middle);
    titleLayer_.setAlignment(Qt::AlignHCenter);
    titleLayer_.setFont(LaunchpadConfig::labelFont());
    titleLayer_.setForegroundColor(Qt::white);
    titleLayer_.setShadow(LaunchpadConfig::labelShadow());
    // The title is drawn at the primary screen's pixel ratio but never below 2: a ratio of 1.0
    // gives 2.0 and 3.0 stays 3.0; with no screen it stays 2.0.
    qreal scale = 2.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        scale = screen->devicePixelRatio();
    }
    titleLayer_.setContentsScale(std::max<qreal>(2.0, scale));
    titleLayer_.setNeedsDisplayHandler([this] { setNeedsDisplay(); });

    rebuildContent();
}

LaunchTextFieldView* LaunchpadGroupView::titleEditorView() const
{
    if (titleEditorView_) {
        return titleEditorView_;
    }
    // The editor is created lazily, on the first call, even from const callers, so cells that are
    // never renamed carry no text field.
    auto* self = const_cast<LaunchpadGroupView*>(this);
    titleEditorView_ = new LaunchTextFieldView(self);
    titleEditorView_->setFont(LaunchpadConfig::labelFont());
    titleEditorView_->titleField()->setFont(LaunchpadConfig::labelFont());
    titleEditorView_->titleField()->setStringValue(group_->displayTitle());
    titleEditorView_->updateGeometry();
    titleEditorView_->hide();
    // The callback holds a weak pointer, so an edit that finishes after the cell is gone does
    // nothing.
    titleEditorView_->onEditingFinished = [weakSelf = QPointer<LaunchpadGroupView>(self)](bool committed) {
        if (weakSelf) {
            weakSelf->endRename(committed);
        }
    };
    if (contentView_) {
        // The tile is kept below the editor so the field draws over the tile when they overlap.
        contentView_->stackUnder(titleEditorView_);
    }
    titleEditorView_->setGeometry(platform::flippedRect(cellFrames().editor, height()).toRect());
    return titleEditorView_;
}

// --- Delegate and flags ---------------------------------------------------------------------

AppIconDraggingDelegate* LaunchpadGroupView::draggingDelegate() const
{
    // A delegate that is a QObject and went away counts as none.
    if (draggingDelegateIsObject_ && !draggingDelegateObject_) {
        return nullptr;
    }
    return draggingDelegate_;
}

void LaunchpadGroupView::setDraggingDelegate(AppIconDraggingDelegate* delegate)
{
    // The QObject side of the delegate is tracked by a QPointer so its deletion is noticed; a
    // delegate that is not a QObject is returned as stored.
    draggingDelegate_ = delegate;
    draggingDelegateObject_ = delegate ? dynamic_cast<QObject*>(delegate) : nullptr;
    draggingDelegateIsObject_ = !draggingDelegateObject_.isNull();
}

void LaunchpadGroupView::setDragging(bool on)
{
    if (on == isDragging_) {
        return;
    }
    isDragging_ = on;
    // While its tile is being dragged the cell itself is fully transparent and comes back at alpha
    // 1 when the drag ends; repeating the current value does nothing.
    alpha_ = on ? 0.0 : 1.0;
    setAlphaValue(alpha_);
}

void LaunchpadGroupView::setDraggingMerge(bool on)
{
    // Like the highlight and pressed setters below, state is only pushed to the tile when the flag
    // changes.
    if (on != isDraggingMerge_) {
        isDraggingMerge_ = on;
        updateVisualState();
    }
}

void LaunchpadGroupView::setHighlight(bool on)
{
    if (on != isHighlight_) {
        isHighlight_ = on;
        updateVisualState();
    }
}

void LaunchpadGroupView::setPressed(bool on)
{
    if (on != isPressed_) {
        isPressed_ = on;
        updateVisualState();
    }
}

void LaunchpadGroupView::setUninstallMode(bool on)
{
    if (on != isUninstallMode_) {
        isUninstallMode_ = on;
        // Jiggle is started or stopped before the tile receives the new flag.
        updateJiggle();
        updateVisualState();
    }
}

void LaunchpadGroupView::setItemSide(qreal side)
{
    // A new side only marks the layout dirty; the frames are recomputed by the queued layout.
    if (side != itemSide_) {
        itemSide_ = side;
        setNeedsLayout();
    }
}

LaunchpadAppView* LaunchpadGroupView::appView() const
{
    // Null when the content is a folder tile; folderView is the mirror case.
    return qobject_cast<LaunchpadAppView*>(contentView_);
}

LaunchpadFolderView* LaunchpadGroupView::folderView() const
{
    return qobject_cast<LaunchpadFolderView*>(contentView_);
}

LaunchpadCellHost* LaunchpadGroupView::host() const
{
    return LaunchpadCellHost::enclosing(this);
}

// --- Content ----------------------------------------------------------------------------------

void LaunchpadGroupView::rebuildContent()
{
    // Replaces the tile with a new one of the kind the group calls for, reusing the shared group
    // pointer.
    if (contentView_) {
        // The old tile may be on the stack (its menu action led here): it goes once it returns.
        contentView_->hide();
        contentView_->deleteLater();
        contentView_ = nullptr;
    }
    if (group_->isFolder()) {
        contentView_ = new LaunchpadFolderView(group_, this);
    } else {
        contentView_ = new LaunchpadAppView(group_, this);
    }
    // Unplaced until the next layout (a child widget would otherwise start at 100 × 30).
    contentView_->setGeometry(QRect());
    contentView_->show();
    if (titleEditorView_) {
        contentView_->stackUnder(titleEditorView_);
    }
    updateVisualState();
    updateTitle();
    updateTitleEditorVisibility();
    // Recording the signature lets applyGroup skip later updates that change nothing shown.
    renderedContentSignature_ = GroupContentSignature::of(*group_);
    setNeedsLayout();
}

void LaunchpadGroupView::applyGroup(const LaunchpadGroupPtr& group)
{
    if (!group) {
        return;
    }
    // Three outcomes: an equal signature returns untouched; the same isFolder with other contents
    // updates the tile in place; a switch between folder and application, or no recorded
    // signature, rebuilds the tile.
    const GroupContentSignature signature = GroupContentSignature::of(*group);
    if (renderedContentSignature_ && *renderedContentSignature_ == signature) {
        return;
    }
    copyGroupValues(*group);
    if (renderedContentSignature_ && renderedContentSignature_->isFolder == signature.isFolder) {
        configureIcon();
        renderedContentSignature_ = signature;
    } else {
        rebuildContent();
    }
}

void LaunchpadGroupView::copyGroupValues(const LaunchpadGroup& group)
{
    // Copying a group onto itself is skipped. Otherwise the values go into group_, the same object
    // the tile was built with, so the tile reads them directly.
    if (&group == group_.get()) {
        return;
    }
    group_->setName(group.name());
    group_->setApps(group.apps());
    group_->setOrder(group.order());
    group_->setPage(group.page());
    group_->setIsFolder(group.isFolder());
}

void LaunchpadGroupView::configureIcon()
{
    if (LaunchpadAppView* app = appView()) {
        // An application cell with an empty app list configures its icon with null.
        app->iconView()->configure(group_->apps().isEmpty() ? nullptr : group_->apps().first());
        app->layoutTile();
    } else if (LaunchpadFolderView* folder = folderView()) {
        folder->refreshPreviews();
    }
    updateVisualState();
    updateTitle();
    updateTitleEditorVisibility();
    setNeedsLayout();
}

void LaunchpadGroupView::updateVisualState()
{
    // The application tile takes all four flags on every call.
    if (LaunchpadAppView* app = appView()) {
        app->setHighlight(isHighlight_);
        app->setPressed(isPressed_);
        app->setDraggingMerge(isDraggingMerge_);
        app->setUninstallMode(isUninstallMode_);
    }
    if (LaunchpadFolderView* folder = folderView()) {
        // The folder tile only hears about changes, since showHighlight, hideHighlight and
        // updateMergeScale start animations from what is shown now; it takes no uninstall flag.
        if (folder->isHighlight() != isHighlight_) {
            folder->setHighlight(isHighlight_);
            if (isHighlight_) {
                folder->showHighlight();
            } else {
                folder->hideHighlight();
            }
        }
        // Pressed only keeps the folder menu away.
        folder->setPressed(isPressed_);
        if (folder->isDraggingMerge() != isDraggingMerge_) {
            folder->setDraggingMerge(isDraggingMerge_);
            folder->updateMergeScale();
        }
    }
}

void LaunchpadGroupView::prepareForReuse()
{
    // Resets state and then detaches the cell from its parent before it goes back to the pool.
    resetForPool();
    setParent(nullptr);
}

void LaunchpadGroupView::resetForPool()
{
    // Flags go through their setters so the tile is updated too; the uninstall mode is left as it
    // is.
    setDraggingDelegate(nullptr);
    setDragging(false);
    setDraggingMerge(false);
    setHighlight(false);
    setPressed(false);
    platform::cancelAndReset(uninstallLongPressWorkItem_);
    mouseDownPoint_.reset();
    didTriggerUninstallLongPress_ = false;
    // Pending long press and all jiggle and tile animations are dropped so a reused cell starts
    // still.
    removeAllAnimations();
}

void LaunchpadGroupView::removeAllAnimations()
{
    jiggleBounceLayer_.removeAllAnimations();
    jiggleLayer_.removeAllAnimations();
    removeTileAnimations(contentView_);
    // Transforms return to identity with actions disabled, so the reset is not animated.
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    jiggleBounceLayer_.setTransform(platform::LayerTransform::identity());
    jiggleLayer_.setTransform(platform::LayerTransform::identity());
}

void LaunchpadGroupView::performPrimaryAction(IconPrimaryActionSource source)
{
    // Folders ask the enclosing grid to open them; with no grid the click does nothing.
    if (group_->isFolder()) {
        if (LaunchpadCellHost* grid = host()) {
            grid->openFolder(this, source);
        }
        return;
    }
    const LaunchpadAppPtr app = group_->apps().isEmpty() ? nullptr : group_->apps().first();
    // A missing application or one whose source is unavailable does not open.
    if (!app || app->isSourceUnavailable()) {
        return;
    }
    if (LaunchpadAppView* tile = appView()) {
        tile->iconView()->playOpenAnimation();
    }
    if (LauncherWindow::isInstalled() && LauncherWindow::shared().isVisible()) {
        // The hide lasts in proportion to how much of the launcher is still seen; the application
        // opens once the launcher is gone.
        LauncherWindow::shared().dismissLauncher([app] { app->open(); });
    } else {
        app->open();
    }
}

QWidget* LaunchpadGroupView::makeDragPreview(double opacity)
{
    // Pending layout runs first so the tile's geometry is current.
    layoutIfNeeded();
    QRectF frame(contentView_->geometry());
    // The tile is given an empty rectangle until the first layout, so in that case the whole
    // cell's rectangle is used instead.
    if (frame.isNull() || (frame.x() == 0 && frame.y() == 0 && frame.width() == 0 && frame.height() == 0)) {
        frame = QRectF(rect());
    }
    if (LaunchpadFolderView* folder = folderView()) {
        return folder->makeDragSnapshot(frame, opacity);
    }
    if (LaunchpadAppView* app = appView()) {
        LaunchpadAppIconView* copy = app->iconView()->makeIconCopy(frame);
        copy->setAlphaValue(opacity);
        return copy;
    }
    // A cell with neither tile kind still returns an empty widget of the same frame, so callers
    // always get a widget.
    auto* empty = new QWidget();
    empty->setGeometry(frame.toRect());
    return empty;
}

void LaunchpadGroupView::refreshFolderPreviewIfNeeded(const QStringList& appIds)
{
    if (!group_->isFolder()) {
        return;
    }
    if (LaunchpadFolderView* folder = folderView()) {
        // When the preview order no longer matches the given ids the whole tile is rebuilt rather
        // than patched.
        if (folder->previewIconOrder() != appIds) {
            rebuildContent();
        }
    }
}

void LaunchpadGroupView::reloadIcons(const QList<QUrl>& urls)
{
    // Forwards icon reloads to whichever tile kind is showing.
    if (LaunchpadAppView* app = appView()) {
        app->iconView()->reloadIcon(urls);
    } else if (LaunchpadFolderView* folder = folderView()) {
        folder->reloadPreviewIcons(urls);
    }
}

// --- Title and rename -------------------------------------------------------------------------

void LaunchpadGroupView::updateTitle()
{
    titleLayer_.setString(group_->displayTitle());
}

QString LaunchpadGroupView::titleText() const
{
    // The layer holds group_->displayTitle(), as set by updateTitle.
    return titleLayer_.string();
}

QRectF LaunchpadGroupView::titleTextFrame() const
{
    const QString text = titleText();
    // An empty title has no frame, so mousePressEvent never treats a press as a title hit.
    if (text.isEmpty()) {
        return QRectF();
    }
    // The text width in the label font lets CellGeometry fit the hit frame to the drawn text
    // inside the wider title layer.
    const qreal width = QFontMetricsF(LaunchpadConfig::labelFont()).horizontalAdvance(text);
    return CellGeometry::titleTextFrame(titleLayer_.frame(), width, false);
}

void LaunchpadGroupView::updateTitleEditorVisibility()
{
    if (!titleEditorView_) {
        // Never edited: nothing hides the title.
        titleLayer_.setHidden(false);
        return;
    }
    const bool editing = titleEditorView_->isEditing();
    // When not editing, the field is reset to the current title, so the next edit starts from what
    // the cell shows, and the editor is hidden.
    if (!editing) {
        titleEditorView_->titleField()->setStringValue(group_->displayTitle());
        titleEditorView_->updateGeometry();
        titleEditorView_->hide();
    } else {
        titleEditorView_->show();
        titleEditorView_->raise();
    }
    // The title layer and the editor are never both shown.
    titleLayer_.setHidden(editing);
}

bool LaunchpadGroupView::canRename() const
{
    // Folders can always be renamed; an application cell only when it has a first application that
    // is not hidden.
    if (group_->isFolder()) {
        return true;
    }
    return !group_->apps().isEmpty() && !group_->apps().first()->hidden();
}

void LaunchpadGroupView::beginRename()
{
    if (!canRename()) {
        return;
    }
    LaunchTextFieldView* editor = titleEditorView();
    if (!editor->isEditing()) {
        // The editor is shown before it asks for the keyboard focus, which a hidden field
        // would not get.
        editor->show();
    }
    editor->beginEditing();
    updateTitleEditorVisibility();
}

void LaunchpadGroupView::endRename(bool committed)
{
    // An application hidden while its title was edited keeps its name: nothing would keep it.
    if (committed && canRename()) {
        const QString text = titleEditorView_->titleField()->text();
        LaunchpadDataManager& data = LaunchpadCellHost::tileServicesFor(this).dataManager();
        // The catalogue changes its own cell or application and publishes at once; the update
        // brings the new title into this cell. A title too long to show whole was given to the
        // field cut: committed untouched, the whole of it is kept.
        if (group_->isFolder()) {
            data.renameGroup(group_->id(), committedTitle(text, group_->name()));
        } else {
            // canRename has just confirmed the app list is not empty.
            const LaunchpadAppPtr& app = group_->apps().first();
            data.setAppAlias(app->id(), committedTitle(text, app->alias().isEmpty() ? app->name() : app->alias()));
        }
    }
    // A rescan put off while the title was edited waits no longer, whichever way the edit ended.
    if (LaunchpadCellHost* grid = host()) {
        grid->runDeferredApplicationRescan();
    }
    updateTitleEditorVisibility();
    updateTitle();
}

// --- Jiggle -----------------------------------------------------------------------------------

void LaunchpadGroupView::layoutJiggleContainers()
{
    // Both jiggle layers cover the whole cell with anchor and position at the origin, so their
    // transforms turn and shift about the explicit centre given in startJiggle.
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    const QRectF bounds(0, 0, width(), height());
    for (platform::Layer* layer : {&jiggleBounceLayer_, &jiggleLayer_}) {
        layer->setBounds(bounds);
        layer->setAnchorPoint(QPointF(0, 0));
        layer->setPosition(QPointF(0, 0));
    }
}

void LaunchpadGroupView::updateJiggle()
{
    // Entering uninstall mode starts the jiggle; leaving it removes both keyed animations and
    // snaps the transforms back without animation.
    if (isUninstallMode_) {
        startJiggle();
        return;
    }
    jiggleLayer_.removeAnimation(jiggleRotationKey);
    jiggleBounceLayer_.removeAnimation(jiggleBounceKey);
    platform::TransactionScope scope;
    scope.setDisableActions(true);
    jiggleLayer_.setTransform(platform::LayerTransform::identity());
    jiggleBounceLayer_.setTransform(platform::LayerTransform::identity());
}

bool LaunchpadGroupView::isJiggling() const
{
    // True while either keyed animation is still attached.
    return jiggleLayer_.animation(jiggleRotationKey) || jiggleBounceLayer_.animation(jiggleBounceKey);
}

void LaunchpadGroupView::startJiggle()
{
    // A cell with no size is skipped; layoutIfNeeded calls this again once the cell has been
    // sized.
    if (width() <= 0 || height() <= 0) {
        return;
    }
    layoutJiggleContainers();
    // Running animations are kept so repeated layouts do not restart the jiggle's phase.
    if (jiggleLayer_.animation(jiggleRotationKey) || jiggleBounceLayer_.animation(jiggleBounceKey)) {
        return;
    }
    {
        platform::TransactionScope scope;
        scope.setDisableActions(true);
        jiggleLayer_.setTransform(platform::LayerTransform::identity());
        jiggleBounceLayer_.setTransform(platform::LayerTransform::identity());
    }
    // Parameters are drawn from the system random generator on each start, so each cell gets its
    // own angle, bounce, durations and begin offset.
    const CellGeometry::JiggleParameters p = CellGeometry::JiggleParameters::draw(*QRandomGenerator::system());
    const QPointF centre(width() / 2.0, height() / 2.0);

    platform::KeyframeAnimation rotation(QStringLiteral("transform"));
    // The rotation swings from -angle to +angle about the cell's centre, reverses and repeats
    // forever; it is not removed when a cycle completes.
    rotation.setValues({turnAbout(-p.angle, centre), turnAbout(p.angle, centre)});
    rotation.setDuration(p.rotationDuration);
    rotation.setAutoreverses(true);
    rotation.setRepeatCount(platform::Animation::infinity);
    rotation.setBeginOffset(p.offset);
    rotation.setTimingFunction(platform::TimingFunction::easeInEaseOut());
    rotation.setRemovedOnCompletion(false);

    platform::KeyframeAnimation bounce(QStringLiteral("transform"));
    // The bounce shifts between +bounce and -bounce vertically on the outer layer, with its own
    // duration and the same begin offset.
    bounce.setValues({verticalOffset(p.bounce), verticalOffset(-p.bounce)});
    bounce.setDuration(p.bounceDuration);
    bounce.setAutoreverses(true);
    bounce.setRepeatCount(platform::Animation::infinity);
    bounce.setBeginOffset(p.offset);
    bounce.setTimingFunction(platform::TimingFunction::easeInEaseOut());
    bounce.setRemovedOnCompletion(false);

    jiggleLayer_.add(rotation, jiggleRotationKey);
    jiggleBounceLayer_.add(bounce, jiggleBounceKey);
}

// --- Layout -----------------------------------------------------------------------------------

void LaunchpadGroupView::setNeedsLayout()
{
    needsLayout_ = true;
    // Calls made before the queued block runs share one layout pass; the weak pointer skips it if
    // the cell has been deleted.
    if (layoutScheduled_) {
        return;
    }
    layoutScheduled_ = true;
    platform::DispatchQueue::main().async([self = QPointer<LaunchpadGroupView>(this)] {
        if (self) {
            self->layoutScheduled_ = false;
            self->layoutIfNeeded();
        }
    });
}

void LaunchpadGroupView::layoutIfNeeded()
{
    if (!needsLayout_) {
        return;
    }
    needsLayout_ = false;
    // After laying out, a cell in uninstall mode starts jiggling if it could not earlier for want
    // of a size.
    layoutJiggleContainers();
    layoutContent();
    if (isUninstallMode_) {
        startJiggle();
    }
}

void LaunchpadGroupView::resizeEvent(QResizeEvent* event)
{
    CellPaintedView::resizeEvent(event);
    // A resize lays the cell out at once instead of waiting for the queue.
    needsLayout_ = true;
    layoutIfNeeded();
}

void LaunchpadGroupView::hideEvent(QHideEvent* event)
{
    CellPaintedView::hideEvent(event);
    // Out of view (its page, the pool, the closed launcher): the title is drawn again when shown.
    titleLayer_.releasePicture();
}

QRectF LaunchpadGroupView::tileFrame() const
{
    // An empty rectangle when there is no tile.
    return contentView_ ? QRectF(contentView_->geometry()) : QRectF();
}

CellGeometry::CellFrames LaunchpadGroupView::cellFrames() const
{
    // Frames depend on the cell size, the item side and the title's line height.
    return CellGeometry::cellFrames(QSizeF(size()), itemSide_, titleLayer_.lineHeight());
}

void LaunchpadGroupView::layoutContent()
{
    const qreal height = this->height();
    const CellGeometry::CellFrames frames = cellFrames();
    if (contentView_) {
        // Frames from CellGeometry are flipped against the cell's height into Qt's coordinates
        // before being applied.
        contentView_->setGeometry(platform::flippedRect(frames.tile, height).toRect());
        // A widget that is not shown hears of its new size only when it is: lay the tile out now.
        if (LaunchpadAppView* app = appView()) {
            app->layoutTile();
        } else if (LaunchpadFolderView* folder = folderView()) {
            folder->layoutTile();
        }
    }
    titleLayer_.setFrame(platform::flippedRect(frames.title, height));
    if (titleEditorView_) {
        titleEditorView_->setGeometry(platform::flippedRect(frames.editor, height).toRect());
    }
    setNeedsDisplay();
}

// --- Pointer ----------------------------------------------------------------------------------

QPointF LaunchpadGroupView::dragGrabOffset() const
{
    // The grab offset comes from the tile frame and the recorded press point, which may be unset.
    return CellGeometry::dragGrabOffset(tileFrame(), mouseDownPoint_);
}

void LaunchpadGroupView::scheduleUninstallLongPress()
{
    // Any earlier pending long press is cancelled first, so at most one is waiting; none is
    // scheduled unless the tile is pressed and uninstall mode is off.
    platform::cancelAndReset(uninstallLongPressWorkItem_);
    if (!isPressed_ || isUninstallMode_) {
        return;
    }
    uninstallLongPressWorkItem_ = platform::DispatchWorkItem::make([self = QPointer<LaunchpadGroupView>(this)] {
        if (self) {
            self->handleUninstallLongPress();
        }
    });
    platform::DispatchQueue::main().asyncAfter(longPressDelay, uninstallLongPressWorkItem_);
}

void LaunchpadGroupView::handleUninstallLongPress()
{
    uninstallLongPressWorkItem_.reset();
    // A press released since scheduling, or a cell that is its own window because it has no
    // parent, as after prepareForReuse, does nothing.
    if (!isPressed_ || window() == this) {
        return;
    }
    // The flag tells mouseReleaseEvent that this press already acted and must not also open the
    // tile.
    didTriggerUninstallLongPress_ = true;
    if (LaunchpadCellHost* grid = host()) {
        grid->enterUninstallMode();
    }
}

void LaunchpadGroupView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button is handled; other buttons pass to the widgets behind.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF p = event->position();
    didTriggerUninstallLongPress_ = false;
    // A press on the drawn title of a renamable cell starts the rename instead of pressing the
    // tile, and no press point is kept.
    if (canRename() && !titleText().isEmpty() && CellGeometry::titleHit(titleTextFrame(), p)) {
        beginRename();
        mouseDownPoint_.reset();
        setPressed(false);
        event->accept();
        return;
    }
    // Only presses inside the tile frame count as pressing the cell.
    const bool pressed = tileFrame().contains(p);
    setPressed(pressed);
    mouseDownPoint_ = pressed ? std::optional<QPointF>(p) : std::nullopt;
    scheduleUninstallLongPress();
    if (pressed) {
        event->accept();
    } else {
        // Presses beside the tile belong to the grid behind the cell.
        event->ignore();
    }
}

void LaunchpadGroupView::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are ignored unless a press started on the tile and no drag is under way.
    if (!isPressed_ || isDragging_) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF p = event->position();
    const QPointF start = mouseDownPoint_.value_or(p);
    // Nothing happens until CellGeometry::startsDrag reports that the pointer has moved far enough
    // from the press point.
    if (!CellGeometry::startsDrag(start, p)) {
        return;
    }
    // Once a drag begins the long press is cancelled, so dragging never enters uninstall mode;
    // without a delegate no drag starts.
    platform::cancelAndReset(uninstallLongPressWorkItem_);
    const QPointF offset = dragGrabOffset();
    if (AppIconDraggingDelegate* delegate = draggingDelegate()) {
        delegate->beginDragging(this, offset);
    }
}

void LaunchpadGroupView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Three cases follow: after a long press the release only clears the press; without a drag a
    // pressed tile performs its primary action; after a drag the delegate is told the drag ended,
    // unless the grid reports it already has.
    platform::cancelAndReset(uninstallLongPressWorkItem_);
    if (didTriggerUninstallLongPress_) {
        setPressed(false);
        mouseDownPoint_.reset();
        didTriggerUninstallLongPress_ = false;
        event->accept();
        return;
    }
    if (!isDragging_) {
        if (isPressed_) {
            event->accept();
            performPrimaryAction(IconPrimaryActionSource::pointer);
            setPressed(false);
        } else {
            event->ignore();
        }
        return;
    }
    event->accept();
    setPressed(false);
    mouseDownPoint_.reset();
    LaunchpadCellHost* grid = host();
    if (grid && !grid->draggingEnded()) {
        if (AppIconDraggingDelegate* delegate = draggingDelegate()) {
            delegate->endDragging(false);
        }
    }
}

// --- Painting ---------------------------------------------------------------------------------

void LaunchpadGroupView::paintContent(QPainter& painter)
{
    // Save and restore keep the jiggle transforms from leaking into whatever the painter draws
    // after this cell.
    painter.save();
    // Bounce outside, turn inside: both painted, never applied to the widgets.
    CellAnimation::applyLayer(painter, jiggleBounceLayer_.presentation());
    CellAnimation::applyLayer(painter, jiggleLayer_.presentation());
    // The tile is painted through the transformed painter only when it is a CellPaintedView.
    if (auto* tile = qobject_cast<CellPaintedView*>(contentView_)) {
        paintSubview(painter, tile);
    }
    // The title picture has a transparent shadow margin all round, so the smooth transform alone
    // keeps its turned edges soft; the antialiased fill would only cost time.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The title is painted under the same jiggle transforms as the tile, so both move together.
    titleLayer_.paint(painter);
    painter.restore();
}

} // namespace ambrix

#pragma once

#include "app/SettingsEnums.h"
#include "catalog/LaunchpadGroup.h"
#include "cells/CellGeometry.h"
#include "cells/CellPaintedView.h"
#include "cells/GroupContentSignature.h"
#include "controls/NonAnimatingTextLayer.h"
#include "platform/anim/Layer.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QList>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace ambrix {

class AppIconDraggingDelegate;
class LaunchTextFieldView;
class LaunchpadAppView;
class LaunchpadCellHost;
class LaunchpadFolderView;

// One cell of the grid: a single application as an app tile or a folder as a folder tile, with the
// group's title underneath. The grid creates, places and pools the cells, pushes new group values
// (applyGroup) and interaction states into them, and hears from them when a tile drag starts and
// ends (AppIconDraggingDelegate). The cell turns pointer input into a press, a 0.55 s long press
// (uninstall mode), a drag start after 4 points of movement, an in-place rename of its title, or
// the tile's primary action. In uninstall mode the tile and its title jiggle.
//
// The interaction flags act when their value changes. The jiggle's turn and bounce live on two
// layers of the cell (jiggleLayer, jiggleBounceLayer) and are painted with the tile; the widgets
// themselves never move, so hit testing reads model geometry.
//
// Public geometry (frames, points) is in Qt coordinates of the cell. Main thread only.
class LaunchpadGroupView : public CellPaintedView {
    Q_OBJECT

public:
    static constexpr double longPressDelay = 0.55;
    static constexpr double dragThreshold = 4.0;
    // How far around the title's text a press starts a rename.
    static constexpr double titleHitSlopX = 6.0;
    static constexpr double titleHitSlopY = 2.0;
    static const QString jiggleRotationKey; // "ambrix.uninstall.jiggle.rotation"
    static const QString jiggleBounceKey;   // "ambrix.uninstall.jiggle.bounce"

    // `group` becomes the cell's own: the grid hands each cell a group object of its own (a copy
    // of the display model's), never one the display model holds, since the cell copies new values
    // into it. The cell changes nothing else: a title edit goes to the display model, whose update
    // brings the new title back.
    explicit LaunchpadGroupView(LaunchpadGroupPtr group, QWidget* parent = nullptr);
    ~LaunchpadGroupView() override;

    // The cell keeps this one group object for its whole life and copies new values into it.
    const LaunchpadGroupPtr& group() const { return group_; }
    const std::optional<GroupContentSignature>& renderedContentSignature() const { return renderedContentSignature_; }

    // Weak; cleared by prepareForReuse.
    AppIconDraggingDelegate* draggingDelegate() const;
    void setDraggingDelegate(AppIconDraggingDelegate* delegate);

    // --- Flags the grid sets ---
    // Shows a search result (read by the grid's drag code only).
    bool isSearching() const { return isSearching_; }
    void setSearching(bool on) { isSearching_ = on; }
    // The tile is being dragged: the cell is invisible meanwhile.
    bool isDragging() const { return isDragging_; }
    void setDragging(bool on);
    // A dragged tile hovers this cell as a merge target.
    bool isDraggingMerge() const { return isDraggingMerge_; }
    void setDraggingMerge(bool on);
    // Keyboard selection.
    bool isHighlight() const { return isHighlight_; }
    void setHighlight(bool on);
    // The pointer is down on the tile (also set by the cell itself).
    bool isPressed() const { return isPressed_; }
    void setPressed(bool on);
    bool isUninstallMode() const { return isUninstallMode_; }
    void setUninstallMode(bool on);
    // Side of the square tile area, from the grid geometry.
    qreal itemSide() const { return itemSide_; }
    void setItemSide(qreal side);
    // The cell's opacity (0 while dragging).
    double alpha() const { return alpha_; }

    // --- Content ---
    // The hosted tile: an app tile or a folder tile (never null).
    QWidget* contentView() const { return contentView_; }
    LaunchpadAppView* appView() const;
    LaunchpadFolderView* folderView() const;
    NonAnimatingTextLayer& titleLayer() { return titleLayer_; }
    const NonAnimatingTextLayer& titleLayer() const { return titleLayer_; }
    // The title's editor, made the first time it is asked for: most cells are never renamed, and
    // a field per cell made the grid's first build twice as slow.
    LaunchTextFieldView* titleEditorView() const;
    platform::Layer& jiggleBounceLayer() { return jiggleBounceLayer_; }
    platform::Layer& jiggleLayer() { return jiggleLayer_; }

    // Takes the values of a newly published group object with the same id: nothing when its
    // signature equals the rendered one, the tile updated in place when only its content changed,
    // a new tile when it turned from an application into a folder or back.
    virtual void applyGroup(const LaunchpadGroupPtr& group);
    // Replaces the hosted tile with a new one for the current group.
    virtual void rebuildContent();
    // Brings the hosted tile up to date without replacing it.
    virtual void configureIcon();
    // Copies name, apps, order, page and folder flag (not the id) into the cell's own group.
    virtual void copyGroupValues(const LaunchpadGroup& group);
    // Pushes highlight, pressed, merge target and uninstall mode into the hosted tile.
    virtual void updateVisualState();
    // Resets the cell before the grid pools it (keeps uninstall mode, searching, side and group)
    // and takes it out of its parent: the pool owns it until it is mounted again.
    virtual void prepareForReuse();
    // The same reset, leaving the cell in its parent: for a cell about to be destroyed, which its
    // destruction takes out of its parent anyway (taking it out of the window first walks the
    // window's whole focus chain).
    void resetForPool();
    // Stops every animation of the cell and its tile.
    virtual void removeAllAnimations();
    // The tile's main action: open the folder through the grid, or open the application after
    // hiding the launcher.
    virtual void performPrimaryAction(IconPrimaryActionSource source);
    // A detached view that looks like the tile, for the floating drag image.
    QWidget* makeDragPreview(double opacity);
    // For a folder cell: rebuilds the tile when its preview order differs from `appIds`.
    void refreshFolderPreviewIfNeeded(const QStringList& appIds);
    // Reloads the tile's icons whose application URL is in `urls` (all for an empty list).
    void reloadIcons(const QList<QUrl>& urls);

    // --- Title and rename ---
    void updateTitle();
    void updateTitleEditorVisibility();
    virtual QString titleText() const;
    // Where the title's text is drawn (zero when the title is empty).
    virtual QRectF titleTextFrame() const;
    // Whether the title may be edited: a folder, or a cell whose application is not hidden. A
    // hidden application's alias would have nowhere to be kept (its cell is not part of the
    // arrangement), so its title is never offered for editing, as its menu's Rename is not.
    bool canRename() const;
    // Does nothing for a cell that cannot be renamed.
    virtual void beginRename();
    virtual void endRename(bool committed);

    // --- Jiggle ---
    virtual void updateJiggle();
    virtual void startJiggle();
    virtual void layoutJiggleContainers();
    bool isJiggling() const;

    // --- Layout ---
    // Lays out the containers, the tile, the title and the editor now when marked, and starts the
    // jiggle in uninstall mode.
    void layoutIfNeeded();
    void setNeedsLayout();
    void layoutContent();
    // The frames of the tile, the title and the editor at the cell's size now.
    CellGeometry::CellFrames cellFrames() const;

    // --- Pointer state ---
    std::optional<QPointF> mouseDownPoint() const { return mouseDownPoint_; }
    bool didTriggerUninstallLongPress() const { return didTriggerUninstallLongPress_; }
    bool hasPendingLongPress() const { return uninstallLongPressWorkItem_ != nullptr; }
    QPointF dragGrabOffset() const;

    void paintContent(QPainter& painter) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setupViews();
    void scheduleUninstallLongPress();
    void handleUninstallLongPress();
    LaunchpadCellHost* host() const;
    QRectF tileFrame() const;

    LaunchpadGroupPtr group_;
    std::optional<GroupContentSignature> renderedContentSignature_;
    AppIconDraggingDelegate* draggingDelegate_ = nullptr;
    QPointer<QObject> draggingDelegateObject_;
    bool draggingDelegateIsObject_ = false;
    bool isSearching_ = false;
    bool isDragging_ = false;
    bool isDraggingMerge_ = false;
    bool isHighlight_ = false;
    bool isPressed_ = false;
    bool isUninstallMode_ = false;
    std::optional<QPointF> mouseDownPoint_;
    platform::WorkItemPtr uninstallLongPressWorkItem_;
    bool didTriggerUninstallLongPress_ = false;
    platform::Layer jiggleBounceLayer_;
    platform::Layer jiggleLayer_;
    QWidget* contentView_ = nullptr;
    NonAnimatingTextLayer titleLayer_;
    mutable LaunchTextFieldView* titleEditorView_ = nullptr;
    qreal itemSide_ = 0;
    double alpha_ = 1.0;
    bool needsLayout_ = false;
    bool layoutScheduled_ = false;
};

} // namespace ambrix

#pragma once

#include "catalog/LaunchpadGroup.h"
#include "cells/LaunchpadGroupView.h"
#include "grid/OpenedFolderAnimator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace ambrix {

class FlippedView;
class FolderFloatingTitleView;
class GridHost;
class GridState;
class LaunchTextFieldView;
class OpenedFolderBlurView;
class OpenedFolderClipView;
class OverlayView;
class VerticalOnlyScrollView;

// The opened folder: one folder at a time opens as a panel over the dimmed grid; its cells are
// single-application cells in a scrolling document. It owns the panel's views (made once and reused
// for every folder), lays the panel out, keeps its cells in step with display
// updates, takes the clicks beside and in the panel and the rename through the floating title, and
// starts and ends the 0.28 s movements of opening and closing, which OpenedFolderAnimator runs.
//
// The panel's views are made on first need, or in the turn of the main queue after the controller
// is made, whichever comes first: the launcher's first window does not wait for a panel that shows
// only once a folder opens, and the views are there before anyone can open one. A folder is open
// only once they exist. Asking whether a folder is open or moving, or for its cells, never makes them.
//
// Geometry is y-up in the grid view (FolderPanelGeometry) unless a name says Qt. The grid view
// owns the controller; it works on the grid's state (GridState) and asks the view through
// GridHost. Main thread only.
class OpenedFolderController : public QObject {
public:
    static constexpr double animationDuration = 0.28;
    static constexpr double baseScale = 0.94;
    // The folder tile's parts where the panel starts from and returns to (y-up, grid view).
    struct OpenFolderSourceFrames {
        QRectF folderFrame;
        qreal folderCornerRadius = 0;
        QRectF titleFrame;
        bool operator==(const OpenFolderSourceFrames&) const = default;
    };

    OpenedFolderController(GridState& state, GridHost& host);
    ~OpenedFolderController() override;

    // Opens a folder cell as a panel over the grid (nothing while a folder is open or moving).
    void open(LaunchpadGroupView* tile, IconPrimaryActionSource source);
    // Closes the open folder; nothing (and no completion) while a folder animates.
    void close(bool animated, std::function<void()> completion = {});
    // A display update reaches the open panel: the tile takes its new group and the cells follow.
    void refresh(const QList<LaunchpadGroupPtr>& groups);
    // The grid's bounds changed: the backdrop covers them and a still panel is laid out again.
    void relayout();
    // A wheel event over the grid: true when the open panel took it.
    bool scroll(QWheelEvent* event);
    // Ends the title edit under way (the folder's or a cell's) as a loss of focus does: the grid
    // takes the focus and the typed title is kept.
    void endTextEditingByTakingFocus();

    bool isOpen() const { return !groupView_.isNull(); }
    LaunchpadGroupView* groupView() const { return groupView_; }
    // The folder's cells in display order (drags inside the panel move and remove them); the
    // grid's state keeps the list.
    const QList<LaunchpadGroupView*>& appViews() const;
    bool isAnimating() const { return isAnimating_; }
    const OpenFolderSourceFrames& sourceFrame() const { return sourceFrame_; }
    // The panel's views, made now when they are not yet.
    OverlayView* backdropView() const;
    OpenedFolderClipView* clipView() const;
    OpenedFolderBlurView* blurView() const;
    VerticalOnlyScrollView* scrollView() const;
    FlippedView* contentView() const;
    FolderFloatingTitleView* titleLabel() const;
    double panelCornerRadius() const;
    // The folder's name as shown: its name, or "Untitled".
    static QString displayTitle(const QString& title);
    // The panel's vertical scroll offset (0 at the top).
    double scrollOffset() const;
    void setScrollOffset(double offset);
    // A rectangle of `view` as a y-up frame in the grid view (the movements place the panel's
    // views through the same conversion).
    QRectF yUpFrameInGrid(const QWidget* view, const QRectF& rectInView) const;

private:
    // Makes the panel's views when they are not made yet. Const because the views are the
    // controller's lazily made state, which its const accessors hand out.
    void ensureViews() const;
    void setupViews();
    // The panel for the current geometry and folder, y-up.
    QRectF panelFrame() const;
    void runRelayoutSequence();
    void syncCells();
    void buildCells(const LaunchpadGroupPtr& group);
    void layoutPanel(bool keepScrollOffset, const QRectF& panelFrame);
    void layoutTitle(const QRectF& panelFrame);
    QRectF titleFrame(const QString& text, const QRectF& around) const;
    QRectF titleEditorFrame(const QRectF& panelFrame) const;
    int rowCount() const;
    void finishClose();
    void tearDownViews();
    void handleBackdropMouseDown(QMouseEvent* event);
    void beginRename();
    void titleEditingChanged();
    void finishRename(bool commit);
    void handlePanelMouseDown(QMouseEvent* event);
    void placeView(QWidget* view, const QRectF& yUpFrame);
    QRectF yUpFrameFromWindow(const QRectF& windowRect) const;
    void finishOpen(FolderAnimationProxyHostView* host);

    GridState& state_;
    GridHost& host_;
    OverlayView* backdropView_ = nullptr;
    OpenedFolderClipView* clipView_ = nullptr;
    OpenedFolderBlurView* blurView_ = nullptr;
    QWidget* glassContentView_ = nullptr;
    VerticalOnlyScrollView* scrollView_ = nullptr;
    FlippedView* contentView_ = nullptr;
    FolderFloatingTitleView* titleLabel_ = nullptr;
    LaunchTextFieldView* titleEditorView_ = nullptr;
    QPointer<LaunchpadGroupView> groupView_;
    QHash<QString, QRectF> sourcePreviewFrames_;
    OpenFolderSourceFrames sourceFrame_;
    std::optional<IconPrimaryActionSource> primaryActionSource_;
    bool isAnimating_ = false;
    OpenedFolderAnimator animator_{state_, host_, *this};
    // The movement under way; a later one makes an earlier completion do nothing.
    int animationGeneration_ = 0;
};

} // namespace ambrix

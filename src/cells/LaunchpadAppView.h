#pragma once

#include "catalog/LaunchpadGroup.h"
#include "cells/TileView.h"
#include "platform/anim/Layer.h"

#include <QPointer>

class QAction;
class QMenu;

namespace ambrix {

class TileGlassView;
class LaunchpadAppIconView;
class UninstallButton;

// The tile of a cell that shows a single application: its icon, a rounded highlight plate behind
// it (keyboard selection), a glass plate that grows in while a dragged tile hovers it as a merge
// target, and the delete button of uninstall mode. The cell owns presses and drags; the tile only
// shows the four states the cell writes into it, each acting when its value changes.
//
// Built once per group with its group and never re-pointed: the cell builds a new tile instead.
class LaunchpadAppView : public TileView {
    Q_OBJECT

public:
    static constexpr double mergeDuration = 0.18;
    static constexpr double mergeStartScale = 0.81;
    static constexpr double buttonHiddenScale = 0.72;
    static constexpr double pressedIconAlpha = 0.8;

    explicit LaunchpadAppView(LaunchpadGroupPtr group, QWidget* parent = nullptr);
    ~LaunchpadAppView() override;

    const LaunchpadGroupPtr& group() const { return group_; }
    // The tile's application: the group's first; null when the group has none.
    LaunchpadAppPtr app() const;

    LaunchpadAppIconView* iconView() const { return iconView_; }
    TileGlassView* mergeView() const { return mergeView_; }
    UninstallButton* uninstallButton() const { return uninstallButton_; }

    bool isHighlight() const { return isHighlight_; }
    void setHighlight(bool on);
    bool isPressed() const { return isPressed_; }
    void setPressed(bool on);
    bool isDraggingMerge() const { return isDraggingMerge_; }
    void setDraggingMerge(bool on);
    bool isUninstallMode() const { return isUninstallMode_; }
    void setUninstallMode(bool on);

    // Whether the application may be uninstalled from the grid: an application whose source is
    // available, outside the system's application folders, and not the launcher itself.
    bool isUninstallable() const;
    void setUninstallButtonVisible(bool visible, bool animated);

    // Lays out the icon, the plates and the button for the tile's size (also on every resize).
    void layoutTile();

    // The menu for a right click or a Control-click; none while the tile is pressed.
    QMenu* menuForEvent() override;
    // The tile's own menu "AppMenu", built afresh for each request from the tile's application,
    // the Dock and the display model (LaunchpadAppViewMenu.cpp). The caller owns it.
    virtual QMenu* buildAppMenu();

    // --- The menu's actions (LaunchpadAppViewMenu.cpp) ---
    // Each re-reads the tile's application when it runs and does nothing without one. Open,
    // Show in File Manager and Get Info hide a visible launcher first and act once it has gone.
    void openApp();
    void showAppInFileManager();
    void addAppToDock();
    // The folder is the item's data, a folder id; anything but a string does nothing.
    void moveToFolder(const QAction* item);
    void hideApp();
    // Returns at once; the unhide runs in a later main-queue turn.
    void unhideApp();
    void showAppInfo();
    void renameApp();
    // The menu item's and the delete button's action: the uninstall window, or the Full Disk
    // Access prompt when the uninstaller could not read everything it searches.
    virtual void uninstallApp();

    void paintContent(QPainter& painter) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showMergeGlass();
    void hideMergeGlass();
    void recentreButtonLayer();

    LaunchpadGroupPtr group_;
    LaunchpadAppIconView* iconView_;
    TileGlassView* mergeView_;
    UninstallButton* uninstallButton_;
    bool isPressed_ = false;
    bool isUninstallMode_ = false;
    bool isDraggingMerge_ = false;
    bool isHighlight_ = false;
};

} // namespace ambrix

#pragma once

#include "app/SettingsEnums.h"
#include "app/StatusView.h"
#include "catalog/LaunchpadDisplayUpdate.h"
#include "catalog/LaunchpadGroup.h"
#include "cells/AppIconDraggingDelegate.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadGroupView.h"
#include "grid/BackgroundMenu.h"
#include "grid/BrowsingLayout.h"
#include "grid/DisplayStructureSnapshot.h"
#include "grid/DragRules.h"
#include "grid/GridGeometry.h"
#include "grid/GridKeyboard.h"
#include "grid/GridPointer.h"
#include "grid/LaunchpadDragController.h"
#include "grid/OpenedFolderController.h"
#include "grid/PagedLayout.h"
#include "grid/SheetLayout.h"
#include "grid/StatusPlacard.h"
#include "platform/anim/Layer.h"
#include "platform/ui/FileUrlDrag.h"
#include "platform/ui/Screens.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QScrollArea;

namespace ambrix {

class AppState;
class GridState;
class LaunchpadContentDelegate;
class LaunchpadPageIndicatorView;
class LaunchpadSearchView;
class OverlayView;

// The grid: the one view that fills the launcher panel and shows the applications and folders as
// horizontal pages or as one vertically scrolling sheet. It owns the subviews (search bar, page
// dots, interaction overlay) and the grid's state (GridState: the display model, the cells and
// their lists, the pages, the geometry and the CellPool that reuses cells by group identifier),
// and hands the rest to collaborators. The browsing layout of the style setting (PagedLayout or
// SheetLayout: building, paging, scrolling), the tile drag (LaunchpadDragController) and the
// opened folder (OpenedFolderController) work on that state and ask the view through a narrow
// host interface (GridHost); the keyboard (GridKeyboard), the pointer on empty space
// (GridPointer) and the background menu (BackgroundMenu) are thin helpers over the view's public
// operations; the status placard (StatusPlacard) keeps its own state.
//
// Every geometry rule is computed y-up in GridGeometry and flipped once where a subview is placed.
// Timers, the frame ticker and the springs run on the Clock.
//
// The operations the launcher's view controller calls are virtual so that its tests can stand in
// for the grid. Main thread only.
class LaunchpadContentView : public QWidget, public LaunchpadCellHost, public AppIconDraggingDelegate {
    Q_OBJECT

public:
    // Seconds between showLoadingStatus and its placard.
    static constexpr double loadingPlacardDelay = StatusPlacard::loadingDelay;
    static constexpr double overlayAlpha = 0.2;

    explicit LaunchpadContentView(QWidget* parent = nullptr);
    ~LaunchpadContentView() override;

    // Weak: the host clears it before it goes away.
    LaunchpadContentDelegate* delegate() const { return delegate_; }
    void setDelegate(LaunchpadContentDelegate* delegate) { delegate_ = delegate; }

    // --- Subviews ---
    LaunchpadSearchView* searchView() const { return searchView_; }
    LaunchpadPageIndicatorView* pageIndicator() const { return pageIndicatorView_; }
    QWidget* pagedModeView() const { return paged_->container(); }
    QScrollArea* scrollModeView() const { return sheet_->scrollArea(); }
    QWidget* statusContainer() const { return statusView_; }
    // The mounted placard; null when none.
    StatusView* statusView() const { return placard_->view(); }
    const QList<QWidget*>& pageViews() const;
    // The layout whose cells are on screen: the style setting's since the grid was last built
    // (the paged one or the sheet).
    BrowsingLayout& layout() const;
    PagedLayout& pagedLayout() const { return *paged_; }
    SheetLayout& sheetLayout() const { return *sheet_; }
    GridKeyboard& keyboard() const { return *keyboard_; }
    BackgroundMenu& backgroundMenu() const { return *menu_; }

    // --- What the view controller calls ---
    virtual void applyDisplayUpdate(const LaunchpadDisplayUpdate& update);
    void applyDisplayUpdate(const QList<LaunchpadGroupPtr>& groups, int totalPages,
                            LaunchpadDisplayChangeKind changeKind);
    // Geometry from the window's screen, the Dock setting and the grid size, then a rebuild.
    virtual void updateGridLayout();
    virtual void resetToHomePage();
    // Reloads the icons of the cells whose applications are in the list; all for an empty list.
    virtual void reloadIcons(const QList<QUrl>& urls);
    // In a later main-queue turn: the search bar's update badge follows `visible`.
    virtual void setUpdateBadgeVisible(bool visible);
    virtual void showLoadingStatus();
    virtual void finishLoadingStatus();
    void showStatus(const StatusViewType& type) { placard_->show(type); }
    void hideStatus() { placard_->hide(); }
    // Drops every cell's highlight and the keyboard selection.
    virtual void clearKeyboardSelection() { keyboard_->clearSelection(); }
    // Empties the search bar; a query there is reported (as "") at once.
    virtual void clearSearch();
    // Stops what a hide must not leave running (display links, a tile drag).
    virtual void cancelInteractions();
    virtual void setUninstallMode(bool active);
    void enterUninstallMode() override;
    // Rescans now, or once the drag, page animation or title edit under way has ended.
    virtual void requestApplicationRescan();
    void runDeferredApplicationRescan() override;
    const AppTileServices& tileServices() const override;

    // --- Display state ---
    const QList<LaunchpadGroupPtr>& groups() const;
    int totalPages() const;
    int currentPage() const;
    bool isLoading() const { return placard_->isLoading(); }
    bool isUninstallMode() const { return isUninstallModeActive_; }
    bool needsRescan() const { return needRefreshLocalApplications_; }
    const std::optional<DisplayStructureSnapshot>& displayStructureSnapshot() const;
    const std::optional<SearchReturnPosition>& searchReturnPosition() const { return searchReturnPosition_; }
    const QList<QList<LaunchpadGroupView*>>& pageGroupViews() const;
    const QList<LaunchpadGroupView*>& scrollGroupViews() const;
    const QHash<QString, LaunchpadGroupView*>& mountedGroupViews() const;
    const QHash<QString, LaunchpadGroupView*>& reusableGroupViewPool() const;
    // The cells of all pages, then of the sheet.
    QList<LaunchpadGroupView*> allGroupViews() const;
    // A drop names the group whose page the next rebuild turns to.
    void setPreferredVisibleGroupIDAfterNextDisplayUpdate(const QString& id) { preferredVisibleGroupID_ = id; }
    // A layout asked for while a tile drag or its drop's write was under way waits for its end.
    bool isGridLayoutDeferred() const { return gridLayoutAfterDrag_; }
    bool hasSearchText() const;

    // --- Geometry ---
    const GridGeometry& geometry() const;
    QSizeF columnSize() const { return geometry().columnSize; }
    double itemSide() const { return geometry().itemSide; }
    // The screen the layout reads. By default the screen of the view's window among the system's
    // screens; tests give a fixed one.
    std::function<std::optional<platform::ScreenInfo>(const QWidget* view)> screenLookup;
    // The default: the screen of the view's window among the system's screens, or the view's own
    // bounds on a screen the list does not know.
    static std::optional<platform::ScreenInfo> screenOfWindow(const QWidget* view);
    // The frame of a page cell in the view's Qt coordinates (model values, not a slide in progress).
    QRectF cellFrameOnPage(int page, int index) const;

    // --- Paging (the paged layout; nothing in the sheet) ---
    void scrollToPage(int page, bool animated) { paged_->scrollToPage(page, animated); }
    void updatePageIndicator();
    void previousPage() { layout().previousPage(); }
    void nextPage() { layout().nextPage(); }
    using ScrollInput = ambrix::ScrollInput;
    void handleScroll(const ScrollInput& input) { layout().scroll(input); }

    // --- Keyboard selection (the keyboard) ---
    LaunchpadGroupView* activeIconView() const { return keyboard_->activeIconView(); }
    void selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible) { keyboard_->selectGroupView(cell, scrollToVisible); }
    void restoreSelection() { keyboard_->restoreSelection(); }
    // The key monitor: whether the key press was consumed.
    bool handleKeyDown(QKeyEvent* event) { return keyboard_->handleKeyDown(event); }
    // Away with the launcher (a click on empty space, Escape).
    void dismissLauncher();

    // --- What the cells ask of the grid ---
    // A tile drag: the preview follows the pointer every frame, hovered spots arm after 0.1 s,
    // tiles reflow in custom sort, and the drop merges, writes the new order or settles back.
    void beginDragging(LaunchpadGroupView* cell, const QPointF& grabOffset) override;
    void endDragging(bool cancelled) override;
    bool draggingEnded() const override;
    // Opens a folder cell as a panel over the grid (nothing unless the grid is idle).
    void openFolder(LaunchpadGroupView* cell, IconPrimaryActionSource source) override;

    // --- Tile drag and drop ---
    LaunchpadDragController& dragController() { return *drag_; }
    const LaunchpadDragController& dragController() const { return *drag_; }
    // The model frame of a cell (where a reflow puts it), in its parent's coordinates.
    QRectF modelFrame(const QWidget* cell) const;
    // Where the sheet's cell `index` goes, in the sheet's Qt coordinates.
    QRectF scrollCellOrigin(int index) const;

    // Raised by the preferences and permissions windows with the interaction overlay.
    void setInteractionOverlayActive(bool active);

    // --- Opened folder ---
    OpenedFolderController& openedFolder() { return *folder_; }
    const OpenedFolderController& openedFolder() const { return *folder_; }

signals:
    // The launcher should go away (used when no launcher window is installed for the grid).
    void dismissRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the layouts and the drag and folder collaborators ask of the view (GridHost).
    class Host;

    void setupSubviews();
    // Before the window's next paint, the titles of the shown page's cells that have no picture
    // yet are drawn together (see NonAnimatingTextLayer::preparePictures).
    void watchWindowPaints();
    void prepareFirstResults(const QString& text);
    void makeCellsAhead(const QList<LaunchpadGroupPtr>& groups, quint64 generation);
    void prepareShownTitles();
    void layoutSubviews();
    void placePageIndicator();
    void hidePageIndicator();
    void showLayoutContainer();
    void runDeferredGridLayout();
    // Takes the style setting's layout into use, if it is not already: what works on the old
    // layout's cells ends, and they go to the pool (GridState::adoptLayout).
    void adoptBrowsingStyle();
    bool isTileDragging() const { return drag_->isDragging(); }
    AppState& appState() const;

    // Display updates.
    void applyPreferredVisibleGroup();
    void preheatFirstScreenIcons();
    void refreshMountedGroupViews();
    void bringCellToState(LaunchpadGroupView* cell, bool syncItemSide);
    void handleSearchQueryChange(const QString& newQuery, const QString& previousQuery);

    // The cells, their lists, the pages, the page on screen, the geometry and the pool: the state
    // the layouts and the collaborators share, made first and gone last.
    std::unique_ptr<GridState> state_;
    std::unique_ptr<Host> host_;

    LaunchpadContentDelegate* delegate_ = nullptr;
    LaunchpadSearchView* searchView_ = nullptr;
    OverlayView* interactionOverlayView_ = nullptr;
    LaunchpadPageIndicatorView* pageIndicatorView_ = nullptr;
    QWidget* statusView_ = nullptr;

    std::optional<QString> preferredVisibleGroupID_;
    bool hasCompletedColdStartIconPreheat_ = false;
    std::optional<SearchReturnPosition> searchReturnPosition_;
    QPointer<QWidget> paintsWatchedWindow_;

    std::unique_ptr<StatusPlacard> placard_;

    // Modes and requests.
    bool isUninstallModeActive_ = false;
    bool needRefreshLocalApplications_ = false;
    bool gridLayoutAfterDrag_ = false;

    // The browsing layouts (both live; the state names the one in use, whose cells are mounted)
    // and the keyboard.
    std::unique_ptr<SheetLayout> sheet_;
    // Bumped at each keystroke: the cells made ahead for an older one are not made.
    quint64 aheadGeneration_ = 0;
    std::unique_ptr<PagedLayout> paged_;
    std::unique_ptr<GridKeyboard> keyboard_;
    std::unique_ptr<BackgroundMenu> menu_;
    std::unique_ptr<GridPointer> pointer_;

    // The tile drag and its collaborators; they work on the tile lists of the state.
    std::unique_ptr<LaunchpadDragController> drag_;

    // The opened folder's panel; it is made with the subviews, above them.
    std::unique_ptr<OpenedFolderController> folder_;
};

} // namespace ambrix

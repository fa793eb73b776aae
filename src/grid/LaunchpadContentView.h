#pragma once

#include "app/SettingsEnums.h"
#include "app/StatusView.h"
#include "app/UpdateManager.h"
#include "catalog/LaunchpadDisplayUpdate.h"
#include "catalog/LaunchpadGroup.h"
#include "cells/AppIconDraggingDelegate.h"
#include "cells/LaunchpadCellHost.h"
#include "cells/LaunchpadGroupView.h"
#include "grid/DisplayStructureSnapshot.h"
#include "grid/DragRules.h"
#include "grid/GridGeometry.h"
#include "grid/LaunchpadDragController.h"
#include "grid/OpenedFolderController.h"
#include "grid/PagingRules.h"
#include "grid/SelectionRules.h"
#include "platform/anim/FrameTicker.h"
#include "platform/anim/Layer.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/FileUrlDrag.h"
#include "platform/ui/Screens.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QMenu;
class QScrollArea;

namespace ambrix {

class AppState;
class LaunchpadContentDelegate;
class LaunchpadPageIndicatorView;
class LaunchpadSearchView;
class OverlayView;

// The grid: the one view that fills the launcher panel and shows the applications and folders as
// horizontal pages or as one vertically scrolling sheet. It owns the subviews (pages, sheet,
// search bar, page dots, status placard, interaction overlay), keeps all grid state, turns display
// updates into cells reused by group identifier, pages and scrolls, takes the keyboard, and offers
// the background menu. Its concerns live in separate source files: geometry, display updates,
// paging, keyboard and the background menu. The tile drag (LaunchpadDragController) and the opened
// folder (OpenedFolderController) are collaborators with their own state.
//
// Every geometry rule is computed y-up in GridGeometry and flipped once where a subview is placed.
// The page slide and the gesture offset are values of a layer (pagesLayer) painted by moving the
// pages container; layout and hit tests read the model values. Timers, the frame ticker and the
// springs run on the Clock.
//
// The operations the launcher's view controller calls are virtual so that its tests can stand in
// for the grid. Main thread only.
class LaunchpadContentView : public QWidget, public LaunchpadCellHost, public AppIconDraggingDelegate {
    Q_OBJECT

public:
    // Seconds between showLoadingStatus and its placard.
    static constexpr double loadingPlacardDelay = 0.5;
    static constexpr double overlayAlpha = 0.2;

    explicit LaunchpadContentView(QWidget* parent = nullptr);
    ~LaunchpadContentView() override;

    // Weak: the host clears it before it goes away.
    LaunchpadContentDelegate* delegate() const { return delegate_; }
    void setDelegate(LaunchpadContentDelegate* delegate) { delegate_ = delegate; }

    // --- Subviews ---
    LaunchpadSearchView* searchView() const { return searchView_; }
    LaunchpadPageIndicatorView* pageIndicator() const { return pageIndicatorView_; }
    QWidget* pagedModeView() const { return pagedModeView_; }
    QScrollArea* scrollModeView() const { return scrollModeView_; }
    QWidget* statusContainer() const { return statusView_; }
    // The mounted placard; null when none.
    StatusView* statusView() const { return statusContentView_; }
    OverlayView* interactionOverlayView() const { return interactionOverlayView_; }
    const QList<QWidget*>& pageViews() const { return pageViews_; }
    // The slide of the pages: position.x is the page origin, transform.translation.x a gesture's
    // offset.
    platform::Layer& pagesLayer() { return pagesLayer_; }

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
    void showStatus(const StatusViewType& type);
    void hideStatus();
    // Drops every cell's highlight and the keyboard selection.
    virtual void clearKeyboardSelection();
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
    const QList<LaunchpadGroupPtr>& groups() const { return displayGroups_; }
    int totalPages() const { return totalPages_; }
    int currentPage() const { return currentPage_; }
    bool isLoading() const { return currentStatusType_ && *currentStatusType_ == StatusViewType::loading(); }
    const std::optional<StatusViewType>& currentStatusType() const { return currentStatusType_; }
    bool isUninstallMode() const { return isUninstallModeActive_; }
    bool isOptionUninstallModeActive() const { return isOptionUninstallModeActive_; }
    bool needsRescan() const { return needRefreshLocalApplications_; }
    const std::optional<DisplayStructureSnapshot>& displayStructureSnapshot() const { return snapshot_; }
    const std::optional<SearchReturnPosition>& searchReturnPosition() const { return searchReturnPosition_; }
    const QList<QList<LaunchpadGroupView*>>& pageGroupViews() const { return pageGroupViews_; }
    const QList<LaunchpadGroupView*>& scrollGroupViews() const { return scrollGroupViews_; }
    const QHash<QString, LaunchpadGroupView*>& mountedGroupViews() const { return mountedGroupViewsByID_; }
    const QHash<QString, LaunchpadGroupView*>& reusableGroupViewPool() const { return reusableGroupViewPool_; }
    // The cells of all pages, then of the sheet.
    QList<LaunchpadGroupView*> allGroupViews() const;
    // The groups page `page` shows.
    QList<LaunchpadGroupPtr> groupsForPage(int page) const;
    QList<QList<QString>> makePageGroupIDs(const QList<LaunchpadGroupPtr>& groups, int totalPages) const;
    bool hasCompletedColdStartIconPreheat() const { return hasCompletedColdStartIconPreheat_; }
    // A drop names the group whose page the next rebuild turns to.
    void setPreferredVisibleGroupIDAfterNextDisplayUpdate(const QString& id) { preferredVisibleGroupID_ = id; }
    // The titles of the cells on the current page, in order.
    QStringList currentPageTitles() const;
    int rescanRequestCount() const { return rescanRequests_; }
    int gridLayoutCount() const { return gridLayouts_; }
    // A layout asked for while a tile drag or its drop's write was under way waits for its end.
    bool isGridLayoutDeferred() const { return gridLayoutAfterDrag_; }
    // How many cells were created so far (reuse checks).
    int createdCellCount() const { return createdCells_; }

    // --- Geometry ---
    const GridGeometry& geometry() const { return geometry_; }
    QSizeF columnSize() const { return geometry_.columnSize; }
    double itemSide() const { return geometry_.itemSide; }
    // The screen the layout reads. By default the screen of the view's window among the system's
    // screens; tests give a fixed one.
    std::function<std::optional<platform::ScreenInfo>(const QWidget* view)> screenLookup;
    // The frame of a page cell in the view's Qt coordinates (model values, not a slide in progress).
    QRectF cellFrameOnPage(int page, int index) const;

    // --- Paging ---
    void scrollToPage(int page, bool animated);
    void snapBackPageDrag();
    void updatePageIndicator();
    void previousPage();
    void nextPage();
    bool isPagedScrollAnimating() const { return isPagedScrollAnimating_; }
    bool isPagedDragging() const { return isPagedDragging_; }
    int pagedAnimationGeneration() const { return pagedAnimationGeneration_; }
    double pagedDragTargetOffsetX() const { return pagedDragTargetOffsetX_; }
    double pagedDragPresentedOffsetX() const { return pagedDragPresentedOffsetX_; }
    bool isPagedDragFollowing() const { return pagedDragTicker_ != 0; }
    // The x the pages are shown at now (slide and gesture offset included).
    double presentedPagesX() const;

    // One event of a scrolling device, in the terms the paging rules use.
    struct ScrollInput {
        enum class Phase { none, began, changed, ended, other };
        double deltaX = 0;           // classic wheel, in notches
        double deltaY = 0;
        double scrollingDeltaX = 0;  // precise devices, in points
        double scrollingDeltaY = 0;
        bool hasPreciseDeltas = false;
        Phase phase = Phase::none;
        bool isMomentum = false;
        double timestamp = 0;        // seconds, media time
    };
    void handleScroll(const ScrollInput& input);

    // --- Keyboard and selection ---
    LaunchpadGroupView* activeIconView() const { return activeIconView_; }
    const QString& activeGroupId() const { return activeGroupId_; }
    QList<LaunchpadGroupView*> navigableGroupViews() const;
    void selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible);
    void restoreSelection();
    bool moveSelection(SelectionDirection direction);
    bool activateSelection();
    // The key monitor: whether the key press was consumed.
    bool handleKeyDown(QKeyEvent* event);
    // The modifier monitor: `optionHeld` after the change.
    void handleFlagsChanged(bool optionHeld);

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
    // Where page cell `index` goes, in the page's Qt coordinates; the same for the sheet.
    QRectF pageCellOrigin(int index) const;
    QRectF scrollCellOrigin(int index) const;

    // Raised by the preferences and permissions windows with the interaction overlay.
    bool isInteractionOverlayActive() const { return isInteractionOverlayActive_; }
    void setInteractionOverlayActive(bool active);

    // --- Background menu and commands ---
    QMenu* makeBackgroundMenu();
    // Shows a new background menu at a global position; it deletes itself when closed.
    void popUpBackgroundMenu(const QPoint& globalPosition);
    void openPreferences();
    void handleSortByMenuItem(SortByType sortBy);
    void handleSortOrderMenuItem(SortByType sortBy, SortOrderType order);
    void handleBrowsingStyleMenuItem(int tag);
    void handleCheckForUpdate();
    void handleRestart();
    void handleQuit();

    // The application commands the menu's last items run; tests replace them.
    struct Commands {
        std::function<void()> checkForUpdates;
        std::function<NewVersion()> newVersion;
        std::function<void()> restart;
        std::function<void()> quit;
        std::function<void()> openPreferences;
        std::function<void()> closePreferences;
        std::function<bool()> isPreferencesVisible;
        static Commands standard();
    };
    Commands commands = Commands::standard();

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
    void setupSubviews();
    void installEventMonitors();
    void layoutSubviews();
    void placePageIndicator();
    void runDeferredGridLayout();
    void dismissLauncher();
    bool isTileDragging() const { return drag_->isDragging(); }
    AppState& appState() const;
    bool hasSearchText() const;

    // Display updates.
    void applyPreferredVisibleGroup();
    void preheatFirstScreenIcons();
    // Loads the icons of the pages beside the current one into the repository's memory cache:
    // pages out of view keep no pictures, and one sliding in then shows its icons at once.
    void preheatNeighbourPageIcons();
    void rebuildPages();
    void rebuildScrollSheet();
    void refreshMountedGroupViews();
    void rebuildMountedIndex();
    LaunchpadGroupView* findCell(const LaunchpadGroupPtr& group);
    void poolCell(LaunchpadGroupView* cell);
    void pruneReusablePool(const QList<LaunchpadGroupPtr>& groups);
    void bringCellToState(LaunchpadGroupView* cell, bool syncItemSide);
    void releaseCellsOf(QWidget* container);
    void releaseSheetDocument();
    void layoutPage(int page);
    void restoreScrollOffset(double y);
    double scrollOffset() const;
    double sheetContentHeight() const;
    void handleSearchQueryChange(const QString& newQuery, const QString& previousQuery);
    void clearHighlights(LaunchpadGroupView* except);

    // Paging.
    void applyPagesPresentation();
    void applyPagedDragOffset(double x);
    void startPagedDragDisplayLink();
    void stopPagedDragDisplayLink();
    void updatePagedDragFrame();
    void resetPagedGesture();
    void flip(PageFlip flip);
    void otherMouseDown(QMouseEvent* event);

    // Keyboard.
    bool shouldHandleKeyEvent(QObject* target) const;
    bool shouldStartTypeToSearch(QKeyEvent* event) const;
    void runEscapeChain();
    bool scrollByOneRow(SelectionDirection direction);
    bool moveAcrossPageEdge(int index, SelectionDirection direction);
    void scrollSelectionIntoView(LaunchpadGroupView* cell);

    LaunchpadContentDelegate* delegate_ = nullptr;
    QWidget* pagedModeView_ = nullptr;
    LaunchpadSearchView* searchView_ = nullptr;
    OverlayView* interactionOverlayView_ = nullptr;
    LaunchpadPageIndicatorView* pageIndicatorView_ = nullptr;
    QWidget* statusView_ = nullptr;
    QScrollArea* scrollModeView_ = nullptr;
    platform::Layer pagesLayer_;
    // Keeps pooled cells whose page or sheet went away; never shown.
    QWidget* poolHolder_ = nullptr;

    // Display model and cells.
    QList<QWidget*> pageViews_;
    QHash<QString, LaunchpadGroupView*> reusableGroupViewPool_;
    QHash<QString, LaunchpadGroupView*> mountedGroupViewsByID_;
    std::optional<DisplayStructureSnapshot> snapshot_;
    QList<QList<LaunchpadGroupView*>> pageGroupViews_;
    QList<LaunchpadGroupView*> scrollGroupViews_;
    QList<LaunchpadGroupPtr> displayGroups_;
    int totalPages_ = 0;
    std::optional<QString> preferredVisibleGroupID_;
    bool hasCompletedColdStartIconPreheat_ = false;
    int createdCells_ = 0;

    // Geometry.
    GridGeometry geometry_;

    // Paging.
    int currentPage_ = 0;
    double pagedScrollingDelta_ = 0;
    std::optional<LocalScrollAxis> pagedScrollAxis_;
    double lastScrollTime_ = 0;
    bool isPagedScrollAnimating_ = false;
    platform::FrameTicker::SubscriptionId pagedDragTicker_ = 0;
    std::optional<QPointF> pagedDragStartPoint_;
    double pagedDragTargetOffsetX_ = 0;
    double pagedDragPresentedOffsetX_ = 0;
    bool isPagedDragging_ = false;
    int pagedAnimationGeneration_ = 0;

    // Keyboard and selection.
    QPointer<LaunchpadGroupView> activeIconView_;
    QString activeGroupId_;
    bool isOptionUninstallModeActive_ = false;
    std::optional<SearchReturnPosition> searchReturnPosition_;

    // Status placard.
    std::optional<StatusViewType> currentStatusType_;
    StatusView* statusContentView_ = nullptr;
    platform::WorkItemPtr pendingLoadingStatusWorkItem_;

    // Modes and requests.
    bool isUninstallModeActive_ = false;
    bool needRefreshLocalApplications_ = false;
    int rescanRequests_ = 0;
    int gridLayouts_ = 0;
    bool gridLayoutAfterDrag_ = false;

    // A page turn at the screen edge during a drag offers an empty page at `index`.
    void insertEmptyPage(int index);
    void layoutPageViews();

    // The tile drag and its collaborators; they work on the tile lists and pages above.
    friend class LaunchpadDragController;
    friend class DragDropTargets;
    friend class DragEdgeFlip;
    friend class DragTileLayout;
    friend class OpenedFolderDrag;
    std::unique_ptr<LaunchpadDragController> drag_;
    bool isInteractionOverlayActive_ = false;

    // The opened folder's panel; it is made with the subviews, above them.
    friend class OpenedFolderController;
    std::unique_ptr<OpenedFolderController> folder_;
};

} // namespace ambrix

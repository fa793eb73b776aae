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
class FlippedView;
class FolderAnimationProxyHostView;
class FolderBaseEffect;
class FolderFloatingTitleView;
class LaunchTextFieldView;
class OpenedFolderBlurView;
class OpenedFolderClipView;
class VerticalOnlyScrollView;
struct FolderAnimationGeometry;
struct FolderProxyItem;
class LaunchpadContentDelegate;
class LaunchpadPageIndicatorView;
class CellFrameAnimator;
class LaunchpadSearchView;
class OverlayView;

// One tile drag: the cell carried, its floating preview and what the drop needs.
struct LaunchpadDraggingItem {
    // The cell being dragged (hidden while the drag lasts).
    QPointer<LaunchpadGroupView> source;
    // The floating picture that follows the pointer, a child of the window's top widget.
    QPointer<QWidget> preview;
    // Where the pointer holds the tile, from the tile's top-left corner.
    QPointF offset;
    // The cell armed as merge target; it shows its merge highlight.
    QPointer<LaunchpadGroupView> target;
    // The dragged application's bundle; empty for a folder.
    QUrl appURL;
    // The Dock's rectangle (Qt global coordinates) taken at the start; none for a folder.
    std::optional<QRectF> dockRect;
    // The page shown at the start in paged browsing.
    std::optional<int> pageIndex;
    // The opened folder the tile was dragged out of.
    std::optional<QString> folderId;
};

// The grid: the one view that fills the launcher panel and shows the applications and folders as
// horizontal pages or as one vertically scrolling sheet. It owns the subviews (pages, sheet,
// search bar, page dots, status placard, interaction overlay), keeps all grid state, turns display
// updates into cells reused by group identifier, pages and scrolls, takes the keyboard, and offers
// the background menu. Its concerns live in separate source files: geometry, display updates,
// paging, keyboard and the background menu.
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
    bool draggingEnded() const override { return draggingEnded_; }
    void setDraggingEnded(bool ended) { draggingEnded_ = ended; }
    // Opens a folder cell as a panel over the grid (nothing unless the grid is idle).
    void openFolder(LaunchpadGroupView* cell, IconPrimaryActionSource source) override;

    // --- Tile drag and drop ---
    const std::optional<LaunchpadDraggingItem>& draggingItem() const { return draggingItem_; }
    std::optional<DragTargetAction> pendingDropAction() const { return pendingDropAction_; }
    // A reflow, merge gap or settle of the tiles is animating.
    bool iconAnimate() const { return runningRelayouts_ > 0; }
    bool isDraggingDisplayLinkActive() const { return draggingDisplayLink_ != 0; }
    DragEdgeZone currentEdgeZone() const { return edgeHover_.zone; }
    // Counts the drags; the completions of a drop act only while their drag is the current one.
    quint64 dragToken() const { return dragToken_; }
    bool hasDraggingSession() const { return draggingSession_ != nullptr; }
    // The per-frame step of a drag (the display link calls it).
    void trackDrag();
    // Carries the dragged cell to another page when the pages turn during a drag.
    void moveDraggedCell(LaunchpadGroupView* cell, int newPage, int oldPage);
    // A mouse-dragged event of a tile drag, in global coordinates: the hand-over to the Dock.
    void updateDockDrag(const QPointF& globalPos);
    // The model frame of a cell (where a reflow puts it), in its parent's coordinates.
    QRectF modelFrame(const QWidget* cell) const;
    // Where page cell `index` goes, in the page's Qt coordinates; the same for the sheet.
    QRectF pageCellOrigin(int index) const;
    QRectF scrollCellOrigin(int index) const;

    // What the drag needs from outside the grid; the shell and tests replace them.
    struct DragServices {
        // The Dock's rectangle in Qt global coordinates; none without a Dock.
        std::function<std::optional<QRectF>()> dockRect;
        // A session that hands the application's file URL to whoever accepts drops.
        std::function<std::unique_ptr<platform::FileUrlDragSession>()> makeDragSession;
        // Called when a hand-over ended without a receiver but over the Dock: keeps the
        // application there (the Dock functions); true when it did.
        std::function<bool(const QPointF& globalPoint, const QUrl& appURL)> dropOnDock;
        // The info toast shown on a reorder outside custom sort.
        std::function<void(const QString& message, double seconds)> showInfoToast;
        static DragServices standard();
    };
    DragServices dragServices = DragServices::standard();
    // The Dock functions live above the grid; the shell hands them in here once.
    static void setDockDropHandler(std::function<bool(const QPointF& globalPoint, const QUrl& appURL)> handler);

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
    // One folder at a time opens as a panel over the dimmed grid; its cells are single-application
    // cells in a scrolling document. Geometry is y-up in the grid view (FolderPanelGeometry) unless
    // a name says Qt. The panel grows out of the tile and shrinks back in 0.28 s.
    static constexpr double folderAnimationDuration = 0.28;
    static constexpr double folderBaseScale = 0.94;
    // The folder tile's parts where the panel starts from and returns to (y-up, grid view).
    struct OpenFolderSourceFrames {
        QRectF folderFrame;
        qreal folderCornerRadius = 0;
        QRectF titleFrame;
        bool operator==(const OpenFolderSourceFrames&) const = default;
    };
    // Closes the open folder; nothing (and no completion) while a folder animates.
    void closeFolder(bool animated, std::function<void()> completion = {});
    // A display update reaches the open panel: the tile takes its new group and the cells follow.
    void refreshOpenedFolder(const QList<LaunchpadGroupPtr>& groups);
    bool isFolderOpen() const { return !openedFolderGroupView_.isNull(); }
    LaunchpadGroupView* openedFolderGroupView() const { return openedFolderGroupView_; }
    // The folder's cells in display order (drags inside the panel move and remove them).
    const QList<LaunchpadGroupView*>& openedFolderAppViews() const { return openedFolderAppViews_; }
    bool openedFolderIsAnimating() const { return openedFolderIsAnimating_; }
    std::optional<IconPrimaryActionSource> openedFolderPrimaryActionSource() const { return openedFolderPrimaryActionSource_; }
    const QHash<QString, QRectF>& openedFolderSourcePreviewFrames() const { return openedFolderSourcePreviewFrames_; }
    const OpenFolderSourceFrames& openedFolderSourceFrame() const { return openedFolderSourceFrame_; }
    OverlayView* openedFolderBackdropView() const { return openedFolderBackdropView_; }
    OpenedFolderClipView* openedFolderClipView() const { return openedFolderClipView_; }
    OpenedFolderBlurView* openedFolderBlurView() const { return openedFolderBlurView_; }
    QWidget* openedFolderGlassContentView() const { return openedFolderGlassContentView_; }
    VerticalOnlyScrollView* openedFolderScrollView() const { return openedFolderScrollView_; }
    FlippedView* openedFolderContentView() const { return openedFolderContentView_; }
    FolderFloatingTitleView* openedFolderTitleLabel() const { return openedFolderTitleLabel_; }
    LaunchTextFieldView* openedFolderTitleEditorView() const { return openedFolderTitleEditorView_; }
    // The proxies' host while a folder moves; null otherwise.
    FolderAnimationProxyHostView* openedFolderProxyHost() const;
    // The layer that shrinks and fades a view of the grid behind the panel; null when it has none.
    platform::Layer* folderBaseLayer(QWidget* view) const;
    // The panel for the current geometry and folder, y-up.
    QRectF openedFolderPanelFrame() const;
    double openedFolderPanelCornerRadius() const;
    // The folder's name as shown: its name, or "Untitled".
    static QString folderDisplayTitle(const QString& title);
    // The panel's vertical scroll offset (0 at the top).
    double openedFolderScrollOffset() const;
    void setOpenedFolderScrollOffset(double offset);
    // For a tile dragged inside or out of the panel (Qt coordinates of the grid view): whether a
    // point lies on the panel (its model frame), the cell of the folder under a point, the frame
    // of the folder's cell `index` in the grid view (scrolling included), and the place `index`
    // a tile dropped at the point would take (nothing outside the panel).
    bool isPointInOpenedFolderPanel(const QPointF& point) const;
    LaunchpadGroupView* openedFolderCellAt(const QPointF& point) const;
    QRectF openedFolderCellFrameInGrid(int index) const;
    std::optional<int> openedFolderIndexAt(const QPointF& point) const;
    // Lays the panel and its cells out again now (after a drag moved or removed cells).
    void relayoutOpenedFolderPanel();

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
    // From a tile's lift until its drop has written the order: the tile lists are the drag's.
    bool isDragSessionActive() const;
    void runDeferredGridLayout();
    void dismissLauncher();
    bool isTileDragging() const { return draggingItem_.has_value(); }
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

    // Opened folder.
    void setupOpenedFolderViews();
    void relayoutOpenedFolder();
    void runOpenedFolderRelayoutSequence();
    void syncOpenedFolderCells();
    void buildOpenedFolderCells(const LaunchpadGroupPtr& group);
    void layoutOpenedFolderPanel(bool keepScrollOffset, const QRectF& panelFrame);
    void layoutOpenedFolderTitle(const QRectF& panelFrame);
    QRectF folderTitleFrame(const QString& text, const QRectF& around) const;
    QRectF folderTitleEditorFrame(const QRectF& panelFrame) const;
    int openedFolderRowCount() const;
    void finishFolderClose();
    void tearDownOpenedFolderViews();
    void endTextEditingByTakingFocus();
    void handleFolderBackdropMouseDown(QMouseEvent* event);
    void beginFolderRename();
    void folderTitleEditingChanged();
    void finishFolderRename(bool commit);
    void handleFolderPanelMouseDown(QMouseEvent* event);
    bool scrollOpenedFolder(QWheelEvent* event);
    void placeFolderView(QWidget* view, const QRectF& yUpFrame);
    QRectF yUpFrameInGrid(const QWidget* view, const QRectF& rectInView) const;
    QRectF yUpFrameFromWindow(const QRectF& windowRect) const;
    FolderAnimationProxyHostView* makeFolderProxyHost();
    qreal folderProxyScale() const;

    // Opened folder movements.
    std::vector<FolderProxyItem> makeOpenProxyItems(const LaunchpadGroupPtr& group,
                                                    const QHash<QString, QRectF>& previewFrames,
                                                    const QRectF& sourceFrame, FolderAnimationProxyHostView* host);
    void runFolderOpenAnimation(std::vector<FolderProxyItem>& items, const QRectF& sourceFrame, qreal sourceRadius,
                                const QRectF& panelFrame, const QRectF& targetTitle);
    void finishFolderOpen(FolderAnimationProxyHostView* host);
    std::vector<FolderProxyItem> makeCloseProxyItems(const QHash<QString, QRectF>& previewFrames,
                                                     FolderAnimationProxyHostView* host);
    void runFolderCloseAnimation(std::vector<FolderProxyItem>& items, const OpenFolderSourceFrames& target);
    void animateFolderBase(bool opening);
    FolderAnimationGeometry folderCellGeometry(int index);
    QRectF estimatedFolderIconFrame(int index) const;
    void animateProxyItem(FolderProxyItem& item);
    void animateFolderTitle(bool resize, const QRectF& target, double alpha);
    void animateClipView(const QRectF& from, qreal fromRadius, const QRectF& to, qreal toRadius);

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

    // Tile drag (the drag loop, targets and reflow; the drop; the edge flips).
    void stopDraggingDisplayLink();
    QList<LaunchpadGroupView*> dropCandidates() const;
    void updateDropTarget(const QPointF& p);
    QList<LaunchpadGroupView*>* cellListContaining(LaunchpadGroupView* cell);
    int pageIndexOf(const LaunchpadGroupView* cell) const;
    bool isInTrailingSpace(const QPointF& p);
    void scheduleDropAction(DragTargetAction action, LaunchpadGroupView* cell);
    void scheduleMoveToEnd();
    void clearDropTarget();
    void applyDropAction(LaunchpadGroupView* cell, DragTargetAction action);
    void applyMoveToEnd();
    void setCellMergeHighlight(LaunchpadGroupView* cell, bool on);
    // Relayouts: `completion` runs after the 0.36 s animation, holding the drag token given.
    void animatePageLayout(int page, std::function<void()> completion = {});
    void animateScrollLayout(std::function<void()> completion = {});
    // Puts every animating view at its target now (before a rebuild places the cells anew).
    void finishRelayoutsNow();
    void runRelayout(QList<QWidget*> cells, QList<QRectF> targets, const platform::TimingFunction& timing,
                     std::function<void()> completion);
    std::function<void()> commitOrderIfDragEndedCompletion(bool inOpenedFolder);
    void commitOrderIfDragEnded(bool inOpenedFolder, quint64 token);
    void commitDragOrder(bool inOpenedFolder);
    void finishDrag();
    void cleanUpDraggingItem();
    void settleDraggedTile();
    void finishSettle(quint64 token);
    void completeMerge(quint64 token, QPointer<LaunchpadGroupView> target);
    void finishDockSession(platform::FileUrlDragOperation operation, const QPointF& globalReleasePoint, quint64 token);
    void updateEdgeZone(double screenX);
    void flipPageWhileDragging(DragEdgeZone zone);
    // A page turn during a drag: the armed spot is dropped and, in custom sort, the dragged tile
    // goes from the current page to `newPage` with the pages.
    void carryDraggedTileToPage(int newPage);
    void insertEmptyPage(int index);
    void layoutPageViews();
    void trackDragPointer(QEvent* event);
    // Where the drag's pointer is (global): the Dock session's once it runs.
    QPointF dragPointer() const;

    // Tile drags inside an opened folder and out of it (LaunchpadContentViewFolderDrag.cpp).
    // The folder's tiles, last to first, while the folder is open and still.
    QList<LaunchpadGroupView*> openedFolderDropCandidates() const;
    // Applies an armed spot when both tiles are in the opened folder; false when it is not such
    // a spot and the grid's rules apply.
    bool applyOpenedFolderDropAction(LaunchpadGroupView* cell, DragTargetAction action);
    // Moves the folder's tiles to their places in 0.36 s (the dragged one at once).
    void animateOpenedFolderLayout(std::function<void()> completion = {});
    double openedFolderContentHeight(int count) const;
    // Once the preview has left the folder's tiles: the tile becomes a grid cell of its own and
    // the folder closes. True when the tile left.
    bool dragOutOfOpenedFolder();
    LaunchpadGroupView* mountDraggedOutCell(const LaunchpadAppPtr& app, const LaunchpadGroupPtr& folderGroup);
    void removeEmptiedCell(LaunchpadGroupView* cell);
    // reorderFolderApps with the opened folder's tiles in order.
    void commitOpenedFolderOrder();
    // Whether a drop waiting for its reflows writes the opened folder's order.
    bool orderWriteInOpenedFolder_ = false;
    // Folders a drag out emptied: they leave the order the drop writes.
    QSet<QString> emptiedFolderIds_;

    std::optional<LaunchpadDraggingItem> draggingItem_;
    std::unique_ptr<platform::FileUrlDragSession> draggingSession_;
    bool draggingEnded_ = false;
    std::optional<DragTargetAction> pendingDropAction_;
    platform::WorkItemPtr pendingDropActionTask_;
    platform::FrameTicker::SubscriptionId draggingDisplayLink_ = 0;
    int runningRelayouts_ = 0;
    DragRules::EdgeHover edgeHover_;
    quint64 dragToken_ = 0;
    // The pointer as the application's mouse events last reported it (global), and the button.
    QPointF dragPointerGlobal_;
    bool dragButtonHeld_ = false;
    // The pointer when the pages last turned under the drag; spots wait until it moves.
    std::optional<QPointF> pointerAtPageTurn_;
    // Cells under way to a new frame: the frame the reflow gives them (the model).
    QHash<const QWidget*, QRectF> relayoutTargets_;
    std::vector<std::shared_ptr<CellFrameAnimator>> relayouts_;
    // The write of a drop still animating (merge or order); `immediate` skips waiting for reflows.
    std::function<void(bool immediate)> pendingDropWrite_;
    // The drop (by its token) whose order is written once the last running reflow has ended.
    std::optional<quint64> orderWriteAfterRelayouts_;
    // Sees the application's mouse events while a drag lasts (also those of a detached cell).
    std::unique_ptr<QObject> dragPointerFilter_;
    bool isInteractionOverlayActive_ = false;

    // Opened folder: the views are made once with the grid and reused for every folder.
    OverlayView* openedFolderBackdropView_ = nullptr;
    OpenedFolderClipView* openedFolderClipView_ = nullptr;
    OpenedFolderBlurView* openedFolderBlurView_ = nullptr;
    QWidget* openedFolderGlassContentView_ = nullptr;
    VerticalOnlyScrollView* openedFolderScrollView_ = nullptr;
    FlippedView* openedFolderContentView_ = nullptr;
    FolderFloatingTitleView* openedFolderTitleLabel_ = nullptr;
    LaunchTextFieldView* openedFolderTitleEditorView_ = nullptr;
    QList<LaunchpadGroupView*> openedFolderAppViews_;
    QPointer<LaunchpadGroupView> openedFolderGroupView_;
    QHash<QString, QRectF> openedFolderSourcePreviewFrames_;
    OpenFolderSourceFrames openedFolderSourceFrame_;
    std::optional<IconPrimaryActionSource> openedFolderPrimaryActionSource_;
    bool openedFolderIsAnimating_ = false;
    QPointer<FolderAnimationProxyHostView> openedFolderProxyHost_;
    // The movement under way; a later one makes an earlier completion do nothing.
    int openedFolderAnimationGeneration_ = 0;
};

} // namespace ambrix

#pragma once

#include "catalog/LaunchpadApp.h"
#include "catalog/LaunchpadGroup.h"
#include "grid/CellPool.h"
#include "grid/DisplayStructureSnapshot.h"
#include "grid/GridGeometry.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QMouseEvent;
class QWidget;

namespace ambrix {

class AppIconDraggingDelegate;
class BrowsingLayout;
class LaunchpadContentDelegate;
class LaunchpadDragController;
class LaunchpadGroupView;
class OpenedFolderController;
class PagedLayout;
class SheetLayout;

// The grid's shared state, in one place: the display model the grid shows, the cells and the lists
// that place them (the pages', the sheet's, the opened folder's), the page widgets, the page on
// screen, the geometry, the index of the mounted cells and the pool of the others, and the layout in
// use. The grid view owns it; the browsing layouts and the drag and folder collaborators work on it
// and reach the view only through GridHost. Being private to the grid, its data is plain members:
// the rules on them are the operations below.
//
// A cell is in exactly one place: on a page, on the sheet, in the opened folder, in flight with a
// drag, or in the pool. Main thread only.
class GridState {
public:
    // `widget` is the grid view: the frame every cell frame is computed in.
    explicit GridState(QWidget& widget) : widget(widget) {}
    GridState(const GridState&) = delete;
    GridState& operator=(const GridState&) = delete;

    QWidget& widget;

    // The display model: the groups shown, and how many pages they fill.
    QList<LaunchpadGroupPtr> displayGroups;
    int totalPages = 0;
    // The page on screen (paged); the layouts and the drag turn it.
    int currentPage = 0;
    GridGeometry geometry;
    // The structure of the last update built, so that an update of values only keeps the cells.
    std::optional<DisplayStructureSnapshot> snapshot;

    // The paged layout's page widgets and their cells, the sheet's cells, the opened folder's cells.
    QList<QWidget*> pageViews;
    QList<QList<LaunchpadGroupView*>> pageGroupViews;
    QList<LaunchpadGroupView*> scrollGroupViews;
    QList<LaunchpadGroupView*> folderCells;
    // The cells on the pages and the sheet by group identifier.
    QHash<QString, LaunchpadGroupView*> mountedGroupViewsByID;
    // The cells waiting for reuse; the drag and the folder park cells in its holder. Made with the
    // grid's subviews.
    std::unique_ptr<CellPool> pool;

    // The layout whose cells are on screen (the paged one or the sheet).
    BrowsingLayout* layout = nullptr;
    // The next paged rebuild places the cells of the shown page only and leaves every other page
    // whose groups changed for later, a page a turn once the window has shown its next picture:
    // a search typed or cleared may change thousands of cells, of which one page is seen.
    bool buildShownPageFirst = false;

    // Takes `next` into use, if it is not already: every cell of the old layout goes to the pool,
    // the page widgets and the sheet's document go, every list is emptied and the old container
    // hides. False when `next` was already in use. The caller ends what works on the cells first
    // (a drag, a gesture, the opened folder, the selection).
    bool adoptLayout(BrowsingLayout& next, BrowsingLayout& other);
    // Every mounted cell into the pool; the pages and the sheet's lists emptied.
    void releaseAllCells();
    void rebuildMountedIndex();
    // The cell for `group`: its mounted or pooled cell (taken out of the pool) showing the new
    // values, else a new cell with a copy of the group, made in `parent` (else the pool's holder).
    LaunchpadGroupView* findCell(const LaunchpadGroupPtr& group, QWidget* parent = nullptr);
    // The cells of all pages, then of the sheet, then of the opened folder.
    QList<LaunchpadGroupView*> allCells() const;

    // Where page cell `index` goes, in the page's Qt coordinates; the same for the sheet.
    QRectF pageCellOrigin(int index) const;
    QRectF scrollCellOrigin(int index) const;
    // The frame of a page cell in the view's Qt coordinates (model values, not a slide in progress).
    QRectF cellFrameOnPage(int page, int index) const;

    // The applications whose icons a tile shows: a folder's previews, an application's own.
    static QList<LaunchpadAppPtr> tileApps(const LaunchpadGroup& group);
};

// What the layouts and the drag and folder collaborators ask of the grid view that hosts them:
// its states (search, loading, uninstall mode), what it shows around the cells (page dots,
// selection), the requests it defers, and the other collaborators.
class GridHost {
public:
    virtual ~GridHost() = default;

    // Weak: null once the host's owner went.
    virtual LaunchpadContentDelegate* delegate() const = 0;
    virtual bool hasSearchText() const = 0;
    virtual bool isLoading() const = 0;
    virtual bool isUninstallMode() const = 0;
    virtual void setUninstallMode(bool active) = 0;
    // Who hears of the drags the cells start.
    virtual AppIconDraggingDelegate* draggingDelegate() = 0;
    // Shows `cell` in the grid's states (search, uninstall mode, item side when asked).
    virtual void bringCellToState(LaunchpadGroupView* cell, bool syncItemSide) = 0;

    virtual void updatePageIndicator() = 0;
    virtual void hidePageIndicator() = 0;
    virtual void restoreSelection() = 0;
    virtual void selectGroupView(LaunchpadGroupView* cell, bool scrollToVisible) = 0;
    virtual void clearKeyboardSelection() = 0;
    // A press on the empty space of a layout's own scroll area is one on the grid's.
    virtual void emptySpacePressed(QMouseEvent* event) = 0;
    // The widgets that shrink and fade behind an opened folder.
    virtual QList<QWidget*> viewsBehindOpenedFolder() const = 0;

    // Requests put off while a drag, a page animation or a title edit ran.
    virtual void runDeferredApplicationRescan() = 0;
    virtual void runDeferredGridLayout() = 0;
    // A drop names the group whose page the next rebuild turns to.
    virtual void setPreferredVisibleGroupID(const QString& id) = 0;

    virtual PagedLayout& pagedLayout() const = 0;
    virtual SheetLayout& sheetLayout() const = 0;
    virtual LaunchpadDragController& dragController() const = 0;
    virtual OpenedFolderController& openedFolder() const = 0;
};

} // namespace ambrix

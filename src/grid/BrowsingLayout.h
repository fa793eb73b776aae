#pragma once

#include "app/SettingsEnums.h"
#include "catalog/LaunchpadGroup.h"
#include "grid/DisplayStructureSnapshot.h"
#include "grid/SelectionRules.h"

#include <QList>
#include <QString>

class QWheelEvent;
class QWidget;

namespace ambrix {

class GridHost;
class GridState;
class LaunchpadGroupView;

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

// How the grid shows its cells in one browsing style: side by side pages (PagedLayout) or one
// vertically scrolling sheet (SheetLayout). Each owns the widgets and the scrolling state only its
// style has, and answers what differs between the styles: how the cells are built and laid out,
// which cells are on screen, where home and a search's start are, what the wheel, the page keys
// and a step past the selection's edge do, and whether the page dots show. The grid keeps both
// and asks the one of the style setting. The cells, their lists and the pages are the grid's
// state (GridState), which the layout in use builds; what else it needs of the grid it asks
// through GridHost.
class BrowsingLayout {
public:
    BrowsingLayout(GridState& state, GridHost& host) : state_(state), host_(host) {}
    virtual ~BrowsingLayout() = default;
    BrowsingLayout(const BrowsingLayout&) = delete;
    BrowsingLayout& operator=(const BrowsingLayout&) = delete;

    virtual BrowsingStyleType style() const = 0;
    // The widget that shows this style's cells.
    virtual QWidget* container() const = 0;

    // Places the cells of the display groups (reused by group identifier) for this style.
    virtual void rebuild() = 0;
    // The group identifiers of each page in display order; one list for the sheet.
    virtual QList<QList<QString>> pageGroupIDs(const QList<LaunchpadGroupPtr>& groups, int totalPages) const = 0;
    // The groups the first screen shows (their icons are loaded ahead).
    virtual QList<LaunchpadGroupPtr> firstScreenGroups() const = 0;
    // The cells on screen, in order: the current page's or the sheet's.
    virtual QList<LaunchpadGroupView*> visibleCells() const = 0;
    // A drop names the group whose page the next build turns to.
    virtual void turnToGroup(const QString& id) = 0;

    // Back to the start (the first page, the sheet's top) for the home page.
    virtual void goHome() = 0;
    // A search begins: its results show from the start.
    virtual void showSearchFromStart() = 0;
    // The search ended: back to where it began.
    virtual void returnFromSearch(const SearchReturnPosition& position) = 0;

    // Whether the style has pages (and so the page dots, once there are two).
    virtual bool hasPages() const = 0;
    virtual void previousPage() = 0;
    virtual void nextPage() = 0;
    // A wheel or trackpad event on the grid, with its terms for the paging rules.
    virtual void wheel(QWheelEvent* event, const ScrollInput& input) = 0;
    // The same input from the paging rules' point of view (the sheet scrolls by itself).
    virtual void scroll(const ScrollInput& input) = 0;
    // An arrow key found no cell in its direction from `index` of `count` cells on screen.
    virtual bool stepPastEdge(int index, int count, SelectionDirection direction) = 0;
    // Scrolls a selected cell into view.
    virtual void revealCell(LaunchpadGroupView* cell) = 0;
    // The style is left: what holds cells of its own beside the shared lists lets them go to the
    // pool's holder.
    virtual void releaseCells() {}

protected:
    GridState& state_;
    GridHost& host_;
};

} // namespace ambrix

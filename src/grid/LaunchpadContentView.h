#pragma once

#include "catalog/LaunchpadDisplayUpdate.h"
#include "catalog/LaunchpadGroup.h"
#include "platform/dispatch/DispatchQueue.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QGridLayout;
class QLabel;
class QToolButton;

namespace ambrix {

class LaunchpadContentDelegate;
class LaunchpadPageIndicatorView;
class LaunchpadSearchView;
class StatusView;

// The grid view of the launcher.
//
// Stand-in until the real grid exists: the search bar at the top, the cells of the current page
// as plain icon-and-title tiles in a grid of the configured columns and rows, the page dots
// under them and the status placard in their place while loading or when nothing matches. It
// takes every display update, pages with the dots, Page Up/Down and the wheel, and opens an
// application with a click on its tile; no folders open, no drag and drop, no keyboard
// selection, no animation.
//
// The operations that the launcher's view controller calls are virtual so that its tests can
// stand in for the grid. Main thread only.
class LaunchpadContentView : public QWidget {
    Q_OBJECT

public:
    // Seconds between showLoadingStatus and its placard.
    static constexpr double loadingPlacardDelay = 0.5;

    explicit LaunchpadContentView(QWidget* parent = nullptr);
    ~LaunchpadContentView() override;

    // Weak: the host clears it before it goes away.
    LaunchpadContentDelegate* delegate() const { return delegate_; }
    void setDelegate(LaunchpadContentDelegate* delegate) { delegate_ = delegate; }

    LaunchpadSearchView* searchView() const { return searchView_; }
    LaunchpadPageIndicatorView* pageIndicator() const { return pageIndicator_; }
    StatusView* statusView() const { return statusView_; }

    // --- What the view controller calls ---
    // Shows the update's groups: the current page is kept when it still exists.
    virtual void applyDisplayUpdate(const LaunchpadDisplayUpdate& update);
    // Places the search bar, the pages, the dots and the placard for the view's size.
    virtual void updateGridLayout();
    // Back to the first page.
    virtual void resetToHomePage();
    // Reloads the icons of the shown applications whose URL is in the list; all of them for
    // an empty list.
    virtual void reloadIcons(const QList<QUrl>& urls);
    // In a later main-queue turn: the search bar's update dot follows `visible`.
    virtual void setUpdateBadgeVisible(bool visible);
    // Hides the pages and the dots; the loading placard shows 0.5 s later if still loading.
    virtual void showLoadingStatus();
    // Only while loading: shows the pages, or the no-result placard when there is nothing.
    virtual void finishLoadingStatus();
    // Drops every cell's highlight and the keyboard selection.
    virtual void clearKeyboardSelection();
    // Empties the search bar; a query there is reported (as "") at once.
    virtual void clearSearch();
    // Ends any drag under way.
    virtual void cancelInteractions();
    virtual void setUninstallMode(bool on);
    // Marks that the applications must be scanned again, and scans now (nothing here defers it).
    virtual void requestApplicationRescan();
    // When marked: clears the mark, scans through the delegate's store, then reloads the display
    // model and finishes the loading status.
    void runDeferredApplicationRescan();

    // --- State ---
    const QList<LaunchpadGroupPtr>& groups() const { return groups_; }
    int totalPages() const { return totalPages_; }
    int currentPage() const { return currentPage_; }
    // Shows the page, clamped to the pages there are.
    void setCurrentPage(int page);
    bool isLoading() const { return isLoading_; }
    bool isUninstallMode() const { return uninstallMode_; }
    // The titles of the tiles on the current page, in order.
    QStringList currentPageTitles() const;
    int rescanRequestCount() const { return rescanRequests_; }
    int gridLayoutCount() const { return gridLayouts_; }

signals:
    // A click on the empty backdrop, Escape without a query, or an application opened: the
    // launcher should go away.
    void dismissRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void rebuildPage();
    QToolButton* makeTile(const LaunchpadGroupPtr& group);
    void loadTileIcon(QToolButton* tile, const LaunchpadGroupPtr& group, bool forceReload);
    void showPlacard(bool noResult);
    void updateVisibility();
    void searchQueryChanged(const QString& query);

    LaunchpadContentDelegate* delegate_ = nullptr;
    LaunchpadSearchView* searchView_;
    LaunchpadPageIndicatorView* pageIndicator_;
    StatusView* statusView_;
    QWidget* pageView_;
    QGridLayout* pageGrid_;
    QList<QPointer<QToolButton>> tiles_;

    QList<LaunchpadGroupPtr> groups_;
    int totalPages_ = 0;
    int currentPage_ = 0;
    bool isLoading_ = false;
    bool uninstallMode_ = false;
    bool needsRescan_ = false;
    int rescanRequests_ = 0;
    int gridLayouts_ = 0;
    platform::WorkItemPtr loadingPlacardWork_;
    // Wheel steps count towards a page turn until they reach a full notch.
    int wheelDelta_ = 0;
};

} // namespace ambrix

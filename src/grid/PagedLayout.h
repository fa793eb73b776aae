#pragma once

#include "grid/BrowsingLayout.h"
#include "grid/PagingRules.h"
#include "platform/anim/FrameTicker.h"
#include "platform/anim/Layer.h"

#include <QPointF>

#include <optional>

namespace ambrix {

// The paged style: one page widget per page side by side in a container, slid by a layer
// (position.x is the page origin, transform.translation.x a gesture's offset) with a spring; the
// page dots; and the pointer, trackpad and wheel input that turns pages — a drag with a rubber
// band and smoothed following, trackpad scrolling with phases, precise scrolling without phases,
// the classic wheel and the back and forward buttons. Layout and hit tests read the layer's model
// values; the container is moved to its presentation values.
class PagedLayout final : public BrowsingLayout {
public:
    explicit PagedLayout(GridState& state, GridHost& host);
    ~PagedLayout() override;

    BrowsingStyleType style() const override { return BrowsingStyleType::paged; }
    QWidget* container() const override { return container_; }
    void rebuild() override;
    QList<QList<QString>> pageGroupIDs(const QList<LaunchpadGroupPtr>& groups, int totalPages) const override;
    QList<LaunchpadGroupPtr> firstScreenGroups() const override;
    QList<LaunchpadGroupView*> visibleCells() const override;
    void turnToGroup(const QString& id) override;
    void goHome() override;
    void showSearchFromStart() override;
    void returnFromSearch(const SearchReturnPosition& position) override;
    bool hasPages() const override { return true; }
    void previousPage() override;
    void nextPage() override;
    void wheel(QWheelEvent* event, const ScrollInput& input) override;
    void scroll(const ScrollInput& input) override;
    bool stepPastEdge(int index, int count, SelectionDirection direction) override;
    void revealCell(LaunchpadGroupView*) override {}

    // The groups page `page` shows: by their stored pages in the custom order, else in runs of a
    // page's capacity.
    QList<LaunchpadGroupPtr> groupsForPage(int page) const;
    // The groups of pages 0 … count − 1 by the same rule, in one pass over the groups.
    QList<QList<LaunchpadGroupPtr>> groupsOfPages(int count) const;

    // How far apart the pages stand now: the width they were laid out at. It is the grid's width
    // but while a layout waits for a drag's end, when the screen changed under the drag.
    double pageStride() const;
    platform::Layer& layer() { return layer_; }
    const platform::Layer& layer() const { return layer_; }
    void scrollToPage(int page, bool animated);
    void snapBack();
    // The x the pages are shown at now (slide and gesture offset included).
    double presentedX() const;
    // Lays the page widgets side by side and shows the current page without animation.
    void layoutPageViews();
    // A page turn at the screen edge during a drag offers an empty page at `index`.
    void insertEmptyPage(int index);

    // Makes the cells of the pages whose build was left for later (see rebuild) now.
    void buildPendingPages();

    // A press on empty space may start a page drag; its moves follow with a rubber band.
    void beginPointer();
    void pointerDragged(const QPointF& start, const QPointF& point);
    // The press ended: true when it was a page drag (which flips or snaps back), false for a click.
    bool endPointer(const QPointF& start, const QPointF& point);
    // Stops the gesture's following (a hide, a cancelled interaction).
    void cancelGesture();

    bool isScrollAnimating() const { return isScrollAnimating_; }
    bool isDragging() const { return isDragging_; }
    double dragTargetOffsetX() const { return dragTargetOffsetX_; }
    bool isDragFollowing() const { return dragTicker_ != 0; }

private:
    bool isActive() const;
    // Puts the cells of these groups on page `p`, reusing the page's, the mounted and the
    // pooled cells by group identifier.
    void placeCells(int p, const QList<LaunchpadGroupPtr>& groups);
    // Builds `page` when it is pending, or without one the pending page nearest to the shown
    // one; false when there was none to build.
    bool buildPendingPage(std::optional<int> page = std::nullopt);
    void buildNextPendingPageLater();
    // Starts the page-a-turn builds once the window has shown its next picture.
    void buildPendingPagesAfterNextFrame();
    void layoutPage(int page);
    void applyPresentation();
    void applyDragOffset(double x);
    void startFollowing();
    void stopFollowing();
    void followFrame();
    void resetGesture();
    void flip(PageFlip flip);
    // Loads the icons of the pages beside the current one into the repository's memory cache:
    // pages out of view keep no pictures, and one sliding in then shows its icons at once.
    void preheatNeighbourPageIcons();

    QWidget* container_ = nullptr;
    platform::Layer layer_;
    // Pages whose cells the last rebuild left for later turns.
    QList<int> pendingPages_;
    bool waitsForFrame_ = false;
    bool isScrollAnimating_ = false;
    int animationGeneration_ = 0;

    // The gesture in progress (pointer drag or trackpad scroll).
    bool isDragging_ = false;
    double scrollingDelta_ = 0;
    std::optional<LocalScrollAxis> scrollAxis_;
    double lastScrollTime_ = 0;
    platform::FrameTicker::SubscriptionId dragTicker_ = 0;
    double dragTargetOffsetX_ = 0;
    double dragPresentedOffsetX_ = 0;
};

} // namespace ambrix

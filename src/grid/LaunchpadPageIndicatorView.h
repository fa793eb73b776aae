#pragma once

#include "platform/anim/Layer.h"

#include <QAbstractButton>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <limits>
#include <vector>

namespace ambrix {

class GlassEffectView;

// Where the page dots go, in y-up coordinates of the indicator's bounds: a row of 14-point dot
// buttons, 6 points apart, with 6 points of inset at either end, on a 24-point-high pill.
// More pages than the room under the grid holds show as a window of dots that always holds the
// current page; a dot at an end of the window with pages beyond it is drawn smaller.
struct PageIndicatorGeometry {
    static constexpr qreal buttonSide = 14.0;
    static constexpr qreal spacing = 6.0;
    static constexpr qreal horizontalInset = 6.0;
    static constexpr qreal height = 24.0;
    static constexpr qreal glassCornerRadius = 12.0;
    static constexpr qreal dotSide = 8.0;
    static constexpr qreal hoveredDotSide = 10.0;
    static constexpr qreal continuedDotSide = 5.0;

    // Width 0 without pages, else 14n + 6(n − 1) + 12; height always 24.
    static QSizeF intrinsicSize(int totalPages);
    // How many dots a row at most `width` wide holds at their natural size; at least one.
    static int dotCapacity(qreal width);
    // The first page of the window of `capacity` dots over `total` pages. The window stays where
    // it was (`previousStart`) while the current page lies inside it with a dot to spare on
    // either side, and moves just far enough to bring it back inside otherwise; it never runs
    // past the first or the last page. 0 when every page has a dot.
    static int windowStart(int total, int current, int capacity, int previousStart);
    // The dot buttons' frames, in page order. A row wider than its natural width spreads the
    // buttons with equal gaps (never narrower than 6); the buttons sit vertically centred.
    static std::vector<QRectF> buttonFrames(int totalPages, const QSizeF& bounds);
    // The side of a dot: 8, or 10 for a hovered dot that is not the current page, or 5 for a dot
    // at an end of the window with pages beyond it (`continued`) that is neither.
    static qreal dotSideFor(bool active, bool hovered, bool continued = false);
    // The dot's frame inside a button of the given size: centred.
    static QRectF dotFrame(const QSizeF& buttonSize, bool active, bool hovered, bool continued = false);
};

// One dot of the page indicator. Its tag is its page index; the round dot is a layer whose
// size, place and colour animate, painted from its presented values.
class PageIndicatorButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PageIndicatorButton(int tag, QWidget* parent = nullptr);

    int tag() const { return tag_; }
    // A dot of the window follows the window to another page.
    void setTag(int tag) { tag_ = tag; }
    bool isActive() const { return isActive_; }
    void setActive(bool active) { isActive_ = active; }
    // At an end of the window with pages beyond it.
    bool isContinued() const { return isContinued_; }
    void setContinued(bool continued) { isContinued_ = continued; }
    bool isHovered() const { return isHovered_; }
    platform::Layer& dotLayer() { return dotLayer_; }
    const platform::Layer& dotLayer() const { return dotLayer_; }

    // Resizes and recentres the dot for the current state, over 0.18 s when `animated`.
    void updateDotAppearance(bool animated);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    int tag_;
    platform::Layer dotLayer_;
    bool isHovered_ = false;
    bool isActive_ = false;
    bool isContinued_ = false;
};

// The row of page dots under the pages in paged browsing: one dot per page on a glass pill that
// stays invisible until the pointer enters the row. The current page's dot is white, the others
// translucent white; a click on a dot asks for its page through `onSelectPage`.
//
// The grid places the view (its size is sizeHint()), tells it the room it has
// (setAvailableWidth) and decides when it is shown; it calls updatePages() whenever the page
// count or the current page changes. When the number of dots changes, a view placed by hand takes
// its new size about the same horizontal centre and bottom edge; one in a layout asks the layout
// for it.
class LaunchpadPageIndicatorView : public QWidget {
    Q_OBJECT

public:
    explicit LaunchpadPageIndicatorView(QWidget* parent = nullptr);

    // Called with the page index of a clicked dot.
    std::function<void(int page)> onSelectPage;

    // The pill behind the dots (alpha 0 until hovered).
    GlassEffectView* glassView() const { return glassView_; }

    int totalPages() const { return totalPages_; }
    int currentPage() const { return currentPage_; }

    // Stores max(total, 0) dots and the current page (which may lie outside them: then no dot is
    // current). The dots are rebuilt only when their number changes; every dot is recoloured.
    void updatePages(int total, int current);
    // The widest the row may be; more pages than fit show as a window of dots (see
    // PageIndicatorGeometry). Unlimited until set.
    void setAvailableWidth(int width);
    int availableWidth() const { return availableWidth_; }
    // The page of the first dot shown: 0 unless the dots are a window.
    int firstShownPage() const { return windowStart_; }

    // The dot buttons in page order.
    QList<PageIndicatorButton*> dotButtons() const { return buttons_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Fades the pill towards `target` over 0.28 s from wherever it is seen now.
    void animateGlassAlpha(double target);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showPages();
    void rebuildDots(int count);
    void fitToContent();
    void layoutDots();
    void handleIndicatorClick(int tag);

    GlassEffectView* glassView_;
    QList<PageIndicatorButton*> buttons_;
    int totalPages_ = 0;
    int currentPage_ = 0;
    int availableWidth_ = std::numeric_limits<int>::max();
    int windowStart_ = 0;
};

} // namespace ambrix

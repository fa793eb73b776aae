// Paging: the page spring and the snap-back on the pages layer, the page dots, and the pointer
// input on empty space — a drag with a rubber band and smoothed following, trackpad scrolling with
// phases, precise scrolling without phases, the classic wheel and the back and forward buttons.
#include "grid/LaunchpadContentView.h"

#include "app/AppState.h"
#include "app/LaunchpadConfig.h"
#include "controls/GlassEffectView.h"
#include "controls/LaunchTextFieldView.h"
#include "grid/LaunchpadPageIndicatorView.h"
#include "grid/VerticalOnlyScrollView.h"
#include "platform/anim/SpringAnimation.h"
#include "platform/anim/Transaction.h"
#include "platform/dispatch/Clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace ambrix {

namespace {

// These are the two animation keys on the pages layer: the page-turn spring on position.x and the
// snap-back spring on transform.translation.x. Separate keys let either one be removed without the
// other.
const QString pageScrollKey = QStringLiteral("pageScroll");
const QString resetPageDragKey = QStringLiteral("resetPageDrag");

// Both springs share the same parameters, start from zero velocity and run for the spring's own
// settling duration.
platform::SpringAnimation pageSpring(const QString& keyPath)
{
    platform::SpringAnimation spring(keyPath);
    spring.setMass(PagingRules::springMass);
    spring.setStiffness(PagingRules::springStiffness);
    spring.setDamping(PagingRules::springDamping);
    spring.setInitialVelocity(0);
    spring.setDuration(spring.settlingDuration());
    return spring;
}

// Copies the config's frame-rate range into the platform type used by the springs and the frame
// ticker.
platform::FrameRateRange frameRateRange()
{
    const FrameRateRange& range = LaunchpadConfig::frameRateRange();
    return {range.minimum, range.maximum, range.preferred};
}

} // namespace

// Gives where the pages appear right now: the in-flight position plus any drag translation, read
// from the presentation state rather than the model values.
double LaunchpadContentView::presentedPagesX() const
{
    const platform::LayerState shown = pagesLayer_.presentation();
    return shown.position.x() + shown.transform.translation.x();
}

void LaunchpadContentView::applyPagesPresentation()
{
    // Rounded to whole pixels for the widget move.
    const int x = static_cast<int>(std::lround(presentedPagesX()));
    pagedModeView_->move(x, 0);
    // Only the pages in view are shown, so that the cells of the others neither paint nor
    // schedule repaints (a slide shows the pages it passes as it passes them).
    const int w = width();
    for (qsizetype p = 0; p < pageViews_.size(); ++p) {
        const int left = x + static_cast<int>(p) * w;
        // A page is in view when its span overlaps 0..w. For example, with w 1000 and x -1500,
        // page 1 spans -500..500 and page 2 spans 500..1500, so both are shown, while page 0
        // (-1500..-500) is hidden. With zero width every page is hidden.
        const bool inView = w > 0 && left < w && left + w > 0;
        // setVisible is called only when a page's visibility actually changes.
        if (pageViews_[p]->isHidden() == inView) {
            pageViews_[p]->setVisible(inView);
        }
    }
}

// The page index and the indicator are updated before any motion, so they lead the animation. Each
// call bumps the generation, and only the completion of the latest animated call clears the
// animating flag and runs the deferred rescan.
void LaunchpadContentView::scrollToPage(int page, bool animated)
{
    const double w = width();
    currentPage_ = page;
    updatePageIndicator();
    preheatNeighbourPageIcons();
    const double targetX = -w * page;
    const int generation = ++pagedAnimationGeneration_;

    if (animated) {
        isPagedScrollAnimating_ = true;
        // The spring starts from where the pages appear now, so a turn made mid-drag or mid-spring
        // continues without a jump.
        const double fromX = presentedPagesX();
        platform::SpringAnimation spring = pageSpring(QStringLiteral("position.x"));
        spring.setPreferredFrameRateRange(frameRateRange());
        spring.setFromValue(fromX);
        QPointer<LaunchpadContentView> weakSelf(this);
        platform::TransactionScope transaction([weakSelf, generation] {
            if (weakSelf && weakSelf->pagedAnimationGeneration_ == generation) {
                weakSelf->isPagedScrollAnimating_ = false;
                weakSelf->runDeferredApplicationRescan();
            }
        });
        // Model values are set with implicit actions off, so only the explicit spring animates.
        // Resetting the transform folds the drag offset into the spring's start value.
        transaction.setDisableActions(true);
        pagesLayer_.removeAnimation(resetPageDragKey);
        pagesLayer_.setTransform(platform::LayerTransform::identity());
        pagesLayer_.setPosition(QPointF(targetX, 0));
        spring.setToValue(targetX);
        pagesLayer_.add(spring, pageScrollKey);
        transaction.commit();
        // Syncs the widget with the layer at once instead of waiting for the next frame.
        applyPagesPresentation();
        return;
    }

    // On the instant path both animations are dropped, and the rescan runs right away because no
    // completion will follow.
    isPagedScrollAnimating_ = false;
    pagesLayer_.removeAnimation(pageScrollKey);
    pagesLayer_.removeAnimation(resetPageDragKey);
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        pagesLayer_.setTransform(platform::LayerTransform::identity());
        pagesLayer_.setPosition(QPointF(targetX, 0));
    }
    applyPagesPresentation();
    runDeferredApplicationRescan();
}

// The model translation goes straight to zero while the spring animates the shown value from the
// old offset back to zero. The rescan runs immediately, not when the spring finishes.
void LaunchpadContentView::snapBackPageDrag()
{
    const double tx = pagesLayer_.transform().translation.x();
    platform::SpringAnimation spring = pageSpring(QStringLiteral("transform.translation.x"));
    spring.setFromValue(tx);
    spring.setToValue(0.0);
    pagesLayer_.add(spring, resetPageDragKey);
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    pagesLayer_.setTransform(platform::LayerTransform::identity());
    runDeferredApplicationRescan();
}

// The dots are shown only in paged style with more than one page. Hiding them also zeroes the
// glass alpha.
void LaunchpadContentView::updatePageIndicator()
{
    pageIndicatorView_->updatePages(totalPages_, currentPage_);
    placePageIndicator();
    if (totalPages_ > 1 && appState().browsingStyle() == BrowsingStyleType::paged) {
        pageIndicatorView_->show();
    } else {
        pageIndicatorView_->hide();
        pageIndicatorView_->glassView()->setAlpha(0);
    }
}

void LaunchpadContentView::previousPage()
{
    if (displayGroups_.isEmpty() || appState().browsingStyle() != BrowsingStyleType::paged) {
        return;
    }
    // On the first page, a previous-page request springs back any drag offset instead of turning.
    if (currentPage_ == 0) {
        snapBackPageDrag();
        return;
    }
    const int target = std::max(currentPage_ - 1, 0);
    // The dragged tile is carried before currentPage_ changes.
    drag_->carryDraggedTileToPage(target);
    currentPage_ = target;
    if (target < totalPages_) {
        scrollToPage(target, true);
    }
}

void LaunchpadContentView::nextPage()
{
    if (displayGroups_.isEmpty() || appState().browsingStyle() != BrowsingStyleType::paged) {
        return;
    }
    // The target is clamped to the last page. On the last page it equals the current page, so the
    // drag springs back. With zero pages the target is -1, and the range check below skips it.
    const int target = std::min(totalPages_ - 1, currentPage_ + 1);
    if (target == currentPage_) {
        snapBackPageDrag();
        return;
    }
    if (target >= 0 && target < totalPages_) {
        drag_->carryDraggedTileToPage(target);
        currentPage_ = target;
        scrollToPage(target, true);
    }
}

// PageFlip::none does nothing.
void LaunchpadContentView::flip(PageFlip flip)
{
    if (flip == PageFlip::next) {
        nextPage();
    } else if (flip == PageFlip::previous) {
        previousPage();
    }
}

// --- Gesture offset and its smoothing --------------------------------------------------------------

void LaunchpadContentView::applyPagedDragOffset(double x)
{
    // Each frame replaces the translation directly and cancels a running snap-back, so the two
    // never fight.
    pagesLayer_.removeAnimation(resetPageDragKey);
    platform::TransactionScope transaction;
    transaction.setDisableActions(true);
    pagesLayer_.setTransform(platform::LayerTransform::translated(x, 0));
}

// The ticker is subscribed only once, and later calls just rely on the target the caller set.
// Smoothing starts from the layer's current model translation.
void LaunchpadContentView::startPagedDragDisplayLink()
{
    if (pagedDragTicker_ != 0) {
        return;
    }
    pagedDragPresentedOffsetX_ = pagesLayer_.transform().translation.x();
    QPointer<LaunchpadContentView> weakSelf(this);
    pagedDragTicker_ = platform::FrameTicker::shared(frameRateRange()).subscribe([weakSelf](double) {
        if (weakSelf) {
            weakSelf->updatePagedDragFrame();
        }
    });
}

void LaunchpadContentView::stopPagedDragDisplayLink()
{
    if (pagedDragTicker_ != 0) {
        platform::FrameTicker::shared(frameRateRange()).unsubscribe(pagedDragTicker_);
        pagedDragTicker_ = 0;
    }
}

// Each tick moves the shown offset a frame-rate-dependent fraction toward the target. For example,
// with target -200, shown -100 and a factor of 0.3, the next shown value is -130. Within 0.1 px it
// lands exactly, stops the ticker and zeroes both values, while the layer keeps the final
// translation.
void LaunchpadContentView::updatePagedDragFrame()
{
    const double diff = pagedDragTargetOffsetX_ - pagedDragPresentedOffsetX_;
    if (std::abs(diff) < 0.1) {
        pagedDragPresentedOffsetX_ = pagedDragTargetOffsetX_;
        applyPagedDragOffset(pagedDragTargetOffsetX_);
        stopPagedDragDisplayLink();
        pagedDragTargetOffsetX_ = 0;
        pagedDragPresentedOffsetX_ = 0;
        return;
    }
    const double interval = platform::FrameTicker::shared(frameRateRange()).frameInterval();
    pagedDragPresentedOffsetX_ += diff * PagingRules::smoothingFactor(interval);
    applyPagedDragOffset(pagedDragPresentedOffsetX_);
}

// Clears the gesture state without touching the layer, so callers snap back or flip first.
void LaunchpadContentView::resetPagedGesture()
{
    pagedDragStartPoint_.reset();
    isPagedDragging_ = false;
    pagedScrollingDelta_ = 0;
    stopPagedDragDisplayLink();
    pagedDragTargetOffsetX_ = 0;
    pagedDragPresentedOffsetX_ = 0;
}

// --- Mouse -----------------------------------------------------------------------------------------

void LaunchpadContentView::mouseMoveEvent(QMouseEvent* event)
{
    // While a tile drag holds the pointer, paging on empty space does nothing.
    if (isTileDragging()) {
        return;
    }
    const bool possible = appState().browsingStyle() == BrowsingStyleType::paged && !folder_->groupView()
                          && !LaunchTextFieldView::isAnyEditing();
    if (!possible || !pagedDragStartPoint_) {
        return;
    }
    const QPointF p = mapFromGlobal(event->globalPosition());
    const double dx = p.x() - pagedDragStartPoint_->x();
    const double dy = p.y() - pagedDragStartPoint_->y();
    if (!isPagedDragging_) {
        // A drag starts only once horizontal travel reaches the threshold and exceeds vertical
        // travel. After that it follows dx both ways, even back under the threshold.
        if (std::abs(dx) < PagingRules::dragStartThreshold || std::abs(dy) >= std::abs(dx)) {
            return;
        }
        isPagedDragging_ = true;
    }
    pagedScrollingDelta_ = dx;
    // rubberBandOffset turns the raw travel into the offset to show, given the current page, the
    // page count and the width.
    pagedDragTargetOffsetX_ = PagingRules::rubberBandOffset(dx, currentPage_, totalPages_, width());
    startPagedDragDisplayLink();
}

void LaunchpadContentView::mouseReleaseEvent(QMouseEvent* event)
{
    // Other buttons get QWidget's default handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (isTileDragging() || !pagedDragStartPoint_) {
        return;
    }
    const QPointF p = mapFromGlobal(event->globalPosition());
    const double dx = p.x() - pagedDragStartPoint_->x();
    const double dy = p.y() - pagedDragStartPoint_->y();
    if (isPagedDragging_) {
        const PageFlip decision = PagingRules::dragRelease(dx);
        if (decision == PageFlip::none) {
            snapBackPageDrag();
        } else {
            flip(decision);
        }
        resetPagedGesture();
        return;
    }
    // Without a drag, a release near the press point counts as a click. A longer move that never
    // became a drag does nothing.
    const double distance = std::sqrt(dx * dx + dy * dy);
    resetPagedGesture();
    if (distance < PagingRules::dragStartThreshold) {
        // A click on empty space: out of uninstall mode, or away with the launcher.
        if (isUninstallModeActive_) {
            setUninstallMode(false);
        } else {
            dismissLauncher();
        }
    }
}

// The back and forward buttons turn pages only in the active window with no modal open, in paged
// style with more than one page, with no tile drag, open folder or text editing. Once allowed, any
// button other than forward goes to the previous page.
void LaunchpadContentView::otherMouseDown(QMouseEvent* event)
{
    QWidget* window = this->window();
    const bool allowed = QApplication::activeWindow() == window && !QApplication::activeModalWidget()
                         && appState().browsingStyle() == BrowsingStyleType::paged && totalPages_ > 1
                         && !displayGroups_.isEmpty() && !isTileDragging() && !folder_->groupView()
                         && !LaunchTextFieldView::isAnyEditing();
    if (!allowed) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (event->button() == Qt::ForwardButton) {
        nextPage();
    } else {
        previousPage();
    }
}

// --- Wheel and trackpad ----------------------------------------------------------------------------

void LaunchpadContentView::wheelEvent(QWheelEvent* event)
{
    // An open folder takes the wheel for its panel (or swallows it): the grid never pages.
    if (folder_->scroll(event)) {
        return;
    }
    ScrollInput input;
    // A notch of a classic wheel is 120 eighths of a degree; the rules count notches.
    input.deltaX = event->angleDelta().x() / 120.0;
    input.deltaY = event->angleDelta().y() / 120.0;
    // A nonzero pixel delta marks precise input, whose pixels then feed the scrolling deltas;
    // otherwise the notch counts do.
    input.hasPreciseDeltas = !event->pixelDelta().isNull();
    input.scrollingDeltaX = input.hasPreciseDeltas ? event->pixelDelta().x() : input.deltaX;
    input.scrollingDeltaY = input.hasPreciseDeltas ? event->pixelDelta().y() : input.deltaY;
    switch (event->phase()) {
    case Qt::NoScrollPhase: input.phase = ScrollInput::Phase::none; break;
    case Qt::ScrollBegin: input.phase = ScrollInput::Phase::began; break;
    case Qt::ScrollUpdate: input.phase = ScrollInput::Phase::changed; break;
    case Qt::ScrollEnd: input.phase = ScrollInput::Phase::ended; break;
    // A momentum event is flagged instead of being given a phase.
    case Qt::ScrollMomentum: input.isMomentum = true; break;
    }
    input.timestamp = platform::Clock::current().mediaTime();
    // The event is accepted before the style check, and in scroll style the same event is resent
    // to the scroll view.
    event->accept();
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        QApplication::sendEvent(scrollModeView_, event);
        return;
    }
    handleScroll(input);
}

// There are three paths. Phased precise gestures track the finger with the smoothed offset and
// decide at the end. Precise input without phases and the classic wheel flip one page per accepted
// event, paced against lastScrollTime_, which advances only when a flip happens.
void LaunchpadContentView::handleScroll(const ScrollInput& in)
{
    if (folder_->groupView()) {
        return;
    }
    // An empty changed event is skipped, so it neither restarts the ticker nor alters the running
    // total.
    if (std::abs(in.deltaX) < 0.001 && std::abs(in.deltaY) < 0.001 && in.phase == ScrollInput::Phase::changed
        && std::abs(in.scrollingDeltaX) < 0.001 && std::abs(in.scrollingDeltaY) < 0.001) {
        return;
    }
    if (appState().browsingStyle() == BrowsingStyleType::scroll) {
        return;
    }
    // A momentum event enters this branch but changes nothing unless its phase matches one of the
    // cases.
    if (in.hasPreciseDeltas && (in.phase != ScrollInput::Phase::none || in.isMomentum)) {
        switch (in.phase) {
        case ScrollInput::Phase::began:
            pagedScrollingDelta_ = 0;
            // The axis is fixed when the gesture begins, with a tie counting as horizontal, and is
            // handed to the end decision.
            pagedScrollAxis_ = std::abs(in.scrollingDeltaX) < std::abs(in.scrollingDeltaY) ? LocalScrollAxis::vertical
                                                                                           : LocalScrollAxis::horizontal;
            [[fallthrough]];
        case ScrollInput::Phase::changed:
            pagedScrollingDelta_ += PagingRules::largerDelta(in.scrollingDeltaX, in.scrollingDeltaY);
            pagedDragTargetOffsetX_ =
                PagingRules::rubberBandOffset(pagedScrollingDelta_, currentPage_, totalPages_, width());
            startPagedDragDisplayLink();
            break;
        case ScrollInput::Phase::ended: {
            stopPagedDragDisplayLink();
            pagedDragTargetOffsetX_ = 0;
            pagedDragPresentedOffsetX_ = 0;
            // The end decision also learns whether a page spring is still running.
            const PageFlip decision =
                PagingRules::phasedGestureEnd(pagedScrollingDelta_, isPagedScrollAnimating_, pagedScrollAxis_);
            if (decision == PageFlip::none) {
                snapBackPageDrag();
            } else {
                flip(decision);
            }
            pagedScrollingDelta_ = 0;
            pagedScrollAxis_.reset();
            break;
        }
        case ScrollInput::Phase::none:
        case ScrollInput::Phase::other: break;
        }
        return;
    }
    if (in.hasPreciseDeltas) {
        const PageFlip decision = PagingRules::preciseWithoutPhase(
            PagingRules::largerDelta(in.scrollingDeltaX, in.scrollingDeltaY), in.timestamp, lastScrollTime_);
        if (decision != PageFlip::none) {
            lastScrollTime_ = in.timestamp;
            flip(decision);
        }
        return;
    }
    const PageFlip decision =
        PagingRules::classicWheel(PagingRules::largerDelta(in.deltaX, in.deltaY), in.timestamp, lastScrollTime_);
    if (decision != PageFlip::none) {
        lastScrollTime_ = in.timestamp;
        flip(decision);
    }
}

// A page turn at the screen edge during a drag can offer an empty page.
void LaunchpadContentView::insertEmptyPage(int index)
{
    // An index equal to the size appends a page. currentPage_ shifts when the insert lands at or
    // before it, so the same page stays in view: current 2 with an insert at 1 becomes current 3.
    if (index < 0 || index > pageViews_.size()) {
        return;
    }
    auto* page = new QWidget(pagedModeView_);
    page->setAttribute(Qt::WA_NoSystemBackground);
    pageViews_.insert(index, page);
    pageGroupViews_.insert(index, QList<LaunchpadGroupView*>());
    ++totalPages_;
    if (currentPage_ >= index) {
        ++currentPage_;
    }
    layoutPageViews();
    updatePageIndicator();
}

void LaunchpadContentView::layoutPageViews()
{
    const int w = width();
    const int h = height();
    for (qsizetype p = 0; p < pageViews_.size(); ++p) {
        pageViews_[p]->setGeometry(static_cast<int>(p) * w, 0, w, h);
    }
    // Pages sit side by side at multiples of the width. Every running animation is dropped and the
    // layer jumps to the current page without motion.
    pagedModeView_->resize(std::max(totalPages_, 0) * w, h);
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        pagesLayer_.removeAllAnimations();
        pagesLayer_.setPosition(QPointF(-currentPage_ * static_cast<double>(w), 0));
    }
    applyPagesPresentation();
}

} // namespace ambrix

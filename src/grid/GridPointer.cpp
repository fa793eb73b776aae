/*
 * Handles the grid's mouse and wheel input for the content view. A plain left press records
 * pressPoint_ and starts the paged layout's pointer tracking, and moves report the drag to the
 * layout while no item drag runs. On release the layout may end the gesture; if it does not, and
 * the pointer moved less than the drag threshold, the release counts as a click on empty space.
 * The back and forward buttons turn pages. Wheel events become ScrollInput for the layout once an
 * opened folder has declined them.
 */
#include "grid/GridPointer.h"

#include "controls/LaunchTextFieldView.h"
#include "grid/LaunchpadContentView.h"
#include "platform/dispatch/Clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace ambrix {

bool GridPointer::press(QMouseEvent* event)
{
    // The side buttons are routed before the left-button check.
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        return otherButton(event);
    }
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    event->accept();
    if (LaunchTextFieldView::isAnyEditing()) {
        // Taking the focus ends the edit; the press does nothing else.
        view_.setFocus(Qt::MouseFocusReason);
        return true;
    }
    if (event->modifiers() & Qt::MetaModifier) {
        // A control-click opens the background menu.
        view_.backgroundMenu().popUp(event->globalPosition().toPoint());
        return true;
    }
    // Stored in the view's coordinates, so the release can measure how far the pointer travelled.
    pressPoint_ = view_.mapFromGlobal(event->globalPosition());
    view_.pagedLayout().beginPointer();
    return true;
}

void GridPointer::move(QMouseEvent* event)
{
    if (!view_.dragController().isDragging() && pressPoint_) {
        view_.pagedLayout().pointerDragged(*pressPoint_, view_.mapFromGlobal(event->globalPosition()));
    }
}

bool GridPointer::release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    // During an item drag, or with no recorded press, the release is swallowed without any click
    // handling.
    if (view_.dragController().isDragging() || !pressPoint_) {
        return true;
    }
    const QPointF start = *pressPoint_;
    // Cleared before the layout call, so later moves no longer report a drag.
    pressPoint_.reset();
    const QPointF p = view_.mapFromGlobal(event->globalPosition());
    // A true result means the layout used the gesture, so it is not a click.
    if (view_.pagedLayout().endPointer(start, p)) {
        return true;
    }
    const double dx = p.x() - start.x();
    const double dy = p.y() - start.y();
    // Measured as a straight-line distance from the press point to the release point.
    if (std::sqrt(dx * dx + dy * dy) < PagingRules::dragStartThreshold) {
        // A click on empty space: out of uninstall mode, or away with the launcher.
        if (view_.isUninstallMode()) {
            view_.setUninstallMode(false);
        } else {
            view_.dismissLauncher();
        }
    }
    return true;
}

bool GridPointer::otherButton(QMouseEvent* event)
{
    QWidget* window = view_.window();
    // Side-button paging needs the launcher's window to be active, no modal widget, more than one
    // page and some groups. It also needs no item drag, no opened folder and no title being
    // edited.
    const bool allowed = QApplication::activeWindow() == window && !QApplication::activeModalWidget()
                         && view_.layout().hasPages() && view_.totalPages() > 1 && !view_.groups().isEmpty()
                         && !view_.dragController().isDragging() && !view_.openedFolder().groupView()
                         && !LaunchTextFieldView::isAnyEditing();
    if (!allowed) {
        // A refused button returns false, so the event goes on.
        return false;
    }
    event->accept();
    if (event->button() == Qt::ForwardButton) {
        view_.nextPage();
    } else {
        view_.previousPage();
    }
    return true;
}

void GridPointer::wheel(QWheelEvent* event)
{
    // An open folder takes the wheel for its panel (or swallows it): the grid never pages.
    if (view_.openedFolder().scroll(event)) {
        return;
    }
    ScrollInput input;
    // A notch of a classic wheel is 120 eighths of a degree; the rules count notches.
    input.deltaX = event->angleDelta().x() / 120.0;
    input.deltaY = event->angleDelta().y() / 120.0;
    // Pixel deltas mark a precise device such as a touchpad. Without them, the notch counts also
    // serve as the scrolling deltas.
    input.hasPreciseDeltas = !event->pixelDelta().isNull();
    input.scrollingDeltaX = input.hasPreciseDeltas ? event->pixelDelta().x() : input.deltaX;
    input.scrollingDeltaY = input.hasPreciseDeltas ? event->pixelDelta().y() : input.deltaY;
    switch (event->phase()) {
    case Qt::NoScrollPhase: input.phase = ScrollInput::Phase::none; break;
    case Qt::ScrollBegin: input.phase = ScrollInput::Phase::began; break;
    case Qt::ScrollUpdate: input.phase = ScrollInput::Phase::changed; break;
    case Qt::ScrollEnd: input.phase = ScrollInput::Phase::ended; break;
    // A momentum event leaves phase as it was and sets isMomentum instead.
    case Qt::ScrollMomentum: input.isMomentum = true; break;
    }
    input.timestamp = platform::Clock::current().mediaTime();
    event->accept();
    view_.layout().wheel(event, input);
}

} // namespace ambrix

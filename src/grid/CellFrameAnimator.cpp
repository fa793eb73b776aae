/*
 * Moves widgets between frames by running a layer's opacity from 0 to 1 and reading that value
 * back as progress. start() builds the animator, puts the views at their start frames and adds the
 * animation. Each redraw of the layer applies the presentation opacity, and the completion applies
 * the end unless finishNow already did. Callbacks hold only a weak pointer, so they do nothing
 * once the animator is gone.
 */
#include "grid/CellFrameAnimator.h"

#include "cells/CellPaintedView.h"
#include "platform/anim/BasicAnimation.h"

namespace ambrix {

namespace {

const QString driverKey = QStringLiteral("relayout.progress");

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    // Linear mix per coordinate: from x 0 to x 100 at t 0.25 gives x 25; width and height move the
    // same way.
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}

} // namespace

std::shared_ptr<CellFrameAnimator> CellFrameAnimator::start(QList<Move> moves, double duration,
                                                            const platform::TimingFunction& timing,
                                                            std::function<void()> completion)
{
    std::shared_ptr<CellFrameAnimator> animator(new CellFrameAnimator);
    animator->moves_ = std::move(moves);
    animator->running_ = true;
    std::weak_ptr<CellFrameAnimator> weak = animator;
    {
        platform::TransactionScope transaction;
        transaction.setDisableActions(true);
        // The layer's own opacity is set to the end value without an implicit animation; the
        // explicit animation below runs from 0 over it.
        animator->driver_.setOpacity(1.0);
    }
    animator->driver_.setNeedsDisplayHandler([weak] {
        if (auto self = weak.lock()) {
            self->apply(self->driver_.presentation().opacity);
        }
    });
    platform::BasicAnimation progress(QStringLiteral("opacity"));
    progress.setFromValue(0.0);
    progress.setToValue(1.0);
    progress.setDuration(duration);
    progress.setTimingFunction(timing);
    progress.setCompletion([weak, completion = std::move(completion)](bool) {
        // Stopped early, the views are already at their targets, and may have been placed
        // anew since: they are not touched again.
        if (auto self = weak.lock(); self && self->running_) {
            self->running_ = false;
            self->apply(1.0);
        }
        if (completion) {
            completion();
        }
    });
    // Views jump to their start frames now rather than waiting for the first redraw.
    animator->apply(0.0);
    animator->driver_.add(progress, driverKey);
    return animator;
}

CellFrameAnimator::~CellFrameAnimator()
{
    // Clears the layer's redraw handler so that it no longer calls into this animator.
    driver_.setNeedsDisplayHandler({});
}

void CellFrameAnimator::finishNow()
{
    if (!running_) {
        return;
    }
    running_ = false;
    apply(1.0);
    // running_ is cleared first, so the completion skips a second apply but still calls the
    // caller's completion.
    driver_.removeAnimation(driverKey);
}

void CellFrameAnimator::apply(double progress)
{
    for (const Move& move : std::as_const(moves_)) {
        // A view deleted during the animation is skipped.
        if (!move.view) {
            continue;
        }
        move.view->setGeometry(lerp(move.from, move.to, progress).toRect());
        if (move.fromAlpha && move.toAlpha) {
            if (auto* painted = qobject_cast<CellPaintedView*>(move.view.data())) {
                painted->setAlphaValue(*move.fromAlpha + (*move.toAlpha - *move.fromAlpha) * progress);
            }
        }
    }
}

} // namespace ambrix

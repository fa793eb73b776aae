#pragma once

#include "platform/anim/Layer.h"
#include "platform/anim/TimingFunction.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ambrix {

// Moves a set of views from their frames to new ones (and optionally fades them) over one
// duration, driven by one anim layer on the Clock: the layer's opacity runs from 0 to 1 with the
// timing curve, and every frame places the views at that share of the way. The caller keeps the
// target frames as the model (hit tests read those, never a frame mid-flight). Main thread only.
class CellFrameAnimator {
public:
    struct Move {
        QPointer<QWidget> view;
        QRectF from;
        QRectF to;
        // Fades a painted view (CellPaintedView) as well.
        std::optional<double> fromAlpha;
        std::optional<double> toAlpha;
    };

    // Starts the moves. `completion` runs once, on the main queue after the last frame, also when
    // the animator is stopped early (the views are then put at their targets first).
    static std::shared_ptr<CellFrameAnimator> start(QList<Move> moves, double duration,
                                                    const platform::TimingFunction& timing,
                                                    std::function<void()> completion);
    ~CellFrameAnimator();

    // Puts every view at its target and ends the animation (the completion still runs).
    void finishNow();
    bool isRunning() const { return running_; }
    const QList<Move>& moves() const { return moves_; }

private:
    CellFrameAnimator() = default;
    void apply(double progress);

    QList<Move> moves_;
    platform::Layer driver_;
    bool running_ = false;
};

} // namespace ambrix

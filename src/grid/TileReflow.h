#pragma once

#include "grid/CellFrameAnimator.h"
#include "platform/anim/TimingFunction.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace ambrix {

// The tiles' reflows of a drag: cells moving to new frames in 0.36 s, and the dragged preview
// settling into its slot. While a cell moves, its model frame is the target the reflow gives it,
// not where it is shown; hit tests and later reflows read the model. Main thread only.
class TileReflow : public QObject {
public:
    TileReflow() = default;
    ~TileReflow() override;

    // Moves `cells` to `targets` (their parents' coordinates). `completion` runs once the move has
    // ended, then `onReflowEnded`.
    void run(QList<QWidget*> cells, QList<QRectF> targets, const platform::TimingFunction& timing,
             std::function<void()> completion);
    // One move that keeps no model frame (the preview settling); counted as running.
    void runSettle(const CellFrameAnimator::Move& move, std::function<void()> completion);
    // Puts every moving view at its target now; their completions still run.
    void finishNow();
    // A reflow, merge gap or settle is animating.
    bool isAnimating() const { return running_ > 0; }
    // The frame a reflow gives the cell, or its frame when none moves it.
    QRectF modelFrame(const QWidget* cell) const;
    // The cell is placed by hand from now on.
    void forget(const QWidget* cell) { targets_.remove(cell); }

    // After every reflow of `run` (not a settle), once its completion has run.
    std::function<void()> onReflowEnded;

private:
    void start(QList<CellFrameAnimator::Move> moves, const platform::TimingFunction& timing,
               std::function<void()> ended);

    QHash<const QWidget*, QRectF> targets_;
    std::vector<std::shared_ptr<CellFrameAnimator>> animators_;
    int running_ = 0;
};

} // namespace ambrix

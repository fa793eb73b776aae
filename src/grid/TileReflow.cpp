/*
 * Animates cells to new frames through CellFrameAnimator, holding each animator in animators_ and
 * counting it in running_ until its end callback runs. run records each cell's target in targets_,
 * and modelFrame reports that target instead of the shown geometry until the run ends. runSettle
 * animates without recording any target.
 */
#include "grid/TileReflow.h"

#include "grid/DragRules.h"

#include <QPointer>
#include <QWidget>

namespace ambrix {

TileReflow::~TileReflow() = default;

void TileReflow::start(QList<CellFrameAnimator::Move> moves, const platform::TimingFunction& timing,
                       std::function<void()> ended)
{
    ++running_;
    QPointer<TileReflow> weakSelf(this);
    // The end callback needs its own animator, which exists only once start returns; a weak
    // pointer keeps the callback's copy from holding the animator alive.
    auto holder = std::make_shared<std::weak_ptr<CellFrameAnimator>>();
    auto animator = CellFrameAnimator::start(
        std::move(moves), DragRules::relayoutDuration, timing, [weakSelf, holder, ended = std::move(ended)] {
            if (!weakSelf) {
                return;
            }
            --weakSelf->running_;
            if (auto done = holder->lock()) {
                std::erase(weakSelf->animators_, done);
            }
            ended();
        });
    *holder = animator;
    animators_.push_back(std::move(animator));
}

void TileReflow::run(QList<QWidget*> cells, QList<QRectF> targets, const platform::TimingFunction& timing,
                     std::function<void()> completion)
{
    QList<CellFrameAnimator::Move> moves;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        targets_.insert(cells[i], targets[i]);
        moves.append({cells[i], QRectF(cells[i]->geometry()), targets[i], std::nullopt, std::nullopt});
    }
    QPointer<TileReflow> weakSelf(this);
    start(std::move(moves), timing, [weakSelf, cells, targets, completion = std::move(completion)] {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const auto it = weakSelf->targets_.constFind(cells[i]);
            // Drops the entry only if it is still this run's target: if run A moved a cell to R1
            // and run B then moved it to R2, A's end sees R2 and keeps it.
            if (it != weakSelf->targets_.constEnd() && *it == targets[i]) {
                weakSelf->targets_.erase(it);
            }
        }
        if (completion) {
            completion();
        }
        // Whatever this reflow was for, the owner hears that one more has ended.
        if (weakSelf && weakSelf->onReflowEnded) {
            weakSelf->onReflowEnded();
        }
    });
}

void TileReflow::runSettle(const CellFrameAnimator::Move& move, std::function<void()> completion)
{
    start({move}, platform::TimingFunction::easeOut(), std::move(completion));
}

void TileReflow::finishNow()
{
    // Iterates over a copy, because finishing an animator runs its end callback, which erases it
    // from animators_.
    for (const auto& animator : std::vector<std::shared_ptr<CellFrameAnimator>>(animators_)) {
        animator->finishNow();
    }
    // With no targets left, modelFrame falls back to each cell's current geometry.
    targets_.clear();
}

QRectF TileReflow::modelFrame(const QWidget* cell) const
{
    const auto it = targets_.constFind(cell);
    return it != targets_.constEnd() ? *it : QRectF(cell->geometry());
}

} // namespace ambrix

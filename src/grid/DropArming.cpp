#include "grid/DropArming.h"

#include "grid/DragRules.h"

namespace ambrix {

void DropArming::arm(DragTargetAction action, std::function<void()> fire)
{
    if (pending_ == action) {
        return;
    }
    pending_ = action;
    tookEffect_ = false;
    platform::cancelAndReset(task_);
    // A cancelled item never runs, and this object cancels its item when it goes.
    task_ = platform::DispatchWorkItem::make([this, action, fire = std::move(fire)] {
        if (pending_ == action) {
            tookEffect_ = true;
            fire();
        }
    });
    platform::DispatchQueue::main().asyncAfter(DragRules::hoverDelay, task_);
}

} // namespace ambrix

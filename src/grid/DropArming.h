#pragma once

#include "cells/AppIconDraggingDelegate.h"
#include "platform/dispatch/DispatchQueue.h"

#include <functional>
#include <optional>

namespace ambrix {

// The arming of a hovered spot: its action takes effect once the spot has been hovered for 0.1 s
// (the main queue's clock). While it waits only the kind of spot counts: the same kind on another
// cell keeps the earlier arming, another kind arms anew. Once it has taken effect, the caller arms
// the same kind anew for another cell (`rearm`), or the tile would stay where the first spot put
// it. Main thread only.
class DropArming {
public:
    DropArming() = default;
    DropArming(const DropArming&) = delete;
    DropArming& operator=(const DropArming&) = delete;
    ~DropArming() { platform::cancelAndReset(task_); }

    // Arms `action`: `fire` runs after the hover delay unless the arming changes first. Nothing
    // when `action` is the kind already pending.
    void arm(DragTargetAction action, std::function<void()> fire);
    // Arms `action` anew, even when it is the kind already pending.
    void rearm(DragTargetAction action, std::function<void()> fire)
    {
        pending_.reset();
        arm(action, std::move(fire));
    }
    // The kind armed (waiting or taken effect), if any.
    std::optional<DragTargetAction> pending() const { return pending_; }
    // Whether the pending kind has taken effect (its wait ran out).
    bool tookEffect() const { return pending_ && tookEffect_; }
    // The wait stops; the kind stays pending (it took effect, or a drop overtook it).
    void stopWaiting()
    {
        if (task_) {
            task_->cancel();
        }
    }
    // Nothing is armed.
    void disarm()
    {
        pending_.reset();
        stopWaiting();
    }
    // Nothing is armed, and the wait is let go.
    void reset()
    {
        platform::cancelAndReset(task_);
        pending_.reset();
    }

private:
    std::optional<DragTargetAction> pending_;
    bool tookEffect_ = false;
    platform::WorkItemPtr task_;
};

} // namespace ambrix

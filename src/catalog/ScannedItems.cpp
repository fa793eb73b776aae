/*
 * Keeps the last scan's paths as one immutable shared set, swapped whole by replace and handed out
 * whole by snapshot.
 */
#include "catalog/ScannedItems.h"

namespace ambrix {

ScannedItems& ScannedItems::shared()
{
    static auto* items = new ScannedItems();
    return *items;
}

void ScannedItems::replace(Paths paths)
{
    // Built before locking, so the lock covers only the pointer swap.
    auto fresh = std::make_shared<const Paths>(std::move(paths));
    std::lock_guard lock(mutex_);
    paths_ = std::move(fresh);
}

std::shared_ptr<const ScannedItems::Paths> ScannedItems::snapshot() const
{
    std::lock_guard lock(mutex_);
    return paths_;
}

} // namespace ambrix

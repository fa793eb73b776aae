/*
 * Forwards a context's work to the store it names, which it holds only weakly: while the store
 * lives, perform queues the work and performAndWait runs it and waits; once it is gone, both
 * report a closed error without running the work.
 */
#include "platform/store/StoreContext.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/store/Store.h"

namespace ambrix::platform {

namespace {
StoreError closedError()
{
    return StoreError::make(StoreErrorCode::closed, QStringLiteral("The store is closed"));
}
} // namespace

StoreContext::StoreContext(std::weak_ptr<Store> store, const QString& name, bool main)
    : store_(std::move(store)), name_(name), main_(main)
{
}

void StoreContext::perform(Work work, Completion completion) const
{
    // Locking keeps the store alive until the work is queued, even if its last owner lets go
    // meanwhile.
    const std::shared_ptr<Store> store = store_.lock();
    if (!store) {
        if (completion) {
            // The completion is posted to the main queue, not called here, just as it would run
            // after queued work.
            DispatchQueue::main().async([completion = std::move(completion)] { completion(closedError()); });
        }
        return;
    }
    store->enqueue(name_, main_, std::move(work), std::move(completion));
}

StoreError StoreContext::performAndWait(const Work& work) const
{
    const std::shared_ptr<Store> store = store_.lock();
    if (!store) {
        return closedError();
    }
    return store->performAndWait(name_, main_, work);
}

} // namespace ambrix::platform

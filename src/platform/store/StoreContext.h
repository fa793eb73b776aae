#pragma once

#include "platform/store/StoreError.h"

#include <QString>

#include <functional>
#include <memory>

namespace ambrix::platform {

class Store;
class StoreTransaction;

// A named handle through which work reaches the store, in the manner of a managed-object
// context: the main context ("viewContext") serves the short reads and writes of the main
// thread; a background context is made per operation with the operation's name. Each call of
// perform or performAndWait is one unit of work (see StoreTransaction), run on the store
// thread after every unit queued before it, never alongside another.
//
//     StoreContext context = store->newBackgroundContext(QStringLiteral("mergeGroup"));
//     context.perform([=](StoreTransaction& unit) {
//         ... unit.query(...) / unit.execute(...) ...
//         unit.save();
//     }, [weak](const StoreError& notRun) { ... back on the main thread ... });
//
// Work runs on the store thread and must never wait for the main thread (no main-queue sync,
// no blocking hop): the main thread may itself be waiting in performAndWait. Results go back
// through the completion, or through variables that performAndWait's caller reads afterwards.
//
// A handle is cheap to copy and does not keep the store open; once the store is gone its
// calls report StoreErrorCode::closed without running the work.
class StoreContext {
public:
    using Work = std::function<void(StoreTransaction&)>;
    // Runs on the main thread after the work; the error says why the work did not run at all
    // (the store is gone), and is empty when it ran.
    using Completion = std::function<void(const StoreError& notRun)>;

    StoreContext() = default;

    QString name() const { return name_; }
    bool isMainContext() const { return main_; }
    bool isValid() const { return !store_.expired(); }

    // Queues the work and returns at once. The completion, if any, runs on the main queue after
    // the work, and after the change notification of any save the work made.
    void perform(Work work, Completion completion = {}) const;
    // Runs the work on the store thread and waits for it; from the store thread itself (inside
    // other work) this is refused with StoreErrorCode::misuse, because a unit inside a unit would
    // mix their changes. The error tells only whether the work ran; the work reports its own
    // failures.
    StoreError performAndWait(const Work& work) const;

private:
    friend class Store;
    StoreContext(std::weak_ptr<Store> store, const QString& name, bool main);

    std::weak_ptr<Store> store_;
    QString name_;
    bool main_ = false;
};

} // namespace ambrix::platform

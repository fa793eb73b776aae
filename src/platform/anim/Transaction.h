#pragma once

#include "platform/anim/TimingFunction.h"

#include <functional>
#include <memory>
#include <vector>

namespace ambrix::platform {

class Layer;

// Groups layer changes. Between begin() and commit():
// - the completion block runs once, on the main queue, after every animation added to any layer
//   while the transaction (or one nested in it) was open has finished or been removed; with no
//   such animation it runs on the main queue turn after the commit;
// - disableActions() keeps property changes from animating implicitly;
// - animationDuration() and animationTimingFunction() shape the changes that do animate
//   implicitly (see Layer::setImplicitAnimationsEnabled and setAnimatesChanges()).
// A nested transaction starts with its parent's settings (not its completion).
//
// Main thread only. Use TransactionScope to pair begin() and commit() in a block.
class Transaction {
public:
    static void begin();
    // Closes the innermost transaction; does nothing when none is open.
    static void commit();
    // How many transactions are open.
    static int depth();

    // The innermost transaction's completion (replacing one set before). Outside a transaction
    // it is dropped.
    static void setCompletion(std::function<void()> completion);

    static bool disableActions();
    static void setDisableActions(bool disable);
    // Animate every property change in this transaction, on any layer, as if the layer had
    // implicit animations enabled (unless actions are disabled).
    static bool animatesChanges();
    static void setAnimatesChanges(bool animate);
    // 0.25 s outside a transaction or unless set.
    static double animationDuration();
    static void setAnimationDuration(double seconds);
    // The default curve unless set.
    static TimingFunction animationTimingFunction();
    static void setAnimationTimingFunction(const TimingFunction& timing);

    // The bookkeeping of one transaction (opaque outside this class).
    struct Record;

private:
    friend class Layer;
    // The open transactions an animation added now belongs to (each counts it as pending).
    static std::vector<std::shared_ptr<Record>> enlist();
    // One member of these transactions finished or was removed.
    static void release(const std::vector<std::shared_ptr<Record>>& records);
};

// Begins a transaction on creation and commits it when it goes out of scope (or at commit()).
class TransactionScope {
public:
    TransactionScope();
    explicit TransactionScope(std::function<void()> completion);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    void setCompletion(std::function<void()> completion) { Transaction::setCompletion(std::move(completion)); }
    void setDisableActions(bool disable) { Transaction::setDisableActions(disable); }
    void setAnimatesChanges(bool animate) { Transaction::setAnimatesChanges(animate); }
    void setAnimationDuration(double seconds) { Transaction::setAnimationDuration(seconds); }
    void setAnimationTimingFunction(const TimingFunction& timing) { Transaction::setAnimationTimingFunction(timing); }
    // Commits now; the destructor then does nothing.
    void commit();

private:
    int depth_ = 0;
    bool committed_ = false;
};

} // namespace ambrix::platform

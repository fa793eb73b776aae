/*
 * Keeps a per-thread stack of open transactions, each with its animation settings and a shared
 * Record that counts outstanding work. begin() pushes a copy of the enclosing settings with a
 * fresh record. enlist() bumps the pending count of every open record, and release() drops those
 * counts again. A record's completion is queued on the main DispatchQueue once it has committed
 * and its count reaches zero. TransactionScope pairs begin() with commit() for a block.
 */
#include "platform/anim/Transaction.h"

#include "platform/dispatch/DispatchQueue.h"

namespace ambrix::platform {

// Shared so that enlisted work can keep a record alive after its stack entry is popped. `fired`
// limits the completion to one run.
struct Transaction::Record {
    std::function<void()> completion;
    int pending = 0;
    bool committed = false;
    bool fired = false;
};

namespace {

struct OpenTransaction {
    std::shared_ptr<Transaction::Record> record;
    bool disableActions = false;
    bool animatesChanges = false;
    // The same 0.25 s that animationDuration() reports when no transaction is open.
    double duration = 0.25;
    TimingFunction timing = TimingFunction::defaultCurve();
};

std::vector<OpenTransaction>& openTransactions()
{
    // Each thread nests independently, so a transaction begun on one thread is not seen on
    // another.
    thread_local std::vector<OpenTransaction> stack;
    return stack;
}

void fireIfDone(const std::shared_ptr<Transaction::Record>& record)
{
    if (record->fired || !record->committed || record->pending > 0) {
        return;
    }
    record->fired = true;
    // Moving the function out drops it from the record. It is dispatched asynchronously, so it
    // runs later even when commit() fires at once. An empty function is skipped.
    if (auto completion = std::move(record->completion)) {
        DispatchQueue::main().async(std::move(completion));
    }
}

} // namespace

void Transaction::begin()
{
    auto& stack = openTransactions();
    OpenTransaction next;
    if (!stack.empty()) {
        // A nested transaction inherits its parent's current settings but gets its own record and
        // completion.
        next = stack.back();
    }
    next.record = std::make_shared<Record>();
    stack.push_back(std::move(next));
}

void Transaction::commit()
{
    auto& stack = openTransactions();
    if (stack.empty()) {
        return;
    }
    // The shared_ptr is copied before pop_back destroys the entry. With nothing enlisted, the
    // completion fires at this commit.
    const std::shared_ptr<Record> record = stack.back().record;
    stack.pop_back();
    record->committed = true;
    fireIfDone(record);
}

int Transaction::depth()
{
    return static_cast<int>(openTransactions().size());
}

void Transaction::setCompletion(std::function<void()> completion)
{
    auto& stack = openTransactions();
    if (!stack.empty()) {
        // Replaces any earlier completion. Outside a transaction this does nothing.
        stack.back().record->completion = std::move(completion);
    }
}

bool Transaction::disableActions()
{
    const auto& stack = openTransactions();
    return !stack.empty() && stack.back().disableActions;
}

void Transaction::setDisableActions(bool disable)
{
    auto& stack = openTransactions();
    if (!stack.empty()) {
        stack.back().disableActions = disable;
    }
}

bool Transaction::animatesChanges()
{
    const auto& stack = openTransactions();
    return !stack.empty() && stack.back().animatesChanges;
}

void Transaction::setAnimatesChanges(bool animate)
{
    auto& stack = openTransactions();
    if (!stack.empty()) {
        stack.back().animatesChanges = animate;
    }
}

double Transaction::animationDuration()
{
    const auto& stack = openTransactions();
    return stack.empty() ? 0.25 : stack.back().duration;
}

void Transaction::setAnimationDuration(double seconds)
{
    auto& stack = openTransactions();
    if (!stack.empty()) {
        stack.back().duration = seconds;
    }
}

TimingFunction Transaction::animationTimingFunction()
{
    const auto& stack = openTransactions();
    return stack.empty() ? TimingFunction::defaultCurve() : stack.back().timing;
}

void Transaction::setAnimationTimingFunction(const TimingFunction& timing)
{
    auto& stack = openTransactions();
    if (!stack.empty()) {
        stack.back().timing = timing;
    }
}

std::vector<std::shared_ptr<Transaction::Record>> Transaction::enlist()
{
    std::vector<std::shared_ptr<Record>> records;
    for (const OpenTransaction& open : openTransactions()) {
        // Counts against every open record, outermost first, so work started in a nested
        // transaction also holds back each enclosing completion.
        ++open.record->pending;
        records.push_back(open.record);
    }
    return records;
}

void Transaction::release(const std::vector<std::shared_ptr<Record>>& records)
{
    // Innermost first, so a nested transaction's block runs before its parent's.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        --(*it)->pending;
        // An outer record fires here only if it has already committed; otherwise its own commit()
        // fires it later.
        fireIfDone(*it);
    }
}

TransactionScope::TransactionScope()
{
    Transaction::begin();
    // The depth including this scope's transaction, e.g. 1 for an outermost scope.
    depth_ = Transaction::depth();
}

TransactionScope::TransactionScope(std::function<void()> completion) : TransactionScope()
{
    Transaction::setCompletion(std::move(completion));
}

TransactionScope::~TransactionScope()
{
    commit();
}

void TransactionScope::commit()
{
    // Makes an explicit commit() and the destructor's call safe to combine.
    if (committed_) {
        return;
    }
    committed_ = true;
    // Commit this scope's transaction, and any nested one that was left open inside it.
    while (Transaction::depth() >= depth_ && depth_ > 0) {
        Transaction::commit();
    }
}

} // namespace ambrix::platform

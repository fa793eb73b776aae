/*
 * Tests the dispatch layer: delayed work on the main queue under a manual test clock, cancellable
 * work items, serial queues with their own threads, request tokens and the concurrentPerform
 * fan-out. Delayed work runs only when advance() moves the manual clock past its due time, and
 * now() reads that due time inside the work. Serial queues are checked for order, for sync waiting
 * behind earlier work, and for surviving the loss of their last reference on their own thread.
 * concurrentPerform is checked for running each index once, for serving simultaneous and nested
 * callers without deadlock, for reusing its threads, and for keeping the caller's nice value.
 */
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace ambrix::platform;
using ambrix::test::advance;
using ambrix::test::manualClock;
using ambrix::test::drainMainQueue;

TEST(ManualClock, RunsDelayedWorkInTimeOrderWithNowAtItsDueTime)
{
    // Each entry pairs the scheduling tag with the clock reading inside the work, so both order
    // and due time can be checked.
    std::vector<std::pair<int, double>> runs;
    const double start = manualClock().now();
    DispatchQueue::main().asyncAfter(0.5, [&] { runs.emplace_back(2, manualClock().now() - start); });
    DispatchQueue::main().asyncAfter(0.2, [&] { runs.emplace_back(1, manualClock().now() - start); });
    DispatchQueue::main().asyncAfter(0.2, [&] { runs.emplace_back(3, manualClock().now() - start); });

    // 0.19 is just short of the earliest due time (0.2), so nothing may run yet; the next 0.01
    // reaches it.
    advance(0.19);
    EXPECT_TRUE(runs.empty());
    advance(0.01);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 1); // same due time: first scheduled runs first
    EXPECT_EQ(runs[1].first, 3);
    EXPECT_NEAR(runs[0].second, 0.2, 1e-6);
    // Advancing well past the last due time (0.5) runs item 2 at 0.5, yet the clock still ends at
    // 0.2 + 1.0 = 1.2.
    advance(1.0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(runs[2].second, 0.5, 1e-6);
    EXPECT_NEAR(manualClock().now() - start, 1.2, 1e-6);
}

TEST(ManualClock, WorkScheduledWhileAdvancingRunsWhenItsTimeFallsInside)
{
    int runs = 0;
    DispatchQueue::main().asyncAfter(0.1, [&] {
        ++runs;
        // Scheduled at 0.1 for 0.1 later, so it is due at 0.2. That is inside the 0.25 advance, so
        // it runs within the same advance.
        DispatchQueue::main().asyncAfter(0.1, [&] { ++runs; });
    });
    advance(0.25);
    EXPECT_EQ(runs, 2);
}

TEST(DispatchWorkItem, CancelledItemNeverRunsAndItemRunsOnce)
{
    int runs = 0;
    auto cancelled = DispatchWorkItem::make([&] { runs += 10; });
    auto kept = DispatchWorkItem::make([&] { runs += 1; });
    DispatchQueue::main().asyncAfter(0.2, cancelled);
    // Both items fall due at 0.2; only the cancelled one adds 10.
    DispatchQueue::main().asyncAfter(0.2, kept);
    cancelled->cancel();
    advance(0.3);
    // The kept item already ran during the advance, so this second perform must not add again;
    // runs stays 1.
    kept->perform();
    EXPECT_EQ(runs, 1);
}

TEST(DispatchQueue, SerialQueueRunsInOrderOffTheMainThreadAndSyncWaits)
{
    DispatchQueue queue(QStringLiteral("test.serial"));
    std::vector<int> order;
    std::atomic<bool> onMain{false};
    for (int i = 0; i < 50; ++i) {
        queue.async([&, i] {
            order.push_back(i);
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                onMain = true;
            }
        });
    }
    bool current = false;
    // sync returns only after the 50 earlier asyncs, so the unsynchronised reads of order below
    // see all of them.
    queue.sync([&] { current = queue.isCurrent(); });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_FALSE(onMain);
}

TEST(DispatchQueue, WorkFromAWorkerHopsBackToTheMainThread)
{
    DispatchQueue queue(QStringLiteral("test.hop"));
    std::atomic<bool> ranOnMain{false};
    queue.async([&] {
        DispatchQueue::main().async([&] {
            ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    });
    // An empty sync waits until the worker's block has run and posted its work to the main queue;
    // drainMainQueue then runs it.
    queue.sync([] {});
    drainMainQueue();
    EXPECT_TRUE(ranOnMain);
}

TEST(RequestTokenSource, OnlyTheNewestTokenIsCurrent)
{
    RequestTokenSource tokens;
    const auto first = tokens.next();
    const auto second = tokens.next();
    EXPECT_FALSE(tokens.isCurrent(first));
    EXPECT_TRUE(tokens.isCurrent(second));
    // invalidate retires even the newest token, so a reply tagged with it counts as stale.
    tokens.invalidate();
    EXPECT_FALSE(tokens.isCurrent(second));
}

TEST(DispatchQueue, AQueueReleasedByWorkRunningOnItFinishesSafely)
{
    auto queue = std::make_shared<DispatchQueue>(QStringLiteral("test.self-release"));
    std::atomic<bool> ran{false};
    std::weak_ptr<DispatchQueue> weak = queue;
    // The block holds its own reference, so the queue outlives the test's reset below until the
    // block drops it.
    queue->async([owner = queue, &ran]() mutable {
        owner.reset(); // the last reference goes away on the queue's own thread
        ran = true;
    });
    queue.reset();
    EXPECT_TRUE(ambrix::test::waitUntil([&] { return ran.load() && weak.expired(); }));
}

TEST(DispatchQueue, ConcurrentPerformRunsEveryIndexOnceAndReturnsWhenAllHaveRun)
{
    // Zero checks that an empty call returns at once; 200 spreads the work over every helper
    // thread.
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(3), std::size_t(200)}) {
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> finished{0};
        DispatchQueue::concurrentPerform(count, [&](std::size_t i) {
            // Every seventh index sleeps, so indices finish out of order.
            QThread::usleep(i % 7 == 0 ? 200 : 0);
            ++runs[i];
            ++finished;
        });
        // Nothing runs after the return.
        EXPECT_EQ(finished.load(), int(count));
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
        }
    }
}

TEST(DispatchQueue, ConcurrentPerformServesTwoCallersAtOnceEachWaitingOnlyForItsOwn)
{
    constexpr std::size_t count = 300;
    std::vector<std::atomic<int>> runsA(count);
    std::vector<std::atomic<int>> runsB(count);
    std::atomic<bool> bStarted{false};
    std::atomic<bool> aReturned{false};
    // Thread A and this thread each start a call with 300 indices. A's index 0 waits until B is
    // under way, and B's index 0 waits until A has returned. Either call waiting on the other's
    // work would hang here.
    std::thread callerA([&] {
        DispatchQueue::concurrentPerform(count, [&](std::size_t i) {
            ++runsA[i];
            if (i == 0) {
                bStarted.wait(false); // both calls are under way at once
            }
        });
        aReturned = true;
        aReturned.notify_all();
    });
    DispatchQueue::concurrentPerform(count, [&](std::size_t i) {
        ++runsB[i];
        bStarted = true;
        bStarted.notify_all();
        if (i == 0) {
            aReturned.wait(false); // A returns while one of B's indices is still running
        }
    });
    callerA.join();
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(runsA[i].load(), 1) << "index " << i;
        ASSERT_EQ(runsB[i].load(), 1) << "index " << i;
    }
}

TEST(DispatchQueue, ConcurrentPerformFromInsideItsOwnWorkFinishes)
{
    // Four times the core count keeps every helper busy with outer indices when the inner calls
    // start, so the inner calls cannot rely on idle helpers.
    const std::size_t outer = 4 * std::max(1u, std::thread::hardware_concurrency());
    constexpr std::size_t inner = 50;
    std::vector<std::atomic<int>> runs(outer * inner);
    DispatchQueue::concurrentPerform(outer, [&](std::size_t i) {
        DispatchQueue::concurrentPerform(inner, [&](std::size_t j) { ++runs[i * inner + j]; });
    });
    for (std::size_t k = 0; k < runs.size(); ++k) {
        ASSERT_EQ(runs[k].load(), 1) << "index " << k;
    }
}

TEST(DispatchQueue, ConcurrentPerformKeepsItsHelperThreadsAcrossCalls)
{
    // A thread seen for the first time finds its own copy unmarked.
    static thread_local bool seen = false;
    std::atomic<int> threads{0};
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    for (int call = 0; call < 40; ++call) {
        DispatchQueue::concurrentPerform(4 * cores, [&](std::size_t) {
            // exchange returns the earlier mark, so each thread is counted once across all 40
            // calls.
            if (!std::exchange(seen, true)) {
                ++threads;
            }
        });
    }
    EXPECT_LE(threads.load(), int(cores)); // the caller and a helper per further core
}

TEST(DispatchQueue, ConcurrentPerformRunsTheWorkAtTheCallersNiceValue)
{
    const auto niceOfThisThread = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int base = niceOfThisThread();
    const std::size_t count = 8 * std::max(1u, std::thread::hardware_concurrency());
    // The round at 0 follows the round at +3, so helpers kept from the first round must not run at
    // +3 any longer.
    for (const int offset : {3, 0}) {
        std::vector<int> nices(count, -100);
        std::thread caller([&] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), base + offset);
            DispatchQueue::concurrentPerform(count, [&](std::size_t i) { nices[i] = niceOfThisThread(); });
        });
        caller.join();
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(nices[i], base + offset) << "index " << i << ", caller at +" << offset;
        }
    }
}

TEST(DispatchQueue, ASerialQueueRunsBelowItsMakerAsItsQualityOfServiceSays)
{
    const auto niceOfThisThread = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); };
    const int base = niceOfThisThread();
    // Each quality is paired with how far above the maker's nice value its thread runs; the top
    // two match the maker.
    const std::pair<QualityOfService, int> cases[] = {
        {QualityOfService::userInteractive, 0}, {QualityOfService::standard, 0}, {QualityOfService::userInitiated, 5},
        {QualityOfService::utility, 10},        {QualityOfService::background, 15},
    };
    for (const auto& [qos, below] : cases) {
        DispatchQueue queue(QStringLiteral("nice"), qos);
        int nice = -100;
        queue.sync([&] { nice = niceOfThisThread(); });
        // Nice values stop at 19. For example, a maker at 10 with background gives min(25, 19) =
        // 19.
        EXPECT_EQ(nice, std::min(base + below, 19)) << "quality " << int(qos);
    }
}

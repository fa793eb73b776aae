/*
 * Checks that TerminationSignals turns SIGTERM and SIGHUP into calls of its callback that come
 * later, not from inside the signal handler, and that destroying it puts SIGTERM back to the
 * default action.
 */
#include "platform/system/TerminationSignals.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using ambrix::platform::TerminationSignals;
namespace test = ambrix::test;

TEST(TerminationSignals, AQuitSignalBecomesACallOnTheMainThread)
{
    int requests = 0;
    {
        TerminationSignals quitSignals([&requests] { ++requests; });
        ASSERT_TRUE(quitSignals.isActive());
        ::raise(SIGTERM);
        // Still 0 right after raise: the count only moves once waitUntil lets queued work run.
        EXPECT_EQ(requests, 0);
        ASSERT_TRUE(test::waitUntil([&requests] { return requests == 1; }));
        ::raise(SIGHUP);
        ASSERT_TRUE(test::waitUntil([&requests] { return requests == 2; }));
    }
    // Gone: the previous handler is back (checked without raising, which would end the test).
    struct sigaction current{};
    ::sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

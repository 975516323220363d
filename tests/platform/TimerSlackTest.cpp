#include "platform/TimerSlack.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantorel::platform;
using namespace std::chrono_literals;

#if defined(__linux__)
// Each case runs on a thread of its own, so the test runner's slack is never changed.
TEST (TimerSlack, IsPerThreadAndAThreadStartedInsideAScopeInheritsIt)
{
    std::thread ([]
                 {
                     const auto initial = threadTimerSlack();
                     ASSERT_GT (initial.count(), 0);

                     std::chrono::nanoseconds seenInside {}, seenAfter {}, ownInside {};
                     {
                         const ScopedTimerSlack slack (7ms);
                         ownInside = threadTimerSlack();
                         std::thread ([&] { seenInside = threadTimerSlack(); }).join();
                     }
                     std::thread ([&] { seenAfter = threadTimerSlack(); }).join();

                     EXPECT_EQ (ownInside, 7ms);
                     EXPECT_EQ (seenInside, 7ms);
                     EXPECT_EQ (threadTimerSlack(), initial); // the creator's own is back
                     EXPECT_EQ (seenAfter, initial);

                     // Setting it on one thread leaves the others alone; zero means the least.
                     std::chrono::nanoseconds other {};
                     std::thread ([&]
                                  {
                                      EXPECT_TRUE (setThreadTimerSlack (0ns));
                                      other = threadTimerSlack();
                                  })
                         .join();
                     EXPECT_EQ (other, 1ns);
                     EXPECT_EQ (threadTimerSlack(), initial);
                 })
        .join();
}
#endif

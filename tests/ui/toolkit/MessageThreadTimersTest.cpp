#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// The framework's timers, as this build patches them on Linux: called on the message thread from
// its own event loop, with no timer thread, and timers falling due close together called in one
// pass.

#if defined(__linux__)
namespace vantorel
{
namespace
{
struct CountingTimer : public juce::Timer
{
    std::function<void()> onTick;
    std::atomic<int> ticks{0};
    bool onMessageThread = true;

    ~CountingTimer() override { stopTimer(); }

    void timerCallback() override
    {
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++ticks;
        if (onTick)
            onTick();
    }
};

bool processHasThreadNamed (const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream comm (task.path() / "comm");
        std::string line;
        if (std::getline (comm, line) && line == name)
            return true;
    }
    return false;
}

struct MessageThreadTimersTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
};

TEST_F (MessageThreadTimersTest, TimersAreCalledOnTheMessageThreadWithoutATimerThread)
{
    CountingTimer timer;
    timer.startTimer (5);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return timer.ticks >= 5; })) << "the timer stopped being called";
    EXPECT_TRUE (timer.onMessageThread);
    EXPECT_FALSE (processHasThreadNamed ("JUCE Timer"));

    // Stopped and started again from its own callback, as the frame timers do.
    timer.onTick = [&] {
        timer.stopTimer();
        timer.startTimer (7);
        timer.onTick = nullptr;
    };
    const int before = timer.ticks;
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return timer.ticks >= before + 3; }));
}

// Started on another thread while the message thread waits in its event loop with nothing else
// due: the start itself must wake the loop at the timer's time.
TEST_F (MessageThreadTimersTest, ATimerStartedOnAnotherThreadIsCalled)
{
    CountingTimer timer;
    std::thread starter ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        timer.startTimer (10);
    });
    const bool called = test::runMessageLoopUntil ([&] { return timer.ticks >= 2; });
    starter.join();
    EXPECT_TRUE (called);
    EXPECT_TRUE (timer.onMessageThread);
}

// A 50 ms and a 53 ms poll started together: the second falls due 3 ms after the first, then 6,
// 9 ms... unless it is called with the first. A pass is marked open by the first callback in it
// and closed by a message that callback posts, which runs at the next turn of the event loop: a
// poll with a wake of its own opens a pass of its own.
TEST_F (MessageThreadTimersTest, TimersDueWithinAFewMillisecondsShareOnePass)
{
    CountingTimer first, second;
    bool passOpen = false;
    int passes = 0;
    const auto openPass = [&] {
        if (std::exchange (passOpen, true))
            return;
        ++passes;
        juce::MessageManager::callAsync ([&] { passOpen = false; });
    };
    first.onTick = openPass;
    second.onTick = openPass;

    first.startTimer (50);
    second.startTimer (53);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return second.ticks >= 4; }));
    EXPECT_LE (passes, first.ticks + 1) << second.ticks.load() << " calls of the second";
}
} // namespace
} // namespace vantorel
#endif

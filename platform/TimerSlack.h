#pragma once

#include <chrono>

namespace vantorel::platform
{
// Timer slack: how late the kernel may end a thread's timed sleeps and waits, so that wakes due
// close together share one timer interrupt. A background thread that polls on a few
// milliseconds' cadence loses nothing by waking a little late. Linux only; elsewhere these do
// nothing and report zero.

// Sets the calling thread's slack (at least 1 ns). False when the system refused it.
bool setThreadTimerSlack (std::chrono::nanoseconds slack) noexcept;

// The calling thread's slack.
std::chrono::nanoseconds threadTimerSlack() noexcept;

// A thread starts with the slack of the thread that creates it. Holding one of these while a
// library starts its own thread (one whose loop we cannot reach) gives that thread the slack;
// the creating thread gets its own back at the end of the scope.
class ScopedTimerSlack
{
public:
    explicit ScopedTimerSlack (std::chrono::nanoseconds slack) noexcept;
    ~ScopedTimerSlack();

    ScopedTimerSlack (const ScopedTimerSlack&) = delete;
    ScopedTimerSlack& operator= (const ScopedTimerSlack&) = delete;

private:
    std::chrono::nanoseconds previous;
};
} // namespace vantorel::platform

/*
 * Reads and sets the calling thread's timer slack through prctl. The scoped class saves the old
 * value before setting its own, so it must be destroyed on the thread that created it.
 */
#include "platform/TimerSlack.h"

#if defined(__linux__)
 #include <sys/prctl.h>
#endif

namespace vantorel::platform
{
bool setThreadTimerSlack (std::chrono::nanoseconds slack) noexcept
{
#if defined(__linux__)
    // 0 would mean "back to the thread's default", not "none".
    const auto ns = slack.count() < 1 ? 1L : (unsigned long) slack.count();
    return ::prctl (PR_SET_TIMERSLACK, ns, 0, 0, 0) == 0;
#else
    (void) slack;
    return false;
#endif
}

std::chrono::nanoseconds threadTimerSlack() noexcept
{
#if defined(__linux__)
    // The slack is the call's return value, and a negative result means failure, reported as zero.
    const int ns = ::prctl (PR_GET_TIMERSLACK, 0, 0, 0, 0);
    return std::chrono::nanoseconds (ns < 0 ? 0 : ns);
#else
    return std::chrono::nanoseconds (0);
#endif
}

ScopedTimerSlack::ScopedTimerSlack (std::chrono::nanoseconds slack) noexcept : previous (threadTimerSlack())
{
    setThreadTimerSlack (slack);
}

ScopedTimerSlack::~ScopedTimerSlack()
{
    // Zero means the old value could not be read; passing it on would set 1 ns instead.
    if (previous.count() > 0)
        setThreadTimerSlack (previous);
}
} // namespace vantorel::platform

#include "platform/TimerSlack.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace vantorel::platform
{
void setTimerSlack (int microseconds)
{
#if defined(__linux__)
    if (microseconds > 0)
        prctl (PR_SET_TIMERSLACK, (unsigned long)microseconds * 1000ul, 0ul, 0ul, 0ul);
#else
    (void)microseconds;
#endif
}
} // namespace vantorel::platform

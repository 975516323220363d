#include "ui/toolkit/FrameClock.h"

#include "ui/toolkit/FrameTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace vantorel
{
FrameClock& FrameClock::instance()
{
    static FrameClock clock;
    return clock;
}

FrameClock::~FrameClock()
{
    stopTimer();
}

void FrameClock::add (FrameTimer& timer)
{
    if (!contains (timer))
        timers.push_back (&timer);
    followFrameRate();
}

void FrameClock::remove (FrameTimer& timer)
{
    const auto it = std::find (timers.begin(), timers.end(), &timer);
    if (it == timers.end())
        return;
    if (ticking)
        *it = nullptr; // the tick in progress walks by index
    else
        timers.erase (it);
    if (runningCount() == 0)
        stopTimer();
}

bool FrameClock::contains (const FrameTimer& timer) const
{
    return std::find (timers.begin(), timers.end(), &timer) != timers.end();
}

size_t FrameClock::runningCount() const
{
    return (size_t)std::count_if (timers.begin(), timers.end(), [] (auto* t) { return t != nullptr; });
}

void FrameClock::followFrameRate()
{
    const auto fps = FrameTimer::framesPerSecond();
    if (fps < 1)
        stopTimer();
    else if (getTimerInterval() != 1000 / fps)
        startTimer (1000 / fps);
}

void FrameClock::tick()
{
    followFrameRate();

    // By index over the timers present at the start: a callback may start or stop timers,
    // its own included, or delete components that are timers.
    ticking = true;
    const auto count = timers.size();
    for (size_t i = 0; i < count; ++i)
        if (auto* timer = timers[i])
            timer->timerCallback();
    ticking = false;
    timers.erase (std::remove (timers.begin(), timers.end(), nullptr), timers.end());
    if (timers.empty())
        stopTimer();

    // The frame's repaints are painted now rather than at the window's next vertical blank, which
    // would be a second wake and, when it fell due before this clock, a frame late.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            peer->performAnyPendingRepaintsNow();

    if (afterPaint)
        afterPaint();
}
} // namespace vantorel

/*
 * Turns starting and stopping a frame timer into joining and leaving the shared frame clock, so
 * the queries answer from the clock's list and period. The free functions take any juce::Timer and
 * cast it: a frame timer goes to the clock, any other uses the framework's timer. While a timer is
 * in the list, the clock calls timerCallback once a frame, which checks the rate and then runs
 * onFrame.
 */
#include "ui/toolkit/FrameTimer.h"

#include "ui/toolkit/FrameClock.h"

namespace vantorel
{
int frameRateIndex = 1;
const std::array<int, 3> framesPerSecondTable{30, 60, 120};
bool drawTrails = true;

int FrameTimer::framesPerSecond()
{
    return framesPerSecondTable[(size_t)juce::jlimit (0, 2, frameRateIndex)];
}

void startTimerAtFrameRate (juce::Timer& timer)
{
    // The framework's start and stop are not virtual, so a call through the base reference would
    // bypass the versions that act on the clock.
    if (auto* frames = dynamic_cast<FrameTimer*> (&timer))
    {
        frames->startAtFrameRate();
        return;
    }

    const auto fps = FrameTimer::framesPerSecond();

    if (fps < 1)
        timer.stopTimer();
    else
        timer.startTimer (1000 / fps);
}

bool timerRuns (const juce::Timer& timer)
{
    if (auto* frames = dynamic_cast<const FrameTimer*> (&timer))
        return frames->isTimerRunning();
    return timer.isTimerRunning();
}

void stopAnyTimer (juce::Timer& timer)
{
    if (auto* frames = dynamic_cast<FrameTimer*> (&timer))
        frames->stopTimer();
    else
        timer.stopTimer();
}

FrameTimer::FrameTimer()
{
    FrameClock::instance(); // made first, so it outlives every frame timer, static ones too
}

FrameTimer::~FrameTimer()
{
    FrameClock::instance().remove (*this);
}

void FrameTimer::startAtFrameRate()
{
    if (framesPerSecond() < 1)
        stopTimer();
    else
        FrameClock::instance().add (*this);
}

void FrameTimer::startTimer (int intervalMs)
{
    if (intervalMs <= 0)
        stopTimer();
    else
        startAtFrameRate();
}

void FrameTimer::stopTimer()
{
    FrameClock::instance().remove (*this);
}

bool FrameTimer::isTimerRunning() const
{
    return FrameClock::instance().contains (*this);
}

int FrameTimer::getTimerInterval() const
{
    return isTimerRunning() ? FrameClock::instance().periodMs() : 0;
}

void FrameTimer::timerCallback()
{
    // On the clock's own tick the rate is taken up already; a direct call may find it changed.
    const auto fps = framesPerSecond();

    // At 60 fps the period is 1000 / 60 = 16 ms; after a change to 120 it differs from 8, and
    // starting again makes the clock take up the new rate.
    if (fps < 1)
        stopTimer();
    else if (1000 / fps != getTimerInterval())
        startTimer (1000 / fps);

    // Last, since onFrame may delete this timer.
    onFrame();
}
} // namespace vantorel

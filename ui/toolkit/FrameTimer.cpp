#include "ui/toolkit/FrameTimer.h"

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
    const auto fps = FrameTimer::framesPerSecond();

    if (fps < 1)
        timer.stopTimer();
    else
        timer.startTimer (1000 / fps);
}

void FrameTimer::startAtFrameRate()
{
    startTimerAtFrameRate (*this);
}

void FrameTimer::timerCallback()
{
    const auto fps = framesPerSecond();

    if (fps < 1)
        stopTimer();
    else if (1000 / fps != getTimerInterval())
        startTimer (1000 / fps);

    onFrame();
}
} // namespace vantorel

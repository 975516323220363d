#pragma once

#include <juce_events/juce_events.h>

#include <array>

// The process-wide frame rate that animated parts of the editor repaint at, and the timer base
// they derive from. Message thread only.

namespace vantorel
{
// Index into framesPerSecondTable; the settings store "uiMaxFps" here, clamped to 0..2.
extern int frameRateIndex;
extern const std::array<int, 3> framesPerSecondTable; // 30, 60, 120
// Whether the curve displays record and draw trails of recent values ("uiTrails").
extern bool drawTrails;

// Starts a plain timer at 1000 / fps ms of the current frame rate, or stops it below 1 fps.
void startTimerAtFrameRate (juce::Timer& timer);

// A timer that runs at the current frame rate and follows a change of the rate at its next
// tick. It does not start itself: a subclass calls startAtFrameRate when it wants frames.
class FrameTimer : public juce::Timer
{
public:
    // 30 for a negative index, else the table entry at min (index, 2).
    static int framesPerSecond();

    // Starts the timer at 1000 / fps ms (33, 16 or 8 ms).
    void startAtFrameRate();

    void timerCallback() override;

    // The per-frame hook of the subclass.
    virtual void onFrame() = 0;
};
} // namespace vantorel

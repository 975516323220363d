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

// Starts a timer at 1000 / fps ms of the current frame rate, or stops it below 1 fps. A frame
// timer joins the frame clock instead.
void startTimerAtFrameRate (juce::Timer& timer);

// For code that holds timers as plain juce::Timer: whether one runs, and stopping it, a frame
// timer answering through the frame clock.
bool timerRuns (const juce::Timer& timer);
void stopAnyTimer (juce::Timer& timer);

// A timer that runs at the current frame rate and follows a change of the rate at its next
// tick. It does not start itself: a subclass calls startAtFrameRate when it wants frames.
//
// Its ticks come from the shared FrameClock, not from the framework's timer queue, so all frames
// of the process take one wake and keep one order. The framework's start, stop and queries are
// hidden here by versions that act on the clock; code that holds a frame timer as a plain
// juce::Timer must go through these (see HiddenTimers).
class FrameTimer : public juce::Timer
{
public:
    FrameTimer();
    ~FrameTimer() override;

    // 30 for a negative index, else the table entry at min (index, 2).
    static int framesPerSecond();

    // Starts the timer at 1000 / fps ms (33, 16 or 8 ms).
    void startAtFrameRate();

    // Any positive interval starts frames at the frame rate; zero or less stops them.
    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const;
    // The clock's period while running, else 0.
    int getTimerInterval() const;

    void timerCallback() override;

    // The per-frame hook of the subclass.
    virtual void onFrame() = 0;
};
} // namespace vantorel

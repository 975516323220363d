#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

// The one clock that every frame timer ticks from: one wake of the message thread per frame,
// which calls the running frame timers in the order they started and then paints what they asked
// to repaint, in the same wake. Message thread only.

namespace vantorel
{
class FrameTimer;

class FrameClock : private juce::Timer
{
public:
    static FrameClock& instance();

    // Adding a timer already running only takes up the current frame rate; removing one that is
    // not running changes nothing. A timer added during a tick gets its first frame on the next.
    void add (FrameTimer& timer);
    void remove (FrameTimer& timer);
    bool contains (const FrameTimer& timer) const;

    // The clock's period in ms while it runs, else 0.
    int periodMs() const { return getTimerInterval(); }
    size_t runningCount() const;

    // Runs one frame now: the timer callbacks in order, then the windows' pending paints.
    void tick();

    // Called after each frame's paint (the standalone hands on input that a paint may have left
    // queued in the window system's client library).
    std::function<void()> afterPaint;

private:
    FrameClock() = default;
    ~FrameClock() override;

    void timerCallback() override { tick(); }
    void followFrameRate();

    std::vector<FrameTimer*> timers; // null where removed during a tick
    bool ticking = false;
};
} // namespace vantorel

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
// As juce::Component::isShowing, for the per-frame checks of timers. The framework's own check
// asks the window system whether the window is minimised on every call, a round trip to the
// display server on X11; here that answer is kept per window for a quarter of a second.
// Message thread only.
bool isShownOnScreen (const juce::Component& component);

// While one lives, isShownOnScreen keeps each parent's answer: a walk over every control of the
// editor asks about the same few parents hundreds of times. For a pass in which no visibility
// changes; message thread only.
class ShownOnScreenPass
{
public:
    ShownOnScreenPass();
    ~ShownOnScreenPass();
    ShownOnScreenPass (const ShownOnScreenPass&) = delete;
    ShownOnScreenPass& operator= (const ShownOnScreenPass&) = delete;

private:
    bool outermost;
};
} // namespace vantorel

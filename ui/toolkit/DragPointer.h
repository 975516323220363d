#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shared drag feel: a virtual pointer that follows the mouse movement times a gain (a tenth
// while Shift is held), optionally with the real pointer hidden and captured so a drag is not
// stopped by the screen edge. The framework shows the pointer again on mouse-up.

namespace vantorel
{
class DragPointer
{
public:
    // Process-wide gain of every drag (the mouse-sensitivity setting); 1 is normal.
    static float& gain() noexcept;

    void begin (const juce::MouseEvent& e, bool capture);
    // The virtual pointer position; with maxStep > 0 each axis stays within maxStep of the start.
    juce::Point<float> follow (const juce::MouseEvent& e, float maxStep);

    juce::Point<float> startPosition() const noexcept { return start; }

private:
    juce::Point<float> start, last, virtualPosition;
};
} // namespace vantorel
